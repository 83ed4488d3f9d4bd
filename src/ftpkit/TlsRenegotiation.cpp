#include "ftpkit/TlsRenegotiation.h"

#include <QSslSocket>
#include <openssl/ssl.h>
#include <utility>

namespace ftpkit {

namespace {

// The first OpenSSL connection made on this thread during a call of startClientEncryptionRefusingRenegotiation,
// kept until the call returns or OpenSSL frees it.
struct Caught
{
    SSL *ssl = nullptr;
    bool made = false;
};

thread_local Caught *t_caught = nullptr;

// Called by OpenSSL for every SSL object it makes or frees in the process, on the thread that does it: an
// ex_data index's constructor and destructor, the one way into the objects Qt keeps to itself. Only the
// pointer is read; the object is not set up yet when it is made.
void onMade(void *parent, void *, CRYPTO_EX_DATA *, int, long, void *)
{
    if (t_caught && !t_caught->made) {
        t_caught->ssl = static_cast<SSL *>(parent);
        t_caught->made = true;
    }
}

void onFreed(void *parent, void *, CRYPTO_EX_DATA *, int, long, void *)
{
    if (t_caught && t_caught->ssl == parent)
        t_caught->ssl = nullptr;
}

void watchConnections()
{
    [[maybe_unused]] static const int index = SSL_get_ex_new_index(0, nullptr, onMade, nullptr, onFreed);
}

} // namespace

bool startClientEncryptionRefusingRenegotiation(QSslSocket &socket)
{
    watchConnections();
    Caught caught;
    Caught *const outer = std::exchange(t_caught, &caught);
    socket.startClientEncryption();
    t_caught = outer;
    if (!caught.ssl)
        return false;
    // Read when the server's HelloRequest comes: the client answers with the alert and no new handshake.
    SSL_set_options(caught.ssl, SSL_OP_NO_RENEGOTIATION);
    return true;
}

} // namespace ftpkit
