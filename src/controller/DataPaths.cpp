#include "controller/DataPaths.h"

#include "platform/ColonPath.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DataPaths {

namespace {

constexpr QFileDevice::Permissions privateFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// The mode's bits: what QFile::permissions() says of the current user is left out.
constexpr QFileDevice::Permissions modeBits = privateFolder | QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The folder holds the last connection's password: nobody else may look into it.
bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!QFileInfo(path).isDir() && !QDir().mkdir(path, privateFolder))
        return false;
    // Every bookmarks reload comes here: a folder already private is left untouched, for a chmod
    // stamps it changed even when the mode stays.
    if ((QFile::permissions(path) & modeBits) != privateFolder)
        QFile::setPermissions(path, privateFolder);
    return QFileInfo(path).isDir();
}

} // namespace

bool makeFolders()
{
    const QString preferences = platform::Folders::preferences();
    if (preferences.isEmpty() || !QDir().mkpath(preferences))
        return false;
    const bool data = makePrivateFolder(platform::ColonPath::resolve(DataFolder));
    return makePrivateFolder(platform::ColonPath::resolve(BackupsFolder)) && data;
}

} // namespace DataPaths
