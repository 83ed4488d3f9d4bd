#pragma once

#include "connect/ConnectionDetails.h"
#include "controller/BookmarksMenuBuilder.h"
#include "controller/StoredSettings.h"
#include "platform/FileStamp.h"
#include "platform/TextFileWriter.h"
#include "platform/Timer.h"
#include "platform/Window.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QKeyEvent;
class ConnectWin;
class SessionWin;
class UpdateCheck;
class UpdateInstallation;

// The program's controller: a window made once at start-up and never shown. It holds every setting
// (the stored ones of StoredSettings), the hand-over fields through which a bookmark or a desktop link
// reaches the next connect window, and the update check. Opening reads the settings; closing, which only
// the orderly quit does, writes them (as do the preferences' OK and an update about to start the new version).
class VorrinWindow : public platform::Window<QWidget>, public StoredSettings
{
    Q_OBJECT
public:
    VorrinWindow();

    // The one controller: the open one (already while its own open event runs), else a new one.
    static VorrinWindow *instance();

    // The count line of the last reading of the bookmarks file that could open it.
    int mybookmarkcount = 0;

    // Hand-over to the next connect window: with imabookmark set it fills itself from these and
    // connects at once.
    QString bhost;
    QString busername;
    QString bpassword;
    QString bport;
    QString binitialpath;
    bool imabookmark = false;
    QString bFTP;

    // The pair in the making: its session window until the timer gives it a connect window, and the
    // connect window made last.
    QPointer<SessionWin> NewSession;
    QPointer<ConnectWin> NewConnect;

    // Timers, in the order they are made.
    platform::Timer *NewConnectWindowTimer;
    platform::Timer *usercheckingforupdates;
    platform::Timer *updates_timer;
    platform::Timer *Timer1;

    void Event_Open() override;
    void Event_Close() override;
    // Command-",": shows the preferences window. Never consumes the key.
    bool Event_KeyDown(QKeyEvent *event);
    platform::WindowRole windowRole() const override { return platform::WindowRole::Controller; }

    // Asks for a new connection pair: a session window and, 10 ms later, its connect window.
    void new_connectwin_sessionwin();
    // A bookmark's or a link file's connection, handed over to a new pair's connect window. A pair still
    // waiting for its connect window gets it first, with the hand-over meant for it: so every hand-over
    // ends in its own connected session.
    void openHandedOver(const ConnectionDetails &details);
    // The second half of a pair: makes the connect window, then gives both windows their identifiers.
    void NewConnectWindowTimer_Action();

    // A settings file that is there but was not read (refused, unreadable) is never written in this run: the
    // user is told so once, in a message shown once the program runs, and on stderr. Then the temporary
    // copies of writes cut short are removed from the data folders and the bookmarks file's folder.
    void read_prefs();
    // Fails when the settings file could not be written, or must not be (see read_prefs), which is also said
    // on stderr; the values stay as they are.
    platform::WriteResult write_prefs();
    // Whether write_prefs writes: not when the file was there at start but could not be read.
    bool savesSettings() const { return m_unreadSettings.isEmpty(); }

    void usercheckingforupdates_Action();
    void updates_timer_Action();
    void Timer1_Action();
    void check_for_updates();
    // The update check, with the update state of this run.
    UpdateCheck &updateCheck() const { return *m_updateCheck; }
    // The settings file now belongs to the new version that the update started: closing writes nothing
    // more, so the new version never reads a file that the quitting one is rewriting.
    void leaveSettingsToNewVersion() { m_writesSettingsAtClose = false; }

    // Fills the Bookmarks menu from the bookmarks file, read again only when it changed (or the setting
    // names another), and only as far as the bookmarks the menu shows; a file refused is said on stderr, once
    // for each change. The timer runs it, and the menu before it shows.
    void get_bookmarks();
    // How many times get_bookmarks has read the file.
    int bookmarksReadings() const { return m_bookmarksReadings; }
    // "Export Bookmarks...": a copy of the bookmarks file where the user chooses.
    void ExportBookmarks();

signals:
    // A connection pair was asked for.
    void connectionPairRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tellSettingsUnread();
    void removeLeftovers();

    BookmarksMenuBuilder m_bookmarksMenu;
    platform::FileStamp m_bookmarksStamp;
    QList<BookmarkRecord> m_menuBookmarks;
    int m_bookmarksReadings = 0;
    UpdateCheck *m_updateCheck;
    UpdateInstallation *m_updateInstallation;
    bool m_writesSettingsAtClose = true;
    // Why the settings file was not read at start; empty when it was read or was not there.
    QString m_unreadSettings;
};
