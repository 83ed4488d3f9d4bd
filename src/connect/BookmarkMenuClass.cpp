#include "connect/BookmarkMenuClass.h"

#include "connect/editbookmarks.h"
#include "controller/ConnectionPairs.h"
#include "platform/ShownName.h"

#include <utility>

const QString BookmarkMenuClass::AddBookmark = QStringLiteral("Add Bookmark");
const QString BookmarkMenuClass::EditBookmarks = QStringLiteral("Edit Bookmarks");
const QString BookmarkMenuClass::ExportBookmarks = QStringLiteral("Export Bookmarks...");

namespace {

bool is(const QString &text, const QString &command)
{
    return text.compare(command, Qt::CaseInsensitive) == 0;
}

// A bookmark's name as its entry shows it: as names show, within a line's bound (the menu lays out its entries
// whole at each opening), a tab as its code; then each "&" doubled, since "&" marks the next letter as the key
// and "R&D" would read "RD".
QString shownAs(const QString &name)
{
    return platform::shownName(name, platform::MessageNameLength).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

BookmarkMenuClass::BookmarkMenuClass(const QString &command, const QString &keyboardShortcut, Controller controller)
    : platform::MenuItem(command, command, keyboardShortcut)
    , m_controller(std::move(controller))
{ }

BookmarkMenuClass::BookmarkMenuClass(const QString &name, const ConnectionDetails &tag, Controller controller)
    : platform::MenuItem(name, shownAs(name))
    , Tag(tag)
    , m_controller(std::move(controller))
{ }

void BookmarkMenuClass::Event_EnableMenu()
{
    if (m_update)
        m_update();
    if (!Tag && (is(Name, EditBookmarks) || is(Name, ExportBookmarks)))
        Enabled = m_controller.bookmarkCount && m_controller.bookmarkCount() >= 1;
    else
        Enabled = true;
}

bool BookmarkMenuClass::Event_Action()
{
    // The Bookmarks menu is rebuilt every two seconds, also while a dialog opened from here is up: the
    // rebuild sees this and keeps the entry alive until its command has ended.
    ++m_running;
    const struct Ending
    {
        int &running;
        ~Ending() { --running; }
    } ending { m_running };

    // A bookmark opens its connection whatever it is called: only entries without a bookmark are commands.
    if (Tag) {
        ConnectionPairs::openBookmark(*Tag);
    } else if (is(Text, EditBookmarks)) {
        editbookmarks::showEditor();
    } else if (is(Text, ExportBookmarks)) {
        if (m_controller.exportBookmarks)
            m_controller.exportBookmarks();
    } else if (is(Text, AddBookmark)) {
        editbookmarks::showEditor()->AddButton_Action();
    }
    return false;
}
