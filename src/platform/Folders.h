#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The user's and the application's standard places. Folder paths come without a trailing "/".
class Folders
{
public:
    // The user's Preferences folder: the generic config location (XDG_CONFIG_HOME).
    static QString preferences();
    static QString home();
    // The download targets are made (mode 0755, as the file manager makes them) when missing, so a
    // download to a fresh account's Desktop does not fail.
    static QString desktop();
    static QString documents();
    // The home folder's "Downloads".
    static QString downloads();
    // Those three download targets as they are, none made: where a start looks for what downloads left.
    static QStringList downloadPlaces();
    // The bundle's Contents/Resources beside Contents/MacOS/<executable>, unless set otherwise.
    static QString resources();
    // For tests and tools that run outside the bundle; empty goes back to the bundle's.
    static void setResources(const QString &folder);
    // The running executable.
    static QString executableFile();
    // A folder of this process only (mode 0700), removed when the process ends. Empty when it
    // cannot be made.
    static QString privateTemp();

    // Moves a file or folder to the Trash; false when that failed.
    [[nodiscard]] static bool moveToTrash(const QString &path);

    // Deletes a file or a folder with everything in it, in this process. A symbolic link is deleted itself,
    // never what it points to, at the top and at every level below. True when nothing of it is left (also
    // when there was nothing); otherwise error says why not.
    [[nodiscard]] static bool removeTree(const QString &path, QString *error = nullptr);
};

} // namespace platform
