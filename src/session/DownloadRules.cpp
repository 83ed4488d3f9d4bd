#include "session/DownloadRules.h"

#include "controller/SettingTokens.h"

#include <QDir>
#include <QFileInfo>

namespace DownloadRules {

QString downloadFolder(const QString &setting, const Places &places)
{
    switch (SettingTokens::downloadFolder(setting)) {
    case SettingTokens::DownloadFolder::Downloads:
        return places.downloads;
    case SettingTokens::DownloadFolder::Desktop:
        return places.desktop;
    case SettingTokens::DownloadFolder::Documents:
        return places.documents;
    case SettingTokens::DownloadFolder::None:
        break;
    }
    return QString();
}

QString localTarget(const QString &folder, const QString &remoteName)
{
    if (!isLocalName(remoteName) || !QDir::isAbsolutePath(folder))
        return QString();
    const QString inside = QDir::cleanPath(folder);
    const QString target = QDir::cleanPath(inside + QLatin1Char('/') + remoteName);
    // Holds for every name that passed the check; kept so no later change to it can reach elsewhere.
    if (QFileInfo(target).path() != inside)
        return QString();
    return target;
}

QString saveAsTarget(const QString &chosenPath, const QString &remoteName, bool severalRows)
{
    if (!QDir::isAbsolutePath(chosenPath))
        return QString();
    const QString chosen = QDir::cleanPath(chosenPath);
    if (!severalRows)
        return chosen == QLatin1String("/") ? QString() : chosen;
    return localTarget(QFileInfo(chosen).path(), remoteName);
}

QString saveAsSuggestedName(const QString &remoteName)
{
    QString name = remoteName;
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    name.remove(QChar(0));
    name = LocalName::cutToBytes(name, LocalName::MaxBytes);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QStringList failures(const QStringList &names, const ftpkit::FTPQueue &queue)
{
    QStringList lines;
    for (int i = 0; i < queue.Count() && i < names.size(); ++i) {
        const ftpkit::FTPQueueItem &item = queue.Item(i);
        if (item.result == ftpkit::FTPQueueItem::Result::Failed)
            lines.append(QStringLiteral("\"%1\" could not be downloaded: %2").arg(names.at(i), item.failure));
    }
    return lines;
}

} // namespace DownloadRules
