#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QNetworkReply;
class QSaveFile;

// The update installer. The controller makes one at start and keeps it for the whole run; it stays
// idle until an update check hands it a download. upgrade() fetches zipurl over HTTPS into
// "upgrade.zip" in the data folder; when the whole archive has come, it is unpacked and checked beside
// the installed bundle, and only then does the new bundle take the old one's place and start. Every
// failure leaves the installed bundle as it was and says why (failure(), failed()); the installer shows
// no dialog of its own, its owner tells the user.
class AUC : public QObject
{
    Q_OBJECT
public:
    // zipstatus
    enum : int { Idle = 0, Downloading = 1, Downloaded = 2, Failed = 3, Installing = 4 };

    // The archive is a bundle of a few megabytes; anything far beyond is not ours.
    static constexpr qint64 MaxDownloadBytes = qint64(512) << 20;

    explicit AUC(QObject *parent = nullptr);
    ~AUC() override;

    // Set by the update check before upgrade(): the archive's address, and the data folder's name in
    // the Preferences folder.
    QString zipurl;
    QString prefsfolder;
    // The running download's counts; they keep their values until the next download's first progress.
    qint64 downloadedbytes = 0;
    qint64 zipbytes = 0;
    int zipstatus = Idle;

    // Starts the download and returns at once. While a download runs or an installation is under way
    // it does nothing, so a second request never starts a second writer.
    void upgrade();
    // Stops a running download; nothing of it is installed later.
    void cancel();

    // Why the last download or installation failed; empty after a cancel and while none failed.
    QString failure() const { return m_failure; }
    // The last failure came after the whole archive had arrived: unpacking, checking or putting the
    // new bundle in place failed.
    bool failedInstalling() const { return m_failedInstalling; }

    // The running program's executable; this process's unless set otherwise (tests install into a
    // bundle of their own).
    void setExecutableFile(const QString &path) { m_executableFile = path; }

signals:
    // The new bundle stands checked and staged: the windows go out of the way before it replaces the
    // old one.
    void aboutToInstall();
    // The new bundle is in place and starts next: whatever it reads at start (the settings) is
    // written now.
    void aboutToLaunch();
    // The new version runs; the old bundle is gone. The program quits, writing nothing more.
    void installed();
    // The download or the installation failed; the installed bundle is as it was, and the staging
    // folder and the archive are gone.
    void failed(const QString &message);

private:
    void Event_ReceiveProgress(qint64 received, qint64 total);
    void Event_DownloadComplete();
    void Event_Error(const QString &message);
    void install();
    // Unpacks, checks, swaps and starts; why not, empty once the new version runs.
    QString replaceBundle();

    void replyReadable();
    void replyFinished();
    bool replyIsArchive();
    // Drops the running request and the half-written archive.
    void dropDownload();
    void installFailed(const QString &reason);
    QString archivePath() const;
    QString executableFile() const;

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_archive;
    qint64 m_received = 0;
    QString m_executableFile;
    QString m_failure;
    bool m_failedInstalling = false;
};
