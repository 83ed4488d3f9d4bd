#include "update/AUC.h"

#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "update/InstalledBundle.h"
#include "update/UpdateArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A reply that stops sending for this long is given up.
constexpr int TransferTimeoutMs = 30000;
// Bytes held between two writes into the archive.
constexpr qint64 ReadBufferBytes = qint64(1) << 20;

} // namespace

AUC::AUC(QObject *parent)
    : QObject(parent)
{ }

AUC::~AUC()
{
    dropDownload();
}

QString AUC::archivePath() const
{
    return platform::ColonPath::resolve(QLatin1Char(':') + prefsfolder + QStringLiteral(":upgrade.zip"));
}

QString AUC::executableFile() const
{
    return m_executableFile.isEmpty() ? platform::Folders::executableFile() : m_executableFile;
}

void AUC::upgrade()
{
    if (m_reply || zipstatus == Installing)
        return;
    zipstatus = Downloading;
    m_failure.clear();
    m_failedInstalling = false;
    QString whyNot;
    if (!InstalledBundle::of(executableFile(), &whyNot))
        return Event_Error(whyNot);
    const QUrl url(zipurl, QUrl::StrictMode);
    if (zipurl.trimmed().isEmpty())
        return Event_Error(QStringLiteral("The update database names no address for this update."));
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return Event_Error(QStringLiteral("The update is offered from an address that is not a secure (https) "
                                          "address, so it is not downloaded."));
    // The archive is public: an address that carries an account is not one the database should name,
    // and its password would show in every message about it.
    if (!url.userInfo().isEmpty())
        return Event_Error(QStringLiteral("The update is offered from an address with a user name or password "
                                          "in it, so it is not downloaded."));
    const QString path = archivePath();
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return Event_Error(QStringLiteral("The data folder cannot hold the update."));
    m_archive = std::make_unique<QSaveFile>(path);
    if (!m_archive->open(QIODevice::WriteOnly)) {
        const QString reason = m_archive->errorString();
        m_archive.reset();
        return Event_Error(QStringLiteral("The update cannot be saved: %1").arg(reason));
    }
    m_received = 0;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);
    // The bytes on the wire are the archive's, so their count can be held against Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network.get(request);
    m_reply->setReadBufferSize(ReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &AUC::replyReadable);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &AUC::Event_ReceiveProgress);
    connect(m_reply, &QNetworkReply::finished, this, &AUC::replyFinished);
}

void AUC::cancel()
{
    if (zipstatus != Downloading)
        return;
    zipstatus = Failed;
    m_failure.clear();
    dropDownload();
}

void AUC::dropDownload()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        // A reply that failed already has closed its connection; deleting it ends the rest.
        if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
            reply->abort();
        reply->deleteLater();
    }
    // A QSaveFile never committed leaves no file behind.
    m_archive.reset();
}

void AUC::Event_ReceiveProgress(qint64 received, qint64 total)
{
    zipstatus = Downloading;
    downloadedbytes = received;
    zipbytes = total < 0 ? 0 : total;
}

void AUC::Event_Error(const QString &message)
{
    dropDownload();
    zipstatus = Failed;
    m_failure = message;
    emit failed(message);
}

// Nothing but the body of a 200 answer is ever written into the archive.
bool AUC::replyIsArchive()
{
    if (m_reply->error() == QNetworkReply::InsecureRedirectError) {
        Event_Error(QStringLiteral("The update server sends the download on to an address that is not secure "
                                   "(https), so it is not downloaded."));
        return false;
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() == 200)
        return true;
    Event_Error(QStringLiteral("The update server answered \"%1 %2\" instead of sending the update.")
                    .arg(status.toInt())
                    .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    return false;
}

void AUC::replyReadable()
{
    if (!m_reply || !replyIsArchive())
        return;
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    if (m_received > MaxDownloadBytes)
        return Event_Error(
            QStringLiteral("The update is larger than %1 MB and is not downloaded.").arg(MaxDownloadBytes >> 20));
    if (m_archive->write(data) != data.size())
        return Event_Error(QStringLiteral("The update cannot be saved: %1").arg(m_archive->errorString()));
}

void AUC::replyFinished()
{
    if (!m_reply)
        return;
    if (!replyIsArchive())
        return;
    switch (m_reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::RemoteHostClosedError:
        return Event_Error(QStringLiteral("The download of the update was cut short."));
    case QNetworkReply::OperationCanceledError:
        return Event_Error(QStringLiteral("The update server stopped sending the update."));
    default:
        return Event_Error(QStringLiteral("The update could not be downloaded: %1").arg(m_reply->errorString()));
    }
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return Event_Error(QStringLiteral("The update server sent no answer."));
    replyReadable();
    if (!m_reply)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_received)
        return Event_Error(QStringLiteral("The download of the update was cut short."));
    if (!m_archive->commit()) {
        const QString reason = m_archive->errorString();
        return Event_Error(QStringLiteral("The update cannot be saved: %1").arg(reason));
    }
    m_archive.reset();
    m_reply->deleteLater();
    m_reply = nullptr;
    Event_DownloadComplete();
}

void AUC::Event_DownloadComplete()
{
    if (zipstatus == Failed)
        return;
    zipstatus = Downloaded;
    install();
}

void AUC::installFailed(const QString &reason)
{
    zipstatus = Failed;
    m_failure = reason;
    m_failedInstalling = true;
    emit failed(reason);
}

void AUC::install()
{
    zipstatus = Installing;
    // The staging folder and the archive are gone before the user is told.
    const QString reason = replaceBundle();
    if (!reason.isEmpty())
        return installFailed(reason);
    emit installed();
}

QString AUC::replaceBundle()
{
    const QString archive = archivePath();
    // The archive has served once it is unpacked, or refused.
    const auto removeArchive = qScopeGuard([&] { QFile::remove(archive); });

    QString whyNot;
    const std::optional<InstalledBundle> bundle = InstalledBundle::of(executableFile(), &whyNot);
    if (!bundle)
        return whyNot;
    // Beside the bundle, so that each step below is a rename within one file system.
    QTemporaryDir staging(bundle->folder + QStringLiteral("/.") + bundle->name + QStringLiteral(".app-update-XXXXXX"));
    if (!staging.isValid())
        return QStringLiteral("The folder %1 cannot be written to.").arg(bundle->folder);
    const QString refused = UpdateArchive::unpack(archive, staging.path(), bundle->name, UpdateArchive::Limits());
    if (!refused.isEmpty())
        return refused;
    QFile::remove(archive);

    emit aboutToInstall();
    const QString current = bundle->path();
    const QString staged = staging.filePath(bundle->name + QStringLiteral(".app"));
    const QString previous = staging.filePath(QStringLiteral("previous.app"));
    QDir folder;
    if (!folder.rename(current, previous))
        return QStringLiteral("%1 cannot be moved aside.").arg(current);
    // Each way back puts the old bundle in place again; should that fail too, the staging folder is
    // kept, for it then holds the only copy.
    const auto putBack = [&](const QString &reason) {
        if (folder.rename(previous, current))
            return reason;
        staging.setAutoRemove(false);
        return reason + QStringLiteral(" The previous version is kept in %1.").arg(previous);
    };
    if (!folder.rename(staged, current))
        return putBack(QStringLiteral("The new version cannot be moved to %1.").arg(bundle->folder));
    emit aboutToLaunch();
    if (!QProcess::startDetached(bundle->executable(), {}, bundle->folder)) {
        folder.rename(current, staged);
        return putBack(QStringLiteral("The new version cannot be started."));
    }
    // The staging folder goes with the previous bundle in it.
    return {};
}
