#include "FreshCase.h"

#include "TestHome.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

void FreshCase::OnTestStart(const testing::TestInfo &test)
{
    m_home = makeTestHome();
    if (!m_home) {
        // A case in a shared or missing home would prove nothing.
        std::fprintf(stderr, "no test home for %s.%s\n", test.test_suite_name(), test.name());
        std::exit(2);
    }
}

void FreshCase::OnTestEnd(const testing::TestInfo &)
{
    // QCoreApplication::exit() leaves every later QEventLoop::exec() returning at once, until the
    // application's own loop has run: one turn of it, ended by an exit of its own, clears that.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    m_home.reset();
    useTestHome(m_processHome);
}
