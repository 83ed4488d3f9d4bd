#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

// A program a test starts (a display server, a window manager, a child test process), in its own process
// group so whatever it forks goes with it, ended with the test and also when the test process dies.
class StartedProcess
{
public:
    StartedProcess() = default;
    StartedProcess(const StartedProcess &) = delete;
    StartedProcess &operator=(const StartedProcess &) = delete;
    ~StartedProcess() { stop(); }

    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    // The first line the program writes, within timeoutMs; empty when none came.
    QByteArray firstLine(int timeoutMs);
    // Whether the program writes that line, other lines before it allowed, within timeoutMs.
    bool waitForLine(const QByteArray &line, int timeoutMs);
    bool finish(int timeoutMs) { return m_process->waitForFinished(timeoutMs); }
    QProcess &process() { return *m_process; }
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
};

// Runs a short tool to its end; its output, or empty when it failed or took too long.
QByteArray runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
