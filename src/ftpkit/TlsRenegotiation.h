#pragma once

class QSslSocket;

namespace ftpkit {

// Starts the client side of TLS on a connected socket (QSslSocket::startClientEncryption) and has its TLS 1.2
// connection refuse renegotiation: the server may not start a new handshake, which could bring another
// certificate than the one verified. Qt's socket takes no such option and shows no handle to its OpenSSL
// connection, so the connections OpenSSL makes within this call are caught as they are made, and the option is
// set on the socket's: the one client among them whose first handshake has begun (a connection of another kind
// made meanwhile is left alone). A server that asks is sent a "no_renegotiation" alert, which the socket reports
// as alertSent(..., QSsl::AlertType::NoRenegotiation, ...).
// False when there is no such connection (Qt's TLS backend is not this OpenSSL, or the socket was not ready):
// then the connection renegotiates as Qt lets it, and a warning on standard error says so, once a process.
bool startClientEncryptionRefusingRenegotiation(QSslSocket &socket);

} // namespace ftpkit
