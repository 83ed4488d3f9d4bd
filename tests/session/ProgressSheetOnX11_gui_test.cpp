#include "RunningPeer.h"
#include "SessionFixture.h"
#include "dialogs/ProgressWin.h"
#include "support/StartedProcess.h"
#include "support/WaitUntil.h"
#include "support/WindowManagerWait.h"
#include "support/XvfbDisplay.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

// The progress sheet as the display shows it while a folder of many small files comes down: a steady
// stream of progress events, hundreds a second. What Qt renders of a widget (QWidget::grab) says nothing of
// what reached the screen; only a grab of the screen itself does, so the windows run on a private Xvfb
// display under openbox, in a child process of this test (this process stays offscreen).

namespace {

constexpr char OnDisplayVariable[] = "TQ_PROGRESS_SHEET_ON_DISPLAY";
// Enough that the download outlasts the first frame on a loaded machine: 1,500 once came down whole before it.
constexpr int FileCount = 4000;

TEST(ProgressSheetOnX11, TheSheetIsDrawnAndCancelsDuringAFolderOfSmallFiles)
{
    XvfbDisplay display;
    const XvfbDisplay::Start started = display.start({ QStringLiteral("openbox"), QStringLiteral("xdotool") });
    ASSERT_NE(started, XvfbDisplay::Start::NotStarted);
    if (started != XvfbDisplay::Start::Running)
        GTEST_SKIP() << display.skipReason();
    EXPECT_TRUE(XvfbDisplay::passedOne(
        display.runUnderOpenbox(OnDisplayVariable, QStringLiteral("ProgressSheetOnDisplay.*"), 280000)));
}

// The share of the widget's pixels, as Qt renders it now, that the screen shows the same where the widget is.
double shownShare(QWidget *widget, const QImage &screen, const QPoint &screenOrigin)
{
    const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = widget->mapToGlobal(QPoint(0, 0)) - screenOrigin;
    qint64 same = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QPoint p = at + QPoint(x, y);
            same += screen.valid(p) && screen.pixel(p) == drawn.pixel(x, y);
        }
    }
    return drawn.isNull() ? 0.0 : double(same) / (double(drawn.width()) * drawn.height());
}

// The half that runs on the private display, inside the child process.
class OnDisplay : public SessionFixture
{
public:
    void TestBody() override
    {
        ASSERT_NO_FATAL_FAILURE(waitForWindowManager());
        // Cancel by a click on the clear connection, by Escape in the window on the protected one.
        for (const Peer kind : { Peer::PyftpdlibPlain, Peer::PyftpdlibTls }) {
            SCOPED_TRACE(peerName(kind));
            ASSERT_NO_FATAL_FAILURE(downloadAndCancel(kind, kind == Peer::PyftpdlibPlain ? "click" : "Escape"));
        }
    }

private:
    void downloadAndCancel(Peer kind, const char *cancelBy)
    {
        RunningPeer peer;
        ASSERT_TRUE(peer.start(kind)) << peer.error.toStdString();
        for (int i = 0; i < FileCount; ++i)
            writeFile(peer.server(QStringLiteral("many/f%1.txt").arg(i, 4, 10, QLatin1Char('0'))), "small");

        SessionWin *session = newSession();
        session->move(40, 60);
        start(session, peer.account, peer.account.remoteFolder);
        ASSERT_TRUE(listed(session, peer.account.remoteFolder)) << firstErrorText(session);
        ASSERT_NO_FATAL_FAILURE(selectRows(session, { QStringLiteral("many") }));

        // Files begun, as the kit reports each.
        int begun = 0;
        QObject::connect(session->session()->socket(), &ftpkit::FTPSocket::ProgressChange, session,
            [&](const QString &task, const QString &) { begun += task == QLatin1String("Downloading File..."); });
        const QString target = QDir::homePath() + QStringLiteral("/got-") + QString::fromLatin1(cancelBy);
        session->remote_DownloadSaveAs(target);

        // Frames grabbed from the screen early in the stream and late in it: each shows the sheet's task and
        // its Cancel as Qt renders them.
        for (const int after : { 100, 700 }) {
            SCOPED_TRACE(after);
            ASSERT_TRUE(waitUntil([&] { return begun >= after || session->session()->socket()->IsIdle(); }, 60000));
            ProgressWin *sheet = session->progressSheet();
            ASSERT_TRUE(session->session()->socket()->IsBusy()) << "the download ended before " << after << " files";
            ASSERT_TRUE(sheet && sheet->isVisible());
            // What the look that ended the wait saw.
            double task = 0;
            double cancel = 0;
            bool busy = true;
            const bool drawn = waitUntil(
                [&] {
                    busy = session->session()->socket()->IsBusy();
                    const QRect area(sheet->mapToGlobal(QPoint(0, 0)), sheet->size());
                    const QImage screen = sheet->screen()
                                              ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                              .toImage()
                                              .convertToFormat(QImage::Format_RGB32);
                    task = shownShare(sheet->TaskField, screen, area.topLeft());
                    cancel = shownShare(sheet->AbortButton, screen, area.topLeft());
                    return (task > 0.95 && cancel > 0.95) || !busy;
                },
                5000);
            ASSERT_TRUE(busy) << "the download ended before a frame was seen: " << firstErrorText(session);
            EXPECT_TRUE(drawn) << "no frame of the sheet reached the screen while the files came down: task line "
                               << task << ", Cancel " << cancel << " of their pixels shown";
            EXPECT_FALSE(sheet->TaskField->text().isEmpty());
        }

        // Cancel, as the user gives it, stops the download.
        ProgressWin *sheet = session->progressSheet();
        ASSERT_TRUE(session->session()->socket()->IsBusy());
        if (QLatin1String(cancelBy) == QLatin1String("click")) {
            const QPoint at = sheet->AbortButton->mapToGlobal(sheet->AbortButton->rect().center());
            xdotool({ "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1" });
        } else {
            xdotool({ "windowactivate", "--sync", QString::number(session->winId()) });
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == session; }, 5000));
            xdotool({ "key", "--clearmodifiers", "Escape" });
        }
        EXPECT_TRUE(waitUntil([&] { return session->session()->socket()->IsIdle() && !sheet->isVisible(); }, 20000))
            << "Cancel did not stop the download";
        const qsizetype got = QDir(target + QStringLiteral("/many")).entryList(QDir::Files).size();
        EXPECT_LT(got, FileCount) << "the download ran to its end";
        session->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void xdotool(const QStringList &arguments)
    {
        runTool(QStringLiteral("xdotool"), arguments, QProcessEnvironment::systemEnvironment());
    }
};

const bool onDisplayRegistered
    = XvfbDisplay::registerOnDisplay<OnDisplay>(OnDisplayVariable, "ProgressSheetOnDisplay", "FolderOfSmallFiles");

} // namespace
