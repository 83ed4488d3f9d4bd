#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

// A program a test starts (a server, a display server, a window manager, a child test process), in its own
// process group so whatever it forks goes with it, ended with the test and also when the test process dies,
// even by a crash.
class StartedProcess
{
public:
    StartedProcess() = default;
    StartedProcess(const StartedProcess &) = delete;
    StartedProcess &operator=(const StartedProcess &) = delete;
    ~StartedProcess() { stop(); }

    // environment is the child's whole environment. With a logFile, the child's output is appended there
    // instead of being readable through process(). False when it did not start (process().errorString()).
    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        const QString &logFile = {});
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    // The first line the program writes, within timeoutMs; empty when none came.
    QByteArray firstLine(int timeoutMs);
    // Whether the program writes that line, other lines before it allowed, within timeoutMs.
    bool waitForLine(const QByteArray &line, int timeoutMs);
    bool finish(int timeoutMs) { return m_process->waitForFinished(timeoutMs); }
    QProcess &process() { return *m_process; }
    // Ends the whole group: politely first, then by force, and once more after the program is gone, for
    // what it forked that outlives it by a moment.
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
};

// Runs a short tool to its end; its output, or empty when it failed or took too long.
QByteArray runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
