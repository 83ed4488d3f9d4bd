/*
 * GUI tests for the download-update window, fetched each time through
 * downloadupdatewindow::instance(). They check its starting layout and the switch between the
 * checking and download appearances. They check that Escape leaves the window, its timer and the
 * cancel signal alone, and that each firing of Timer1 emits pollDue, which the test routes to
 * showDownload with an AUC whose status and byte counts it sets by hand. Cancel must emit
 * cancelPressed, drop the window from the window list and delete it later.
 */
#include "platform/WindowList.h"
#include "support/WindowListReset.h"
#include "update/AUC.h"
#include "update/downloadupdatewindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class UpdateWindow : public ::testing::Test
{
protected:
    // Runs after every test in this fixture, so no test starts with windows left over from the one
    // before.
    void TearDown() override { deleteAllWindows(); }
};

TEST_F(UpdateWindow, OpensShownInItsDownloadAppearanceAndExistsOnce)
{
    downloadupdatewindow *window = downloadupdatewindow::instance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Downloading Update"));
    EXPECT_EQ(window->size(), QSize(400, 140));
    EXPECT_EQ(window->ProgressBar1->geometry(), QRect(20, 61, 360, 19));
    EXPECT_EQ(window->ProgressBar1->maximum(), 100);
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    EXPECT_EQ(window->statustext->geometry(), QRect(20, 29, 360, 20));
    EXPECT_EQ(window->statustext->text(), QString());
    EXPECT_EQ(window->PushButton1->geometry(), QRect(280, 100, 100, 20));
    EXPECT_EQ(window->PushButton1->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(window->PushButton1->isDefault());
    EXPECT_TRUE(window->PushButton1->isVisible());
    EXPECT_EQ(window->Timer1->period(), 1);
    EXPECT_FALSE(window->Timer1->isRunning());
    // While the window is open, a second call yields the same object rather than a new dialog.
    EXPECT_EQ(downloadupdatewindow::instance(), window);

    window->setCheckingAppearance();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Updating Tarvel Quenby..."));
    EXPECT_EQ(window->statustext->text(), QStringLiteral("Checking for Updates..."));
    EXPECT_FALSE(window->PushButton1->isVisible());
    // A QProgressBar whose maximum is 0 draws as a busy indicator with no end, as no size is known
    // while checking.
    EXPECT_EQ(window->ProgressBar1->maximum(), 0);

    window->setDownloadAppearance();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Downloading Update"));
    EXPECT_EQ(window->statustext->text(), QString());
    EXPECT_TRUE(window->PushButton1->isVisible());
    EXPECT_EQ(window->ProgressBar1->maximum(), 100);

    // Closing removes the window from the list, yet instance() still returns a window afterwards.
    window->close();
    EXPECT_FALSE(platform::WindowList::instance().find<downloadupdatewindow>());
    EXPECT_NE(downloadupdatewindow::instance(), nullptr);
}

// Escape would hide a dialog while its download goes on, and the update would then install with no window
// in sight: only Cancel stops the download.
TEST_F(UpdateWindow, EscapeNeitherHidesNorCancels)
{
    downloadupdatewindow *window = downloadupdatewindow::instance();
    window->Timer1->setMode(platform::Timer::Multiple);
    QSignalSpy cancelled(window, &downloadupdatewindow::cancelPressed);
    // Escape is sent both to the dialog and to its Cancel button. After each key the dialog must
    // stay shown and listed, with its poll still running.
    for (QWidget *focus : { static_cast<QWidget *>(window), static_cast<QWidget *>(window->PushButton1) }) {
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(platform::WindowList::instance().find<downloadupdatewindow>(), window);
        EXPECT_TRUE(window->Timer1->isRunning());
    }
    EXPECT_EQ(cancelled.count(), 0);

    // The button click is what emits cancelPressed and takes the window out of the list.
    window->PushButton1->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(platform::WindowList::instance().find<downloadupdatewindow>());
}

TEST_F(UpdateWindow, ThePollShowsTheCountsStopsWhenDownloadedAndShowsAFailure)
{
    downloadupdatewindow *window = downloadupdatewindow::instance();
    AUC installer;
    // Each fire() below runs showDownload at once, so it reads the installer fields set just
    // before it.
    QObject::connect(window, &downloadupdatewindow::pollDue, [&] { window->showDownload(installer); });
    window->Timer1->setMode(platform::Timer::Multiple);

    installer.zipstatus = AUC::Downloading;
    installer.downloadedbytes = 300;
    installer.zipbytes = 1200;
    // 300 of 1200 bytes both fit in int, so they become the bar's value and maximum unchanged.
    window->Timer1->fire();
    EXPECT_EQ(window->ProgressBar1->maximum(), 1200);
    EXPECT_EQ(window->ProgressBar1->value(), 300);

    // Counts beyond the bar's int range are shown in proportion.
    installer.downloadedbytes = qint64(3) << 31;
    // 6 << 31 is 12884901888, past int's 2147483647; only the 0.5 ratio is checked, not how the
    // counts are scaled.
    installer.zipbytes = qint64(6) << 31;
    window->Timer1->fire();
    EXPECT_EQ(double(window->ProgressBar1->value()) / window->ProgressBar1->maximum(), 0.5);

    // No known total: a bar without an end.
    installer.zipbytes = 0;
    window->Timer1->fire();
    EXPECT_EQ(window->ProgressBar1->maximum(), 0);
    // With the status still Downloading, the poll keeps going.
    EXPECT_TRUE(window->Timer1->isRunning());

    installer.zipstatus = AUC::Downloaded;
    window->Timer1->fire();
    // A finished download stops the timer.
    EXPECT_FALSE(window->Timer1->isRunning());

    // A download refused at once: the reason takes the bar's place, and the poll ends.
    installer.zipurl = QStringLiteral("http://updates.example/TarvelQuenby.zip");
    installer.upgrade();
    // The failure is asserted straight after upgrade() returns, so the very next poll sees it.
    ASSERT_EQ(installer.zipstatus, AUC::Failed);
    // The Downloaded poll stopped the timer; its mode is set again before the failure poll fires.
    window->Timer1->setMode(platform::Timer::Multiple);
    window->Timer1->fire();
    EXPECT_EQ(window->statustext->text(), installer.failure());
    EXPECT_FALSE(window->ProgressBar1->isVisible());
    EXPECT_FALSE(window->Timer1->isRunning());
    // The label grows to fit the wrapped reason at its 360-pixel width.
    EXPECT_GE(window->statustext->height(), window->statustext->heightForWidth(360));
}

TEST_F(UpdateWindow, CancelAsksToStopTheDownloadThenCloses)
{
    downloadupdatewindow *window = downloadupdatewindow::instance();
    // The QPointer turns null once the window is deleted, letting the test see the deletion.
    QPointer<downloadupdatewindow> guard(window);
    QSignalSpy cancelled(window, &downloadupdatewindow::cancelPressed);
    window->Timer1->setMode(platform::Timer::Multiple);
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_FALSE(platform::WindowList::instance().find<downloadupdatewindow>());
    // The window is only deleted when pending DeferredDelete events are delivered here, after the
    // click has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

} // namespace
