#pragma once

#include <functional>

// Runs the event loop until the condition holds or the time is up; says whether it held: at a look that saw it,
// though it may hold no longer, or at one last look.
// Unlike QTest::qWaitFor, which sleeps 10 ms between rounds, socket events are handled as they come,
// so a conversation of many replies is not slowed down. The bound is longer in the sanitized build and on a busy
// machine (waitBound).
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// A bound in milliseconds as waitUntil waits it: up to four times longer in the sanitized build and on a machine
// with more to run than CPUs. For the waits of the test support that cannot run the event loop (a server's start).
int waitBound(int timeoutMs);
