#include "ftpkit/TurnBudget.h"
#include "ftpkit/UploadEnd.h"
#include "support/WaitUntil.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using ftpkit::turnBudget;
using ftpkit::UploadEnd;

namespace {

// A TCP connection on 127.0.0.1: our end of an upload's data connection and the server's, both non-blocking.
class Connection
{
public:
    Connection()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(listener, 1) == 0
            && ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
            ours = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(ours, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                server = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        }
        if (listener >= 0)
            ::close(listener);
        if (server >= 0)
            ::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK);
    }
    ~Connection()
    {
        for (const int fd : { ours, server }) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return ours >= 0 && server >= 0; }

    int ours = -1;
    int server = -1;
};

qint64 queued(int fd, unsigned long request)
{
    int bytes = 0;
    return ::ioctl(fd, request, &bytes) == 0 ? bytes : 0;
}

} // namespace

TEST(UploadEnd, whatTheServerSendsAfterOurEndIsReadATurnsBudgetAtATime)
{
    // Our end has gone; the server sends as much as the kernel takes at once, many turns' budget, then closes in
    // order. A posted call that posts itself again runs once a turn of the event loop and measures what was read
    // since the last: reading it all at once would hold the loop for as long.
    Connection connection;
    ASSERT_TRUE(connection.isOpen());
    ::shutdown(connection.ours, SHUT_WR);
    const std::vector<char> chunk(64 * 1024, 'b');
    qint64 sent = 0;
    ssize_t n = 0;
    while ((n = ::send(connection.server, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) > 0)
        sent += n;
    ASSERT_GT(sent, 4 * turnBudget) << "the kernel took too little at once to show anything";
    ::shutdown(connection.server, SHUT_WR);

    UploadEnd end(connection.ours, nullptr);
    std::optional<int> ended;
    QObject::connect(&end, &UploadEnd::ended, [&ended](int error) { ended = error; });
    // Not read yet: in our receive queue, or not yet sent from the server's (what it sent but has no
    // acknowledgement of is in ours already, and counting it twice would show reads that never were).
    const auto unread
        = [&connection] { return queued(connection.ours, SIOCINQ) + queued(connection.server, SIOCOUTQNSD); };
    qint64 before = unread();
    qint64 most = 0;
    QObject context;
    std::function<void()> turn = [&] {
        const qint64 now = unread();
        most = std::max(most, before - now);
        before = now;
        if (!ended)
            QMetaObject::invokeMethod(&context, turn, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&context, turn, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&ended] { return ended.has_value(); }));
    EXPECT_EQ(*ended, 0); // the server's orderly end, every byte of ours taken
    EXPECT_EQ(unread(), 0);
    // A turn may run the reader and the recount timer, each reading a budget, and the kernel's count of the end
    // may fall on either side of the measure: three budgets between two measures, where the whole is more.
    EXPECT_LE(most, 3 * turnBudget);
}
