#include "platform/MarkerWatch.h"

#include "platform/DragMarker.h"
#include "platform/DropExtractService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");

QStringList localFolders(const QStringList &urls)
{
    QStringList folders;
    for (const QString &text : urls) {
        const QUrl url(text);
        if (url.isLocalFile() && url.host().isEmpty())
            folders << QDir::cleanPath(url.toLocalFile());
    }
    return folders;
}

// The property is a{sas} (window to its tabs' locations) in newer file managers and as in older ones.
QStringList locationsOf(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::MapType) {
            QMap<QString, QStringList> windows;
            argument >> windows;
            QStringList all;
            for (const QStringList &locations : std::as_const(windows))
                all << locations;
            return all;
        }
    }
    return value.toStringList();
}

} // namespace

MarkerWatch::MarkerWatch(QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &MarkerWatch::look);
    m_poll.setInterval(250);
    connect(&m_poll, &QTimer::timeout, this, &MarkerWatch::look);
}

QStringList MarkerWatch::likelyFolders()
{
    QStringList folders;
    for (const QString &folder : { QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
             QDir::homePath() + QStringLiteral("/Downloads"),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath() }) {
        const QString clean = QDir::cleanPath(folder);
        if (!folder.isEmpty() && QFileInfo(clean).isDir() && !folders.contains(clean))
            folders << clean;
    }
    return folders;
}

void MarkerWatch::start(const QStringList &folders)
{
    stop();
    m_running = true;
    add(folders);
    m_poll.start();
    askFileManager();
}

void MarkerWatch::stop()
{
    m_running = false;
    m_poll.stop();
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_folders.clear();
}

void MarkerWatch::add(const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (m_folders.contains(folder) || !QFileInfo(folder).isDir())
            continue;
        m_folders << folder;
        m_watcher.addPath(folder);
    }
    look();
}

void MarkerWatch::askFileManager()
{
    if (!DropExtractService::sessionBusAvailable())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    for (const QString &property : { QStringLiteral("OpenWindowsWithLocations"), QStringLiteral("OpenLocations") }) {
        QDBusMessage get
            = QDBusMessage::createMethodCall(FileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << FileManagerService << property;
        // Asking an activatable service that is not running would start it; the bus answers with an
        // error instead, and the drag does not wait for it.
        get.setAutoStartService(false);
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *call;
            if (m_running && reply.isValid())
                add(localFolders(locationsOf(reply.value().variant())));
        });
    }
}

void MarkerWatch::look()
{
    // A listener may stop the watch while it hears of an entry.
    const QStringList folders = m_folders;
    for (const QString &folder : folders) {
        if (!m_running)
            return;
        const QString path
            = (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + DragMarker::fileName();
        const QFileInfo entry(path);
        if (entry.exists() || entry.isSymLink())
            emit seen(path);
    }
}

} // namespace platform
