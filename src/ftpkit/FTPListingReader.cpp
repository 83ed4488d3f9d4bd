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

qsizetype endOfLastLine(QByteArrayView bytes)
{
    for (qsizetype i = bytes.size(); i > 0; --i) {
        if (bytes[i - 1] == '\n' || bytes[i - 1] == '\r')
            return i;
    }
    return 0;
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
    const qsizetype end = endOfLastLine(bytes);
    if (end == 0) {
        m_carry.append(bytes);
    } else {
        if (m_carry.isEmpty()) {
            readLines(bytes.first(end));
        } else {
            m_carry.append(bytes.first(end));
            readLines(m_carry);
            m_carry.clear();
        }
        m_carry.append(bytes.sliced(end));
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

FTPListing FTPListingReader::finish()
{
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
        std::string_view(lines.data(), size_t(lines.size())), m_nowYear, m_nowMonth,
        [this](const ListingEntry &entry) { fill(m_items.emplace_back(), entry); },
        [this](const ListingEntry &entry) { fill(m_unreadable.emplace_back(), entry); });
}

void FTPListingReader::fill(FTPListItem &item, const ListingEntry &entry)
{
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
