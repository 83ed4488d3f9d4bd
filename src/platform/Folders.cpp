#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <system_error>

namespace platform {

namespace {

QString &resourcesOverride()
{
    static QString folder;
    return folder;
}

QString standard(QStandardPaths::StandardLocation location)
{
    return QDir::cleanPath(QStandardPaths::writableLocation(location));
}

// A failure is left to the write into the folder, which reports it.
QString made(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || info.isDir())
        return folder;
    QDir().mkpath(info.absolutePath());
    QDir().mkdir(folder,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    return folder;
}

} // namespace

QString Folders::preferences()
{
    return standard(QStandardPaths::GenericConfigLocation);
}

QString Folders::home()
{
    return QDir::cleanPath(QDir::homePath());
}

QString Folders::desktop()
{
    return made(standard(QStandardPaths::DesktopLocation));
}

QString Folders::documents()
{
    return made(standard(QStandardPaths::DocumentsLocation));
}

QString Folders::downloads()
{
    return made(home() + QStringLiteral("/Downloads"));
}

QStringList Folders::downloadPlaces()
{
    return { home() + QStringLiteral("/Downloads"), standard(QStandardPaths::DesktopLocation),
        standard(QStandardPaths::DocumentsLocation) };
}

QString Folders::resources()
{
    if (!resourcesOverride().isEmpty())
        return resourcesOverride();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
}

void Folders::setResources(const QString &folder)
{
    resourcesOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString Folders::executableFile()
{
    return QCoreApplication::applicationFilePath();
}

QString Folders::privateTemp()
{
    // QTemporaryDir makes its folder with mode 0700 and removes it at exit.
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tq-XXXXXX"));
    if (!folder->isValid())
        return {};
    return QDir::cleanPath(folder->path());
}

bool Folders::moveToTrash(const QString &path)
{
    return QFile::moveToTrash(path);
}

bool Folders::removeTree(const QString &path, QString *error)
{
    if (path.isEmpty())
        return true;
    // The standard library's removal never follows a link; Qt's does not say.
    std::error_code failure;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), failure);
    if (!failure)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(failure.message());
    return false;
}

} // namespace platform
