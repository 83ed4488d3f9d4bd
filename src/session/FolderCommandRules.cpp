#include "session/FolderCommandRules.h"

#include <QObject>

namespace FolderCommandRules {

QString nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QObject::tr("Please type a name.");
    if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')) || name.contains(QChar(0)))
        return QObject::tr("A name cannot hold a line break or a NUL character.");
    return QString();
}

QString nameInFolderShown(const QString &name, const QString &folderShown, const QString &socketFolder)
{
    if (folderShown.isEmpty() || name.startsWith(QLatin1Char('/')) || folderShown == socketFolder)
        return name;
    if (folderShown.endsWith(QLatin1Char('/')))
        return folderShown + name;
    return folderShown + QLatin1Char('/') + name;
}

bool isDirectoryKind(const QString &kind)
{
    return kind.compare(QLatin1String("Directory"), Qt::CaseInsensitive) == 0;
}

} // namespace FolderCommandRules
