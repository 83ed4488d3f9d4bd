#include "controller/SettingsFile.h"

#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

bool SettingsFile::read(const QString &path, StoredSettings &settings, QString *problem)
{
    const platform::SmallFile file = platform::SmallFile::read(path, MaxSize);
    if (!file.isRead()) {
        if (problem && file.existsUnread())
            *problem = file.problem(path);
        return false;
    }
    platform::LineReader reader = platform::LineReader::fromBytes(file.bytes);
    for (const StoredSetting line : settingsFileLines) {
        settings.*line = reader.readLine();
        if (line == &StoredSettings::LaunchTotal)
            settings.LaunchTotal = QString::number(qint64(platform::leadingNumber(settings.LaunchTotal)) + 1);
    }
    return true;
}

platform::WriteResult SettingsFile::write(const QString &path, const StoredSettings &settings)
{
    platform::TextFileWriter writer(path);
    for (const StoredSetting line : settingsFileLines)
        writer.writeLine(settings.*line);
    return writer.commit();
}
