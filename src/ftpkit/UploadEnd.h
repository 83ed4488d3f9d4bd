#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace ftpkit {

// How an upload's connection ends once our side of it has ended (every byte with the kernel, then
// shutdown(SHUT_WR)). The server's success or orderly end says it has every byte only once its end has
// acknowledged them all, ours included: one that answers early, its receive buffer full, has not read the
// rest. So the upload is whole when nothing is left unacknowledged (SIOCOUTQ) and the server has closed in
// order or answered with success; a reset at any time fails it. No event says the count fell: while bytes
// are still out it is read every few milliseconds, and each fall is the server still reading (taken()), which
// nothing else would show once our end has gone. What the server still sends is read and dropped: closing
// with bytes unread would make the kernel reset the connection.
class UploadEnd : public QObject
{
    Q_OBJECT

public:
    // The descriptor stays the caller's; stop() comes before it is closed.
    UploadEnd(int descriptor, QObject *parent);

    // The server has answered with success, after our end went.
    void serverAnswered();
    // Nothing more is read, counted or reported.
    void stop();

signals:
    void taken(); // the server acknowledged more of the bytes: it is still reading
    void ended(int error); // 0: every byte was taken; else the errno of the reset

private:
    void check();
    void finish(int error);

    int m_descriptor;
    QSocketNotifier *m_reader;
    QTimer m_recount;
    bool m_answered = false;
    bool m_serverEnded = false;
    bool m_stopped = false;
    int m_outstanding = -1; // at the last count
};

} // namespace ftpkit
