#pragma once

#include "update/UpdateServer.h"
#include "update/UpdateTable.h"

#include <QObject>
#include <memory>

class QThread;

// The update table, read off the user-interface thread: the MySQL client waits up to 5 seconds for
// the server and may then wait on a stalled reply, and the windows must go on answering meanwhile.
// Each reading runs on a thread of its own with a connection of its own (a connection belongs to the
// thread that made it); its outcome comes back to this object's thread as tableRead().
class UpdateDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int ConnectTimeoutSeconds = 5;
    // A server that accepted the connection and then stalls (a locked table) is given up after this.
    static constexpr int DefaultReadTimeoutSeconds = 10;

    explicit UpdateDatabase(const UpdateServer &server, QObject *parent = nullptr);
    // Waits for a reading still running; the time-outs bound the wait.
    ~UpdateDatabase() override;

    const UpdateServer &server() const { return m_server; }
    void setReadTimeout(int seconds) { m_readTimeoutSeconds = seconds; }

    // Starts a reading. While one runs no second starts: the running one answers this request too.
    void read();
    bool isReading() const { return m_thread != nullptr; }
    // Blocks until a reading still running has ended; its time-outs bound the wait. Its outcome still
    // comes as tableRead() from the event loop.
    void waitForReading();

    // One reading on the calling thread: "SELECT * FROM updates", every row in the server's order, the
    // last one kept. A table without one of the five columns counts as not read.
    static UpdateTable readTable(const UpdateServer &server, int readTimeoutSeconds);

signals:
    void tableRead(const UpdateTable &table);

private:
    // A copy: dropping the thread drops the connection that holds the result.
    void threadFinished(UpdateTable table);

    UpdateServer m_server;
    int m_readTimeoutSeconds = DefaultReadTimeoutSeconds;
    std::unique_ptr<QThread> m_thread;
};
