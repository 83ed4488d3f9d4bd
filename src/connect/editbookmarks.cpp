#include "connect/editbookmarks.h"

#include "connect/BookmarksListView.h"
#include "connect/BookmarksTableModel.h"
#include "controller/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacement.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QPushButton>

namespace {

constexpr int ButtonWidth = 120;
constexpr int ButtonHeight = 22;

QPushButton *button(QWidget *parent, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setFont(platform::Fonts::system());
    // Tab reaches it, for a user without a mouse; a click leaves the focus in the list.
    b->setFocusPolicy(Qt::TabFocus);
    b->resize(ButtonWidth, ButtonHeight);
    return b;
}

QString bookmarksPath()
{
    return BookmarksFile::path(Settings::current().prefs_BookmarksFile);
}

// The row Add makes, as it stands until the user types into it.
BookmarkRecord newBookmark()
{
    return { QStringLiteral("Untitled"), {}, {} };
}

// A row added here and left as it was made: no bookmark, so never written.
bool untouchedNewRow(const BookmarkRecord &row)
{
    return row.fileLines.isEmpty() && row == newBookmark();
}

void tell(const QString &message, const QString &explanation)
{
    platform::MessageBox box;
    box.message = message;
    box.explanation = explanation;
    platform::Dialogs::instance().showMessage(box);
}

} // namespace

editbookmarks::editbookmarks()
    : Timer1(new platform::Timer(this, 50, platform::Timer::Multiple))
    , savetimer(new platform::Timer(this, 500, platform::Timer::Off))
    , m_model(new BookmarksTableModel(this))
{
    setWindowTitle(QStringLiteral("Edit Bookmarks"));
    // A close box and a minimise button, no zoom button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    auto *content = new QWidget(this);
    setCentralWidget(content);
    resize(800, 402);
    setMinimumSize(600, 402);

    CancelButton = button(content, QStringLiteral("Close"));
    Okbutton = button(content, QStringLiteral("Remove"));
    AddButton = button(content, QStringLiteral("Add"));
    bookmarkslist = new BookmarksListView(content);
    bookmarkslist->setFont(platform::Fonts::system());
    bookmarkslist->setModel(m_model);
    content->installEventFilter(this);
    layoutControls();
    // Tab leaves the list for the buttons, in this order; the arrows move between the cells.
    bookmarkslist->setTabKeyNavigation(false);
    setTabOrder(bookmarkslist, CancelButton);
    setTabOrder(CancelButton, Okbutton);
    setTabOrder(Okbutton, AddButton);

    connect(CancelButton, &QPushButton::clicked, this, &editbookmarks::CancelButton_Action);
    connect(Okbutton, &QPushButton::clicked, this, &editbookmarks::Okbutton_Action);
    connect(AddButton, &QPushButton::clicked, this, &editbookmarks::AddButton_Action);
    connect(bookmarkslist, &QAbstractItemView::doubleClicked, this, &editbookmarks::bookmarkslist_DoubleClick);
    connect(bookmarkslist, &BookmarksListView::rowDropped, this, &editbookmarks::bookmarkslist_DragReorderRows);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &editbookmarks::bookmarkslist_CellTextChange);
    Timer1->setAction([this] { Timer1_Action(); });
    savetimer->setAction([this] { savetimer_Action(); });

    platform::centreOnScreen(this);
}

editbookmarks *editbookmarks::instance()
{
    return platform::singleInstance<editbookmarks>();
}

editbookmarks *editbookmarks::showEditor()
{
    editbookmarks *editor = instance();
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

void editbookmarks::Event_Open()
{
    const BookmarksFile::Bookmarks bookmarks = BookmarksFile::read(bookmarksPath(), BookmarksFile::FileLines::Kept);
    m_model->setRecords(bookmarks.records);
    m_known = bookmarks.records;
    mybookmarkcount = int(bookmarks.records.size());
    show();
    if (!bookmarks.problem.isEmpty())
        tell(QStringLiteral("The bookmarks could not be read."), bookmarks.problem);
}

void editbookmarks::Event_Close()
{
    // What the user typed or moved last is kept, also at quit, which closes this window before the
    // controller.
    bookmarkslist->commitEdit();
    if (m_pending)
        SaveBookmarks();
}

bool editbookmarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        layoutControls();
    return platform::Window<QMainWindow>::eventFilter(watched, event);
}

void editbookmarks::layoutControls()
{
    const QSize size = centralWidget()->size();
    CancelButton->move(20, 14);
    // Remove and Add keep their distance from the right edge; the list grows with the window.
    Okbutton->move(size.width() - 272, 14);
    AddButton->move(size.width() - 140, 14);
    bookmarkslist->setGeometry(20, 56, size.width() - 40, size.height() - 76);
}

void editbookmarks::changed()
{
    m_pending = true;
    savetimer->setMode(platform::Timer::Multiple);
}

void editbookmarks::bookmarkslist_DoubleClick(const QModelIndex &index)
{
    if (index.isValid())
        bookmarkslist->edit(index);
}

void editbookmarks::bookmarkslist_DragReorderRows(int from, int to)
{
    if (m_model->moveRow({}, from, {}, to))
        changed();
}

void editbookmarks::bookmarkslist_CellTextChange()
{
    changed();
}

void editbookmarks::CancelButton_Action()
{
    close();
}

void editbookmarks::Okbutton_Action()
{
    bookmarkslist->commitEdit();
    const QModelIndexList selected = bookmarkslist->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    m_model->removeRow(selected.first().row());
    mybookmarkcount = m_model->rowCount();
    m_pending = true;
    SaveBookmarks();
}

void editbookmarks::Timer1_Action()
{
    Okbutton->setEnabled(bookmarkslist->selectionModel()->hasSelection());
}

void editbookmarks::savetimer_Action()
{
    SaveBookmarks();
    savetimer->setMode(platform::Timer::Off);
}

void editbookmarks::AddButton_Action()
{
    bookmarkslist->commitEdit();
    // Nothing for the file yet: the row becomes a bookmark when the user types into it.
    const int row = m_model->appendRecord(newBookmark());
    const QModelIndex name = m_model->index(row, BookmarksTableModel::Name);
    bookmarkslist->setCurrentIndex(name);
    bookmarkslist->scrollTo(name);
    bookmarkslist->edit(name);
}

void editbookmarks::SaveBookmarks()
{
    const QString path = bookmarksPath();
    if (path.isEmpty())
        return;
    const QString notSaved = QStringLiteral("The bookmarks could not be saved.");
    const BookmarksFile::Bookmarks now = BookmarksFile::read(path, BookmarksFile::FileLines::Kept);
    if (now.reading == BookmarksFile::Reading::Unreadable) {
        tell(notSaved,
            now.problem.isEmpty() ? QStringLiteral("\u201c%1\u201d could not be read.").arg(path) : now.problem);
        return;
    }
    for (const BookmarkRecord &added : BookmarksFile::addedSince(m_known, now.records))
        m_model->appendRecord(added);
    QList<BookmarkRecord> rows = m_model->records();
    rows.removeIf(untouchedNewRow);
    mybookmarkcount = int(rows.size());
    if (const platform::WriteResult written = BookmarksFile::write(path, mybookmarkcount, rows); !written) {
        tell(notSaved, QStringLiteral("\u201c%1\u201d could not be written: %2.").arg(path, written.why()));
        return;
    }
    m_known = rows;
    m_pending = false;
}
