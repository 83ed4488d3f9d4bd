#include "ftpkit/FTPListingReader.h"

#include "ftpkit/ListingParser.h"

#include <string_view>

namespace ftpkit {

namespace {

ItemKind itemKind(ListingEntry::Kind kind)
{
    switch (kind) {
    case ListingEntry::Kind::File:
        return ItemKind::File;
    case ListingEntry::Kind::Directory:
        return ItemKind::Directory;
    case ListingEntry::Kind::Link:
        return ItemKind::Link;
    case ListingEntry::Kind::Other:
        break;
    }
    return ItemKind::Other;
}

constexpr qint64 stringOverhead = 32;

// Where the last complete line of `bytes` ends; 0 when none does.
qsizetype endOfLastLine(QByteArrayView bytes, LineEnd lineEnd)
{
    if (lineEnd == LineEnd::Lf)
        return bytes.lastIndexOf('\n') + 1;
    const qsizetype at = bytes.lastIndexOf(QByteArrayView("\r\n"));
    return at < 0 ? 0 : at + 2;
}

} // namespace

FTPListingReader::FTPListingReader(QString path, const QDateTime &now, ToUtf8 toUtf8, ListingLimits limits)
    : m_path(std::move(path))
    , m_toUtf8(std::move(toUtf8))
    , m_limits(limits)
    , m_nowYear(now.date().year())
    , m_nowMonth(now.date().month())
{ }

bool FTPListingReader::add(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return false;
    m_textBytes += bytes.size();
    if (m_textBytes > m_limits.text) {
        m_error = QStringLiteral("The server sent a listing that is too long.");
        return false;
    }
    if (m_lineEnd) {
        take(bytes);
    } else {
        m_carry.append(bytes);
        if (m_carry.contains(QByteArrayView("\r\n")))
            m_lineEnd = LineEnd::CrLf;
        else if (m_carry.size() > m_limits.line && m_carry.contains('\n'))
            m_lineEnd = LineEnd::Lf; // a CR LF listing would have shown one by now
        if (m_lineEnd)
            take(std::exchange(m_carry, {}));
    }
    if (m_carry.size() > m_limits.line)
        m_error = QStringLiteral("The server sent a listing line that is too long.");
    else if (m_heldBytes > m_limits.held)
        m_error = QStringLiteral("The server sent a listing that is too long.");
    if (m_error.isEmpty())
        return true;
    m_carry = QByteArray();
    return false;
}

void FTPListingReader::take(QByteArrayView bytes)
{
    if (m_carry.isEmpty()) {
        const qsizetype end = endOfLastLine(bytes, *m_lineEnd);
        readLines(bytes.first(end));
        m_carry = bytes.sliced(end).toByteArray();
        return;
    }
    // Searched together: a CR LF may be split between the blocks.
    m_carry.append(bytes);
    const qsizetype end = endOfLastLine(m_carry, *m_lineEnd);
    readLines(QByteArrayView(m_carry).first(end));
    m_carry.remove(0, end);
}

FTPListing FTPListingReader::finish()
{
    if (!m_lineEnd)
        m_lineEnd = lineEndOf(std::string_view(m_carry.constData(), size_t(m_carry.size())));
    readLines(m_carry);
    m_carry.clear();
    // The list grew by doubling: what it holds for good is its entries, not the room for as many again.
    m_items.squeeze();
    m_unreadable.squeeze();
    return FTPListing(m_path, std::exchange(m_items, {}), std::exchange(m_unreadable, {}));
}

void FTPListingReader::readLines(QByteArrayView lines)
{
    if (lines.isEmpty())
        return;
    QByteArray converted;
    if (m_toUtf8) {
        converted = m_toUtf8(lines);
        lines = converted;
    }
    readListing(
        std::string_view(lines.data(), size_t(lines.size())), *m_lineEnd, m_nowYear, m_nowMonth,
        [this](const ListingEntry &entry) { fill(m_items.emplace_back(), entry); },
        [this](const ListingEntry &entry) { fill(m_unreadable.emplace_back(), entry); });
}

void FTPListingReader::fill(FTPListItem &item, const ListingEntry &entry)
{
    static_assert(ListingEntry::MaxSize == FTPListItem::MaxSize);
    item.Name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
    item.Size = entry.size;
    item.LastModified = localTime(QDate(entry.year, entry.month, entry.day), QTime(entry.hour, entry.minute));
    item.Kind = itemKind(entry.kind);
    // The entry in its list slot and its name, with the string's header and the allocator's share.
    m_heldBytes += qint64(sizeof(FTPListItem)) + stringOverhead + 2 * item.Name.size();
}

QDateTime FTPListingReader::localTime(QDate date, QTime time)
{
    // Entries written together share their time: they share one QDateTime's data too.
    if (date == m_lastDate && time == m_lastTime)
        return m_last;
    m_lastDate = date;
    m_lastTime = time;
    m_last = converted(date, time);
    return m_last;
}

// Each conversion of a local time asks the system about its time zone (a file system call each time), too
// slow for a folder of 100,000 entries; so each day's offset from UTC is found once and reused, except on a
// day whose offset changes, where every time is converted.
QDateTime FTPListingReader::converted(QDate date, QTime time)
{
    auto day = m_days.constFind(date.toJulianDay());
    if (day == m_days.cend()) {
        const int offset = QDateTime(date, QTime(0, 0)).offsetFromUtc();
        const bool steady = offset == QDateTime(date, QTime(23, 59, 59)).offsetFromUtc();
        day = m_days.insert(date.toJulianDay(), { offset, steady });
    }
    if (!day->steady)
        return QDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, day->offset);
}

} // namespace ftpkit
