#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns the signals that ask a process to end (SIGTERM at logout or shutdown, SIGHUP, SIGINT) into an
// orderly quit on the event loop, so the windows close in order and the settings are written.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // One per process; false when the signals could not be taken over.
    static bool install(QObject *parent);

private:
    explicit QuitSignals(int readFd, QObject *parent);
    void received();

    QSocketNotifier *m_notifier;
};

} // namespace platform
