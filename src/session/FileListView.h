#pragma once

#include "platform/RowList.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <QTreeView>
#include <QUrl>

class FileListModel;
class QKeyEvent;

// The session's file list: four resizable columns over a FileListModel, several rows selectable,
// no sorting, no hierarchy. It tells its window of keys, double-clicks, mouse movements and the files
// dropped on it.
// Qt's tree view keeps a table of 40 bytes a row at the size of the most rows it laid out (its clear() keeps
// the capacity): 4 MB after 100,000 rows. Only a new view gives it back: renewed() makes one in this one's
// place, which its window wires as it wired this one.
class FileListView : public platform::RowList<QTreeView>
{
    Q_OBJECT
public:
    explicit FileListView(QWidget *parent = nullptr);

    FileListModel *listModel() const { return m_model; }

    // The most rows this view has laid out: its table of rows keeps room for as many.
    int laidOutRows() const { return m_laidOutRows; }
    // Inside one of its own event handlers (where a nested loop may run: a drag from it, a message), or under
    // a drag that carries files: no time to delete it.
    bool isInUse() const { return m_handling > 0 || m_dragOver; }
    // A new view in this one's place that takes over its model and rows, column widths, geometry, stacking,
    // tab stop, visibility and focus; this one is left hidden, without a model, for its owner to delete
    // later. Never while isInUse().
    FileListView *renewed();
    void doItemsLayout() override;

    // The column widths as a width text (see ColumnWidths); shares of the width follow the list's
    // width until pixel widths are set.
    void setColumnWidths(const QString &text);
    QString columnWidthsText() const { return m_widths; }
    // The columns' actual widths in pixels.
    QList<int> actualColumnWidths() const;

    // The row the list counts as selected: the current row when it is selected, else the first
    // selected row; -1 when none is.
    int selectedIndex() const;
    QList<int> selectedRows() const;

signals:
    // A key typed while the list has the focus, before the list's own handling.
    void keyDown(QKeyEvent *event);
    void mouseMoved();
    // Files or folders were dropped on the list, in the order the drag gave them.
    void itemsDropped(const QList<QUrl> &items);
    // A row was pressed and the mouse moved the drag distance with the button held: the row is to be
    // dragged out. Cell and point are those of the press, in the list's viewport.
    void rowDragged(int row, int column, const QPoint &pressed);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FileListView(QWidget *parent, FileListModel *model);
    int availableWidth() const;
    void applyColumnWidths();

    FileListModel *m_model;
    QString m_widths;
    bool m_applying = false;
    QPersistentModelIndex m_pressedCell;
    QPoint m_pressedAt;
    int m_laidOutRows = 0;
    int m_handling = 0;
    bool m_dragOver = false;
};
