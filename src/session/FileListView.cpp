#include "session/FileListView.h"

#include "platform/Fonts.h"
#include "session/ColumnWidths.h"
#include "session/FileListModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace {

constexpr int RowHeight = 16;

// Rows of one fixed height, whatever the font asks for.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return { QStyledItemDelegate::sizeHint(option, index).width(), RowHeight };
    }
};

// Cells keep 2 pixels of room each side of their text, not the style's 3: the narrow Size column was
// designed for a narrower font, and "200.0MB" must show whole in it.
class CellStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_FocusFrameHMargin)
            return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

FileListView::FileListView(QWidget *parent)
    : FileListView(parent, new FileListModel)
{ }

FileListView::FileListView(QWidget *parent, FileListModel *model)
    : RowList(parent)
    , m_model(model)
{
    m_model->setParent(this);
    setModel(m_model);
    auto *cellStyle = new CellStyle;
    cellStyle->setParent(this);
    setStyle(cellStyle);
    setItemDelegate(new RowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list's own drag machinery notices a drag; what is dragged is the window's (rowDragged).
    setDragEnabled(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(RowHeight, RowHeight));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(platform::Fonts::system(11));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setMouseTracking(true);
    header()->viewport()->installEventFilter(this);
    header()->installEventFilter(this);
    viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);
    // A column the user drags keeps its pixels from then on.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (m_applying)
            return;
        QStringList pixels;
        for (int width : actualColumnWidths())
            pixels.append(QString::number(width));
        m_widths = pixels.join(QLatin1Char(','));
    });

    setColumnWidths(ColumnWidths::Default);
}

FileListView *FileListView::renewed()
{
    // The window's focus widget, whether or not the window is active now.
    QWidget *focused = window()->focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    const QString widths = m_widths;
    FileListModel *model = std::exchange(m_model, nullptr);
    // Until it goes, this one hears nothing of the rows.
    setModel(nullptr);
    auto *fresh = new FileListView(parentWidget(), model);
    fresh->setGeometry(geometry());
    fresh->setColumnWidths(widths);
    fresh->stackUnder(this);
    setTabOrder(this, fresh);
    fresh->setVisible(!isHidden());
    if (hadFocus)
        fresh->setFocus(Qt::OtherFocusReason);
    hide();
    return fresh;
}

void FileListView::doItemsLayout()
{
    QTreeView::doItemsLayout();
    if (m_model)
        m_laidOutRows = std::max(m_laidOutRows, m_model->rowCount());
}

int FileListView::availableWidth() const
{
    // Worked out from the list's own size, so it holds before the window is first laid out.
    return std::max(0, contentsRect().width() - verticalScrollBar()->sizeHint().width());
}

void FileListView::applyColumnWidths()
{
    const QList<int> widths = ColumnWidths::resolve(m_widths, FileListModel::ColumnCount, availableWidth());
    const QScopedValueRollback applying(m_applying, true);
    for (int column = 0; column < widths.size(); ++column)
        header()->resizeSection(column, widths.at(column));
}

void FileListView::setColumnWidths(const QString &text)
{
    m_widths = text;
    applyColumnWidths();
}

QList<int> FileListView::actualColumnWidths() const
{
    QList<int> widths;
    for (int column = 0; column < FileListModel::ColumnCount; ++column)
        widths.append(header()->sectionSize(column));
    return widths;
}

QList<int> FileListView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int FileListView::selectedIndex() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event);
    // The window's Delete key: the list's type-ahead search would take it otherwise.
    if (event->key() == Qt::Key_Delete) {
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FileListView::mousePressEvent(QMouseEvent *event)
{
    m_pressedAt = event->position().toPoint();
    m_pressedCell = indexAt(m_pressedAt);
    QTreeView::mousePressEvent(event);
}

void FileListView::startDrag(Qt::DropActions)
{
    // The pressed row, whatever the selection: dragging an unselected row drags only that row.
    if (m_pressedCell.isValid())
        emit rowDragged(m_pressedCell.row(), m_pressedCell.column(), m_pressedAt);
}

// Files of any type are welcome; what a drop does is the window's.
void FileListView::dragEnterEvent(QDragEnterEvent *event)
{
    m_dragOver = event->mimeData()->hasUrls();
    if (m_dragOver)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dragOver = false;
    QTreeView::dragLeaveEvent(event);
}

void FileListView::dropEvent(QDropEvent *event)
{
    m_dragOver = false;
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit itemsDropped(event->mimeData()->urls());
}

bool FileListView::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        return RowList::event(event); // this list is gone when it returns: nothing of it may be touched after
    const QScopedValueRollback handling(m_handling, m_handling + 1);
    return RowList::event(event);
}

bool FileListView::viewportEvent(QEvent *event)
{
    const QScopedValueRollback handling(m_handling, m_handling + 1);
    return RowList::viewportEvent(event);
}

void FileListView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    if (ColumnWidths::isRelative(m_widths, FileListModel::ColumnCount))
        applyColumnWidths();
}

bool FileListView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove)
        emit mouseMoved();
    return QTreeView::eventFilter(watched, event);
}
