#pragma once

#include "connect/ConnectionDetails.h"
#include "platform/MenuItem.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

// The Bookmarks menu and its entries: the commands "Add Bookmark", "Edit Bookmarks" and "Export
// Bookmarks...", and one entry per bookmark, which opens a connection with the bookmark's details. The
// entries enable themselves and run their own commands; the controller makes them from its readings of
// the bookmarks file.
class BookmarkMenuClass : public platform::MenuItem
{
public:
    static const QString AddBookmark;
    static const QString EditBookmarks;
    static const QString ExportBookmarks;

    // What the entries ask of the controller that makes them.
    struct Controller
    {
        // The count of the controller's last reading of the bookmarks file.
        std::function<int()> bookmarkCount;
        std::function<void()> exportBookmarks;
    };

    BookmarkMenuClass() = default;
    // A command entry: its name is its text.
    BookmarkMenuClass(const QString &command, const QString &keyboardShortcut, Controller controller);
    // A bookmark's entry, named by the bookmark's whole name and captioned by it as names show
    // (platform::shownName, within platform::MessageNameLength).
    BookmarkMenuClass(const QString &name, const ConnectionDetails &tag, Controller controller);

    // A bookmark entry's connection, kept whole: no value can run into the next, whatever it holds.
    // None for the menu and the commands.
    std::optional<ConnectionDetails> Tag;

    // The Bookmarks menu itself: what brings its entries up to date with the bookmarks file. Its enabling runs
    // it, so before the menu shows and before a key is matched against its entries.
    void setUpdate(std::function<void()> update) { m_update = std::move(update); }

    // "Edit Bookmarks" and "Export Bookmarks..." only while the last reading found bookmarks.
    void Event_EnableMenu();
    // Runs the command, or opens the bookmark; always false.
    bool Event_Action();

    // Whether the entry's command is running now (a dialog or window opened from it may still be up).
    bool isRunning() const { return m_running > 0; }

    bool hasOwnAction() const override { return true; }
    void Action() override { Event_Action(); }
    void EnableMenu() override { Event_EnableMenu(); }

private:
    Controller m_controller;
    std::function<void()> m_update;
    int m_running = 0;
};
