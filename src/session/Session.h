#pragma once

#include "dialogs/BackupsDefinitionFile.h"
#include "ftpkit/FTPSocket.h"
#include "platform/TextFileWriter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

// A connection's state apart from its window: the socket, what it was started with, the folder listed, the
// backup records, and whether a command may run now. Operations and the menus read it; the window shows it.
class Session : public QObject
{
    Q_OBJECT
public:
    // What the connection was started with, as a link file saves it.
    struct Connection
    {
        QString hostname;
        QString port;
        QString username;
        QString password;
        QString type; // "FTP" or "SFTP"
        QString initialPath;
    };

    // The window that shows the session, if any, is its parent: questions and messages open on it.
    explicit Session(QWidget *window = nullptr);
    ~Session() override;

    QWidget *window() const;

    // Never null; renewSocket gives a fresh one, so nothing left over from an earlier login reaches the session.
    ftpkit::FTPSocket *socket() const { return m_socket; }
    ftpkit::FTPSocket *renewSocket();

    const Connection &connection() const { return m_connection; }
    void setConnection(const Connection &connection) { m_connection = connection; }

    // The remote folder last listed, absolute and slash-separated.
    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Logged in and not lost since, as the socket said.
    bool isConnected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }

    // Commands that change the server run only on a session logged in and idle; a command that waited for
    // the user checks again before it writes a record or starts its queue.
    bool canRunCommand() const;

    // While one lives, the session is waiting for the user's answer and the keep-alive starts no listing.
    class UserQuestion
    {
    public:
        explicit UserQuestion(Session &session);
        ~UserQuestion();
        UserQuestion(const UserQuestion &) = delete;
        UserQuestion &operator=(const UserQuestion &) = delete;

    private:
        QPointer<Session> m_session;
    };
    bool isAskingUser() const { return m_questions > 0; }

    // The backup records as last read.
    const QList<BackupRecord> &backups() const { return m_backups; }
    // Records read elsewhere, in place of those read last.
    void setBackups(const QList<BackupRecord> &records) { m_backups = records; }
    // Reads the backups definition file anew; a file refused is said on stderr.
    void readBackups();
    // Appends an operation's backup records in one write, so a failure cannot leave half an operation
    // recorded; then reads the file again.
    platform::WriteResult addBackups(const QList<BackupRecord> &records);
    // Every open session reads its records anew (after the copies were deleted).
    static void readBackupsEverywhere();

    // An operation runs on the socket: whoever cancels it knows whether it left something to list.
    bool isRunningOperation() const { return m_operations > 0; }

private:
    friend class Operation;

    // Follows the socket's login, loss and listings; connected before anyone else hears of them.
    void watchSocket();

    ftpkit::FTPSocket *m_socket = nullptr;
    Connection m_connection;
    QString m_path;
    bool m_connected = false;
    int m_questions = 0;
    int m_operations = 0;
    QList<BackupRecord> m_backups;
};
