#include "platform/DragMarker.h"
#include "platform/DragOut.h"
#include "support/QtPrinters.h"
#include "support/StartedProcess.h"
#include "support/WaitUntil.h"
#include "support/XvfbDisplay.h"

#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// One real drag under X: a private Xvfb display with a window manager and Thunar, which answers the
// X Direct Save protocol. A row source window in a child process of this test (the only one that runs on
// X; this process stays offscreen) is dragged by xdotool onto Thunar's folder window.

namespace {

// The child process's half learns from these where to drop and what folder to expect.
constexpr char DropAtVariable[] = "TQ_DRAGOUT_DROP_AT";
constexpr char ExpectVariable[] = "TQ_DRAGOUT_EXPECT";

// xdotool getwindowgeometry --shell: lines such as "X=10".
QRect geometryOf(const QByteArray &shell)
{
    QRect rect;
    for (const QByteArray &line : shell.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() != 2)
            continue;
        const int value = pair.at(1).toInt();
        if (pair.at(0) == "X")
            rect.moveLeft(value);
        else if (pair.at(0) == "Y")
            rect.moveTop(value);
        else if (pair.at(0) == "WIDTH")
            rect.setWidth(value);
        else if (pair.at(0) == "HEIGHT")
            rect.setHeight(value);
    }
    return rect;
}

} // namespace

TEST(DragOutOnX11, DropOnAThunarFolderWindowNamesThatFolder)
{
    XvfbDisplay display;
    const XvfbDisplay::Start started = display.start({ QStringLiteral("openbox"), QStringLiteral("thunar"),
        QStringLiteral("xdotool"), QStringLiteral("dbus-daemon") });
    ASSERT_NE(started, XvfbDisplay::Start::NotStarted);
    if (started != XvfbDisplay::Start::Running)
        GTEST_SKIP() << display.skipReason();
    QProcessEnvironment environment = display.environment();

    StartedProcess bus;
    ASSERT_TRUE(bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") }, environment));
    const QByteArray address = bus.firstLine(15000);
    if (address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not start a session bus here";
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));

    StartedProcess windowManager;
    ASSERT_TRUE(windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") }, environment));

    // A name with a blank and a letter outside ASCII, so the answer's URI escapes are read back.
    const QString folder = QDir::homePath() + QStringLiteral("/Drop Här");
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcessEnvironment thunarEnvironment = environment;
    // Local files only, and no accessibility bus: nothing else is started on the private bus.
    thunarEnvironment.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    thunarEnvironment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    StartedProcess thunar;
    ASSERT_TRUE(thunar.start(QStringLiteral("thunar"), { folder }, thunarEnvironment));

    // Each search waits up to a few seconds for a window (--sync), within runTool's own bound.
    QByteArray window;
    EXPECT_TRUE(waitUntil(
        [&] {
            window = runTool(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--class"), QStringLiteral("Thunar") },
                environment)
                         .split('\n')
                         .value(0)
                         .trimmed();
            return !window.isEmpty();
        },
        30000));
    ASSERT_FALSE(window.isEmpty()) << "Thunar showed no window";
    const QString id = QString::fromLatin1(window);
    runTool(QStringLiteral("xdotool"),
        { QStringLiteral("windowmove"), id, QStringLiteral("480"), QStringLiteral("60"), QStringLiteral("windowsize"),
            id, QStringLiteral("720"), QStringLiteral("600") },
        environment);
    // The window manager has its turn: the window is placed once it has the size asked for.
    QRect thunarWindow;
    EXPECT_TRUE(waitUntil(
        [&] {
            thunarWindow = geometryOf(runTool(QStringLiteral("xdotool"),
                { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id }, environment));
            return thunarWindow.size() == QSize(720, 600);
        },
        10000))
        << "Thunar's window is " << thunarWindow.width() << "x" << thunarWindow.height();
    ASSERT_TRUE(thunarWindow.isValid());
    // Right of the side pane and below the tool bar: the empty view of the folder.
    const QPoint dropAt(
        thunarWindow.left() + thunarWindow.width() * 2 / 3, thunarWindow.top() + thunarWindow.height() * 2 / 3);

    QProcessEnvironment childEnvironment = environment;
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnvironment.insert(QLatin1String(DropAtVariable), QStringLiteral("%1,%2").arg(dropAt.x()).arg(dropAt.y()));
    childEnvironment.insert(QLatin1String(ExpectVariable), folder);
    StartedProcess child;
    ASSERT_TRUE(child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=DragOutOnDisplay.*") }, childEnvironment));
    const bool ended = child.finish(90000);
    const QString output
        = QString::fromLocal8Bit(child.process().readAllStandardOutput() + child.process().readAllStandardError());
    ASSERT_TRUE(ended) << "the dragging process did not end:\n" << output.toStdString();
    EXPECT_EQ(child.process().exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    // Thunar was told the program saves there itself: it made no copy of the marker.
    EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + platform::DragMarker::fileName()));
}

namespace {

// The half that runs on the private display, inside the child process.
class OnDisplay : public testing::Test
{
public:
    void TestBody() override
    {
        const QStringList at = qEnvironmentVariable(DropAtVariable).split(QLatin1Char(','));
        ASSERT_EQ(at.size(), 2);
        const QPoint dropAt(at.at(0).toInt(), at.at(1).toInt());

        platform::DragOut dragOut;
        std::optional<QString> answer;
        QObject::connect(&dragOut, &platform::DragOut::finished, [&](const QString &folder) { answer = folder; });

        // The row: a press starts the drag, as the file list's cell click will.
        class Row : public QWidget
        {
        public:
            std::function<void()> pressed;

        protected:
            void mousePressEvent(QMouseEvent *) override { pressed(); }
        } row;
        row.pressed = [&] { dragOut.start(&row); };
        row.setGeometry(40, 80, 300, 120);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        // Framed and placed by the window manager: the row is where a pointer on the display finds it.
        ASSERT_TRUE(waitUntil([&] { return row.windowHandle()->frameMargins().top() > 0; }, 15000))
            << "no window manager framed the window";
        const QPoint from = row.mapToGlobal(row.rect().center());

        // Never hang: a drag still running after this long is cancelled.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QDrag::cancel(); });
        watchdog.start(30000);

        // The mouse moves on as each step shows: the press has started the drag (Qt's own loop runs it, so
        // the steps are taken from a timer), then the folder window has taken the offer at the point, and
        // only then is the button let go.
        auto point = [](const QPoint &p) { return QStringList { QString::number(p.x()), QString::number(p.y()) }; };
        auto mouse = [](const QStringList &steps) {
            runTool(QStringLiteral("xdotool"), steps, QProcessEnvironment::systemEnvironment());
        };
        enum class Step { Pressed, Moved, Released } step = Step::Pressed;
        Qt::DropAction offered = Qt::IgnoreAction;
        QTimer driver;
        driver.setInterval(2);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (step == Step::Pressed) {
                auto *drag = row.findChild<QDrag *>();
                if (!drag)
                    return;
                QObject::connect(drag, &QDrag::actionChanged, [&](Qt::DropAction action) { offered = action; });
                QStringList moves;
                for (int i = 1; i <= 6; ++i)
                    moves << QStringLiteral("mousemove") << point(from + (dropAt - from) * i / 6);
                mouse(moves << QStringLiteral("mousemove") << point(dropAt + QPoint(2, 2)));
                step = Step::Moved;
            } else if (step == Step::Moved && offered != Qt::IgnoreAction) {
                mouse({ QStringLiteral("mouseup"), QStringLiteral("1") });
                step = Step::Released;
                driver.stop();
            }
        });
        driver.start();
        mouse(QStringList { QStringLiteral("mousemove") } << point(from) << QStringLiteral("mousedown")
                                                          << QStringLiteral("1"));

        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 40000))
            << "no answer from the drag; it got as far as step " << int(step);
        EXPECT_EQ(answer.value_or(QStringLiteral("<none>")), qEnvironmentVariable(ExpectVariable));
        EXPECT_EQ(dragOut.dropFolder(), qEnvironmentVariable(ExpectVariable));
    }
};

const bool onDisplayRegistered
    = XvfbDisplay::registerOnDisplay<OnDisplay>(DropAtVariable, "DragOutOnDisplay", "DragsTheRowOntoThePoint");

} // namespace
