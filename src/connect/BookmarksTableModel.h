#pragma once

#include "connect/BookmarksFile.h"

#include <QAbstractTableModel>
#include <QList>

// The bookmark editor's rows: one bookmark each, in file order, with the columns name, host, user name,
// password, port, type and path. A cell shows its value as names show (platform::shownName, within
// platform::MessageNameLength) and is edited whole (EditRole). The password column shows bullets only; the
// password itself is kept with its row and read through PasswordRole by the password editor alone, which masks
// it too.
class BookmarksTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Name, Host, Username, Password, Port, Type, Path, ColumnCount };
    // A row's password, in clear: for the masked password editor and the writer, never for display.
    static constexpr int PasswordRole = Qt::UserRole + 1;
    // What the password column shows for every row, whatever the password's length, empty included.
    static const QString Bullets;

    using QAbstractTableModel::QAbstractTableModel;

    QList<BookmarkRecord> records() const { return m_records; }
    void setRecords(const QList<BookmarkRecord> &records);
    // Adds a row at the end; returns its index.
    int appendRecord(const BookmarkRecord &record);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Editing the password column to exactly the bullets keeps the password it had.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // A dragged row carries its number only, none of its values: it is dropped within the list alone.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
    // Moves rows within the list; destinationChild is the row they go before, as Qt counts it.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
        int destinationChild) override;

private:
    QList<BookmarkRecord> m_records;
};
