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

void BookmarksMenuBuilder::build(platform::MenuItem &menu, const QList<BookmarkRecord> &bookmarks)
{
    std::erase_if(m_running, [](const std::unique_ptr<platform::MenuItem> &item) { return !isRunning(*item); });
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

    const qsizetype shown = std::min<qsizetype>(bookmarks.size(), MaxBookmarkEntries);
    for (qsizetype i = 0; i < shown; ++i) {
        const BookmarkRecord &bookmark = bookmarks.at(i);
        auto entry = std::make_unique<BookmarkMenuClass>(bookmark.name, bookmark.details, m_controller);
        entry->Icon = QIcon(AppImages::BookmarkIconTiny());
        menu.Append(std::move(entry));
    }
}
