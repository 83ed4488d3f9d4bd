#include "ftpkit/FTPListing.h"

#include "ftpkit/ListingParser.h"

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
    const QDate today = now.date();
    const std::vector<ListingEntry> entries
        = parseListing(std::string_view(text.data(), size_t(text.size())), today.year(), today.month());

    const QString prefix = folderPrefix(path);
    const QString kinds[] = { kindText(ListingEntry::Kind::File), kindText(ListingEntry::Kind::Directory),
        kindText(ListingEntry::Kind::Link), kindText(ListingEntry::Kind::Other) };
    QList<FTPListItem> items;
    items.reserve(qsizetype(entries.size()));
    // Many entries of a folder share a time; converting local time is the costly part, so the last is kept.
    QDate lastDate;
    QTime lastTime;
    QDateTime lastModified;
    for (const ListingEntry &entry : entries) {
        FTPListItem item;
        item.Name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        item.Path = prefix + item.Name;
        item.Size = entry.size;
        const QDate date(entry.year, entry.month, entry.day);
        const QTime time(entry.hour, entry.minute);
        if (date != lastDate || time != lastTime || !lastModified.isValid()) {
            lastDate = date;
            lastTime = time;
            lastModified = QDateTime(date, time);
        }
        item.LastModified = lastModified;
        item.Type = kinds[size_t(entry.kind)];
        if (!entry.linkTarget.empty())
            item.LinkTarget = QString::fromUtf8(entry.linkTarget.data(), qsizetype(entry.linkTarget.size()));
        items.append(std::move(item));
    }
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
