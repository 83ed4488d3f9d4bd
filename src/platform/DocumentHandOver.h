#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace platform {

// Documents given to a second launch go to the instance already running. The first instance listens
// on a local socket that only its user can reach; a second launch sends its paths there and exits.
class DocumentHandOver : public QObject
{
    Q_OBJECT
public:
    // key names the socket; instances with the same key find one another.
    explicit DocumentHandOver(const QString &key, QObject *parent = nullptr);

    // Sends the paths (made absolute) to a running instance; true when one took them.
    bool sendToRunning(const QStringList &paths, int timeoutMs = 3000) const;
    // Starts listening; a socket left by a crashed instance is replaced. False when another instance
    // listens there or the socket cannot be made.
    bool listen();
    // The socket's path: in the user's runtime folder, else a private folder below the temp folder.
    QString socketPath() const;

signals:
    void documentsReceived(const QStringList &paths);

private:
    void acceptConnection();

    QString m_key;
    QLocalServer m_server;
};

} // namespace platform
