#include "session/Session.h"

#include "dialogs/BackupsDefinitionFile.h"
#include "platform/ConsoleNote.h"
#include "session/Operation.h"

#include <QWidget>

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
    // hear of its socket's end and report to a session already gone. One at a time, since an operation's
    // end may take another with it.
    while (auto *operation = findChild<Operation *>(QString(), Qt::FindDirectChildrenOnly))
        delete operation;
}

QWidget *Session::window() const
{
    return qobject_cast<QWidget *>(parent());
}

ftpkit::FTPSocket *Session::renewSocket()
{
    // A new login never hears of the old connection again.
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
