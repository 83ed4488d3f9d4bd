// tq-session-bench: one transfer through a session window, as the user makes it, or the same transfer
// through the FTP kit alone, for the cost the window adds.
//
//   tq-session-bench [--via session|kit] [--cacert FILE] [--home DIR] get URL     opened file, to the Desktop
//   tq-session-bench [--via session|kit] [--cacert FILE] [--home DIR] put FILE URL/  a file dropped on the list
//   tq-session-bench [--via session|kit] [--cacert FILE] [--home DIR] drop DIR URL/   a folder dropped on the list
//   tq-session-bench [--cacert FILE] [--home DIR] getdir URL     a listed folder downloaded to the Desktop
//   tq-session-bench [--cacert FILE] [--home DIR] listmem URL    the memory a large folder's rows keep
//   tq-session-bench [--cacert FILE] [--home DIR] cancel URL     the opened file's download cancelled halfway
//
// URL is ftp://user:password@host:port/path or ftpes://... (explicit TLS). --home gives the run a home
// folder of its own (Desktop, settings, backups). The window runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; its progress sheet shows as the program shows it.
//
// On success, one line on stdout: "transfer_s=T total_s=S cpu_s=C total_cpu_s=D sheet=yes|no" (T from the
// user's request to the end of the transfer, S from the start of the login, C and D the CPU time the process
// spent during T and S), and
// on stderr, for get and put, the LoopProbe line for the time from the request on. Otherwise one line on stderr and
// a non-zero exit.
//
// listmem lists the URL's parent folder, opens the URL's folder from it and goes back to the parent, each time
// drawn once the window has settled (100 ms after the listing), and prints "entries=N heap_before=B
// heap_shown=S heap_back=K rss_before=... rss_shown=... rss_back=..." in bytes: the heap in use (the
// allocator's count) and the resident size, before, while and after the large folder is shown.

#include "LoopProbe.h"
#include "dialogs/ProgressWin.h"
#include "ftpkit/FTPModule.h"
#include "ftpkit/FTPSocket.h"
#include "ftpkit/HeapTuning.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Window.h"
#include "platform/WindowList.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionWin.h"
#include "shell/App.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using ftpkit::FTPQueue;
using ftpkit::FTPSocket;

[[noreturn]] void fail(const QString &reason, int code = 1)
{
    std::fprintf(stderr, "tq-session-bench: %s\n", qPrintable(reason));
    std::fflush(stdout);
    std::_Exit(code);
}

[[noreturn]] void usage()
{
    fail(QStringLiteral("usage: tq-session-bench [--via session|kit] [--cacert FILE] [--home DIR] "
                        "get URL | put FILE URL/ | drop DIR URL/"),
        2);
}

// The environment of a run of its own; before the application object, which reads it.
void setHome(const QByteArray &home)
{
    for (const char *sub : { "/.config", "/Desktop", "/Documents", "/Downloads", "/.cache", "/.run" })
        QDir().mkpath(QFile::decodeName(home + sub));
    QFile::setPermissions(
        QFile::decodeName(home + "/.run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/.run").constData(), 1);
}

struct Request
{
    QString command;
    QString local;
    QUrl url;
    QString remote; // the path of the URL
    QString folder; // the remote folder the window lists
    QString name; // get: the remote file's name
};

// The times of a run, and the event loop watched from the request on: what the window does before it (its
// first drawing, the login) is no part of the transfer.
struct Clock
{
    QElapsedTimer timer;
    qint64 transferStartNs = -1;
    double startCpu = 0;
    double transferStartCpu = 0;
    std::unique_ptr<LoopProbe> probe;

    // The process's user and system time: on a loaded machine the wall clock says more of the load than of
    // the program, the CPU time what the program itself spent.
    static double cpuSeconds()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    void start()
    {
        timer.start();
        startCpu = cpuSeconds();
    }
    // `watch`: the event loop is watched from here on. The folder runs are set beside whole runs of curl and
    // the kit's driver, which carry no 1 ms timer: they are not watched.
    void transferStarts(bool watch = true)
    {
        transferStartNs = timer.nsecsElapsed();
        transferStartCpu = cpuSeconds();
        if (watch)
            probe = std::make_unique<LoopProbe>();
    }
    void report(bool sheet) const
    {
        const qint64 now = timer.nsecsElapsed();
        const double cpu = cpuSeconds();
        std::printf("transfer_s=%.4f total_s=%.4f cpu_s=%.4f total_cpu_s=%.4f sheet=%s\n",
            double(now - transferStartNs) / 1e9, double(now) / 1e9, cpu - transferStartCpu, cpu - startCpu,
            sheet ? "yes" : "no");
        std::fflush(stdout);
        if (probe)
            probe->report();
    }
};

void failOnErrors(FTPSocket *socket)
{
    QObject::connect(socket, &FTPSocket::LoginFailed,
        [](const ftpkit::FTPResponse &reply) { fail(QStringLiteral("login failed: ") + reply.Text); });
    QObject::connect(socket, &FTPSocket::ProtocolError, [](const ftpkit::FTPResponse &reply) { fail(reply.Text); });
    QObject::connect(socket, &FTPSocket::TCPError,
        [](int number) { fail(QStringLiteral("connection lost (TCP error %1)").arg(number)); });
    QObject::connect(socket, &FTPSocket::TimedOut, [] { fail(QStringLiteral("the server timed out")); });
    QObject::connect(socket, &FTPSocket::QueueCompleted, [](const FTPQueue &queue) {
        for (int i = 0; i < queue.Count(); ++i) {
            if (!queue.Item(i).Succeeded())
                fail(queue.Item(i).remotePath + QStringLiteral(": ") + queue.Item(i).failure);
        }
    });
}

// The kit alone: the same calls the window makes for the transfer, nothing else.
void runKit(const Request &r, Clock &clock)
{
    auto *socket = new FTPSocket(qApp);
    failOnErrors(socket);
    socket->setEncoding(QStringConverter::Utf8);
    if (r.url.scheme().toLower() == QLatin1String("ftpes"))
        socket->setConnectionType(FTPSocket::SecuredConnection);
    QObject::connect(socket, &FTPSocket::LoggedIn, [socket, r, &clock] {
        clock.transferStarts();
        if (r.command == QLatin1String("get")) {
            socket->DownloadFile(r.remote, QDir(platform::Folders::desktop()).filePath(r.name), false, false);
            return;
        }
        FTPQueue queue;
        const QString name = QFileInfo(r.local).fileName();
        if (r.command == QLatin1String("put"))
            queue.UploadFile(r.local, r.folder, name, false, true);
        else
            queue.UploadFolder(r.local, r.folder, name, false, true);
        socket->Perform(queue);
    });
    QObject::connect(socket, &FTPSocket::OperationCompleted, [&clock](FTPSocket::Operation operation) {
        if (operation == FTPSocket::Operation::Login)
            return;
        clock.report(false);
        QCoreApplication::exit(0);
    });
    socket->Login(r.url.host(), r.url.port(21), r.url.userName(QUrl::FullyDecoded), r.url.password(QUrl::FullyDecoded));
}

// The listed file opened from its row, as a double-click does: it downloads to the Desktop.
void openListedFile(SessionWin *session, const Request &r)
{
    const FileListModel *rows = session->FileList->listModel();
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->item(row).Name == r.name) {
            session->TakeAction(rows->item(row));
            return;
        }
    }
    fail(QStringLiteral("%1 is not listed in %2").arg(r.name, r.folder));
}

// A listed folder downloaded as the user does it: its row selected, then Download As into the Desktop.
void downloadFolder(SessionWin *session, const Request &r)
{
    const FileListModel *rows = session->FileList->listModel();
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->item(row).Name != r.name)
            continue;
        session->FileList->selectionModel()->select(
            rows->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        session->remote_DownloadSaveAs(QDir(platform::Folders::desktop()).filePath(r.name));
        if (session->session()->socket()->IsIdle())
            fail(QStringLiteral("the download started nothing"));
        return;
    }
    fail(QStringLiteral("%1 is not listed in %2").arg(r.name, r.folder));
}

// Runs then in a later turn of the loop, once widget has been painted.
void afterNextPaint(QWidget *widget, std::function<void()> then)
{
    class Watch : public QObject
    {
    public:
        Watch(QWidget *widget, std::function<void()> then)
            : QObject(widget)
            , m_then(std::move(then))
        {
            widget->installEventFilter(this);
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                QMetaObject::invokeMethod(parent(), std::move(m_then), Qt::QueuedConnection);
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> m_then;
    };
    new Watch(widget, std::move(then));
}

// Through the window: logged in by Start, the folder listed, then the file opened or the item dropped.
void runSession(const Request &r, Clock &clock)
{
    SessionWin *session = platform::openWindow<SessionWin>();
    // The program has drawn its connect window before any session logs in (fonts, style): the window is
    // made and drawn once before the clock starts, and its making is no part of the login's figures.
    session->grab();
    clock.start();
    session->Start(r.url.host(), r.url.port(21), r.url.userName(QUrl::FullyDecoded), r.url.password(QUrl::FullyDecoded),
        r.url.scheme().toLower() == QLatin1String("ftpes"), r.folder);
    FTPSocket *socket = session->session()->socket();
    failOnErrors(socket);
    auto sheetSeen = std::make_shared<bool>(false);
    QObject::connect(socket, &FTPSocket::TransferProgress, session, [session, sheetSeen] {
        *sheetSeen = *sheetSeen || (session->progressSheet() && session->progressSheet()->isVisible());
    });
    QObject::connect(socket, &FTPSocket::ListReceived, session, [session, r, &clock](const ftpkit::FTPListing &, bool) {
        if (clock.transferStartNs >= 0)
            return;
        // A person sees the listing before using it: the step starts once the list has drawn it, in the
        // window's own drawing (a forced one on top would be drawing the program never does).
        afterNextPaint(session->FileList->viewport(), [session, r, &clock] {
            clock.transferStarts(r.command == QLatin1String("get") || r.command == QLatin1String("put"));
            if (r.command == QLatin1String("get")) {
                openListedFile(session, r);
                return;
            }
            if (r.command == QLatin1String("getdir")) {
                downloadFolder(session, r);
                return;
            }
            session->FileList_DropObject({ QUrl::fromLocalFile(r.local) });
            if (session->session()->socket()->IsIdle())
                fail(QStringLiteral("the drop started nothing"));
        });
    });
    QObject::connect(
        socket, &FTPSocket::OperationCompleted, session, [&clock, r, sheetSeen](FTPSocket::Operation operation) {
            const bool done = r.command == QLatin1String("get") ? operation == FTPSocket::Operation::Download
                                                                : operation == FTPSocket::Operation::Queue;
            if (!done)
                return;
            clock.report(*sheetSeen);
            QCoreApplication::exit(0);
        });
}

qint64 heapInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

// The CPU time of the calling thread: on a loaded machine the wall clock of a short step says more of the
// machine than of the step.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The file opened from its row, and the sheet's Cancel clicked once half of it has come. Prints
// "click_ms=C click_cpu_ms=P longest_stall_ms=S": the click's own wall and CPU time, and the longest the
// window went without turning its event loop from the click on, over half a second (the click included); the
// sheet must be gone by then.
void runCancel(const Request &r)
{
    SessionWin *session = platform::openWindow<SessionWin>();
    session->Start(r.url.host(), r.url.port(21), r.url.userName(QUrl::FullyDecoded), r.url.password(QUrl::FullyDecoded),
        r.url.scheme().toLower() == QLatin1String("ftpes"), r.folder);
    FTPSocket *socket = session->session()->socket();
    QObject::connect(socket, &FTPSocket::LoginFailed, [] { fail(QStringLiteral("login failed")); });
    struct State
    {
        bool opened = false;
        bool clicked = false;
        double clickMs = 0;
        double clickCpuMs = 0;
        QElapsedTimer sinceClick;
        qint64 lastTickNs = 0;
        qint64 longestGapNs = 0;
        QTimer ticks;
    };
    auto state = std::make_shared<State>();
    QObject::connect(socket, &FTPSocket::ListReceived, session, [session, r, state](const ftpkit::FTPListing &, bool) {
        if (std::exchange(state->opened, true))
            return;
        QMetaObject::invokeMethod(
            session, [session, r] { openListedFile(session, r); }, Qt::QueuedConnection);
    });
    QObject::connect(
        socket, &FTPSocket::TransferProgress, session, [session, state](double done, double total, double) {
            if (state->clicked || total <= 0 || done < total / 2 || !session->progressSheet())
                return;
            state->clicked = true;
            QMetaObject::invokeMethod(
                session,
                [session, state] {
                    QElapsedTimer click;
                    click.start();
                    const double cpuBefore = threadCpuMs();
                    session->progressSheet()->AbortButton->click();
                    state->clickMs = double(click.nsecsElapsed()) / 1e6;
                    state->clickCpuMs = threadCpuMs() - cpuBefore;
                    state->sinceClick.start();
                    state->ticks.setTimerType(Qt::PreciseTimer);
                    state->ticks.setInterval(1);
                    QObject::connect(&state->ticks, &QTimer::timeout, [state] {
                        const qint64 now = state->sinceClick.nsecsElapsed();
                        state->longestGapNs = std::max(state->longestGapNs, now - state->lastTickNs);
                        state->lastTickNs = now;
                    });
                    state->ticks.start();
                    QTimer::singleShot(500, session, [session, state] {
                        if (session->progressSheet() && session->progressSheet()->isVisible())
                            fail(QStringLiteral("the sheet is still shown half a second after Cancel"));
                        std::printf("click_ms=%.1f click_cpu_ms=%.1f longest_stall_ms=%.1f\n", state->clickMs,
                            state->clickCpuMs, std::max(state->clickMs, double(state->longestGapNs) / 1e6));
                        std::fflush(stdout);
                        std::_Exit(0);
                    });
                },
                Qt::QueuedConnection);
        });
}

// The parent listed, the large folder opened from its row, the parent again: the memory of each, once drawn.
void runListMemory(const Request &r)
{
    SessionWin *session = platform::openWindow<SessionWin>();
    session->Start(r.url.host(), r.url.port(21), r.url.userName(QUrl::FullyDecoded), r.url.password(QUrl::FullyDecoded),
        r.url.scheme().toLower() == QLatin1String("ftpes"), r.folder);
    FTPSocket *socket = session->session()->socket();
    failOnErrors(socket);
    struct Step
    {
        int listed = 0;
        qint64 entries = 0;
        QList<qint64> heap, rss;
    };
    auto step = std::make_shared<Step>();
    QObject::connect(socket, &FTPSocket::ListReceived, session, [session, r, step](const ftpkit::FTPListing &, bool) {
        // What the window lets go of after a listing goes in the turns of its loop that follow.
        constexpr int settleMs = 100;
        QTimer::singleShot(settleMs, session, [session, r, step] {
            session->grab();
            step->heap.append(heapInUse());
            step->rss.append(residentBytes());
            const FileListModel *rows = session->FileList->listModel();
            switch (++step->listed) {
            case 1:
                for (int row = 0; row < rows->rowCount(); ++row) {
                    if (rows->item(row).Name == r.name) {
                        session->TakeAction(rows->item(row));
                        return;
                    }
                }
                fail(QStringLiteral("%1 is not listed in %2").arg(r.name, r.folder));
            case 2:
                step->entries = rows->rowCount();
                session->remote_GoBack();
                return;
            default:
                std::printf("entries=%lld heap_before=%lld heap_shown=%lld heap_back=%lld rss_before=%lld "
                            "rss_shown=%lld rss_back=%lld\n",
                    step->entries, step->heap[0], step->heap[1], step->heap[2], step->rss[0], step->rss[1],
                    step->rss[2]);
                std::fflush(stdout);
                std::_Exit(0);
            }
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    bool viaKit = false;
    QString cacert;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            usage();
        if (option == QLatin1String("--via"))
            viaKit = args.takeFirst() == QLatin1String("kit");
        else if (option == QLatin1String("--cacert"))
            cacert = args.takeFirst();
        else if (option == QLatin1String("--home"))
            setHome(QFile::encodeName(args.takeFirst()));
        else
            usage();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    Request r;
    if (args.size() < 2)
        usage();
    r.command = args.takeFirst();
    const bool remoteOnly = r.command == QLatin1String("get") || r.command == QLatin1String("getdir")
        || r.command == QLatin1String("listmem") || r.command == QLatin1String("cancel");
    if (remoteOnly && args.size() == 1) {
        r.url = QUrl(args.at(0), QUrl::StrictMode);
    } else if ((r.command == QLatin1String("put") || r.command == QLatin1String("drop")) && args.size() == 2) {
        r.local = QDir::cleanPath(QFileInfo(args.at(0)).absoluteFilePath());
        r.url = QUrl(args.at(1), QUrl::StrictMode);
    } else {
        usage();
    }
    const QString scheme = r.url.scheme().toLower();
    if (!r.url.isValid() || r.url.host().isEmpty()
        || (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftpes")))
        fail(QStringLiteral("not an ftp:// or ftpes:// URL: %1").arg(r.url.toString()), 2);
    r.remote = r.url.path(QUrl::FullyDecoded);
    if (remoteOnly) {
        if (r.remote.size() > 1 && r.remote.endsWith(QLatin1Char('/')))
            r.remote.chop(1);
        r.folder = ftpkit::ParentDirectory(r.remote);
        r.name = r.remote.mid(r.remote.lastIndexOf(QLatin1Char('/')) + 1);
    } else {
        r.folder = r.remote.size() > 1 && r.remote.endsWith(QLatin1Char('/')) ? r.remote.chopped(1) : r.remote;
        if (!QFileInfo::exists(r.local))
            fail(QStringLiteral("no such file or folder: %1").arg(r.local));
    }

    ftpkit::tuneHeapForTransfers();
    platform::Application application(argc, argv);
    if (!cacert.isEmpty() && !FTPSocket::setTrustedCertificates(cacert))
        fail(QStringLiteral("no certificate could be read from %1").arg(cacert), 2);
    App app;
    Clock clock;
    clock.start();
    if (viaKit && r.command != QLatin1String("get") && r.command != QLatin1String("put")
        && r.command != QLatin1String("drop"))
        usage();
    if (r.command == QLatin1String("listmem"))
        runListMemory(r);
    else if (r.command == QLatin1String("cancel"))
        runCancel(r);
    else if (viaKit)
        runKit(r, clock);
    else
        runSession(r, clock);
    std::_Exit(application.exec());
}
