#pragma once

#include "ftpkit/FTPDataConnection.h"
#include "ftpkit/FTPDownloadTarget.h"
#include "ftpkit/FTPQueue.h"
#include "ftpkit/FTPReplyReader.h"
#include "ftpkit/FTPResponse.h"
#include "ftpkit/FTPSocket.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringConverter>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSslSocket;

namespace ftpkit {

// FTPSocket's private part: not the kit's interface, only the kit's own sources include this header.

// The state machine behind FTPSocket: the control connection, the operations and the queue runner.
// FTPSocket reads and sets the settings and the state it reports; nothing else sees them.
class FTPSession : public QObject
{
    Q_OBJECT

public:
    explicit FTPSession(FTPSocket *socket);
    ~FTPSession() override;

    // Settings.
    int connectionType = FTPSocket::PlainConnection;
    bool passive = true;
    QStringConverter::Encoding encoding = QStringConverter::Latin1;
    std::chrono::milliseconds timeout { 30000 };
    qint64 blockSize = 102400;
    QString anonymousPassword = QStringLiteral("guest@example.com");

    // State read by FTPSocket.
    QString host;
    int port = 0;
    bool loggingIn = false;
    bool loggedIn = false;
    bool busy = false;
    QString listedDir;
    bool isConnected() const;

    void login(const QString &host, int port, const QString &user, const QString &password);
    // With fileWhenNoFolder, a path the server will not change into is downloaded there as a file instead,
    // replacing a local file there as replacing says.
    void listFiles(const std::optional<QString> &path, bool allFiles, const QString &fileWhenNoFolder = {},
        Replacing replacing = Replacing::Allowed);
    void createDirectory(const QString &name);
    void rename(const QString &from, const QString &to);
    void downloadFile(
        const QString &remotePath, const QString &localFile, bool customMode, bool isText, Replacing replacing);
    void perform(const FTPQueue &queue);
    void replaceLocalFile();
    void abort(bool clearQueue);
    void disconnectFromServer();
    void setTimeoutInterval(std::chrono::milliseconds interval);

private:
    // How a step ended: ok, or the refusing reply (Code 0 and a text when the kit itself refused).
    struct Outcome
    {
        bool ok = true;
        FTPResponse reply;
        QString text() const { return reply.Text; }
        static Outcome success() { return {}; }
        static Outcome failed(const FTPResponse &reply) { return { false, reply }; }
        static Outcome failed(const QString &text) { return { false, FTPResponse { 0, text } }; }
    };
    using Done = std::function<void(const Outcome &)>;
    using ReplyHandler = std::function<void(const FTPResponse &)>;

    // One transfer's local end, its data connection and its final reply.
    struct Transfer
    {
        FTPDataConnection::Payload payload;
        std::unique_ptr<FTPDownloadTarget> downloadTarget;
        std::unique_ptr<QFile> uploadFile;
        QPointer<FTPDataConnection> data;
        bool opened = false; // a preliminary reply has come
        bool replied = false;
        FTPResponse finalReply;
        Done done;

        ~Transfer();
    };
    struct Task
    {
        enum class Kind {
            GetFile,
            PutFile,
            DownloadTree,
            UploadTree,
            ClassifyDelete,
            DeleteTree,
            DeleteFile,
            RemoveDir
        };
        Kind kind;
        QString remote;
        QString local;
    };
    struct QueueRun
    {
        FTPQueue queue;
        int index = -1; // the item running; -1 before the first
        std::deque<Task> tasks;
        QString failure; // the current item's first failure
        QStringList leftOut; // names no command can carry, met in the current item's folders, by path inside it
        QString itemPath; // the current item's remote path, made absolute when it began
        QString step; // the remote path of the step running
        std::optional<Task> asking; // a file that waits for the answer to LocalFileExists
    };

    // Control connection.
    void send(const QString &command, const QString &argument, ReplyHandler handler);
    void onControlReadyRead();
    void onControlError();
    void onTimeout();
    void startReplyTimer();
    void dataMoved();
    void closeConnection();
    void resetState();
    void connectionLost(int number);

    // Login steps.
    void loginStep(const QString &detail);
    void afterWelcome(const QString &user, const QString &password);
    void secure();
    void sendUser(const QString &user, const QString &password);
    void getDirectory();
    void loginFailed(const FTPResponse &reply);
    void loginSucceeded();

    // Building blocks shared by direct operations and queue items.
    QString resolve(const QString &path) const;
    void changeDirectory(const QString &path, const QString &task, const QString &detail, const Done &done);
    void setType(bool text, const Done &done);
    void runDataCommand(
        const QString &command, const QString &argument, std::unique_ptr<Transfer> transfer, const Done &done);
    void startDataCommand(const QString &command, const QString &argument);
    void onTransferReply(const FTPResponse &reply);
    void onDataEnded();
    void failTransfer(const FTPResponse &reply);
    void completeTransfer();
    // Raises ProgressChange; false when a handler dropped the running work meanwhile.
    bool report(const QString &task, const QString &detail);
    void listInto(const QString &path, bool allFiles, const QString &task,
        const std::function<void(const Outcome &, const FTPListing &)> &done);
    void prepareTransfer(std::unique_ptr<Transfer> transfer, const QString &remotePath, bool text, const QString &task,
        const Done &done, const std::function<void()> &then);
    void getFile(const QString &remotePath, const QString &localPath, bool text, const Done &done,
        bool privateCopy = false, Replacing replacing = Replacing::Allowed);
    void putFile(const QString &localPath, const QString &remotePath, bool text, const Done &done);

    // Direct operations.
    void downloadDirect(const QString &remotePath, const QString &resolved, const QString &localFile, bool customMode,
        bool isText, Replacing replacing);
    bool takeRequest();
    bool beginDirect(FTPSocket::Operation operation, const QStringList &names, const QString &missingText = {});
    void refuseLater(FTPSocket::Operation operation, const QString &text);
    void finishDirect(FTPSocket::Operation operation, const std::function<void()> &emitOwn);
    void protocolError(FTPSocket::Operation operation, const Outcome &outcome);

    // The queue.
    bool beginNextItem();
    void expandItem(const FTPQueueItem &item);
    void runNextTask();
    void runTask(const Task &task);
    void runFirst(std::vector<Task> &&tasks);
    // answered: the user agreed that it replaces the local file found there (LocalFileExists).
    void getQueuedFile(const Task &task, bool answered);
    bool asksBeforeReplacing(const Task &task) const;
    static QString switchingText(const QString &path);
    // Changes to a folder and lists it; a failure ends the running task.
    void listFolder(const QString &path, bool allFiles, const std::function<void(const FTPListing &)> &then);
    void downloadTree(const Task &task);
    void listDownloadedFolder(const Task &task, bool allFiles);
    void uploadTree(const Task &task);
    void classifyDelete(const Task &task);
    void deleteTree(const Task &task);
    void removeDirectory(const Task &task);
    // Names a folder of the running item left out, kept to be named at the item's end.
    void leaveOut(const QString &folder, const QStringList &names);
    void taskEnded(const Outcome &outcome);
    bool textModeFor(const QString &name) const;
    void finishQueue();
    void onAbortReply(const FTPResponse &reply);
    void finishAbort();

    static bool positive(const FTPResponse &reply);
    static bool preliminary(const FTPResponse &reply);
    static QString quoted(const QString &text);
    QString logPrefix() const;
    QByteArray encode(const QString &text) const;
    QString decode(QByteArrayView bytes) const;

    FTPSocket *q;
    QPointer<QSslSocket> m_control;
    FTPReplyReader m_reader;
    quint64 m_readerGeneration = 0; // changes whenever the reader drops what it has read
    QTimer m_timer;
    ReplyHandler m_onReply;
    QString m_lastCommand;
    FTPResponse m_lastReply;
    QString m_sslErrors;
    bool m_securing = false;
    bool m_renegotiationRefused = false; // the control connection refused the server's renegotiation
    bool m_protectedData = false;
    char m_type = 0; // the TYPE last set on this connection, 0 before any
    QString m_serverDir; // the server's working directory as far as we know it
    std::unique_ptr<Transfer> m_transfer;
    std::unique_ptr<Transfer> m_prepared; // a transfer whose local file is open while its commands go out
    quint64 m_generation = 0; // changes whenever running work is dropped
    std::optional<QueueRun> m_run;
    std::optional<FTPSocket::Operation> m_direct;
    bool m_drivingQueue = false;
    bool m_stepEnded = false;
    bool m_aborting = false;
    bool m_abortKeepsQueue = false;
};

} // namespace ftpkit
