#pragma once

#include "dialogs/BackupsDefinitionFile.h"
#include "ftpkit/FTPSocket.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Operation;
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

    // Whether a command may take the connection now: logged in and not lost since, the socket idle, no
    // operation under way but `asking` (one checking again after its own questions), and no listing pending
    // for a command. Every command checks it as it starts (a drop, the opening or drag of a row included),
    // and again after each question it asked: the menus' enabling alone would let one in between another's
    // steps.
    bool canRunCommand(const Operation *asking = nullptr) const;
    // Why a command cannot run now, for the user.
    QString whyNoCommand() const;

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
    // Every open session reads its records anew (after a copy was recorded, or the copies were deleted).
    static void readBackupsEverywhere();

    // An operation is under way, from its start to its end, its questions and listing included: whoever
    // cancels it knows whether it left something to list, and no other command starts between its steps
    // (canRunCommand).
    bool isRunningOperation() const { return m_operations > 0; }
    // The socket is at work, or a command is under way between two of its requests.
    bool isBusy() const { return m_socket->IsBusy() || isRunningOperation() || isRelisting(); }
    // Ends every operation now, as stopped ones: each takes back the records of the copies its queue did not
    // make. For a connection that goes while they run (the window closes, the program quits, a new login).
    void endOperations();

    // A listing of the folder shown made for a command: the listing, or why there is none (empty when the
    // connection went, which the window tells of already, or the user cancelled it).
    struct Relisting
    {
        std::optional<ftpkit::FTPListing> listing;
        QString problem;
    };
    // Lists the folder shown anew, hidden entries included, for a command whose question, backup copy or
    // clash check must rest on what the server holds now, not on the last listing; the window shows it as any.
    // done runs once, on a later turn of the event loop (never inside the socket's signal), unless context
    // went first. Meanwhile the keep-alive lists nothing.
    void relistFolderShown(QObject *context, std::function<void(const Relisting &)> done);
    // A command waits for its listing, or for its turn once the listing came: a listing's failure now is the
    // command's to tell.
    bool isRelisting() const { return m_relistings > 0; }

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
    int m_relistings = 0; // commands waiting for their listing, or for their turn once it came
    QList<BackupRecord> m_backups;
};
