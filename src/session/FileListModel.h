#pragma once

#include "ftpkit/FTPListing.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of a session's file list: one listed entry a row, in the server's order, with its name,
// size, date and kind. The rows are the listing the kit made, shared, and cell texts are made only when
// the view asks, so a folder of 100,000 entries costs one copy of its items.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, ModifiedColumn, KindColumn, ColumnCount };

    explicit FileListModel(QObject *parent = nullptr);

    // Replaces every row with the listing's entries. Leaving a large folder gives its memory back.
    void setListing(const ftpkit::FTPListing &listing);
    // The folder whose entries are shown.
    const QString &folder() const { return m_listing.Path(); }
    // The entry shown on a row (the row's tag), and its absolute remote path.
    const ftpkit::FTPListItem &item(int row) const { return m_listing.Item(row); }
    QString pathOf(int row) const { return m_listing.pathOf(item(row)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Every row can be dragged out to a file manager.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The Modified column's text: the locale's long date, a blank, its short time.
    static QString dateText(const QDateTime &when);

private:
    ftpkit::FTPListing m_listing;
};
