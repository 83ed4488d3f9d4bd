#include "ftpkit/FTPListItem.h"

namespace ftpkit {

QString FTPListItem::Type() const
{
    switch (Kind) {
    case ItemKind::File:
        return QStringLiteral("File");
    case ItemKind::Directory:
        return QStringLiteral("Directory");
    case ItemKind::Link:
        return QStringLiteral("Link");
    case ItemKind::Other:
        break;
    }
    return QString();
}

} // namespace ftpkit
