#include "controller/SettingsFile.h"

#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

namespace {

// Whether the text holds the ends of all the lines the file is read for.
bool holdsEveryLine(const QByteArray &text)
{
    qsizetype ends = 0;
    for (qsizetype i = 0; i < text.size() && ends < qsizetype(settingsFileLines.size()); ++i) {
        if (text.at(i) == '\n' || (text.at(i) == '\r' && (i + 1 == text.size() || text.at(i + 1) != '\n')))
            ++ends;
    }
    return ends == qsizetype(settingsFileLines.size());
}

} // namespace

bool SettingsFile::read(const QString &path, StoredSettings &settings, QString *problem)
{
    // Lines after the thirtieth are never read: a file made larger by them is read all the same, as long as
    // its thirty lines lie within the bound.
    const platform::SmallFile file = platform::SmallFile::readHead(path, MaxSize);
    if (!file.isRead() || (file.cut && !holdsEveryLine(file.bytes))) {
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
