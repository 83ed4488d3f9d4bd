#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace ftpkit {

// How an upload's connection ends once our side of it has ended (every byte with the kernel, then
// shutdown(SHUT_WR)). The upload is whole when the server has acknowledged every byte, ours included (SIOCOUTQ
// is 0), and has ended its side in order or answered with success; a reset at any time fails it.
//
// Acknowledged is not read: the server's kernel takes bytes into its buffer whether or not the server reads
// them. A server that answers early with its buffer full leaves bytes unacknowledged, which the count shows. One
// whose buffer took everything shows nothing there: if it stopped reading, only its reset says so, a moment
// after its reply, with the rest unread. So once it has answered with every byte acknowledged, its end is
// awaited a while (2 s, less when the reply time-out comes first: replyTimedOut()): an orderly end, or none, is
// success; a reset fails the upload. What cannot be told from success: a reset that comes after that wait, or a
// server that keeps its end open and never reads the rest.
//
// No event says the count fell: while bytes are still out it is read every few milliseconds, and each fall is
// the server still reading (taken()), which nothing else would show once our end has gone. What the server still
// sends is read and dropped, a turn's budget at a time: closing with bytes unread would make the kernel reset
// the connection.
class UploadEnd : public QObject
{
    Q_OBJECT

public:
    // The descriptor stays the caller's; stop() comes before it is closed.
    UploadEnd(int descriptor, QObject *parent);

    // The server has answered with success, after our end went.
    void serverAnswered();
    // The reply time-out ran out. True when only the server's end was awaited, every byte acknowledged: that
    // wait ends as it does without an end, in success (ended(0) has come).
    bool replyTimedOut();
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
    QTimer m_endWait; // answered, every byte acknowledged: the server's end, if it comes
    bool m_answered = false;
    bool m_serverEnded = false;
    bool m_stopped = false;
    int m_outstanding = -1; // at the last count
};

} // namespace ftpkit
