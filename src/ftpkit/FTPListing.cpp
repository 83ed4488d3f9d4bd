#include "ftpkit/FTPListing.h"

#include "ftpkit/FTPListingReader.h"
#include "ftpkit/RemotePath.h"

#include <algorithm>
#include <functional>
#include <iterator>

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

QString FTPListing::pathOf(const FTPListItem &item) const
{
    return joinRemote(m_path.startsWith(QLatin1Char('/')) ? m_path : QStringLiteral("/"), item.Name);
}

FTPListing FTPListing::VisibleFiles() const
{
    const auto hidden = [](const FTPListItem &item) { return item.Name.startsWith(QLatin1Char('.')); };
    const auto visibleOf = [&](const QList<FTPListItem> &items) {
        if (std::none_of(items.cbegin(), items.cend(), hidden))
            return items;
        QList<FTPListItem> visible;
        visible.reserve(items.size());
        std::copy_if(items.cbegin(), items.cend(), std::back_inserter(visible), std::not_fn(hidden));
        visible.squeeze();
        return visible;
    };
    return FTPListing(m_path, visibleOf(m_items), visibleOf(m_unreadable));
}

} // namespace ftpkit
