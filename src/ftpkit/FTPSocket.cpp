/*
 * Forwards every setting, state query and request of FTPSocket to the FTPSession it owns; the
 * socket keeps nothing else. Getters read the session's fields directly, and setters write them
 * with two conversions: the time-out is held in milliseconds but reported in whole seconds, and
 * the block size is kept at 512 bytes or more. The constructor registers the reply, listing and
 * queue types with Qt's meta-type system so that signals can carry them across queued connections.
 * The destructor disconnects while the session still exists.
 */
#include "ftpkit/FTPSocket.h"

#include "ftpkit/FTPSocket_p.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace ftpkit {

FTPSocket::FTPSocket(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<FTPResponse>();
    qRegisterMetaType<FTPListing>();
    qRegisterMetaType<FTPQueue>();
    m_session = std::make_unique<FTPSession>(this);
}

FTPSocket::~FTPSocket()
{
    // The session is still alive here because the member is destroyed only after this body ends,
    // so the connection closes before the session goes.
    m_session->disconnectFromServer();
}

int FTPSocket::ConnectionType() const
{
    return m_session->connectionType;
}

void FTPSocket::setConnectionType(int type)
{
    m_session->connectionType = type;
}

bool FTPSocket::UsePassive() const
{
    return m_session->passive;
}

void FTPSocket::setUsePassive(bool passive)
{
    m_session->passive = passive;
}

QStringConverter::Encoding FTPSocket::Encoding() const
{
    return m_session->encoding;
}

void FTPSocket::setEncoding(QStringConverter::Encoding encoding)
{
    m_session->encoding = encoding;
}

int FTPSocket::Timeout() const
{
    // The milliseconds are rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2,
    // 1000 ms gives 1, and 0 ms gives 0.
    return int((m_session->timeout.count() + 999) / 1000);
}

void FTPSocket::setTimeout(int seconds)
{
    m_session->setTimeoutInterval(std::chrono::seconds(seconds));
}

void FTPSocket::setTimeoutInterval(std::chrono::milliseconds interval)
{
    m_session->setTimeoutInterval(interval);
}

qint64 FTPSocket::BlockSize() const
{
    return m_session->blockSize;
}

void FTPSocket::setBlockSize(qint64 bytes)
{
    // Smaller values are raised to the floor, so 100 becomes 512, while the default 102400 stays
    // as it is.
    m_session->blockSize = qMax<qint64>(bytes, 512);
}

QString FTPSocket::AnonymousPassword() const
{
    return m_session->anonymousPassword;
}

void FTPSocket::setAnonymousPassword(const QString &password)
{
    m_session->anonymousPassword = password;
}

QString FTPSocket::Address() const
{
    return m_session->host;
}

int FTPSocket::Port() const
{
    return m_session->port;
}

bool FTPSocket::IsConnected() const
{
    return m_session->isConnected();
}

bool FTPSocket::IsLoggedIn() const
{
    return m_session->loggedIn;
}

bool FTPSocket::IsBusy() const
{
    return m_session->busy;
}

QString FTPSocket::CurrentDirectory() const
{
    return m_session->listedDir;
}

void FTPSocket::Login(const QString &host, int port, const QString &user, const QString &password)
{
    m_session->login(host, port, user, password);
}

void FTPSocket::ListFiles(bool allFiles)
{
    // std::nullopt asks for the current folder, whereas the other overload names a path.
    m_session->listFiles(std::nullopt, allFiles);
}

void FTPSocket::ListFiles(const QString &path, bool allFiles)
{
    m_session->listFiles(path, allFiles);
}

void FTPSocket::CreateDirectory(const QString &name)
{
    m_session->createDirectory(name);
}

void FTPSocket::Rename(const QString &from, const QString &to)
{
    m_session->rename(from, to);
}

void FTPSocket::OpenLink(const QString &remotePath, bool allFiles, const QString &localFile, Replacing replacing)
{
    // Reuses the listing with localFile as the fallback target, so a path the server will not
    // change into is downloaded as a file instead.
    m_session->listFiles(remotePath, allFiles, localFile, replacing);
}

void FTPSocket::DownloadFile(
    const QString &remotePath, const QString &localFile, bool customMode, bool isText, Replacing replacing)
{
    m_session->downloadFile(remotePath, localFile, customMode, isText, replacing);
}

void FTPSocket::Perform(const FTPQueue &queue)
{
    m_session->perform(queue);
}

void FTPSocket::ReplaceLocalFile()
{
    m_session->replaceLocalFile();
}

void FTPSocket::Abort(bool clearQueue)
{
    m_session->abort(clearQueue);
}

void FTPSocket::Disconnect()
{
    m_session->disconnectFromServer();
}

bool FTPSocket::setTrustedCertificates(const QString &pemFile)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    // When the file is empty, unreadable or not PEM, nothing changes and the default configuration
    // stays as it was.
    if (certificates.isEmpty())
        return false;
    // Parsing the system's store costs a quarter of a second, and every TLS connection would then copy all of it
    // into its context.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(certificates);
    // Only sockets created after this call take the new configuration; sockets already open keep
    // theirs.
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

} // namespace ftpkit
