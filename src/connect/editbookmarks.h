#pragma once

#include "connect/BookmarksFile.h"
#include "platform/Timer.h"
#include "platform/Window.h"

#include <QList>
#include <QMainWindow>

class BookmarksListView;
class BookmarksTableModel;
class QModelIndex;
class QPushButton;

// The window "Edit Bookmarks": one row per bookmark of the bookmarks file, read when the window opens.
// The user renames a bookmark or changes its details in place, drags rows into a new order, removes and
// adds bookmarks; the file is written again at once after a removal and half a second after any other
// change, and when the window closes with a change not yet written. A bookmark that another window put
// in the file meanwhile is kept: it joins the rows at the next write. The Bookmarks menu follows the
// file by itself. One editor at most.
class editbookmarks : public platform::Window<QMainWindow>
{
    Q_OBJECT
public:
    editbookmarks();

    // The open editor, else a new one, which reads the bookmarks file while it opens.
    static editbookmarks *instance();
    // The editor, shown in front of the other windows: "Edit Bookmarks" of the Bookmarks menu.
    static editbookmarks *showEditor();

    // The number of rows, as the next write counts them.
    int mybookmarkcount = 0;

    QPushButton *CancelButton;
    QPushButton *Okbutton;
    QPushButton *AddButton;
    BookmarksListView *bookmarkslist;
    BookmarksTableModel *model() const { return m_model; }
    // Enables Remove while a row is selected; every 50 ms.
    platform::Timer *Timer1;
    // Writes the file half a second after a change.
    platform::Timer *savetimer;

    void Event_Open() override;
    void Event_Close() override;
    platform::WindowRole windowRole() const override { return platform::WindowRole::BookmarkEditor; }

    // Edits the cell that was double-clicked.
    void bookmarkslist_DoubleClick(const QModelIndex &index);
    // Moves row `from` before row `to`, then has the file written soon.
    void bookmarkslist_DragReorderRows(int from, int to);
    void bookmarkslist_CellTextChange();
    void CancelButton_Action();
    void Okbutton_Action();
    void Timer1_Action();
    void savetimer_Action();
    // Adds a row "Untitled" and starts editing its name; also "Add Bookmark" of the Bookmarks menu.
    void AddButton_Action();
    // Writes the file from the rows, joined by the bookmarks other windows added since the editor last
    // read or wrote it; a row added here that the user has not typed into yet is left out. A file that
    // is there but cannot be read is left alone. The user is told when the rows could not be saved; they
    // stay pending for the next save.
    void SaveBookmarks();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutControls();
    // A change that the file does not hold yet.
    void changed();

    BookmarksTableModel *m_model;
    // The records as the file held them when this editor last read or wrote it.
    QList<BookmarkRecord> m_known;
    bool m_pending = false;
};
