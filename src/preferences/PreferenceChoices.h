#pragma once

#include "controller/StoredSettings.h"
#include "preferences/DaysField.h"

#include <QString>

// What the preferences window's controls hold, as plain values: the window shows a PreferenceChoices and
// reads one back at OK. A default-made one is the controls as a new window builds them.
struct PreferenceChoices
{
    // Radio groups and the popup: the index of the chosen button or item, -1 for none.
    int startup = 0; // "Open new connection window", "Show bookmarks", "Do nothing"
    int downloadFolder = 0; // "Downloads Folder", "Desktop Folder", "Documents Folder"
    bool showInFinder = false;
    bool uploadInvisibleItems = false;
    int serverNotifications = 0; // "Show in separate window", "Show inside session window"
    bool enableRestore = false;
    QString restoreDays = DaysField::DefaultDays;
    bool ignoreFilesLargerThan = false;
    bool checkForUpdates = true;
    int updateNotifications = 0; // "Major and minor updates (default)", "Major updates only"
    bool keepConnectionsAlive = false;
    bool usePassiveMode = true;
    QString bookmarksFile;
    bool confirmRemoving = true;
    bool confirmReplacing = true;
    // The pane shown: 0 General, 1 Restore, 2 Network, 3 Advanced.
    int pane = 0;

    bool operator==(const PreferenceChoices &) const = default;
};

namespace PreferenceChoiceRules {

// The controls as a new window shows the stored settings: each matching token sets its control (letter case
// ignored), any other value leaves the control as built. An empty bookmarks file shows defaultBookmarksFile,
// the full path of the default one. The pane is not shown from the settings (see savedPane).
PreferenceChoices shown(const StoredSettings &settings, const QString &defaultBookmarksFile);

// The settings after OK: every control as its token or plain value, written with the tokens' own letter
// case. A radio group with nothing chosen, a popup index out of range, a days text outside 1 to 30 and an
// empty bookmarks path leave their setting as it was. Settings the window does not edit stay.
StoredSettings stored(StoredSettings settings, const PreferenceChoices &choices);

// The pane a new window takes as its own from the pane index saved at the last OK: the number the text
// begins with, 0 for none.
int savedPane(const QString &saved);
// Whether the saved pane index asks for a pane other than General to be chosen again after opening.
bool reselectsSavedPane(const QString &saved);
// The toolbar button to press for the saved index: 1, 2 or 3 for exactly "1", "2" or "3", else -1 (none).
int paneToPress(const QString &saved);

} // namespace PreferenceChoiceRules
