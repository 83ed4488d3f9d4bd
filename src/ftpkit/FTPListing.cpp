#include "ftpkit/FTPListing.h"

#include "ftpkit/FTPListingReader.h"

namespace ftpkit {

FTPListing::FTPListing(QString path, QList<FTPListItem> items, QList<FTPListItem> unreadable)
    : m_path(std::move(path))
    , m_items(std::move(items))
    , m_unreadable(std::move(unreadable))
{ }

FTPListing FTPListing::parse(const QString &path, const QString &text, const QDateTime &now)
{
    return parseUtf8(path, text.toUtf8(), now);
}

FTPListing FTPListing::parseUtf8(const QString &path, QByteArrayView text, const QDateTime &now)
{
    FTPListingReader reader(path, now);
    reader.add(text);
    return reader.finish();
}

FTPListing FTPListing::VisibleFiles() const
{
    const auto visibleOf = [](const QList<FTPListItem> &items) {
        QList<FTPListItem> visible;
        visible.reserve(items.size());
        for (const FTPListItem &item : items) {
            if (!item.Name.startsWith(QLatin1Char('.')))
                visible.append(item);
        }
        return visible;
    };
    return FTPListing(m_path, visibleOf(m_items), visibleOf(m_unreadable));
}

} // namespace ftpkit
