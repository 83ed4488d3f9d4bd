#pragma once

#include "support/StartedProcess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <source_location>
#include <string>

// A private X display for one test (Xvfb, 1280x800 at 24 bits, no TCP), ended with the test. The test
// process itself stays offscreen; what runs on the display gets environment().
class XvfbDisplay
{
public:
    enum class Start { Running, NotStarted, NoDisplay, MissingPrograms };

    // Starts Xvfb once the PATH has it and the programs the test runs on the display. NotStarted: Xvfb did
    // not run at all (a failure); NoDisplay: it ran but opened no display here; MissingPrograms: one of them
    // is not installed. The last two skip the test, with skipReason().
    Start start(const QStringList &programsOnDisplay = {});
    std::string skipReason() const { return m_skipReason; }
    // The system's environment aimed at this display: DISPLAY set, WAYLAND_DISPLAY removed.
    QProcessEnvironment environment() const;

    // What a child run on the display under openbox left: whether openbox came to manage the display,
    // whether the child ended in time, its exit code and everything it printed.
    struct ChildRun
    {
        bool managed = false;
        bool ended = false;
        int exitCode = -1;
        QString output;
    };
    // Starts openbox on the running display, then this test binary again on it (xcb) with the cases of
    // `filter` and `variable` set, so the child knows it is the half on X; waits up to timeoutMs for it.
    ChildRun runUnderOpenbox(const char *variable, const QString &filter, int timeoutMs) const;
    // Whether that child ran under openbox, ended, and passed its one case; the failure says which step failed.
    static ::testing::AssertionResult passedOne(const ChildRun &run);

    // Registers the half that runs on the display as suite.name, only in the child started with `variable`
    // set: elsewhere the case does not exist, not even as skipped. True when registered.
    template<class Case>
    static bool registerOnDisplay(const char *variable, const char *suite, const char *name,
        const std::source_location &where = std::source_location::current())
    {
        if (!qEnvironmentVariableIsSet(variable))
            return false;
        ::testing::RegisterTest(
            suite, name, nullptr, nullptr, where.file_name(), int(where.line()), []() -> Case * { return new Case; });
        return true;
    }

private:
    StartedProcess m_server;
    QByteArray m_number;
    std::string m_skipReason;
};
