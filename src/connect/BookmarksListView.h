#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

// The bookmark editor's list: one row selected at most, rows 22 pixels high, columns at fixed shares of
// the width, no grid. A row is dragged to another place within the list and nowhere else; the password
// column is edited in a masked field, the type column by a choice of the two types, the others in a line edit
// that writes back only what the user typed.
class BookmarksListView : public QTableView
{
    Q_OBJECT
public:
    explicit BookmarksListView(QWidget *parent = nullptr);

    // The share of the list's width each column takes, in percent.
    static constexpr int ColumnShares[] = { 20, 20, 10, 10, 10, 10, 20 };

    // The row a drop at pos puts the dragged row before (the row count: at the end).
    int dropRow(const QPoint &pos) const;
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Hands the text of an open cell editor to the model and closes the editor.
    void commitEdit();

signals:
    // The user dropped the row `from` so that it goes before the row `to`, as the rows were at the drop.
    void rowDropped(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();
};

// Edits a cell's text in a line edit; only a text the user changed is written back. A line edit holds the first
// 32,767 characters of a text: a longer value left untouched stays whole.
class TextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Edits a password in a field that shows bullets, starting from the password the row holds; a field
// left untouched changes nothing.
class PasswordDelegate : public TextDelegate
{
    Q_OBJECT
public:
    using TextDelegate::TextDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
};

// Edits a connection type by a choice of "FTP" and "SFTP", so no one types a type that no connection reads
// ("FTPS"). A row whose type reads as neither shows no choice made; a choice left as it was changes nothing.
class TypeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
