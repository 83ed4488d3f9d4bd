#include "session/Operation.h"

#include "session/BackupBatch.h"
#include "session/BackupQueue.h"
#include "session/Session.h"

#include <QPointer>
#include <QTimer>
#include <utility>

Operation::Operation(Session &session)
    : QObject(&session)
    , m_session(session)
{ }

Operation::~Operation()
{
    // Its session goes (or ends it) while the queue runs: nobody is left to hear of it, but what stopping
    // does must still be done, or Restore would offer copies that were never finished.
    const bool cut = m_running && !m_finished;
    stopWatching();
    if (cut && m_stopped)
        m_stopped();
    if (std::exchange(m_underWay, false))
        --m_session.m_operations;
}

void Operation::start()
{
    if (std::exchange(m_started, true))
        return;
    m_underWay = true;
    ++m_session.m_operations;
    begin();
}

void Operation::stopWatching()
{
    for (const QMetaObject::Connection &watch : std::exchange(m_watches, {}))
        disconnect(watch);
    m_running = false;
}

void Operation::finish(Outcome outcome)
{
    if (std::exchange(m_finished, true))
        return;
    stopWatching();
    if (std::exchange(m_underWay, false))
        --m_session.m_operations;
    // The window's messages wait in loops of their own, where the session, and this with it, may go.
    const QPointer<Operation> alive(this);
    emit finished(outcome);
    if (alive)
        deleteLater();
}

void Operation::tell(const QString &message, const QString &explanation, const QString &details)
{
    Outcome outcome;
    platform::MessageBox box;
    box.message = message;
    box.explanation = explanation;
    box.details = details;
    box.parent = m_session.window();
    outcome.told.append(box);
    finish(outcome);
}

void Operation::relisted(const QString &nothingDone, std::function<void(const QList<ftpkit::FTPListItem> &)> then)
{
    m_session.relistFolderShown(this, [this, nothingDone, then](const Session::Relisting &result) {
        if (result.listing)
            return then(result.listing->items());
        if (result.problem.isEmpty())
            return finish(Outcome::stopped());
        tell(nothingDone, result.problem);
    });
}

void Operation::run(const ftpkit::FTPQueue &queue, std::function<Outcome(const ftpkit::FTPQueue &)> report,
    std::function<Outcome()> stopped)
{
    if (!stopped)
        stopped = &Outcome::stopped;
    m_stopped = stopped;
    ftpkit::FTPSocket *socket = m_session.socket();
    if (socket->IsBusy()) {
        finish(stopped());
        return;
    }
    const auto cancelled = [this, stopped] { finish(stopped()); };
    using S = ftpkit::FTPSocket;
    m_watches = {
        connect(socket, &S::QueueCompleted, this,
            [this, report](const ftpkit::FTPQueue &ran) {
                Outcome outcome = report(ran);
                stopWatching();
                if (outcome.isEmpty()) {
                    finish(outcome);
                    return;
                }
                // A message waits in an event loop of its own. Inside the socket's event the replies to the
                // listing the window asks for now would not be read until it closed, and the listing would
                // run out of time meanwhile.
                QTimer::singleShot(0, this, [this, outcome] { finish(outcome); });
            }),
        connect(socket, &S::AbortSuccess, this, cancelled),
        connect(socket, &S::TimedOut, this, cancelled),
        connect(socket, &S::TCPError, this, cancelled),
    };
    m_running = true;
    socket->Perform(queue);
    if (m_running && socket->IsIdle()) {
        // Nothing runs (an empty queue): only what stayed before it can be news.
        finish(report(queue));
    }
}

void Operation::runBackedUp(const BackupQueue &queue, const QString &headline)
{
    runBackedUp(queue, [headline](const BackupQueue &ran) {
        Outcome outcome;
        outcome.headline = headline;
        outcome.problems = ran.problems();
        return outcome;
    });
}

void Operation::runBackedUp(const BackupQueue &queue, std::function<Outcome(const BackupQueue &)> report)
{
    // No copy is queued: no batch folder stays for it while the queue runs.
    if (queue.records().isEmpty())
        BackupBatch::removeUnkept(queue);
    // The copy shares the queue's items, and so their results once it has run.
    run(
        queue.queue(),
        [queue, report](const ftpkit::FTPQueue &) {
            BackupBatch::removeUnkept(queue);
            return report(queue);
        },
        [queue] {
            BackupBatch::removeUnkept(queue);
            return Outcome::stopped();
        });
}
