#pragma once

#include "ftpkit/FTPListing.h"
#include "ftpkit/FTPQueue.h"
#include "ftpkit/FTPResponse.h"

#include <QObject>
#include <QString>
#include <QStringConverter>
#include <chrono>
#include <memory>

namespace ftpkit {

class FTPSession;

// One FTP or FTPS connection. Every request returns at once; its outcome arrives as signals.
// A request is taken only when logged in and idle (the login excepted); anything else is dropped without a signal.
// Every operation ends in exactly one final signal: OperationCompleted (after the operation's own signal), or
// TCPError / TimedOut when the connection ends, or AbortSuccess when it was aborted (Abort(false) ends only a
// queue's running item: the queue goes on after AbortSuccess and ends as any does). It is raised once the
// socket is idle again, so a handler may start the next request inside it.
class FTPSocket : public QObject
{
    Q_OBJECT

public:
    // What OperationCompleted reports as finished.
    enum class Operation { Login, List, CreateDirectory, Rename, Download, Queue };
    Q_ENUM(Operation)

    static constexpr int PlainConnection = 0;
    static constexpr int SecuredConnection = 3; // AUTH TLS on the control connection, PROT P on data

    // TCPError numbers of the kit's own, beside the system's errno values.
    static constexpr int ClosedOn421 = 102; // the server said 421: service closing
    static constexpr int InvalidReplies = 71; // EPROTO: the server's replies broke the reader's limits
    // ECONNABORTED: the server asked to renegotiate TLS on the control connection, which could bring another
    // certificate; refused, and the connection closed.
    static constexpr int RenegotiationRefused = 103;

    explicit FTPSocket(QObject *parent = nullptr);
    ~FTPSocket() override;

    // Settings, kept across logins.
    int ConnectionType() const;
    void setConnectionType(int type);
    bool UsePassive() const;
    void setUsePassive(bool passive);
    QStringConverter::Encoding Encoding() const; // Latin-1 until set
    void setEncoding(QStringConverter::Encoding encoding);
    int Timeout() const; // the reply time-out in whole seconds (30 by default)
    void setTimeout(int seconds);
    void setTimeoutInterval(std::chrono::milliseconds interval); // finer control, for tests
    qint64 BlockSize() const;
    void setBlockSize(qint64 bytes);
    QString AnonymousPassword() const;
    void setAnonymousPassword(const QString &password);

    // State.
    QString Address() const; // the host given to Login
    int Port() const;
    bool IsConnected() const; // the control connection is open
    bool IsLoggedIn() const; // the login has succeeded on this connection
    bool IsBusy() const; // an operation or queue runs; not during the login, which takes no request either
    bool IsIdle() const { return !IsBusy(); }
    QString CurrentDirectory() const; // the folder last listed (after the login: the PWD answer)

    // Operations.
    void Login(const QString &host, int port, const QString &user, const QString &password);
    void ListFiles(bool allFiles); // the current folder
    void ListFiles(const QString &path, bool allFiles);
    void CreateDirectory(const QString &name); // a name relative to CurrentDirectory(), or an absolute path
    void Rename(const QString &from, const QString &to);
    // Refused: a local file found at localFile when the download ends stays, and the download fails saying so.
    void DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText,
        Replacing replacing = Replacing::Allowed);
    // A link, opened: listed as a folder when the server changes into it (ListReceived), otherwise its target
    // is a file and comes down to localFile as DownloadFile(remotePath, localFile, false, false, replacing)
    // would bring it.
    void OpenLink(
        const QString &remotePath, bool allFiles, const QString &localFile, Replacing replacing = Replacing::Allowed);
    void Perform(const FTPQueue &queue);
    // Answers LocalFileExists: the file comes down in place of the local one. Abort(true) is the other
    // answer: the queue stops there and the local file stays as it is.
    void ReplaceLocalFile();
    // Stops the running operation (and with clearQueue the rest of its queue) and closes the data connection.
    // AbortSuccess follows once the aborted command's reply has been read, or at once when nothing ran.
    void Abort(bool clearQueue);
    // Sends QUIT without waiting, closes the connection; no signal.
    void Disconnect();

    // Makes the PEM certificates in a file the only ones every TLS connection of this process trusts, as a
    // client's --cacert option does: the system's store is neither read nor used.
    static bool setTrustedCertificates(const QString &pemFile);

signals:
    void TCPError(int number);
    void ProtocolError(const ftpkit::FTPResponse &reply);
    void OperationCompleted(ftpkit::FTPSocket::Operation operation);
    void LoggedIn();
    void LoginFailed(const ftpkit::FTPResponse &reply);
    void ProgressChange(const QString &task, const QString &detail);
    void TransferProgress(double done, double total, double step);
    void TimedOut(const QString &command, const ftpkit::FTPResponse &reply);
    void FileComplete(const QString &remotePath, const QString &localFile, const QString &data, bool customMode,
        bool textMode, bool upload, bool resumed);
    void AbortSuccess();
    void ListReceived(const ftpkit::FTPListing &listing, bool allFiles);
    void DirectoryCreated(const QString &path);
    void RenameSuccess(const QString &from, const QString &to);
    // Never emitted: deletes and folder transfers run only in queues, which report through QueueCompleted
    // (and FileComplete comes for DownloadFile and OpenLink alone, never for an upload). They stay because the
    // session window names and connects them.
    void DeleteSuccess(const QString &path, bool isDirectory);
    void DirectoryComplete(
        const QString &remotePath, const QString &localFolder, bool customMode, bool textMode, bool upload);
    void QueueCompleted(const ftpkit::FTPQueue &queue);
    // A file of a folder download that asks before replacing (FTPQueue::setAskBeforeReplacing) would replace
    // localFile. The queue waits, with no reply timer running, for ReplaceLocalFile or Abort.
    void LocalFileExists(const QString &remotePath, const QString &localFile);

private:
    std::unique_ptr<FTPSession> m_session;
};

} // namespace ftpkit

Q_DECLARE_METATYPE(ftpkit::FTPResponse)
Q_DECLARE_METATYPE(ftpkit::FTPListing)
Q_DECLARE_METATYPE(ftpkit::FTPQueue)
