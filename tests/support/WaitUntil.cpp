#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// A bound is how long a test waits before it calls the effect missing. The sanitized build (unoptimised,
// every access checked) does the same work several times slower, so its bounds are longer; a wait that
// succeeds ends as early as ever.
#if defined(__SANITIZE_ADDRESS__)
constexpr int BoundScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int BoundScale = 4;
#else
constexpr int BoundScale = 1;
#endif
#else
constexpr int BoundScale = 1;
#endif

} // namespace

int waitBound(int timeoutMs)
{
    return timeoutMs * BoundScale;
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
