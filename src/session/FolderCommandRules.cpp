#include "session/FolderCommandRules.h"

#include "ftpkit/CommandText.h"

#include <QDir>
#include <QObject>
#include <QStringView>
#include <string_view>

namespace FolderCommandRules {

QString nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QObject::tr("Please type a name.");
    // The kit's own rule, so a name is refused here exactly when the socket would refuse it.
    if (ftpkit::breaksCommandLine(std::u16string_view(QStringView(name).utf16(), size_t(name.size()))))
        return QObject::tr("A name cannot hold a line break or a NUL character.");
    if (name.contains(QLatin1Char('/')))
        return QObject::tr("A name cannot hold \"/\": it names an item in this folder.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QObject::tr("\"%1\" is not the name of an item in this folder.").arg(name);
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

QString renameClash(const QStringList &listed, const QString &folderShown, const QString &from, const QString &to)
{
    if (folderShown.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(folderShown);
    const QString target = QDir::cleanPath(to.startsWith(QLatin1Char('/')) ? to : folder + QLatin1Char('/') + to);
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash <= 0 ? QStringLiteral("/") : target.left(slash);
    const QString name = target.mid(slash + 1);
    if (parent != folder || name.isEmpty() || name == from)
        return QString();
    for (const QString &row : listed) {
        if (row != from && row.compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return QString();
}

bool isDirectoryKind(const QString &kind)
{
    return kind.compare(QLatin1String("Directory"), Qt::CaseInsensitive) == 0;
}

} // namespace FolderCommandRules
