#pragma once

#include "connect/ConnectionDetails.h"
#include "controller/StoredSettings.h"
#include "platform/TextFileWriter.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

class VorrinWindow;

// The one way the windows reach the settings the controller holds. A read gives the values as they are
// now, or all empty (each setting's default) while no controller is open; a write goes to the open
// controller and is dropped without one. Nothing here makes a controller: a window that closes at quit,
// after the controller, must not open a new one (and with it a new connection).
//
// The open controller is known from its open event to its close (it tells), so a read neither walks the
// window list nor copies the settings: the typed reads below serve every progress event and toolbar tick.
class Settings : public QObject
{
    Q_OBJECT
public:
    // The object that raises preferencesApplied.
    static Settings &instance();

    // The controller tells as it opens and as it closes.
    static void controllerOpened(VorrinWindow &controller);
    static void controllerClosed(VorrinWindow &controller);

    // Every value, for the windows that show or edit them all.
    static StoredSettings current();
    // One value.
    static QString value(StoredSetting setting);
    static ConnectionDetails lastConnection();

    // The preferences, read as SettingTokens says.
    static bool restoreEnabled();
    static int restoreDays();
    static bool notifiesInStrip();
    static bool keepsConnectionsAlive();
    static bool usesPassiveMode();
    static bool confirmsRemoving();
    static bool confirmsReplacing();
    static bool showsDownloadInFinder();

    // Values the windows store as they go; the settings file keeps them at its next write.
    static void rememberSessionSize(const QSize &size);
    static void rememberColumnWidths(const QList<int> &widths);
    static void rememberLastConnection(const ConnectionDetails &details);
    static void setSkipVersionNumber(const QString &version);
    static void setBookmarksFile(const QString &path);

    // The preferences window's OK: the values it edits (preferencesWindowValues) are taken from `edited`,
    // the others stay; then preferencesApplied is raised and the settings file written. A file that cannot
    // be written, or must not be (savesSettings), is left as it was; the new values hold for the rest of the
    // run all the same. Fails with why when nothing was written.
    static platform::WriteResult applyPreferences(const StoredSettings &edited);
    // Whether the settings file is written at all in this run: not when it was there at start but could not
    // be read, since writing it would lose the values it holds.
    static bool savesSettings();

signals:
    // New preferences are in place; every session window lays itself out by them at once.
    void preferencesApplied();

private:
    Settings() = default;
};
