#include "FreshHome.h"

#include "TestHome.h"

#include <cstdio>
#include <cstdlib>

void FreshHome::OnTestStart(const testing::TestInfo &test)
{
    m_home = makeTestHome();
    if (!m_home) {
        // A case in a shared or missing home would prove nothing.
        std::fprintf(stderr, "no test home for %s.%s\n", test.test_suite_name(), test.name());
        std::exit(2);
    }
}

void FreshHome::OnTestEnd(const testing::TestInfo &)
{
    m_home.reset();
    useTestHome(m_processHome);
}
