#include "connect/BookmarksListView.h"

#include "connect/BookmarksTableModel.h"
#include "connect/ConnectionDetails.h"

#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>

BookmarksListView::BookmarksListView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A double-click edits the cell it hit (the window does that); F2 edits the current cell.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(true);
    setItemDelegate(new TextDelegate(this));
    setItemDelegateForColumn(BookmarksTableModel::Password, new PasswordDelegate(this));
    setItemDelegateForColumn(BookmarksTableModel::Type, new TypeDelegate(this));
}

int BookmarksListView::dropRow(const QPoint &pos) const
{
    const QModelIndex at = indexAt(pos);
    if (!at.isValid())
        return model() ? model()->rowCount() : 0;
    return pos.y() < visualRect(at).center().y() ? at.row() : at.row() + 1;
}

void BookmarksListView::commitEdit()
{
    if (!isEditing())
        return;
    // The list puts nothing on its viewport but cell editors.
    for (QWidget *editor : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void BookmarksListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTableView::dragEnterEvent(event);
}

void BookmarksListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTableView::dragMoveEvent(event);
}

void BookmarksListView::dropEvent(QDropEvent *event)
{
    const QModelIndexList dragged = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (event->source() != this || dragged.size() != 1) {
        event->ignore();
        return;
    }
    emit rowDropped(dragged.first().row(), dropRow(event->position().toPoint()));
    // Accepted as a copy: a move would make the view remove the dragged row once the drag ends, as
    // after a move between two lists. The model has moved it already.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
}

void BookmarksListView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void BookmarksListView::fitColumns()
{
    const int width = viewport()->width();
    int used = 0;
    const int columns = int(std::size(ColumnShares));
    for (int column = 0; column < columns; ++column) {
        // The last column takes what rounding left.
        const int share = column + 1 == columns ? width - used : width * ColumnShares[column] / 100;
        setColumnWidth(column, share);
        used += share;
    }
}

void TextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    if (field && field->isModified())
        model->setData(index, field->text(), Qt::EditRole);
}

QWidget *PasswordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setEchoMode(QLineEdit::Password);
    editor->setFrame(false);
    return editor;
}

void PasswordDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *field = qobject_cast<QLineEdit *>(editor))
        field->setText(index.data(BookmarksTableModel::PasswordRole).toString());
}

namespace {

// The choice a stored type reads as: 0 "FTP", 1 "SFTP", -1 neither.
int typeChoice(const QString &type)
{
    switch (ConnectionType::read(type)) {
    case ConnectionType::Reading::Plain:
        return 0;
    case ConnectionType::Reading::Secure:
        return 1;
    case ConnectionType::Reading::Unknown:
        break;
    }
    return -1;
}

} // namespace

QWidget *TypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    editor->addItems({ ConnectionType::Plain, ConnectionType::Secure });
    return editor;
}

void TypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *choice = qobject_cast<QComboBox *>(editor))
        choice->setCurrentIndex(typeChoice(index.data(Qt::EditRole).toString()));
}

void TypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *choice = qobject_cast<QComboBox *>(editor);
    if (!choice || choice->currentIndex() < 0
        || choice->currentIndex() == typeChoice(index.data(Qt::EditRole).toString()))
        return;
    model->setData(index, choice->currentText(), Qt::EditRole);
}
