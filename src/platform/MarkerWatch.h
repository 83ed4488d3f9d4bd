#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace platform {

// Watches the folders a dragged marker file is likely to be dropped in and tells of every entry there
// that bears the marker's name; whether it is the drop's copy is for the drag to decide.
class MarkerWatch : public QObject
{
    Q_OBJECT
public:
    explicit MarkerWatch(QObject *parent = nullptr);

    // The Desktop, Downloads, Documents and home folders, as far as they exist.
    static QStringList likelyFolders();

    // Watches folders and, when a session bus is there, the folders that file-manager windows show
    // (learnt without starting a file manager).
    void start(const QStringList &folders);
    void stop();
    QStringList folders() const { return m_folders; }

signals:
    void seen(const QString &path);

private:
    void add(const QStringList &folders);
    void askFileManager();
    void look();

    QFileSystemWatcher m_watcher;
    // inotify misses changes on network file systems; a slow look covers them.
    QTimer m_poll;
    QStringList m_folders;
    bool m_running = false;
};

} // namespace platform
