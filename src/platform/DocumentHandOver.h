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
    ~DocumentHandOver() override;

    // Sends the paths (made absolute) to a running instance; true when one took them.
    bool sendToRunning(const QStringList &paths, int timeoutMs = 3000) const;
    // Starts listening; a socket left by a crashed instance is replaced. False when another instance
    // listens there or the socket cannot be made.
    bool listen();
    // Every hand-over of this process that listens stops listening, until resumeListening(): a new
    // version that the update starts must find no running instance to hand over to (and exit), since
    // this one is about to quit.
    static void pauseListening();
    // The paused ones listen again: the new version did not start after all.
    static void resumeListening();
    // The socket's path: in the user's runtime folder, else in the folder "tq-run-<uid>" below the shared
    // temporary folder, made private when missing and taken only when it is a folder (not a link), the
    // user's own and private: another user could otherwise receive the paths or keep the program from
    // listening. Empty when neither folder will do: nothing is handed over, and errorText says why.
    QString socketPath() const { return m_socketPath; }
    QString errorText() const { return m_errorText; }

signals:
    void documentsReceived(const QStringList &paths);

private:
    void acceptConnection();

    QString m_socketPath;
    QString m_errorText;
    QLocalServer m_server;
    bool m_paused = false;
};

} // namespace platform
