#pragma once

#include "SessionFixture.h"
#include "controller/DataPaths.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "peers/PeerAccount.h"
#include "platform/ColonPath.h"
#include "platform/Timer.h"
#include "support/BackupRecords.h"
#include "support/FileBytes.h"
#include "support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>
#include <memory>
#include <string>

// Sessions on real servers that upload, replace and remove, and what they leave on the server, in the
// backups folder and in the backups definition file.
class CommandFixture : public SessionFixture
{
protected:
    // Relative path -> "folder" or the file's bytes (hashed when long), every entry below root.
    static std::map<std::string, std::string> tree(const QString &root)
    {
        std::map<std::string, std::string> entries;
        QDirIterator it(
            root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const std::string relative = QDir(root).relativeFilePath(path).toStdString();
            if (it.fileInfo().isSymLink())
                entries[relative] = "link";
            else if (it.fileInfo().isDir())
                entries[relative] = "folder";
            else
                entries[relative] = contents(readFile(path));
        }
        return entries;
    }

    // A file's bytes as tree() gives them: as they are when short, else their SHA-256.
    static std::string contents(const QByteArray &bytes)
    {
        return bytes.size() <= 64 ? bytes.toStdString()
                                  : QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    }

    // A session on the account's folder, its first listing shown.
    SessionWin *sessionOn(const PeerAccount &account)
    {
        SessionWin *session = newSession();
        start(session, account, account.remoteFolder);
        EXPECT_TRUE(listed(session, account.remoteFolder)) << firstErrorText(session);
        return session;
    }

    // Waits until a command has ended, its listing, questions and queue, and the listing after it came.
    bool settled(SessionWin *session)
    {
        return waitFor([&] { return !session->session()->isBusy(); }, 60000);
    }

    static QString backupsFolder() { return platform::ColonPath::resolve(DataPaths::BackupsFolder); }

    // The batch folders made so far, by name.
    static QStringList batchFolders()
    {
        return QDir(backupsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    static QList<BackupRecord> records()
    {
        return BackupsDefinitionFile::read(backupsFolder() + QStringLiteral("/Backups_Definition"));
    }

    // The file a record's copy location names.
    static QString copyOf(const BackupRecord &record) { return platform::ColonPath::resolve(record.copyLocation); }

    // Removes item in the session, and comes back once its backup copy is under way (for a folder, its first
    // file came whole); false when it was not within the wait.
    static bool removingUnderWay(SessionWin *session, const QString &item)
    {
        auto copied = std::make_shared<double>(0);
        QObject::connect(session->session()->socket(), &ftpkit::FTPSocket::TransferProgress, session,
            [copied](double done, double, double) { *copied = done; });
        selectRows(session, { item });
        session->remote_RemoveItem();
        return waitFor([&] { return *copied > 100000; }, 30000);
    }

    void restoreOn(bool on)
    {
        controller->prefs_EnableRestore = on ? QStringLiteral("EnableRestore:On") : QStringLiteral("EnableRestore:Off");
        controller->prefs_RestoreMaxFiles = QStringLiteral("7");
    }
};
