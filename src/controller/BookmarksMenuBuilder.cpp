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

// Whether both stand for one entry.
bool sameEntry(const std::weak_ptr<const bool> &a, const std::weak_ptr<const bool> &b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

BookmarksMenuBuilder::BookmarksMenuBuilder(BookmarkMenuClass::Controller controller)
    : m_controller(std::move(controller))
{ }

BookmarksMenuBuilder::~BookmarksMenuBuilder() = default;

bool BookmarksMenuBuilder::isMine(const platform::MenuItem &entry) const
{
    const std::weak_ptr<const bool> lifetime = entry.lifetime();
    return std::any_of(m_entries.begin(), m_entries.end(),
        [&](const std::weak_ptr<const bool> &mine) { return sameEntry(mine, lifetime); });
}

bool BookmarksMenuBuilder::isBuilt(const platform::MenuItem &menu, const QList<BookmarkRecord> &bookmarks) const
{
    if (m_entries.empty() || bookmarks != m_bookmarks)
        return false;
    std::size_t found = 0;
    for (int i = 0; i < menu.Count(); ++i) {
        if (found < m_entries.size() && sameEntry(m_entries[found], menu.Item(i)->lifetime()))
            ++found;
    }
    return found == m_entries.size();
}

void BookmarksMenuBuilder::build(platform::MenuItem &menu, const QList<BookmarkRecord> &all)
{
    std::erase_if(m_running, [](const std::unique_ptr<platform::MenuItem> &item) { return !isRunning(*item); });
    const QList<BookmarkRecord> bookmarks = all.mid(0, MaxBookmarkEntries);
    if (isBuilt(menu, bookmarks))
        return;
    for (int i = menu.Count() - 1; i >= 0; --i) {
        if (!isMine(*menu.Item(i)))
            continue;
        std::unique_ptr<platform::MenuItem> item = menu.Take(i);
        if (isRunning(*item))
            m_running.push_back(std::move(item));
    }

    std::vector<std::unique_ptr<platform::MenuItem>> entries;
    entries.push_back(
        std::make_unique<BookmarkMenuClass>(BookmarkMenuClass::AddBookmark, QStringLiteral("Cmd+D"), m_controller));
    entries.push_back(
        std::make_unique<BookmarkMenuClass>(BookmarkMenuClass::EditBookmarks, QStringLiteral("Cmd+E"), m_controller));
    entries.push_back(std::make_unique<BookmarkMenuClass>(BookmarkMenuClass::ExportBookmarks, QString(), m_controller));
    entries.push_back(std::make_unique<platform::MenuItem>(QString(), QStringLiteral("-")));
    for (const BookmarkRecord &bookmark : bookmarks) {
        auto entry = std::make_unique<BookmarkMenuClass>(bookmark.name, bookmark.details, m_controller);
        entry->Icon = QIcon(AppImages::BookmarkIconTiny());
        entries.push_back(std::move(entry));
    }
    m_bookmarks = bookmarks;
    m_entries.clear();
    for (std::unique_ptr<platform::MenuItem> &entry : entries) {
        m_entries.push_back(entry->lifetime());
        menu.Append(std::move(entry));
    }
}
