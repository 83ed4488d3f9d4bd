#include "platform/DragMarker.h"
#include "platform/DragOut.h"
#include "platform/DragOutSession.h"
#include "platform/DropExtractService.h"
#include "support/FileClock.h"
#include "support/QtPrinters.h"
#include "support/StartedProcess.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using platform::DragMarker;
using platform::DragOut;
using platform::DragOutSession;
using platform::DropExtractService;

// The drag itself needs a mouse; a stand-in plays the file manager's part on what the drag offers. On
// the offscreen platform there is no X11, so the drag offers the marker file and watches for its copy.

namespace {

class DragOutTest : public testing::Test
{
protected:
    DragOutTest()
    {
        QObject::connect(&dragOut, &DragOut::finished, [this](const QString &folder) { answers << folder; });
    }

    static QString place(const char *name) { return QDir::homePath() + QLatin1Char('/') + QLatin1String(name); }
    static QString markerIn(const QString &folder) { return folder + QLatin1Char('/') + DragMarker::fileName(); }

    // What a file manager does with a dropped file: copies it into the folder.
    void copyMarkerInto(const QString &folder) { ASSERT_TRUE(QFile::copy(dragOut.markerFile(), markerIn(folder))); }

    DragOut dragOut;
    QWidget source;
    QStringList answers;
};

} // namespace

TEST_F(DragOutTest, TheMarkerCopyInDownloadsAnswersAndOnlyItIsCleanedUp)
{
    const QString downloads = place("Downloads");
    const QString desktop = place("Desktop");
    // The user's own file of the marker's name, from before the drag.
    QFile own(markerIn(desktop));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    // Status-change times are stamped by a clock of a few milliseconds' grain: the drag's own files come later.
    ASSERT_TRUE(waitForFileClockPast({ markerIn(desktop) }));

    dragOut.setDragStandIn([&](DragOutSession &, const QMimeData &offered) {
        EXPECT_FALSE(offered.hasFormat(QStringLiteral("XdndDirectSave0")));
        EXPECT_EQ(offered.urls(), QList<QUrl> { QUrl::fromLocalFile(dragOut.markerFile()) });
        EXPECT_TRUE(dragOut.isBusy());
        copyMarkerInto(downloads);
        return true;
    });
    dragOut.start(&source);
    EXPECT_TRUE(answers.isEmpty()) << "the answer never comes inside start()";
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 5000));
    EXPECT_EQ(answers, QStringList { downloads });
    EXPECT_EQ(dragOut.dropFolder(), downloads);
    EXPECT_FALSE(dragOut.isBusy());

    EXPECT_FALSE(dragOut.deleteMarkerCopy(markerIn(desktop)));
    EXPECT_TRUE(QFileInfo::exists(markerIn(desktop)));
    EXPECT_TRUE(dragOut.deleteMarkerCopy(markerIn(downloads)));
    EXPECT_FALSE(QFileInfo::exists(markerIn(downloads)));
    EXPECT_FALSE(dragOut.deleteMarkerCopy(markerIn(downloads)));
    // The marker itself stays until the next drag.
    EXPECT_TRUE(QFileInfo(dragOut.markerFile()).isFile());
}

TEST_F(DragOutTest, ADropNothingTookAnswersNoFolderAtOnce)
{
    dragOut.setDragStandIn([](DragOutSession &, const QMimeData &) { return false; });
    dragOut.start(&source);
    EXPECT_TRUE(answers.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, QStringList { QString() });
    EXPECT_EQ(dragOut.dropFolder(), QString());
}

TEST_F(DragOutTest, WithoutAnAnswerTheWaitEndsInNoFolderAndALateCopyIsNotTouched)
{
    dragOut.setAnswerWait(300);
    dragOut.setDragStandIn([](DragOutSession &, const QMimeData &) { return true; });
    dragOut.start(&source);
    QTest::qWait(100);
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 3000));
    EXPECT_EQ(answers, QStringList { QString() });

    const QString downloads = place("Downloads");
    copyMarkerInto(downloads);
    QTest::qWait(400);
    EXPECT_EQ(answers.size(), 1);
    EXPECT_FALSE(dragOut.deleteMarkerCopy(markerIn(downloads)));
    EXPECT_TRUE(QFileInfo::exists(markerIn(downloads)));
}

TEST_F(DragOutTest, ANewDragEndsTheOneBeforeWithoutASignal)
{
    dragOut.setDragStandIn([](DragOutSession &, const QMimeData &) { return true; });
    dragOut.start(&source);
    const QString firstMarker = dragOut.markerFile();

    // The destination a file manager names through the seam, as the session window's tests give it.
    const QString documents = place("Documents");
    dragOut.setDragStandIn(
        [&](DragOutSession &session, const QMimeData &) { return session.answerDropExtract(documents); });
    dragOut.start(&source);
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(answers, QStringList { documents });
    EXPECT_NE(QFileInfo(dragOut.markerFile()).path(), QFileInfo(firstMarker).path());
    EXPECT_FALSE(QFileInfo::exists(firstMarker));
}

namespace {

using WindowLocations = QMap<QString, QStringList>;

// A file manager on the bus that tells which folders its windows show (a{sas}, window to locations).
class FileManagerOnTheBus : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
    Q_PROPERTY(WindowLocations OpenWindowsWithLocations READ openWindows)
public:
    WindowLocations openWindows() const { return windows; }
    WindowLocations windows;
};

// A private session bus for this process.

class DragOutOnTheBusTest : public DragOutTest
{
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
            return;
        daemon = new StartedProcess;
        if (!daemon->start(QStringLiteral("dbus-daemon"),
                { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") },
                QProcessEnvironment::systemEnvironment()))
            return;
        if (const QByteArray address = daemon->firstLine(10000); !address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    static void TearDownTestSuite() { delete std::exchange(daemon, nullptr); }

    void SetUp() override
    {
        if (!daemon || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs dbus-daemon and dbus-send (scripts/deps test)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    // A file manager in another process calls the object the drag names.
    static int callBack(const QByteArray &service, const QByteArray &path, const QString &folder)
    {
        QProcess call;
        call.start(QStringLiteral("dbus-send"),
            { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=") + QString::fromUtf8(service), QString::fromUtf8(path),
                QStringLiteral("org.kde.ark.DndExtract.extractSelectedFilesTo"), QStringLiteral("string:") + folder });
        // The answer is served by this process's event loop, which must run meanwhile.
        if (!waitUntil([&] { return call.state() == QProcess::NotRunning; }, 10000)) {
            call.kill();
            call.waitForFinished(1000);
            return -1;
        }
        return call.exitCode();
    }

    static inline StartedProcess *daemon = nullptr;
};

} // namespace

TEST_F(DragOutOnTheBusTest, AKdeFileManagerCallsBackWithTheFolder)
{
    const QString downloads = place("Downloads");
    QByteArray service;
    QByteArray path;
    dragOut.setDragStandIn([&](DragOutSession &, const QMimeData &offered) {
        service = offered.data(DropExtractService::serviceFormat());
        path = offered.data(DropExtractService::pathFormat());
        EXPECT_EQ(callBack(service, path, QStringLiteral("smb://server/share")), 0);
        EXPECT_EQ(callBack(service, path, QUrl::fromLocalFile(downloads).toString()), 0);
        return true;
    });
    dragOut.start(&source);
    ASSERT_FALSE(service.isEmpty());
    ASSERT_TRUE(path.startsWith("/DragOut/"));
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 3000));
    EXPECT_EQ(answers, QStringList { downloads });
    // No copy was made, so the cleanup deletes nothing; and the object is gone with the drag.
    EXPECT_FALSE(dragOut.deleteMarkerCopy(markerIn(downloads)));
    EXPECT_NE(callBack(service, path, downloads), 0);
}

TEST_F(DragOutOnTheBusTest, TheFoldersAFileManagerShowsAreWatched)
{
    const QString project = QDir::homePath() + QStringLiteral("/Projects/web site");
    ASSERT_TRUE(QDir().mkpath(project));
    qDBusRegisterMetaType<WindowLocations>();
    FileManagerOnTheBus fileManager;
    fileManager.windows.insert(QStringLiteral("/window/1"),
        QStringList { QUrl::fromLocalFile(project).toString(), QStringLiteral("sftp://server/home") });
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(bus.registerObject(
        QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllProperties));

    dragOut.setDragStandIn([&](DragOutSession &session, const QMimeData &) {
        // The file manager is asked while the drag runs; its copy comes once the folder is watched.
        waitUntil([] { return false; }, 300);
        copyMarkerInto(project);
        return waitUntil([&] { return session.answer() != DragOutSession::Answer::None; }, 3000);
    });
    dragOut.start(&source);
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 3000));
    EXPECT_EQ(answers, QStringList { project });
    EXPECT_TRUE(dragOut.deleteMarkerCopy(markerIn(project)));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
}

#include "DragOut_test.moc"
