#include "controller/SettingsFile.h"

#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QFileDevice::Permissions privateFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The folder holds the last connection's password: nobody else may look into it.
bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!QFileInfo(path).isDir() && !QDir().mkdir(path, privateFolder))
        return false;
    QFile::setPermissions(path, privateFolder);
    return QFileInfo(path).isDir();
}

} // namespace

bool SettingsFile::makeDataFolders()
{
    const QString preferences = platform::Folders::preferences();
    if (preferences.isEmpty() || !QDir().mkpath(preferences))
        return false;
    const bool data = makePrivateFolder(platform::ColonPath::resolve(DataFolder));
    return makePrivateFolder(platform::ColonPath::resolve(BackupsFolder)) && data;
}

bool SettingsFile::read(const QString &path, StoredSettings &settings)
{
    if (path.isEmpty())
        return false;
    platform::LineReader reader(path);
    if (!reader.isOpen())
        return false;
    for (const StoredSetting line : settingsFileLines) {
        settings.*line = reader.readLine();
        if (line == &StoredSettings::LaunchTotal)
            settings.LaunchTotal = QString::number(qint64(platform::leadingNumber(settings.LaunchTotal)) + 1);
    }
    return true;
}

bool SettingsFile::write(const QString &path, const StoredSettings &settings)
{
    if (path.isEmpty())
        return false;
    platform::TextFileWriter writer(path);
    for (const StoredSetting line : settingsFileLines)
        writer.writeLine(settings.*line);
    return writer.commit();
}
