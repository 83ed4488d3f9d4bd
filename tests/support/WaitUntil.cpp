#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sched.h>

namespace {

// A bound is how long a test waits before it calls the effect missing; a wait that succeeds ends as early as
// ever, however long its bound. The sanitized build (unoptimised, every access checked) does the same work
// several times slower, so its bounds are four times longer.
#if defined(__SANITIZE_ADDRESS__)
constexpr int SanitizerScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int SanitizerScale = 4;
#else
constexpr int SanitizerScale = 1;
#endif
#else
constexpr int SanitizerScale = 1;
#endif

// So does a machine with more to run than CPUs to run it on (those this process may use): by about the ratio, as
// the load was when the case began. At most four times: every test already runs with bounds that long in the
// sanitized build, so none waits past a timer of the program it must not reach.
int busyScale()
{
    double load = 0;
    cpu_set_t usable;
    if (::getloadavg(&load, 1) != 1 || ::sched_getaffinity(0, sizeof usable, &usable) != 0 || CPU_COUNT(&usable) == 0)
        return 1;
    return std::clamp(int(std::ceil(load / CPU_COUNT(&usable))), 1, 4);
}

} // namespace

int waitBound(int timeoutMs)
{
    static const int scale = std::max(SanitizerScale, busyScale());
    return timeoutMs * scale;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(waitBound(timeoutMs));
    QEventLoop loop;
    QTimer check;
    // Checking often costs little; the loop itself sleeps in poll() until something happens.
    check.setInterval(2);
    // A look that saw the condition hold is the answer: it may hold for a moment only (a frame on the screen
    // until the next is set in the same turn), and a look after the loop could miss it. A loop ended from
    // outside (the program's orderly quit ends every loop) or by the time gets one look more.
    bool held = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        held = condition();
        if (held || deadline.hasExpired()) {
            check.stop();
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    return held || condition();
}
