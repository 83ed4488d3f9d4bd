#include "controller/BookmarksMenuBuilder.h"

#include "platform/MenuItem.h"
#include "shell/AppImages.h"

#include <algorithm>
#include <utility>

namespace {

bool isRunning(const platform::MenuItem &item)
{
    const auto *entry = dynamic_cast<const BookmarkMenuClass *>(&item);
    return entry && entry->isRunning();
}

} // namespace

BookmarksMenuBuilder::BookmarksMenuBuilder(BookmarkMenuClass::Controller controller)
    : m_controller(std::move(controller))
{ }

BookmarksMenuBuilder::~BookmarksMenuBuilder() = default;

bool BookmarksMenuBuilder::isBuilt(const platform::MenuItem &menu, const QList<BookmarkRecord> &bookmarks) const
{
    if (m_entries.empty() || bookmarks != m_bookmarks || std::size_t(menu.Count()) != m_entries.size())
        return false;
    for (int i = 0; i < menu.Count(); ++i) {
        if (menu.Item(i) != m_entries[std::size_t(i)])
            return false;
    }
    return true;
}

void BookmarksMenuBuilder::build(platform::MenuItem &menu, const QList<BookmarkRecord> &all)
{
    std::erase_if(m_running, [](const std::unique_ptr<platform::MenuItem> &item) { return !isRunning(*item); });
    const QList<BookmarkRecord> bookmarks = all.mid(0, MaxBookmarkEntries);
    if (isBuilt(menu, bookmarks))
        return;
    while (menu.Count() > 0) {
        std::unique_ptr<platform::MenuItem> item = menu.Take(menu.Count() - 1);
        if (isRunning(*item))
            m_running.push_back(std::move(item));
    }

    menu.Append(
        std::make_unique<BookmarkMenuClass>(BookmarkMenuClass::AddBookmark, QStringLiteral("Cmd+D"), m_controller));
    menu.Append(
        std::make_unique<BookmarkMenuClass>(BookmarkMenuClass::EditBookmarks, QStringLiteral("Cmd+E"), m_controller));
    menu.Append(std::make_unique<BookmarkMenuClass>(BookmarkMenuClass::ExportBookmarks, QString(), m_controller));
    menu.Append(std::make_unique<platform::MenuItem>(QString(), QStringLiteral("-")));

    for (const BookmarkRecord &bookmark : bookmarks) {
        auto entry = std::make_unique<BookmarkMenuClass>(bookmark.name, bookmark.details, m_controller);
        entry->Icon = QIcon(AppImages::BookmarkIconTiny());
        menu.Append(std::move(entry));
    }
    m_bookmarks = bookmarks;
    m_entries.clear();
    for (int i = 0; i < menu.Count(); ++i)
        m_entries.push_back(menu.Item(i));
}
