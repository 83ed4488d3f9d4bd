#pragma once

#include "ftpkit/FTPListItem.h"
#include "ftpkit/FTPQueue.h"
#include "platform/Dialogs.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class BackupQueue;
class Session;

// One command of a session, from its questions to its queue's end: made by the window, started once, it
// emits finished exactly once with what the user is to hear, then deletes itself. It lives as a child of its
// session, so a session that goes takes its operations with it, and none of them reports any more; one
// deleted while its queue runs still does what stopping does (see runBackedUp).
class Operation : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        // Stopped by the user or by a lost connection: nothing to say, and no listing is news.
        bool cancelled = false;
        // Shown on the window, in order, before anything else.
        QList<platform::MessageBox> told;
        // The items that failed or were kept, under their headline; nothing when there are none.
        QString headline;
        QStringList problems;
        // The end of a restore, said to the whole program.
        std::optional<platform::MessageBox> announcement;

        bool isEmpty() const { return told.isEmpty() && problems.isEmpty() && !announcement; }
        static Outcome stopped()
        {
            Outcome outcome;
            outcome.cancelled = true;
            return outcome;
        }
    };

    explicit Operation(Session &session);
    ~Operation() override;

    // Runs the operation; finished may come before start returns.
    void start();
    // Started and not yet finished: counted among the session's operations.
    bool isUnderWay() const { return m_underWay; }

signals:
    void finished(const Operation::Outcome &outcome);

protected:
    Session &session() const { return m_session; }

    // The operation's own work: asks what it must, then ends in run() or finish().
    virtual void begin() = 0;
    // Ends the operation now.
    void finish(Outcome outcome);
    // A message shown on the window that ends the operation.
    void tell(const QString &message, const QString &explanation, const QString &details = {});
    // Lists the folder shown anew, then goes on with its entries (hidden ones included), for a question, a
    // backup copy or a check that must rest on what the server holds now. A listing that fails ends the
    // operation, told under nothingDone; a connection lost ends it without a word (the window tells).
    void relisted(const QString &nothingDone, std::function<void(const QList<ftpkit::FTPListItem> &)> then);
    // Runs the queue on the session's socket; once it has run, report gives the outcome. A busy socket takes
    // no queue (nothing is said: the user started a second command while one runs). A queue that stops before
    // its end (cancelled, the connection lost, or never taken) ends with what stopped gives, by default
    // Outcome::stopped(); an operation deleted while its queue runs calls stopped too, for what it does.
    void run(const ftpkit::FTPQueue &queue, std::function<Outcome(const ftpkit::FTPQueue &)> report,
        std::function<Outcome()> stopped = {});

    // Runs the queue of a remove or upload operation; the problems come under headline. Each backup copy is
    // recorded as it comes whole, before what depends on it runs (BackupBatch::keep); once the queue has run
    // or stopped, or its session went with it, what the copies not kept left goes (BackupBatch::removeUnkept).
    void runBackedUp(const BackupQueue &queue, const QString &headline);
    // The same, with what the user hears once the queue has run given by report.
    void runBackedUp(const BackupQueue &queue, std::function<Outcome(const BackupQueue &)> report);

private:
    void stopWatching();

    Session &m_session;
    bool m_started = false;
    bool m_finished = false;
    bool m_underWay = false; // counted in the session's operations
    bool m_running = false; // the queue runs
    std::function<Outcome()> m_stopped;
    QList<QMetaObject::Connection> m_watches;
};
