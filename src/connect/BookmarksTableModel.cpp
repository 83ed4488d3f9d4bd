#include "connect/BookmarksTableModel.h"

#include "platform/ShownName.h"
#include "shell/AppImages.h"

#include <QBrush>
#include <QColor>
#include <QMimeData>

const QString BookmarksTableModel::Bullets = QString(8, QChar(0x2022));

namespace {

const QString RowMimeType = QStringLiteral("application/x-tarvelquenby-bookmark-row");

// The value in a column, const or not as the record is.
template<class Record> auto field(Record &record, int column) -> decltype(&record.name)
{
    auto &d = record.details;
    switch (column) {
    case BookmarksTableModel::Name:
        return &record.name;
    case BookmarksTableModel::Host:
        return &d.host;
    case BookmarksTableModel::Username:
        return &d.username;
    case BookmarksTableModel::Password:
        return &d.password;
    case BookmarksTableModel::Port:
        return &d.port;
    case BookmarksTableModel::Type:
        return &d.type;
    case BookmarksTableModel::Path:
        return &d.initialPath;
    default:
        return nullptr;
    }
}

} // namespace

void BookmarksTableModel::setRecords(const QList<BookmarkRecord> &records)
{
    beginResetModel();
    m_records = records;
    endResetModel();
}

int BookmarksTableModel::appendRecord(const BookmarkRecord &record)
{
    const int row = int(m_records.size());
    beginInsertRows({}, row, row);
    m_records.append(record);
    endInsertRows();
    return row;
}

int BookmarksTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int BookmarksTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BookmarksTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const BookmarkRecord &record = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (index.column() == Password)
            return Bullets;
        const QString &value = *field(record, index.column());
        // The view lays out what it shows at each paint: a name of megabytes held the window.
        return role == Qt::DisplayRole ? platform::shownName(value, platform::MessageNameLength) : value;
    }
    case PasswordRole:
        return record.details.password;
    case Qt::DecorationRole:
        if (index.column() == Name)
            return AppImages::BookmarkIconTiny();
        return {};
    case Qt::BackgroundRole:
        // Every other row is tinted, the first one included.
        if (index.row() % 2 == 0)
            return QBrush(QColor(237, 243, 254));
        return {};
    default:
        return {};
    }
}

QVariant BookmarksTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const headings[ColumnCount]
        = { "Bookmark Name", "Hostname", "Username", "Password", "Port", "Type", "Path" };
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(headings[section]);
}

Qt::ItemFlags BookmarksTableModel::flags(const QModelIndex &index) const
{
    // Rows are dropped between rows, never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

bool BookmarksTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const QString text = value.toString();
    if (index.column() == Password && text == Bullets)
        return false;
    QString *target = field(m_records[index.row()], index.column());
    if (*target == text)
        return false;
    *target = text;
    emit dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
    return true;
}

QStringList BookmarksTableModel::mimeTypes() const
{
    return { RowMimeType };
}

QMimeData *BookmarksTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(RowMimeType, QByteArray::number(indexes.first().row()));
    return data;
}

bool BookmarksTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_records.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_records.remove(row, count);
    endRemoveRows();
    return true;
}

bool BookmarksTableModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
    const QModelIndex &destinationParent, int destinationChild)
{
    const int size = int(m_records.size());
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 || sourceRow + count > size
        || destinationChild < 0 || destinationChild > size
        || (destinationChild >= sourceRow && destinationChild <= sourceRow + count))
        return false;
    if (!beginMoveRows({}, sourceRow, sourceRow + count - 1, {}, destinationChild))
        return false;
    const QList<BookmarkRecord> moving = m_records.mid(sourceRow, count);
    m_records.remove(sourceRow, count);
    const int insertAt = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    for (int i = 0; i < count; ++i)
        m_records.insert(insertAt + i, moving.at(i));
    endMoveRows();
    return true;
}
