#include "ftpkit/FTPListing.h"

#include "ftpkit/ListingParser.h"

#include <QHash>
#include <algorithm>
#include <string_view>

namespace ftpkit {

namespace {

QString kindText(ListingEntry::Kind kind)
{
    switch (kind) {
    case ListingEntry::Kind::File:
        return QStringLiteral("File");
    case ListingEntry::Kind::Directory:
        return QStringLiteral("Directory");
    case ListingEntry::Kind::Link:
        return QStringLiteral("Link");
    case ListingEntry::Kind::Other:
        break;
    }
    return QString();
}

// The folder part of an entry's path: the listing's path with one "/" after it, or "/" when the listing's
// path is not absolute.
QString folderPrefix(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Local times of listed entries. Each conversion of a local time asks the system about its time zone (a file
// system call each time), too slow for a folder of 100,000 entries; so each day's offset from UTC is found
// once and reused, except on a day whose offset changes, where every time is converted.
class LocalTimes
{
public:
    QDateTime at(QDate date, QTime time)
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

private:
    struct Day
    {
        int offset;
        bool steady;
    };
    QHash<qint64, Day> m_days;
};

} // namespace

FTPListing::FTPListing(QString path, QList<FTPListItem> items)
    : m_path(std::move(path))
    , m_items(std::move(items))
{ }

FTPListing FTPListing::parse(const QString &path, const QString &text, const QDateTime &now)
{
    return parseUtf8(path, text.toUtf8(), now);
}

FTPListing FTPListing::parseUtf8(const QString &path, QByteArrayView text, const QDateTime &now)
{
    const std::string_view bytes(text.data(), size_t(text.size()));
    const QString prefix = folderPrefix(path);
    const QString kinds[] = { kindText(ListingEntry::Kind::File), kindText(ListingEntry::Kind::Directory),
        kindText(ListingEntry::Kind::Link), kindText(ListingEntry::Kind::Other) };
    QList<FTPListItem> items;
    items.reserve(qsizetype(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    LocalTimes localTimes;
    const QDate today = now.date();
    readListing(bytes, today.year(), today.month(), [&](const ListingEntry &entry) {
        FTPListItem &item = items.emplace_back();
        item.Name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        item.Path = prefix + item.Name;
        item.Size = entry.size;
        item.LastModified = localTimes.at(QDate(entry.year, entry.month, entry.day), QTime(entry.hour, entry.minute));
        item.Type = kinds[size_t(entry.kind)];
        if (!entry.linkTarget.empty())
            item.LinkTarget = QString::fromUtf8(entry.linkTarget.data(), qsizetype(entry.linkTarget.size()));
    });
    return FTPListing(path, std::move(items));
}

FTPListing FTPListing::VisibleFiles() const
{
    QList<FTPListItem> visible;
    visible.reserve(m_items.size());
    for (const FTPListItem &item : m_items) {
        if (!item.Name.startsWith(QLatin1Char('.')))
            visible.append(item);
    }
    return FTPListing(m_path, std::move(visible));
}

} // namespace ftpkit
