#include "platform/ShownName.h"

#include <QChar>
#include <QStringList>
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

} // namespace

QString shownName(const QString &name, qsizetype maxLength)
{
    // Most names show as they are; the list asks for every row it paints.
    const bool fits = maxLength <= 0 || name.size() <= maxLength;
    if (fits && std::none_of(name.cbegin(), name.cend(), [](QChar c) { return hidden(c.unicode()); }))
        return name;

    // Each character as shown, whole, so an elision never cuts a code or a surrogate pair.
    QStringList pieces;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        char32_t point = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(c, name.at(i + 1));
            units = 2;
        }
        pieces.append(hidden(point) ? code(point) : name.mid(i, units));
        i += units - 1;
    }
    qsizetype length = 0;
    for (const QString &piece : pieces)
        length += piece.size();
    if (maxLength <= 0 || length <= maxLength)
        return pieces.join(QString());

    const QString ellipsis(QChar(0x2026));
    const qsizetype room = std::max<qsizetype>(maxLength - ellipsis.size(), 0);
    // The start gets the larger half; each end takes whole pieces while they fit.
    qsizetype headRoom = room - room / 2;
    qsizetype first = 0;
    QString head;
    while (first < pieces.size() && pieces.at(first).size() <= headRoom) {
        head += pieces.at(first);
        headRoom -= pieces.at(first).size();
        ++first;
    }
    qsizetype tailRoom = room / 2 + headRoom;
    qsizetype last = pieces.size();
    QString tail;
    while (last > first && pieces.at(last - 1).size() <= tailRoom) {
        tail.prepend(pieces.at(last - 1));
        tailRoom -= pieces.at(last - 1).size();
        --last;
    }
    return head + ellipsis + tail;
}

} // namespace platform
