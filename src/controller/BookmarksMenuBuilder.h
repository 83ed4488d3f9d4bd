#pragma once

#include "connect/BookmarkMenuClass.h"
#include "connect/BookmarksFile.h"

#include <QList>
#include <memory>
#include <vector>

namespace platform {
class MenuItem;
}

// Fills the Bookmarks menu: "Add Bookmark" (Command-D), "Edit Bookmarks" (Command-E), "Export
// Bookmarks...", a separator, then one entry per bookmark, in file order. A build with other bookmarks
// than the last one replaces every entry of the menu, so nothing piles up however often it runs; with
// the same bookmarks it leaves the entries alone, so a menu the user holds open keeps working. An entry
// whose command is still running (a dialog or window opened from it) leaves the menu but lives on until
// its command has ended.
class BookmarksMenuBuilder
{
public:
    // The most bookmark entries one menu shows: a count line can claim any number.
    static constexpr int MaxBookmarkEntries = 1000;

    explicit BookmarksMenuBuilder(BookmarkMenuClass::Controller controller);
    ~BookmarksMenuBuilder();
    BookmarksMenuBuilder(const BookmarksMenuBuilder &) = delete;
    BookmarksMenuBuilder &operator=(const BookmarksMenuBuilder &) = delete;

    void build(platform::MenuItem &menu, const QList<BookmarkRecord> &bookmarks);
    // Entries taken out of the menu while their command ran, not yet let go.
    int keptRunning() const { return int(m_running.size()); }

private:
    // Whether the menu holds exactly the entries the last build made, for these bookmarks.
    bool isBuilt(const platform::MenuItem &menu, const QList<BookmarkRecord> &bookmarks) const;

    BookmarkMenuClass::Controller m_controller;
    std::vector<std::unique_ptr<platform::MenuItem>> m_running;
    QList<BookmarkRecord> m_bookmarks;
    std::vector<const platform::MenuItem *> m_entries;
};
