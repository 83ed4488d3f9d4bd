#include "session/Session.h"

#include "dialogs/BackupsDefinitionFile.h"
#include "platform/ConsoleNote.h"
#include "session/Operation.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <utility>

namespace {

QList<Session *> &openSessions()
{
    static QList<Session *> sessions;
    return sessions;
}

} // namespace

Session::Session(QWidget *window)
    : QObject(window)
    , m_socket(new ftpkit::FTPSocket(this))
{
    openSessions().append(this);
    watchSocket();
}

Session::~Session()
{
    openSessions().removeOne(this);
    // Its operations go first, while this is still a session: deleted with the other children, one would
    // hear of its socket's end and report to a session already gone.
    endOperations();
}

void Session::endOperations()
{
    // One at a time, since an operation's end may take another with it.
    while (auto *operation = findChild<Operation *>(QString(), Qt::FindDirectChildrenOnly))
        delete operation;
}

QWidget *Session::window() const
{
    return qobject_cast<QWidget *>(parent());
}

ftpkit::FTPSocket *Session::renewSocket()
{
    // A new login never hears of the old connection again, nor do the commands that ran on it.
    endOperations();
    disconnect(m_socket, nullptr, nullptr, nullptr);
    if (m_socket->IsConnected())
        m_socket->Disconnect();
    m_socket->deleteLater();
    m_socket = new ftpkit::FTPSocket(this);
    m_connected = false;
    watchSocket();
    return m_socket;
}

void Session::watchSocket()
{
    using S = ftpkit::FTPSocket;
    const auto lost = [this] { m_connected = false; };
    connect(m_socket, &S::LoggedIn, this, [this] { m_connected = true; });
    connect(m_socket, &S::LoginFailed, this, lost);
    connect(m_socket, &S::TimedOut, this, lost);
    connect(m_socket, &S::TCPError, this, lost);
    connect(m_socket, &S::ListReceived, this, [this](const ftpkit::FTPListing &listing) { m_path = listing.Path(); });
}

bool Session::canRunCommand() const
{
    return m_connected && m_socket->IsLoggedIn() && m_socket->IsIdle();
}

void Session::relistFolderShown(QObject *context, std::function<void(const Relisting &)> done)
{
    // Lives until done has run, or can no longer run (context went, or the socket was replaced): meanwhile the
    // session counts as busy, so neither the keep-alive nor another command lists between the two.
    struct Pending
    {
        explicit Pending(Session &session)
            : session(&session)
        {
            ++session.m_relistings;
        }
        ~Pending()
        {
            if (session)
                --session->m_relistings;
        }
        QPointer<Session> session;
        QList<QMetaObject::Connection> watches;
    };
    auto pending = std::make_shared<Pending>(*this);
    // A question asked inside the socket's signal would keep its connection unread until answered.
    const auto end = [pending, context, done](const Relisting &result) {
        for (const QMetaObject::Connection &watch : std::exchange(pending->watches, {}))
            disconnect(watch);
        QTimer::singleShot(0, context, [pending, done, result] { done(result); });
    };
    if (m_path.isEmpty())
        return end({ std::nullopt, tr("The window shows no folder.") });
    if (!canRunCommand())
        return end({ std::nullopt, tr("The connection is closed or busy with another task.") });
    using S = ftpkit::FTPSocket;
    const auto lost = [end] { end({}); };
    pending->watches = {
        connect(m_socket, &S::ListReceived, context,
            [end](const ftpkit::FTPListing &listing) {
                end({ listing, QString() });
            }),
        connect(m_socket, &S::ProtocolError, context,
            [end](const ftpkit::FTPResponse &reply) {
                end({ std::nullopt, tr("The folder could not be listed: %1").arg(reply.Text) });
            }),
        connect(m_socket, &S::TimedOut, context, lost),
        connect(m_socket, &S::TCPError, context, lost),
        // Cancelled by the user: the command ends without a word.
        connect(m_socket, &S::AbortSuccess, context, lost),
    };
    m_socket->ListFiles(m_path, true);
}

Session::UserQuestion::UserQuestion(Session &session)
    : m_session(&session)
{
    ++session.m_questions;
}

Session::UserQuestion::~UserQuestion()
{
    // The session may have closed while its question was up.
    if (m_session)
        --m_session->m_questions;
}

void Session::readBackups()
{
    m_backups.clear();
    const QString path = BackupsDefinitionFile::path();
    if (path.isEmpty())
        return;
    QString problem;
    m_backups = BackupsDefinitionFile::read(path, &problem);
    if (!problem.isEmpty())
        platform::consoleNote(problem);
}

platform::WriteResult Session::addBackups(const QList<BackupRecord> &records)
{
    if (records.isEmpty())
        return platform::WriteResult::written();
    platform::WriteResult written = BackupsDefinitionFile::appendAll(BackupsDefinitionFile::path(), records);
    if (written)
        readBackups();
    return written;
}

void Session::readBackupsEverywhere()
{
    for (Session *session : openSessions())
        session->readBackups();
}
