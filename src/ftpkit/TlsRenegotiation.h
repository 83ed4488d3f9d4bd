#pragma once

class QSslSocket;

namespace ftpkit {

// Starts the client side of TLS on a connected socket (QSslSocket::startClientEncryption) and has its TLS 1.2
// connection refuse renegotiation: the server may not start a new handshake, which could bring another
// certificate than the one verified. Qt's socket takes no such option and shows no handle to its OpenSSL
// connection, so the connection is caught as OpenSSL makes it, within this call. A server that asks is sent a
// "no_renegotiation" alert, which the socket reports as alertSent(..., QSsl::AlertType::NoRenegotiation, ...).
// False when no connection was made in the call (Qt's TLS backend is not this OpenSSL, or the socket was not
// ready): then the connection renegotiates as Qt lets it.
bool startClientEncryptionRefusingRenegotiation(QSslSocket &socket);

} // namespace ftpkit
