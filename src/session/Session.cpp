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

bool Session::canRunCommand(const Operation *asking) const
{
    const int others = m_operations - (asking && asking->isUnderWay() ? 1 : 0);
    return m_connected && m_socket->IsLoggedIn() && m_socket->IsIdle() && others == 0 && !isRelisting();
}

QString Session::whyNoCommand() const
{
    return m_connected && m_socket->IsLoggedIn()
        ? tr("The window is busy with another task. Try again once it has ended.")
        : tr("The connection is closed.");
}

void Session::relistFolderShown(QObject *context, std::function<void(const Relisting &)> done)
{
    // Counts until done begins, or can no longer run (context went, or the socket was replaced): meanwhile the
    // session counts as busy, so neither the keep-alive nor another command lists between the two.
    struct Pending
    {
        explicit Pending(Session &session)
            : session(&session)
        {
            ++session.m_relistings;
        }
        ~Pending() { release(); }
        void release()
        {
            if (const QPointer<Session> counted = std::exchange(session, nullptr))
                --counted->m_relistings;
        }
        QPointer<Session> session;
        QList<QMetaObject::Connection> watches;
    };
    // Checked before it counts: the listing is the command's own step.
    const bool refused = m_path.isEmpty() || !canRunCommand(qobject_cast<const Operation *>(context));
    auto pending = std::make_shared<Pending>(*this);
    // A question asked inside the socket's signal would keep its connection unread until answered. The
    // listing stops counting as done begins: the command that asked for it goes on as itself.
    const auto end = [pending, context, done](const Relisting &result) {
        for (const QMetaObject::Connection &watch : std::exchange(pending->watches, {}))
            disconnect(watch);
        QTimer::singleShot(0, context, [pending, done, result] {
            pending->release();
            done(result);
        });
    };
    if (m_path.isEmpty())
        return end({ std::nullopt, tr("The window shows no folder.") });
    if (refused)
        return end({ std::nullopt, whyNoCommand() });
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

void Session::readBackupsEverywhere()
{
    for (Session *session : openSessions())
        session->readBackups();
}
