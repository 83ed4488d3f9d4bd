#include "ftpkit/FTPListing.h"

#include "ftpkit/FTPListingReader.h"

namespace ftpkit {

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
    FTPListingReader reader(path, now);
    reader.add(text);
    return reader.finish();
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
