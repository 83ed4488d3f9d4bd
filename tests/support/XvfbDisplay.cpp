#include "support/XvfbDisplay.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

// The programs among these that the PATH lacks: a test that needs one of them is skipped.
QStringList missingPrograms(const QStringList &programs)
{
    QStringList missing;
    for (const QString &program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    }
    return missing;
}

} // namespace

XvfbDisplay::Start XvfbDisplay::start(const QStringList &programsOnDisplay)
{
    const QStringList missing = missingPrograms(QStringList { QStringLiteral("Xvfb") } + programsOnDisplay);
    if (!missing.isEmpty()) {
        m_skipReason = "needs " + missing.join(QStringLiteral(", ")).toStdString() + " (scripts/deps test)";
        return Start::MissingPrograms;
    }
    // Xvfb picks a free display number and writes it on the descriptor -displayfd names.
    if (!m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") },
            QProcessEnvironment::systemEnvironment()))
        return Start::NotStarted;
    m_number = m_server.firstLine(15000);
    if (m_number.isEmpty()) {
        m_skipReason = "Xvfb could not open a display here";
        return Start::NoDisplay;
    }
    return Start::Running;
}

QProcessEnvironment XvfbDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(m_number));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

XvfbDisplay::ChildRun XvfbDisplay::runUnderOpenbox(const char *variable, const QString &filter, int timeoutMs) const
{
    ChildRun run;
    const QProcessEnvironment onDisplay = environment();
    // Openbox runs its start-up command once it manages the display: then the windows may come.
    StartedProcess windowManager;
    run.managed = windowManager.start(QStringLiteral("openbox"),
                      { QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo managing") },
                      onDisplay)
        && windowManager.waitForLine("managing", 15000);
    if (!run.managed)
        return run;
    QProcessEnvironment childEnvironment = onDisplay;
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnvironment.insert(QLatin1String(variable), QStringLiteral("1"));
    StartedProcess child;
    if (!child.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + filter }, childEnvironment))
        return run;
    run.ended = child.finish(timeoutMs);
    // Its errors too: a sanitizer's report goes to stderr.
    run.output
        = QString::fromLocal8Bit(child.process().readAllStandardOutput() + child.process().readAllStandardError());
    run.exitCode = child.process().exitCode();
    return run;
}

::testing::AssertionResult XvfbDisplay::passedOne(const ChildRun &run)
{
    if (!run.managed)
        return ::testing::AssertionFailure() << "openbox did not start";
    if (!run.ended)
        return ::testing::AssertionFailure() << "the process on the display did not end:\n" << run.output.toStdString();
    if (run.exitCode != 0 || !run.output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        return ::testing::AssertionFailure() << "exit code " << run.exitCode << ":\n" << run.output.toStdString();
    return ::testing::AssertionSuccess();
}
