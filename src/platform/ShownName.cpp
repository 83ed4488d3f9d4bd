#include "platform/ShownName.h"

#include <QChar>
#include <algorithm>

namespace platform {

namespace {

bool hidden(char32_t c)
{
    // Joiners shape letters in several scripts and make emoji sequences: they change no order.
    if (c == 0x200c || c == 0x200d)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString code(char32_t c)
{
    return QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// One character of a name: its units (two for a surrogate pair), and its code when it is hidden. Whole, so an
// elision never cuts a code or a pair.
struct Piece
{
    QStringView units;
    QString code;

    QStringView shown() const { return code.isEmpty() ? units : QStringView(code); }
};

Piece pieceAt(const QString &name, qsizetype i)
{
    const QChar c = name.at(i);
    if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
        const char32_t point = QChar::surrogateToUcs4(c, name.at(i + 1));
        return { QStringView(name).sliced(i, 2), hidden(point) ? code(point) : QString() };
    }
    return { QStringView(name).sliced(i, 1), hidden(c.unicode()) ? code(c.unicode()) : QString() };
}

// The piece that ends where `end` begins: a pair only as read forwards, so both ways cut the name alike.
Piece pieceBefore(const QString &name, qsizetype end)
{
    if (end >= 2 && name.at(end - 1).isLowSurrogate() && name.at(end - 2).isHighSurrogate())
        return pieceAt(name, end - 2);
    return pieceAt(name, end - 1);
}

// The name's start and end as shown around "…", within maxLength. It reads only the pieces it shows, so a name of
// megabytes costs what a short one does.
QString elided(const QString &name, qsizetype maxLength)
{
    const qsizetype room = std::max<qsizetype>(maxLength - 1, 0);
    // The start gets the larger half; each end takes whole pieces while they fit.
    qsizetype headRoom = room - room / 2;
    qsizetype first = 0;
    QString head;
    while (first < name.size()) {
        const Piece piece = pieceAt(name, first);
        if (piece.shown().size() > headRoom)
            break;
        head += piece.shown();
        headRoom -= piece.shown().size();
        first += piece.units.size();
    }
    qsizetype tailRoom = room / 2 + headRoom;
    qsizetype last = name.size();
    QString tail;
    while (last > first) {
        const Piece piece = pieceBefore(name, last);
        if (piece.shown().size() > tailRoom)
            break;
        tail.prepend(piece.shown());
        tailRoom -= piece.shown().size();
        last -= piece.units.size();
    }
    return head + QChar(0x2026) + tail;
}

} // namespace

QString shownName(const QString &name, qsizetype maxLength)
{
    // Codes only lengthen a name: one longer than maxLength is elided without a look at the rest of it.
    if (maxLength > 0 && name.size() > maxLength)
        return elided(name, maxLength);
    // Most names show as they are; the list asks for every row it paints.
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return hidden(c.unicode()); }))
        return name;
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const Piece piece = pieceAt(name, i);
        shown += piece.shown();
        i += piece.units.size();
    }
    return maxLength > 0 && shown.size() > maxLength ? elided(name, maxLength) : shown;
}

} // namespace platform
