#include "ftpkit/FTPListing.h"

namespace ftpkit {

FTPListing::FTPListing(QString path, QList<FTPListItem> items)
    : m_path(std::move(path))
    , m_items(std::move(items))
{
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

}  // namespace ftpkit
