#pragma once

#include "support/StartedProcess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// The programs among these that the PATH lacks: a test that needs one of them is skipped.
QStringList missingPrograms(const QStringList &programs);

// A private X display for one test (Xvfb, 1280x800 at 24 bits, no TCP), ended with the test. The test
// process itself stays offscreen; what runs on the display gets environment().
class XvfbDisplay
{
public:
    enum class Start { Running, NotStarted, NoDisplay };

    // NotStarted: Xvfb did not run at all; NoDisplay: it ran but opened no display here.
    Start start();
    // The system's environment aimed at this display: DISPLAY set, WAYLAND_DISPLAY removed.
    QProcessEnvironment environment() const;

private:
    StartedProcess m_server;
    QByteArray m_number;
};
