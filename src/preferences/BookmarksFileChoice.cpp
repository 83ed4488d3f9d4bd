#include "preferences/BookmarksFileChoice.h"

#include "controller/DocumentCodes.h"
#include "platform/FileCodes.h"

#include <QFile>
#include <QFileInfo>

namespace BookmarksFileChoice {

namespace {

// Enough for any count; a large file picked by mistake is not read whole.
constexpr qint64 FirstLineLimit = 64;

QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray start = file.read(FirstLineLimit);
    qsizetype end = start.size();
    for (qsizetype i = 0; i < start.size(); ++i) {
        if (start.at(i) == '\n' || start.at(i) == '\r') {
            end = i;
            break;
        }
    }
    // A line that runs past the limit is no count line.
    if (end == start.size() && start.size() == FirstLineLimit)
        return {};
    return QString::fromUtf8(start.left(end));
}

} // namespace

Verdict check(const QString &path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return Verdict::NameHasLineBreak;
    if (!QFileInfo(path).isFile())
        return Verdict::NotBookmarksFile;
    if (platform::FileCodes::matches(path, DocumentCodes::BookmarksFileType, DocumentCodes::Creator))
        return Verdict::Usable;
    return isCountLine(firstLine(path)) ? Verdict::Usable : Verdict::NotBookmarksFile;
}

bool isCountLine(const QString &line)
{
    const QString count = line.trimmed();
    if (count.isEmpty())
        return false;
    for (const QChar c : count) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace BookmarksFileChoice
