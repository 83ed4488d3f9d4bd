#include "ftpkit/TlsRenegotiation.h"

#include <QSslSocket>
#include <atomic>
#include <cstdio>
#include <openssl/ssl.h>
#include <utility>
#include <vector>

namespace ftpkit {

namespace {

// The OpenSSL connections made on this thread during a call of startClientEncryptionRefusingRenegotiation and
// not freed since. A call made inside another (from one of the socket's signals) has its own.
struct Caught
{
    std::vector<SSL *> made;
    Caught *outer = nullptr;
};

thread_local Caught *t_caught = nullptr;

// Called by OpenSSL for every SSL object it makes or frees in the process, on the thread that does it: an
// ex_data index's constructor and destructor, the one way into the objects Qt keeps to itself. Only the
// pointer is kept; the object is not set up yet when it is made.
void onMade(void *parent, void *, CRYPTO_EX_DATA *, int, long, void *)
{
    if (t_caught)
        t_caught->made.push_back(static_cast<SSL *>(parent));
}

void onFreed(void *parent, void *, CRYPTO_EX_DATA *, int, long, void *)
{
    for (Caught *caught = t_caught; caught; caught = caught->outer)
        std::erase(caught->made, static_cast<SSL *>(parent));
}

void watchConnections()
{
    [[maybe_unused]] static const int index = SSL_get_ex_new_index(0, nullptr, onMade, nullptr, onFreed);
}

// The socket's connection, as startClientEncryption leaves it: a client whose first handshake has begun. Any
// other connection made meanwhile (a server's, one done with its handshake) is not the socket's; with none, or
// more than one, there is nothing to tell which.
SSL *socketsConnection(const std::vector<SSL *> &made)
{
    SSL *found = nullptr;
    for (SSL *ssl : made) {
        if (SSL_is_server(ssl) || !SSL_in_init(ssl))
            continue;
        if (found)
            return nullptr;
        found = ssl;
    }
    return found;
}

// Said where a user or packager sees it, once a process: every secured session then goes without the refusal.
void warnCannotRefuse(bool anyMade)
{
    static std::atomic<bool> warned = false;
    if (warned.exchange(true))
        return;
    std::fprintf(stderr,
        "Tarvel Quenby: FTPS control connections cannot refuse TLS renegotiation (%s): a server may present "
        "another certificate in a new handshake, which is then checked against the trusted authorities but not "
        "the host name.\n",
        anyMade ? "OpenSSL made no single client connection in its first handshake"
                : "Qt's TLS backend made no connection through the OpenSSL this program uses");
    std::fflush(stderr);
}

} // namespace

bool startClientEncryptionRefusingRenegotiation(QSslSocket &socket)
{
    watchConnections();
    Caught caught;
    caught.outer = std::exchange(t_caught, &caught);
    socket.startClientEncryption();
    t_caught = caught.outer;
    SSL *const ssl = socketsConnection(caught.made);
    if (!ssl) {
        warnCannotRefuse(!caught.made.empty());
        return false;
    }
    // Read when the server's HelloRequest comes: the client answers with the alert and no new handshake.
    SSL_set_options(ssl, SSL_OP_NO_RENEGOTIATION);
    return true;
}

} // namespace ftpkit
