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
// than the last one replaces every entry the builder made before, so nothing piles up however often it
// runs; with the same bookmarks it leaves the entries alone, so a menu the user holds open keeps working.
// An entry whose command is still running (a dialog or window opened from it) leaves the menu but lives
// on until its command has ended. Entries it did not make it leaves where they are.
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

private:
    // Whether the entry is one the last build made.
    bool isMine(const platform::MenuItem &entry) const;
    // Whether the menu holds every entry the last build made, in its order, for these bookmarks.
    bool isBuilt(const platform::MenuItem &menu, const QList<BookmarkRecord> &bookmarks) const;

    BookmarkMenuClass::Controller m_controller;
    // Taken out of the menu while their command ran; let go once it has ended.
    std::vector<std::unique_ptr<platform::MenuItem>> m_running;
    QList<BookmarkRecord> m_bookmarks;
    // The entries of the last build, known by their lifetimes: an address could be another entry's later.
    std::vector<std::weak_ptr<const bool>> m_entries;
};
