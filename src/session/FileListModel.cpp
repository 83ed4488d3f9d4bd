#include "session/FileListModel.h"

#include "ftpkit/FTPModule.h"
#include "ftpkit/HeapTuning.h"
#include "platform/ShownName.h"
#include "shell/AppImages.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>

FileListModel::FileListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void FileListModel::setListing(const ftpkit::FTPListing &listing)
{
    // Below this, what a folder's rows leave free is reused soon enough.
    constexpr int largeFolder = 10000;
    const bool wasLarge = m_listing.Count() >= largeFolder;
    beginResetModel();
    m_listing = listing;
    endResetModel();
    if (wasLarge)
        ftpkit::giveBackFreeMemory();
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_listing.Count();
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FileListModel::dateText(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    const QLocale locale;
    return locale.toString(when.date(), QLocale::LongFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), QLocale::ShortFormat);
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_listing.Count())
        return {};
    const ftpkit::FTPListItem &item = m_listing.Item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return platform::shownName(item.Name);
        case SizeColumn:
            return ftpkit::FormatBytes(item.Size);
        case ModifiedColumn:
            return dateText(item.LastModified);
        case KindColumn:
            return item.Type();
        }
        break;
    case Qt::DecorationRole:
        if (index.column() != NameColumn || item.IsLink())
            break;
        return item.IsDirectory() ? AppImages::tinyfolder() : AppImages::tinydoc();
    case Qt::FontRole:
        if (index.column() == NameColumn && item.IsLink()) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        break;
    case Qt::BackgroundRole:
        // Stripes: the first, third, fifth row... on pale blue; a selected row shows the selection instead.
        if (index.row() % 2 == 0)
            return QBrush(QColor(237, 243, 254));
        break;
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Name");
    case SizeColumn:
        return tr("Size");
    case ModifiedColumn:
        return tr("Modified");
    case KindColumn:
        return tr("Kind");
    }
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}
