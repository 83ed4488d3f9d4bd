#include "controller/SettingsFile.h"

#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

bool SettingsFile::read(const QString &path, StoredSettings &settings, QString *problem)
{
    // Lines after the thirtieth are never read: a file made larger by them is read all the same, as long as
    // its thirty lines lie within the bound.
    const platform::SmallFile file = platform::SmallFile::readHead(path, MaxSize);
    const qsizetype lines = qsizetype(settingsFileLines.size());
    if (!file.isRead() || (file.cut && platform::LineReader::endOfLines(file.bytes, lines) < 0)) {
        if (problem && (file.existsUnread() || file.cut))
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
