#include "controller/SettingsFile.h"

#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/TextFileWriter.h"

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
