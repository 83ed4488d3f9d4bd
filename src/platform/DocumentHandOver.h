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

    enum class Listening {
        Started,
        // Another instance runs, or is starting and listens in a moment: hand the documents to it.
        AnotherInstance,
        // No socket can be made here: nothing is handed over to this instance.
        Failed,
    };

    enum class Sent {
        Taken,
        NoInstance,
        // Written to an instance that has not said it took them: it reads them once its event loop runs.
        Unconfirmed,
    };

    // Sends the paths (made absolute) to a running instance.
    Sent send(const QStringList &paths, int timeoutMs = 3000) const;
    // The same as send, waiting up to timeoutMs for an instance that is starting to listen. Once written, the
    // paths are not sent again: the instance may read them late, and would open them twice.
    Sent sendWhenListening(const QStringList &paths, int timeoutMs) const;
    // Starts listening, and holds a lock beside the socket while this instance runs: of two launches at
    // once, which both found no instance to hand over to, only one listens. A socket left by a crashed
    // instance is replaced.
    [[nodiscard]] Listening listen();
    // Every hand-over of this process that listens stops listening and lets go of its lock, until
    // resumeListening(): a new version that the update starts must find no running instance to hand over
    // to (and exit), since this one is about to quit.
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
    void unlock();

    QString m_socketPath;
    QString m_errorText;
    QLocalServer m_server;
    bool m_paused = false;
    int m_lock = -1;
};

} // namespace platform
