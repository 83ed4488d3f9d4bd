#include "update/InstalledBundle.h"

#include <QDir>
#include <QFileInfo>

std::optional<InstalledBundle> InstalledBundle::of(const QString &executableFile, QString *whyNot)
{
    const auto refuse = [&](const QString &reason) -> std::optional<InstalledBundle> {
        if (whyNot)
            *whyNot = reason;
        return std::nullopt;
    };
    const QString notBundle
        = QStringLiteral("Tarvel Quenby runs from %1, not from an installed application bundle, so it cannot "
                         "replace itself. Install the new version by hand.")
              .arg(executableFile);
    if (!executableFile.startsWith(QLatin1Char('/')))
        return refuse(notBundle);
    const QString clean = QDir::cleanPath(executableFile);
    InstalledBundle bundle;
    bundle.name = clean.section(QLatin1Char('/'), -1);
    const QString suffix = QStringLiteral("/%1.app/Contents/MacOS/%1").arg(bundle.name);
    if (bundle.name.isEmpty() || !clean.endsWith(suffix))
        return refuse(notBundle);
    bundle.folder = clean.chopped(suffix.size());
    if (bundle.folder.isEmpty())
        bundle.folder = QStringLiteral("/");
    if (QFileInfo::exists(QDir(bundle.folder).filePath(QStringLiteral("CMakeCache.txt"))))
        return refuse(QStringLiteral("Tarvel Quenby runs from its build folder %1, not from an installed copy, so "
                                     "it does not replace itself.")
                          .arg(bundle.folder));
    return bundle;
}
