#include "ftpkit/UploadEnd.h"

#include "ftpkit/TurnBudget.h"

#include <QSocketNotifier>
#include <cerrno>
#include <linux/sockios.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace ftpkit {

namespace {

// Short next to any reply time-out, long next to the few system calls a count costs.
constexpr int recountMs = 10;

// How long a server that has answered, every byte acknowledged, is given to end its side. One that resets with
// bytes unread does so at once after its reply; one that ends in order, about as soon.
constexpr int endWaitMs = 2000;

// Bytes sent and not yet acknowledged, with our end's one; -1 when the kernel cannot tell.
int unacknowledged(int descriptor)
{
    int outstanding = 0;
    return ::ioctl(descriptor, SIOCOUTQ, &outstanding) == 0 ? outstanding : -1;
}

// Reads and drops what has come, a turn's budget at most: a server that keeps sending would hold the event loop
// (the notifier comes again for the rest). Empty while more may come; then 0 for the server's orderly end, or
// the errno of its reset.
std::optional<int> drainUntilClosed(int descriptor)
{
    char sink[16 * 1024];
    ssize_t n = 0;
    for (qint64 budget = turnBudget; budget > 0; budget -= n) {
        n = ::recv(descriptor, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0)
            return 0;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return std::nullopt;
        if (n < 0)
            return errno;
    }
    return std::nullopt;
}

} // namespace

UploadEnd::UploadEnd(int descriptor, QObject *parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_reader(new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this))
{
    m_recount.setSingleShot(true);
    m_recount.setInterval(recountMs);
    m_endWait.setSingleShot(true);
    m_endWait.setInterval(endWaitMs);
    connect(m_reader, &QSocketNotifier::activated, this, &UploadEnd::check);
    connect(&m_recount, &QTimer::timeout, this, &UploadEnd::check);
    connect(&m_endWait, &QTimer::timeout, this, [this] { finish(0); }); // no end came: nothing says otherwise
    m_recount.start(); // the kernel may hold megabytes yet: the server reading them is the upload going on
}

void UploadEnd::serverAnswered()
{
    if (m_stopped)
        return;
    m_answered = true;
    check(); // a reset or an end already there counts first
}

bool UploadEnd::replyTimedOut()
{
    if (m_stopped || !m_endWait.isActive())
        return false;
    finish(0);
    return true;
}

void UploadEnd::check()
{
    if (m_stopped)
        return;
    if (!m_serverEnded) {
        const std::optional<int> end = drainUntilClosed(m_descriptor);
        if (end && *end != 0) {
            finish(*end);
            return;
        }
        if (end) {
            m_serverEnded = true;
            m_reader->setEnabled(false); // a stream that ended stays readable
        }
    }
    // A reset, also one after the server's end, of which reading says no more than that the stream ended.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0) {
        finish(error);
        return;
    }
    const int outstanding = unacknowledged(m_descriptor);
    if (outstanding < 0) {
        // Nothing tells what was taken: the server's orderly end decides, its reply cannot.
        if (m_serverEnded)
            finish(0);
        return;
    }
    if (m_outstanding >= 0 && outstanding < m_outstanding)
        emit taken();
    m_outstanding = outstanding;
    if (outstanding > 0) {
        m_recount.start();
        return;
    }
    if (m_serverEnded) {
        finish(0);
        return;
    }
    // Acknowledged, and answered for, but perhaps not read: a server that resets with bytes unread does so a
    // moment after its reply. Its end, or its reset, comes to check() meanwhile.
    if (m_answered && !m_endWait.isActive())
        m_endWait.start();
}

void UploadEnd::finish(int error)
{
    stop();
    emit ended(error);
}

void UploadEnd::stop()
{
    m_stopped = true;
    // This may run inside the notifier's own signal: it is only switched off, and goes with this object.
    m_reader->setEnabled(false);
    m_recount.stop();
    m_endWait.stop();
}

} // namespace ftpkit
