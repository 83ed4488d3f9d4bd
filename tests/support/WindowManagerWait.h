#pragma once

#include "support/WaitUntil.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// Waits for the window manager on the display to manage windows: it gives them a frame. Call it through
// ASSERT_NO_FATAL_FAILURE.
inline void waitForWindowManager()
{
    QWidget probe;
    probe.resize(120, 80);
    probe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    ASSERT_TRUE(waitUntil([&] { return probe.windowHandle()->frameMargins().top() > 0; }, 15000))
        << "no window manager framed the window";
}
