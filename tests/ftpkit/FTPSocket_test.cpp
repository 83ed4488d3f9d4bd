#include "ftpkit/FTPSocket.h"
#include "ftpkit/TurnBudget.h"
#include "peers/TestCa.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FullFileSystem.h"
#include "support/QtPrinters.h"
#include "support/ScriptedFtpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using ftpkit::FTPQueue;
using ftpkit::FTPQueueItem;
using ftpkit::FTPSocket;

namespace {

// Answers a RETR with a 150, the bytes on the data connection and a 226 once they have gone.
ScriptedFtpServer::Handler sending(const QByteArray &bytes)
{
    return [bytes](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Opening data connection.");
        s.sendData(bytes, [&s] { s.reply("226 Transfer complete."); });
    };
}

// The most memory this process has held so far, in bytes.
qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

// A kit socket against the scripted server, with every event it raises written down in order.
class KitSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(dir.isValid());
        socket.setTimeoutInterval(800ms);
        const auto note = [this](const QString &event) { events << event; };
        QObject::connect(
            &socket, &FTPSocket::TCPError, [this, note](int n) { note(QStringLiteral("TCPError %1").arg(n)); });
        QObject::connect(&socket, &FTPSocket::ProtocolError, [this, note](const ftpkit::FTPResponse &r) {
            note(QStringLiteral("ProtocolError %1").arg(r.Code));
            lastError = r.Text;
        });
        QObject::connect(&socket, &FTPSocket::OperationCompleted, [this, note](FTPSocket::Operation op) {
            note(QStringLiteral("OperationCompleted %1").arg(int(op)));
            busyAtCompletion = socket.IsBusy();
        });
        QObject::connect(&socket, &FTPSocket::LoggedIn, [this, note] { note(QStringLiteral("LoggedIn")); });
        QObject::connect(&socket, &FTPSocket::LoginFailed, [this, note](const ftpkit::FTPResponse &r) {
            note(QStringLiteral("LoginFailed %1").arg(r.Code));
            lastError = r.Text;
        });
        QObject::connect(&socket, &FTPSocket::ProgressChange,
            [this, note](const QString &task, const QString &detail) { progress << task + QLatin1Char('|') + detail; });
        QObject::connect(&socket, &FTPSocket::TimedOut, [this, note] { note(QStringLiteral("TimedOut")); });
        QObject::connect(&socket, &FTPSocket::FileComplete, [this, note] { note(QStringLiteral("FileComplete")); });
        QObject::connect(&socket, &FTPSocket::AbortSuccess, [this, note] { note(QStringLiteral("AbortSuccess")); });
        QObject::connect(&socket, &FTPSocket::ListReceived, [this, note](const ftpkit::FTPListing &listing, bool) {
            note(QStringLiteral("ListReceived %1 %2").arg(listing.Path()).arg(listing.Count()));
        });
        QObject::connect(&socket, &FTPSocket::DirectoryCreated,
            [this, note](const QString &path) { note(QStringLiteral("DirectoryCreated ") + path); });
        QObject::connect(&socket, &FTPSocket::RenameSuccess, [this, note] { note(QStringLiteral("RenameSuccess")); });
        QObject::connect(&socket, &FTPSocket::QueueCompleted, [this, note] { note(QStringLiteral("QueueCompleted")); });
    }

    static QString completed(FTPSocket::Operation op) { return QStringLiteral("OperationCompleted %1").arg(int(op)); }

    bool waitFor(const QString &event, int ms = 5000)
    {
        return waitUntil([&] { return events.contains(event); }, ms);
    }

    void login()
    {
        server.scriptLogin();
        server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
        server.answer("CWD *", "250 Directory changed.");
        server.answer("SIZE *", "550 No size here.");
        socket.Login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Login)));
        events.clear();
        progress.clear();
    }

    // Control and data connections secured with the test CA's server certificate, unless dataCert says
    // another.
    void secureLogin(QString dataCert = {}, QString dataKey = {})
    {
        const TestCa &ca = TestCa::instance();
        ASSERT_TRUE(ca.isValid()) << ca.errorText().toStdString();
        ca.trustInThisProcess();
        server.expect("AUTH TLS", [&ca](ScriptedFtpServer &s, const QByteArray &) {
            s.sendControl("234 Go ahead.\r\n");
            s.startTls(ca.serverCertFile(), ca.serverKeyFile());
        });
        server.expect("PBSZ 0", "200 PBSZ=0");
        server.expect("PROT P", "200 Protection set to Private");
        server.secureData(
            dataCert.isEmpty() ? ca.serverCertFile() : dataCert, dataKey.isEmpty() ? ca.serverKeyFile() : dataKey);
        socket.setConnectionType(FTPSocket::SecuredConnection);
        login();
    }

    QList<QByteArray> commandsLike(const QByteArray &prefix) const
    {
        QList<QByteArray> found;
        for (const QByteArray &command : server.commands())
            if (command.startsWith(prefix))
                found << command;
        return found;
    }

    QString local(const QString &name) const { return dir.filePath(name); }

    // Empty files under names no text can hold, made by their bytes; removed by them too once the case ends,
    // as QTemporaryDir cannot remove what Qt cannot name.
    void makeRawNamedFiles(const QList<QByteArray> &names)
    {
        rawNamed += names;
        for (const QByteArray &name : names) {
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }

    void TearDown() override
    {
        for (const QByteArray &name : rawNamed)
            ::unlink(name.constData());
    }

    // Every folder is made and every file stored.
    void acceptUploads()
    {
        server.answer("MKD *", "257 Created.");
        server.answer("STOR *", [](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Send it.");
            s.receiveData([&s](const QByteArray &) { s.reply("226 Stored."); });
        });
    }

    ScriptedFtpServer server;
    FTPSocket socket;
    QTemporaryDir dir;
    QStringList events;
    QStringList progress;
    QString lastError;
    bool busyAtCompletion = true;
    QList<QByteArray> rawNamed;
};

TEST_F(KitSocket, loginReportsItsStepsThenLoggedInThenCompletion)
{
    server.scriptLogin();
    socket.Login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
    EXPECT_FALSE(socket.IsBusy());
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Login)));
    EXPECT_EQ(events, (QStringList { QStringLiteral("LoggedIn"), completed(FTPSocket::Operation::Login) }));
    EXPECT_EQ(progress,
        (QStringList { QStringLiteral("Logging In...|Opening Connection"),
            QStringLiteral("Logging In...|Sending Username"), QStringLiteral("Logging In...|Sending Password"),
            QStringLiteral("Logging In...|Getting Directory") }));
    EXPECT_EQ(server.commands(), (QList<QByteArray> { "USER ann", "PASS pw", "PWD" }));
    EXPECT_TRUE(socket.IsLoggedIn());
    EXPECT_EQ(socket.CurrentDirectory(), QStringLiteral("/"));
}

TEST_F(KitSocket, theProtocolLogShowsCommandsAndRepliesButNeverAPassword)
{
    static QStringList *logged = nullptr;
    QStringList lines;
    logged = &lines;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
              if (logged && context.category == QLatin1String("tq.ftpkit"))
                  logged->append(message);
          });
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        logged = nullptr;
    });
    const auto logIn = [&](const QString &user, const QString &password) {
        server.scriptLogin();
        events.clear();
        socket.Login(QStringLiteral("127.0.0.1"), server.port(), user, password);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Login)));
        ASSERT_TRUE(socket.IsLoggedIn());
    };

    logIn(QStringLiteral("ann"), QStringLiteral("s3cret-pw"));
    EXPECT_EQ(lines, QStringList()); // off unless switched on

    // The rule a user gives in QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(QStringLiteral("tq.ftpkit.debug=true"));
    logIn(QStringLiteral("ann"), QStringLiteral("s3cret-pw"));
    logIn(QString(), QString()); // anonymous, with the kit's own password
    const QString prefix = QStringLiteral("127.0.0.1:%1 ").arg(server.port());
    for (const QString &expected : { QStringLiteral("> USER ann"), QStringLiteral("< 331 Password required."),
             QStringLiteral("> PASS ****"), QStringLiteral("< 230 Logged in."), QStringLiteral("> USER anonymous") })
        EXPECT_TRUE(lines.contains(prefix + expected)) << expected.toStdString() << "\n"
                                                       << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret-pw"))) << line.toStdString();
        EXPECT_FALSE(line.contains(socket.AnonymousPassword())) << line.toStdString();
    }
}

TEST_F(KitSocket, refusedLoginEndsInLoginFailedAndCompletion)
{
    server.expect("USER *", "331 Password required.");
    server.expect("PASS *", "530 Login incorrect.");
    socket.Login(QStringLiteral("127.0.0.1"), server.port(), QString(), QString());
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Login)));
    EXPECT_EQ(events, (QStringList { QStringLiteral("LoginFailed 530"), completed(FTPSocket::Operation::Login) }));
    EXPECT_EQ(lastError, QStringLiteral("530 Login incorrect."));
    EXPECT_EQ(server.commands().value(0), QByteArray("USER anonymous"));
    EXPECT_FALSE(socket.IsLoggedIn());
}

TEST_F(KitSocket, secureLoginRefusedByTheServerNeverFallsBackToClearText)
{
    server.expect("AUTH TLS", "500 AUTH not understood.");
    socket.setConnectionType(FTPSocket::SecuredConnection);
    socket.Login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Login)));
    // What was refused first, then the server's reply, code and line.
    EXPECT_EQ(events, (QStringList { QStringLiteral("LoginFailed 0"), completed(FTPSocket::Operation::Login) }));
    EXPECT_TRUE(lastError.startsWith(QStringLiteral("The server refused to secure the connection (AUTH TLS)")))
        << lastError.toStdString();
    EXPECT_TRUE(lastError.endsWith(QStringLiteral(": 500 AUTH not understood."))) << lastError.toStdString();
    EXPECT_TRUE(commandsLike("USER").isEmpty());
    EXPECT_TRUE(commandsLike("PASS").isEmpty());
}

TEST_F(KitSocket, aSecureLoginTrustsOnlyWhatCameOverTls)
{
    // An on-path attacker appends clear-text bytes to the "234": read as the start of the first protected
    // reply, "5" + "200 PBSZ=0" would be a refusal, and the data would go in clear.
    const TestCa &ca = TestCa::instance();
    ASSERT_TRUE(ca.isValid()) << ca.errorText().toStdString();
    ca.trustInThisProcess();
    const struct
    {
        const char *name;
        QByteArray afterAuth; // clear text after the "234" line
        QByteArray pbszReply;
        QByteArray protReply;
        QStringList events;
        QList<QByteArray> commands;
    } cases[] = {
        { "a byte injected after 234", "5", "200 PBSZ=0", "200 Protection set to Private",
            { QStringLiteral("LoggedIn"), completed(FTPSocket::Operation::Login) },
            { "AUTH TLS", "PBSZ 0", "PROT P", "USER ann", "PASS pw", "PWD" } },
        { "a line injected after 234", "530 Not logged in.\r\n", "200 PBSZ=0", "200 Protection set to Private",
            { QStringLiteral("LoggedIn"), completed(FTPSocket::Operation::Login) },
            { "AUTH TLS", "PBSZ 0", "PROT P", "USER ann", "PASS pw", "PWD" } },
        { "PBSZ refused", QByteArray(), "503 PBSZ not accepted.", QByteArray(),
            { QStringLiteral("LoginFailed 503"), completed(FTPSocket::Operation::Login) }, { "AUTH TLS", "PBSZ 0" } },
        // A server that refuses PROT P over the protected control connection gets clear data connections.
        { "PROT P refused", QByteArray(), "200 PBSZ=0", "536 Data protection not available.",
            { QStringLiteral("LoggedIn"), completed(FTPSocket::Operation::Login) },
            { "AUTH TLS", "PBSZ 0", "PROT P", "USER ann", "PASS pw", "PWD" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer tls;
        ASSERT_TRUE(tls.start());
        tls.expect("AUTH TLS", [&](ScriptedFtpServer &s, const QByteArray &) {
            s.sendControl("234 Go ahead.\r\n" + c.afterAuth);
            s.startTls(ca.serverCertFile(), ca.serverKeyFile());
        });
        tls.expect("PBSZ 0", c.pbszReply);
        if (!c.protReply.isEmpty())
            tls.expect("PROT P", c.protReply);
        tls.scriptLogin();
        events.clear();
        socket.setConnectionType(FTPSocket::SecuredConnection);
        socket.Login(QStringLiteral("127.0.0.1"), tls.port(), QStringLiteral("ann"), QStringLiteral("pw"));
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Login))) << lastError.toStdString();
        EXPECT_EQ(events, c.events) << lastError.toStdString();
        EXPECT_EQ(tls.commands(), c.commands);
        if (c.protReply.startsWith('5')) {
            // The scripted server's data connections are clear ones.
            tls.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
            tls.expect("LIST", sending(ScriptedFtpServer::listingLine("clear.txt")));
            events.clear();
            socket.ListFiles(QStringLiteral("/"), false);
            ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));
            EXPECT_EQ(events.value(0), QStringLiteral("ListReceived / 1"));
        }
        socket.Disconnect();
    }
}

TEST_F(KitSocket, aProtectedDataConnectionIsCompleteOnlyWhenItEndsWithCloseNotify)
{
    // Without close_notify a relay on the path may have cut the data short: without SIZE (or in text mode)
    // nothing else would show it.
    secureLogin();
    const QByteArray contents(70000, 'd');
    for (const auto end : { ScriptedFtpServer::DataEnd::Close, ScriptedFtpServer::DataEnd::TcpCloseOnly }) {
        const bool complete = end == ScriptedFtpServer::DataEnd::Close;
        SCOPED_TRACE(complete ? "close_notify" : "no close_notify");
        const auto serve = [end](const QByteArray &bytes) {
            return [bytes, end](ScriptedFtpServer &s, const QByteArray &) {
                s.reply("150 Opening data connection.");
                s.sendData(
                    bytes, [&s] { s.reply("226 Transfer complete."); }, end);
            };
        };
        for (const bool text : { false, true }) {
            writeFile(local("kept.bin"), "old contents");
            server.expect("RETR *", serve(contents));
            events.clear();
            socket.DownloadFile(QStringLiteral("/kept.bin"), local("kept.bin"), false, text);
            ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)));
            EXPECT_EQ(events.value(0), complete ? QStringLiteral("FileComplete") : QStringLiteral("ProtocolError 0"));
            EXPECT_EQ(readFile(local("kept.bin")), complete ? contents : QByteArray("old contents"));
            EXPECT_EQ(
                QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.bin") });
            if (!complete) {
                EXPECT_TRUE(lastError.contains(QStringLiteral("close_notify"))) << lastError.toStdString();
            }
        }
        server.expect("LIST", serve(ScriptedFtpServer::manyEntriesListing(20)));
        events.clear();
        socket.ListFiles(QStringLiteral("/"), false);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));
        EXPECT_EQ(events.value(0), complete ? QStringLiteral("ListReceived / 20") : QStringLiteral("ProtocolError 0"));
    }
}

// Uploads through the scripted server, over a clear connection or (the parameter) a protected one.
class KitUpload : public KitSocket, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        KitSocket::SetUp();
        if (secure())
            secureLogin();
        else
            login();
    }

    static bool secure() { return GetParam(); }

    // How the scripted server takes the data connection; done gets what it read, and answers "226 Stored.".
    using Receive = std::function<void(ScriptedFtpServer &, std::function<void(const QByteArray &)> done)>;
    struct Uploaded
    {
        bool completed = false;
        FTPQueueItem item;
        QByteArray received;
    };

    // Uploads contents in a queue of one item through the scripted server: the item's outcome and what the
    // server received.
    Uploaded uploadThrough(const QByteArray &contents, const Receive &receive)
    {
        writeFile(local("up.bin"), contents);
        Uploaded uploaded;
        server.expect("STOR *", [&](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Send it.");
            receive(s, [&s, &uploaded](const QByteArray &bytes) {
                uploaded.received = bytes;
                s.reply("226 Stored.");
            });
        });
        FTPQueue queue;
        queue.UploadFile(local("up.bin"), QStringLiteral("/t"), QStringLiteral("up.bin"), false, false);
        events.clear();
        socket.Perform(queue);
        // Both ends run in this thread, each encrypting in a sanitizer build: megabytes take seconds there.
        // A time-out ends the session, not the queue: it is waited for too.
        waitUntil(
            [&] { return events.contains(completed(FTPSocket::Operation::Queue)) || events.contains("TimedOut"); },
            30000);
        uploaded.completed = events.contains(completed(FTPSocket::Operation::Queue));
        uploaded.item = queue.Item(0);
        return uploaded;
    }

    // The queue ended and the session with it still logged in; the item whole on the server, or cut short and
    // failed, its reason naming why when a word is given.
    void expectOutcome(const Uploaded &up, const QByteArray &contents, bool succeeds, const char *why = nullptr)
    {
        ASSERT_TRUE(up.completed) << events.join(' ').toStdString();
        EXPECT_EQ(up.item.Succeeded(), succeeds) << up.item.failure.toStdString();
        EXPECT_TRUE(socket.IsLoggedIn()); // the server answered: the session goes on
        if (succeeds) {
            EXPECT_TRUE(up.received == contents) << up.received.size();
            return;
        }
        EXPECT_LT(up.received.size(), contents.size());
        if (why) {
            EXPECT_TRUE(up.item.failure.contains(QLatin1String(why))) << up.item.failure.toStdString();
        }
    }
};

TEST_P(KitUpload, everyByteArrivesOrTheUploadFails)
{
    // 200,000 bytes sit whole in the kernel's buffers: the upload has "sent" every byte long before the
    // server stops reading. 8 MiB do not: while the server holds off, the upload waits, and all of it must
    // come once it reads again. Only a clear connection is held: Qt's TLS server socket cannot stop reading
    // (with its buffer full it still takes the kernel's bytes one at a time into its TLS engine, and a full
    // parallel run under the sanitizers once never finished so), so over TLS the 8 MiB go to a server reading
    // at its own pace; the TLS channel's own test holds its server's reading exactly.
    const QByteArray small(200000, 'u');
    const QByteArray large = patternedBytes(8 * 1024 * 1024);
    const struct
    {
        const char *name;
        const QByteArray &contents;
        int holdMs; // the server reads nothing for this long
        qint64 resetAfter; // -1: read it all
        bool keepOpen; // the server never ends its side of the data connection
        bool succeeds;
        bool answerBeforeReset = false;
    } cases[] = {
        { "read whole", small, 0, -1, false, true },
        { "reset after part", small, 0, 1000, false, false },
        // A success the server claims before it resets what it never read is no success.
        { "226, then a reset after part", large, 0, 1000, false, false, true },
        { secure() ? "read whole at the server's pace" : "held, then read whole", large, secure() ? 0 : 400, -1, false,
            true },
        // Once every byte has gone and the server says it has them, its end is awaited only a while (here the
        // reply time-out, shorter, ends the wait).
        { "226 with the server's end left open", small, 0, -1, true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Uploaded up = uploadThrough(c.contents, [&c](ScriptedFtpServer &s, const auto &done) {
            if (c.keepOpen)
                s.receiveDataKeepingItOpen(done);
            else if (c.resetAfter < 0)
                s.receiveData(done, c.holdMs);
            else if (c.answerBeforeReset)
                s.receiveDataAnsweringThenReset(c.resetAfter, done);
            else
                s.receiveDataThenReset(c.resetAfter, done);
        });
        ASSERT_NO_FATAL_FAILURE(expectOutcome(up, c.contents, c.succeeds));
    }
}

TEST_P(KitUpload, aSuccessClaimedBeforeTheServerTookEveryByteIsNoSuccess)
{
    // The whole file fits in our kernel's send buffer, the server's receive buffer takes 4 KiB: when the server
    // answers, the upload has handed over every byte and ended its side, though most of it was never taken.
    server.setDataReceiveBuffer(4096);
    const QByteArray contents = patternedBytes(150 * 1000);
    using After = ScriptedFtpServer::AfterStop;
    const struct
    {
        const char *name;
        qint64 stopAfter; // -1: read it all, then keep the connection open (or close it, when paced)
        After after;
        bool succeeds;
        bool paced = false; // 4 KiB taken every 40 ms
    } cases[] = {
        { "226 at 50,000 bytes, then a reset", 50000, After::Reset, false },
        { "226 at 50,000 bytes, then nothing read and the connection left open", 50000, After::KeepOpen, false },
        // Through the same small buffer: every byte is taken, and the server's open end is awaited only until the
        // reply time-out.
        { "read whole, 226 with the server's end left open", -1, After::KeepOpen, true },
        // Our end went at once; the server then takes a bit at a time for twice the time-out: it is still
        // reading, which no reply nor data of its own says.
        { "read whole at 4 KiB every 40 ms", -1, After::Reset, true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.paced && secure())
            continue; // Qt's TLS server socket cannot be made to read slowly
        const Uploaded up = uploadThrough(contents, [&c](ScriptedFtpServer &s, const auto &done) {
            if (c.paced)
                s.receiveDataAtPace(4096, 40, done);
            else if (c.stopAfter < 0)
                s.receiveDataKeepingItOpen(done);
            else
                s.receiveDataThenStop(c.stopAfter, c.after, done);
        });
        ASSERT_NO_FATAL_FAILURE(expectOutcome(up, contents, c.succeeds, "incomplete"));
        EXPECT_FALSE(events.contains(QStringLiteral("TimedOut"))) << events.join(' ').toStdString();
    }
}

TEST_P(KitUpload, aResetSoonAfterTheServersSuccessFailsTheUpload)
{
    // Ordinary buffers: the server's kernel acknowledges all 150,000 bytes though the server read 50,000, and it
    // answers at once. Only its end of the data connection, half a second later, says what its reply did not.
    // The reply time-out is long here: the wait for that end is what decides.
    socket.setTimeoutInterval(5s);
    const QByteArray contents = patternedBytes(150 * 1000);
    using After = ScriptedFtpServer::AfterStop;
    const struct
    {
        const char *name;
        qint64 stopAfter; // -1: read it all, then keep the connection open
        bool succeeds;
    } cases[] = {
        { "226 at 50,000 bytes, a reset 0.5 s later", 50000, false },
        // Nothing more comes: once the wait is over, the upload is whole.
        { "read whole, 226 with the server's end left open", -1, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Uploaded up = uploadThrough(contents, [&c](ScriptedFtpServer &s, const auto &done) {
            if (c.stopAfter < 0)
                s.receiveDataKeepingItOpen(done);
            else
                s.receiveDataThenStop(c.stopAfter, After::Reset, done, 500);
        });
        ASSERT_NO_FATAL_FAILURE(expectOutcome(up, contents, c.succeeds, "reset"));
        EXPECT_FALSE(events.contains(QStringLiteral("TimedOut"))) << events.join(' ').toStdString();
    }
}

TEST_P(KitUpload, aServerThatStreamsBackAfterTheUploadsEndStillTakesItWhole)
{
    // Once our end has gone, the server sends megabytes back, as fast as the kernel takes them, then closes and
    // answers: what it sent is read and dropped (a turn's budget at a time, UploadEnd_test), and the upload is
    // whole.
    const qint64 back = 16 * ftpkit::turnBudget;
    const QByteArray contents = patternedBytes(150 * 1000);
    const Uploaded up = uploadThrough(
        contents, [back](ScriptedFtpServer &s, const auto &done) { s.receiveDataThenSendBack(back, done); });
    ASSERT_NO_FATAL_FAILURE(expectOutcome(up, contents, true));
    EXPECT_EQ(server.bytesSentBack(), back);
}

INSTANTIATE_TEST_SUITE_P(Data, KitUpload, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "protected" : "clear"; });

TEST_F(KitSocket, aProtectedDataConnectionMustPresentTheControlConnectionsCertificate)
{
    // Trusted and valid for the address, but not the server's: nothing is taken from it or given to it, and
    // the refusal is what the user reads, whatever the server answers to the connection we dropped.
    const TestCa &ca = TestCa::instance();
    secureLogin(ca.otherServerCertFile(), ca.otherServerKeyFile());
    const QString refusal
        = QStringLiteral("The data connection was secured with another certificate than the server's.");
    for (const QByteArray &answer :
        { QByteArray("426 Connection closed; transfer aborted."), QByteArray("226 Transfer complete.") }) {
        SCOPED_TRACE(answer.toStdString());
        events.clear();
        writeFile(local("kept.bin"), "old contents");
        server.expect("RETR *", [answer](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Opening data connection.");
            s.sendData(QByteArray(5000, 'x'), [&s, answer] { s.reply(answer); });
        });
        socket.DownloadFile(QStringLiteral("/kept.bin"), local("kept.bin"), false, false);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)));
        EXPECT_EQ(events.value(0), QStringLiteral("ProtocolError 0"));
        EXPECT_EQ(lastError, refusal);
        EXPECT_EQ(readFile(local("kept.bin")), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.bin") });
    }

    writeFile(local("up.bin"), QByteArray(5000, 'u'));
    QByteArray received = "unset";
    server.expect("STOR *", [&](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Send it.");
        s.receiveData([&s, &received](const QByteArray &bytes) {
            received = bytes;
            s.reply("426 Connection closed; transfer aborted.");
        });
    });
    FTPQueue queue;
    queue.UploadFile(local("up.bin"), QStringLiteral("/t"), QStringLiteral("up.bin"), false, false);
    events.clear();
    socket.Perform(queue);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_FALSE(queue.Item(0).Succeeded());
    EXPECT_EQ(queue.Item(0).failure, refusal);
    EXPECT_TRUE(waitUntil([&] { return received != "unset"; }, 5000));
    EXPECT_TRUE(received.isEmpty()) << received.size();
}

TEST_F(KitSocket, silenceAtLoginEndsInTimedOut)
{
    server.setGreeting(QByteArray());
    socket.Login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
    ASSERT_TRUE(waitFor(QStringLiteral("TimedOut")));
    QTest::qWait(100);
    EXPECT_EQ(events, QStringList { QStringLiteral("TimedOut") });
    EXPECT_FALSE(socket.IsConnected());
}

TEST_F(KitSocket, silenceMidCommandEndsInTimedOutWithoutCompletion)
{
    login();
    server.expect("MKD *", QByteArray());
    socket.CreateDirectory(QStringLiteral("new"));
    EXPECT_TRUE(socket.IsBusy());
    ASSERT_TRUE(waitFor(QStringLiteral("TimedOut")));
    QTest::qWait(100);
    EXPECT_EQ(events, QStringList { QStringLiteral("TimedOut") });
    EXPECT_FALSE(socket.IsBusy());
    EXPECT_FALSE(socket.IsLoggedIn());
}

TEST_F(KitSocket, aServerThatTricklesItsReplyStillTimesOut)
{
    // Bytes that never complete a reply, or replies that only say "wait", keep nothing alive: the time-out
    // bounds each reply as a whole, not only the silence between its bytes.
    QTimer trickle;
    QByteArray drip;
    QObject::connect(&trickle, &QTimer::timeout, [&] { server.sendControl(drip); });
    const struct
    {
        const char *name;
        std::function<void()> start;
    } cases[] = {
        { "an endless greeting",
            [&] {
                server.setGreeting("220-Welcome");
                drip = "x";
                socket.Login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
                trickle.start(100);
            } },
        { "an endless reply",
            [&] {
                login();
                server.expect("MKD *", [&](ScriptedFtpServer &s, const QByteArray &) {
                    s.reply("257-Making it");
                    drip = "257-still at it\r\n";
                    trickle.start(100);
                });
                socket.CreateDirectory(QStringLiteral("new"));
            } },
        { "endless preliminary replies",
            [&] {
                login();
                server.expect("RETR *", [&](ScriptedFtpServer &s, const QByteArray &) {
                    drip = "150 Still opening.\r\n";
                    s.sendControl(drip);
                    trickle.start(300);
                });
                socket.DownloadFile(QStringLiteral("/slow.bin"), local("slow.bin"), false, false);
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        c.start();
        ASSERT_TRUE(waitFor(QStringLiteral("TimedOut"), 4000)) << events.join(' ').toStdString();
        trickle.stop();
        EXPECT_FALSE(socket.IsConnected());
        server.setGreeting("220 Ready.");
    }
}

TEST_F(KitSocket, reply421ClosesTheConnectionAsTcpError102)
{
    // At the greeting, while idle, and in the middle of a download.
    {
        server.setGreeting("421 Too many users.");
        socket.Login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
        ASSERT_TRUE(waitFor(QStringLiteral("TCPError 102")));
        EXPECT_EQ(events, QStringList { QStringLiteral("TCPError 102") });
        events.clear();
        server.setGreeting("220 Ready.");
    }
    {
        login();
        server.reply("421 Idle too long.");
        ASSERT_TRUE(waitFor(QStringLiteral("TCPError 102")));
        EXPECT_EQ(events, QStringList { QStringLiteral("TCPError 102") });
        EXPECT_FALSE(socket.IsConnected());
        events.clear();
    }
    {
        login();
        writeFile(local("kept.bin"), "old contents");
        server.expect("RETR *", [](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Opening.");
            s.sendData(QByteArray(5000, 'x'), [&s] { s.reply("421 Shutting down."); });
        });
        socket.DownloadFile(QStringLiteral("/kept.bin"), local("kept.bin"), false, false);
        ASSERT_TRUE(waitFor(QStringLiteral("TCPError 102")));
        QTest::qWait(100);
        EXPECT_EQ(events, QStringList { QStringLiteral("TCPError 102") });
        EXPECT_EQ(readFile(local("kept.bin")), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.bin") });
    }
}

// A command is written while the socket still holds unsent bytes of the one before (answered before the server
// read it): both reach the server whole and in order, as does the next one once the socket has drained.
TEST_F(KitSocket, aCommandWrittenBehindUnsentBytesArrivesWholeAndInOrder)
{
    login();
    // 8 MiB through the sanitizers' checks takes longer than the fixture's reply time-out.
    socket.setTimeoutInterval(30s);
    // Far more than the kernel's buffers take while the server reads nothing: most of it waits in the client.
    const QString longName(8 * 1024 * 1024, QLatin1Char('n'));
    server.expect("MKD *", QByteArray()); // answered before it came
    server.expect("RNFR /a", "350 Ready for the new name.");
    server.expect("RNTO /b", "250 Renamed.");
    server.holdControl(true);
    socket.CreateDirectory(longName);
    server.reply("257 \"/n\" created.");
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::CreateDirectory)));
    socket.Rename(QStringLiteral("a"), QStringLiteral("b"));
    server.holdControl(false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Rename), 30000));

    // The long line is shown by its start and its length.
    const auto brief = [](const QByteArray &line) {
        return QString::fromLatin1(line.size() <= 40 ? line : line.left(12) + "... " + QByteArray::number(line.size()));
    };
    const QByteArray mkd = "MKD /" + longName.toLatin1();
    QStringList sent;
    for (const QByteArray &command : server.commands().mid(server.commands().size() - 3))
        sent << brief(command);
    EXPECT_EQ(sent, (QStringList { brief(mkd), QStringLiteral("RNFR /a"), QStringLiteral("RNTO /b") }));
    EXPECT_TRUE(server.commands().contains(mkd));
    EXPECT_TRUE(server.unexpected().isEmpty());
    EXPECT_EQ(events.mid(1),
        (QStringList { completed(FTPSocket::Operation::CreateDirectory), QStringLiteral("RenameSuccess"),
            completed(FTPSocket::Operation::Rename) }));
}

// A connection the server closed or reset before the client's next command, the client not yet aware of it:
// the command ends in the connection's error, with no completion and no time-out.
TEST_F(KitSocket, aCommandOnAConnectionLostUnnoticedEndsInTcpError)
{
    const struct
    {
        const char *name;
        std::function<void(ScriptedFtpServer &)> lose;
    } cases[] = {
        { "closed", [](ScriptedFtpServer &s) { s.dropControl(); } },
        { "reset", [](ScriptedFtpServer &s) { s.resetControl(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        login();
        c.lose(server);
        ASSERT_TRUE(socket.IsConnected()); // no loop turn yet: the client has not noticed
        socket.CreateDirectory(QStringLiteral("new"));
        ASSERT_TRUE(waitFor(QStringLiteral("TCPError 104")));
        QTest::qWait(1000); // past the reply time-out
        EXPECT_EQ(events, QStringList { QStringLiteral("TCPError 104") });
        EXPECT_FALSE(socket.IsConnected());
    }
}

TEST_F(KitSocket, aDownloadThatFailsLeavesTheExistingLocalFileAsItWas)
{
    struct Case
    {
        const char *name;
        QByteArray sizeReply;
        ScriptedFtpServer::DataEnd end;
        QByteArray finalReply;
    };
    const Case cases[] = {
        { "data reset, then 426", "550 No size.", ScriptedFtpServer::DataEnd::Reset, "426 Connection closed." },
        { "short data, then 226", "213 100000", ScriptedFtpServer::DataEnd::Close, "226 Transfer complete." },
        { "refused", "550 No size.", ScriptedFtpServer::DataEnd::Close, "550 Permission denied." },
    };
    login();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        writeFile(local("kept.bin"), "old contents");
        server.expect("SIZE *", c.sizeReply);
        const bool refused = c.finalReply.startsWith("550");
        server.expect("RETR *", [c, refused](ScriptedFtpServer &s, const QByteArray &) {
            if (refused) {
                s.reply(c.finalReply);
                return;
            }
            s.reply("150 Opening.");
            const QByteArray reply = c.finalReply;
            s.sendData(
                QByteArray(3000, 'y'), [&s, reply] { s.reply(reply); }, c.end);
        });
        socket.DownloadFile(QStringLiteral("/kept.bin"), local("kept.bin"), false, false);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)));
        EXPECT_EQ(events.value(0).left(13), QStringLiteral("ProtocolError"));
        EXPECT_EQ(events.size(), 2);
        EXPECT_EQ(readFile(local("kept.bin")), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.bin") });
    }
}

TEST_F(KitSocket, aResetDataConnectionFailsTheTransferWhateverTheReply)
{
    // Only an orderly end completes a stream-mode transfer. Without SIZE, in text mode and for a listing nothing
    // else would show that a reset cut the data short.
    login();
    const QByteArray part = ScriptedFtpServer::manyEntriesListing(40);
    const auto resetAfterPart = [part](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Opening data connection.");
        s.sendData(
            part, [&s] { s.reply("226 Transfer complete."); }, ScriptedFtpServer::DataEnd::Reset);
    };
    for (const bool text : { false, true }) {
        SCOPED_TRACE(text ? "text" : "binary");
        writeFile(local("kept.txt"), "old contents");
        server.expect("RETR *", resetAfterPart);
        events.clear();
        socket.DownloadFile(QStringLiteral("/kept.txt"), local("kept.txt"), true, text);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)));
        EXPECT_EQ(events.value(0), QStringLiteral("ProtocolError 0"));
        EXPECT_TRUE(lastError.contains(QStringLiteral("reset"))) << lastError.toStdString();
        EXPECT_EQ(readFile(local("kept.txt")), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.txt") });
        EXPECT_TRUE(socket.IsLoggedIn());
    }
    server.expect("LIST", resetAfterPart);
    events.clear();
    socket.ListFiles(QStringLiteral("/"), false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));
    EXPECT_EQ(events.value(0), QStringLiteral("ProtocolError 0"));
    EXPECT_TRUE(lastError.contains(QStringLiteral("reset"))) << lastError.toStdString();
    EXPECT_TRUE(socket.IsLoggedIn());
}

TEST_F(KitSocket, aDataConnectionTakenByAnotherClientFailsTheTransfer)
{
    // Someone else connects to the passive port first and the server serves them. The client's own connection
    // is then reset (the server took one and drops the rest) or refused (the server stopped listening).
    login();
    std::vector<std::unique_ptr<QTcpSocket>> thieves;
    for (const bool listenerClosed : { false, true }) {
        SCOPED_TRACE(listenerClosed ? "refused" : "reset");
        const auto takenFirst = [&](ScriptedFtpServer &s, const QByteArray &) {
            const QByteArray reply = s.passiveReply();
            const QList<QByteArray> numbers = reply.mid(reply.indexOf('(') + 1).chopped(2).split(',');
            thieves.push_back(std::make_unique<QTcpSocket>());
            thieves.back()->connectToHost(
                QHostAddress::LocalHost, quint16(numbers.value(4).toInt() * 256 + numbers.value(5).toInt()));
            const int before = s.dataConnections();
            ASSERT_TRUE(waitUntil([&] { return s.dataConnections() > before; }, 5000));
            if (listenerClosed)
                s.closeDataListener();
            s.reply(reply);
        };
        const auto serveTheThief = [](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Opening data connection.");
            s.sendData(ScriptedFtpServer::manyEntriesListing(3), [&s] { s.reply("226 Transfer complete."); });
        };
        const QString reason = listenerClosed ? QStringLiteral("refused") : QStringLiteral("reset");

        writeFile(local("kept.bin"), "old contents");
        server.expect("PASV", takenFirst);
        server.expect("RETR *", serveTheThief);
        events.clear();
        socket.DownloadFile(QStringLiteral("/kept.bin"), local("kept.bin"), false, false);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)));
        EXPECT_EQ(events.value(0), QStringLiteral("ProtocolError 0"));
        EXPECT_TRUE(lastError.contains(reason)) << lastError.toStdString();
        EXPECT_EQ(readFile(local("kept.bin")), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.bin") });

        server.expect("PASV", takenFirst);
        server.expect("LIST", serveTheThief);
        events.clear();
        socket.ListFiles(QStringLiteral("/"), false);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));
        EXPECT_EQ(events.value(0), QStringLiteral("ProtocolError 0"));
        EXPECT_TRUE(lastError.contains(reason)) << lastError.toStdString();
        EXPECT_TRUE(socket.IsLoggedIn());
        EXPECT_TRUE(server.scriptDone());
    }
}

TEST_F(KitSocket, downloadReplacesTheTargetOnlyWhenComplete)
{
    login();
    writeFile(local("new.bin"), "old");
    server.expect("SIZE *", "213 4000");
    server.expect("RETR new.bin", sending(QByteArray(4000, 'z')));
    socket.DownloadFile(QStringLiteral("/pub/new.bin"), local("new.bin"), false, false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)));
    EXPECT_EQ(events, (QStringList { QStringLiteral("FileComplete"), completed(FTPSocket::Operation::Download) }));
    EXPECT_FALSE(busyAtCompletion);
    EXPECT_EQ(readFile(local("new.bin")), QByteArray(4000, 'z'));
    EXPECT_TRUE(commandsLike("CWD").contains("CWD /pub"));
    EXPECT_TRUE(progress.contains(QStringLiteral("Downloading File...|Transferring \"new.bin\"")));
}

TEST_F(KitSocket, aDownloadEndsWithItsDataNotAtTheAnnouncedSize)
{
    // A file that grew after SIZE answered: every byte the server sends is kept, and the size only serves
    // the progress display.
    login();
    const QByteArray contents = QByteArray(3000, 'a') + QByteArray(5000, 'b');
    server.expect("SIZE grown.bin", "213 3000");
    // The announced bytes first, the rest a moment later.
    server.expect("RETR grown.bin", [&](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Opening data connection.");
        QList<QByteArray> parts { contents.first(3000), contents.sliced(3000) };
        s.streamData([parts]() mutable { return parts.isEmpty() ? QByteArray() : parts.takeFirst(); },
            [&s] { s.reply("226 Transfer complete."); }, 200);
    });
    QList<double> totals;
    QObject::connect(&socket, &FTPSocket::TransferProgress, [&](double, double total) { totals << total; });
    socket.DownloadFile(QStringLiteral("/grown.bin"), local("grown.bin"), false, false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)));
    EXPECT_EQ(events, (QStringList { QStringLiteral("FileComplete"), completed(FTPSocket::Operation::Download) }));
    const QByteArray written = readFile(local("grown.bin"));
    EXPECT_EQ(written.size(), contents.size());
    EXPECT_TRUE(written == contents);
    ASSERT_FALSE(totals.isEmpty());
    EXPECT_EQ(totals.last(), 3000);
}

TEST_F(KitSocket, anEndlessListingEndsInAnErrorBeforeTheProcessHoldsAGibibyte)
{
    constexpr qint64 gibibyte = qint64(1) << 30;
    const struct
    {
        const char *name;
        QByteArray head; // sent once, first
        std::function<QByteArray(qint64 part)> part; // then these, for ever
        const char *error;
    } cases[] = {
        { "entries without end", QByteArray(),
            [](qint64 part) {
                QByteArray lines;
                for (int i = 0; i < 1000; ++i)
                    lines += ScriptedFtpServer::listingLine("entry-" + QByteArray::number(part * 1000 + i) + ".txt");
                return lines;
            },
            "The server sent a listing that is too long." },
        { "a line without end", ScriptedFtpServer::listingLine("first.txt") + "-rw-r--r-- 1 u g 1 Jan 1 2024 x",
            [](qint64) { return QByteArray(64 * 1024, 'x'); }, "The server sent a listing line that is too long." },
    };
    login();
    qint64 sent = 0; // outlives each case's stream
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        sent = 0;
        server.expect("LIST", [&c, &sent](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Here it comes.");
            qint64 part = -1;
            s.streamData(
                [&c, &sent, part]() mutable {
                    // Stops short of exhausting the machine when nothing else stops it: a kit that has not
                    // given up past its own limit of text has failed already.
                    if (++part % 64 == 0 && (peakMemory() > 3 * gibibyte / 2 || sent > 5 * gibibyte / 4))
                        return QByteArray();
                    QByteArray next = part == 0 && !c.head.isEmpty() ? c.head : c.part(part);
                    sent += next.size();
                    return next;
                },
                [&s] { s.reply("226 Transfer complete."); });
        });
        socket.ListFiles(QStringLiteral("/endless"), false);
        // The stream is bounded in bytes above, so the wait is too: it lasts as long as data keeps flowing,
        // however slowly a loaded machine moves it, and only a stream that stalls ends it.
        const QString done = completed(FTPSocket::Operation::List);
        for (qint64 seen = -1; !events.contains(done) && sent != seen;) {
            seen = sent;
            waitFor(done, 30000);
        }
        ASSERT_TRUE(events.contains(done)) << events.join(' ').toStdString();
        EXPECT_EQ(events.value(0).toStdString(), "ProtocolError 0");
        EXPECT_EQ(lastError.toStdString(), c.error);
        EXPECT_LT(peakMemory(), gibibyte);
        EXPECT_TRUE(socket.IsLoggedIn());
    }
}

TEST_F(KitSocket, aFolderOfAMillionEntriesStillLists)
{
    login();
    // Reading a million lines takes far longer than the fixture's reply time-out in a sanitized build, and
    // the time-out is not what this case is about.
    socket.setTimeoutInterval(30s);
    static constexpr int count = 1000000;
    server.expect("LIST", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Here it comes.");
        int next = 0;
        s.streamData(
            [next]() mutable {
                QByteArray lines;
                for (int end = std::min(next + 1000, count); next < end; ++next)
                    lines += ScriptedFtpServer::listingLine("file-" + QByteArray::number(next).rightJustified(7, '0'));
                return lines;
            },
            [&s] { s.reply("226 Transfer complete."); });
    });
    int listed = 0;
    QObject::connect(
        &socket, &FTPSocket::ListReceived, [&](const ftpkit::FTPListing &listing) { listed = listing.Count(); });
    socket.ListFiles(QStringLiteral("/home/someone/a-big-folder"), false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List), 60000)) << events.join(' ').toStdString();
    EXPECT_EQ(listed, count);
}

TEST_F(KitSocket, passiveReplyNamingAnotherHostStillConnectsToTheServer)
{
    login();
    server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply(s.passiveReply(QHostAddress(QStringLiteral("10.9.8.7"))));
    });
    server.expect("LIST", sending(ScriptedFtpServer::listingLine("a.txt", 10)));
    socket.ListFiles(QStringLiteral("/"), false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));
    EXPECT_EQ(events, (QStringList { QStringLiteral("ListReceived / 1"), completed(FTPSocket::Operation::List) }));
    EXPECT_EQ(server.dataConnections(), 1);
}

TEST_F(KitSocket, aPassiveReplyThatCannotBeReadSaysWhatWasWrong)
{
    login();
    const QByteArray replies[] = {
        "227 Entering Passive Mode.",
        "227 Entering Passive Mode (127,0,0,1,300,7).",
        "227 Entering Passive Mode (127,0,0,1,4).",
    };
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.constData());
        server.expect("PASV", reply);
        events.clear();
        lastError.clear();
        socket.ListFiles(QStringLiteral("/"), false);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));
        EXPECT_EQ(events, (QStringList { QStringLiteral("ProtocolError 0"), completed(FTPSocket::Operation::List) }));
        EXPECT_TRUE(lastError.contains(QString::fromLatin1(reply))) << lastError.toStdString();
        EXPECT_TRUE(lastError.contains(QStringLiteral("PASV"))) << lastError.toStdString();
    }
    EXPECT_TRUE(commandsLike("LIST").isEmpty());
}

TEST_F(KitSocket, anArgumentWithALineBreakIsRefusedBeforeTheWire)
{
    login();
    struct Case
    {
        const char *name;
        std::function<void()> request;
        FTPSocket::Operation operation;
    };
    const Case cases[] = {
        { "list", [&] { socket.ListFiles(QStringLiteral("/a\r\nDELE x"), false); }, FTPSocket::Operation::List },
        { "mkdir", [&] { socket.CreateDirectory(QStringLiteral("b\nDELE x")); },
            FTPSocket::Operation::CreateDirectory },
        { "rename", [&] { socket.Rename(QStringLiteral("c"), QStringLiteral("d\rDELE x")); },
            FTPSocket::Operation::Rename },
        { "nul",
            [&] {
                socket.DownloadFile(QStringLiteral("/e") + QChar(0) + QStringLiteral("x"), local("e"), false, false);
            },
            FTPSocket::Operation::Download },
    };
    const qsizetype before = server.commands().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        c.request();
        ASSERT_TRUE(waitFor(completed(c.operation)));
        EXPECT_EQ(events, (QStringList { QStringLiteral("ProtocolError 0"), completed(c.operation) }));
        EXPECT_TRUE(lastError.contains(QStringLiteral("line break"))) << lastError.toStdString();
    }
    // A queue item with one fails alone.
    events.clear();
    FTPQueue queue;
    queue.Delete(QStringLiteral("/f\nDELE x"), false);
    socket.Perform(queue);
    ASSERT_TRUE(waitFor(QStringLiteral("QueueCompleted")));
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_EQ(server.commands().size(), before);
    EXPECT_FALSE(server.controlBytes().contains("DELE"));
}

TEST_F(KitSocket, requestsWhileBusyOrLoggedOutAreDroppedWithoutEvents)
{
    socket.ListFiles(QStringLiteral("/"), false);
    socket.Perform([] {
        FTPQueue q;
        q.Delete(QStringLiteral("/x"), false);
        return q;
    }());
    QTest::qWait(50);
    EXPECT_TRUE(events.isEmpty());

    login();
    server.expect("MKD /one", "257 \"/one\" created.");
    socket.CreateDirectory(QStringLiteral("one"));
    socket.CreateDirectory(QStringLiteral("two"));
    socket.Rename(QStringLiteral("a"), QStringLiteral("b"));
    socket.Perform(FTPQueue());
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::CreateDirectory)));
    QTest::qWait(50);
    EXPECT_EQ(events,
        (QStringList { QStringLiteral("DirectoryCreated /one"), completed(FTPSocket::Operation::CreateDirectory) }));
    EXPECT_TRUE(commandsLike("MKD /two").isEmpty());
    EXPECT_TRUE(commandsLike("RNFR").isEmpty());

    events.clear();
    socket.Perform(FTPQueue());
    QTest::qWait(50);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(socket.IsBusy());
}

TEST_F(KitSocket, aHandlerMayStartTheNextRequestInsideTheCompletionEvent)
{
    login();
    server.expect("LIST", sending(ScriptedFtpServer::listingLine("a", 1)));
    server.expect("MKD /sub/n", "257 created");
    bool started = false;
    QObject::connect(&socket, &FTPSocket::ListReceived, [&] {
        EXPECT_FALSE(socket.IsBusy());
        socket.CreateDirectory(QStringLiteral("n"));
        started = socket.IsBusy();
    });
    socket.ListFiles(QStringLiteral("/sub"), false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::CreateDirectory)));
    EXPECT_TRUE(started);
    EXPECT_EQ(events,
        (QStringList { QStringLiteral("ListReceived /sub 1"), completed(FTPSocket::Operation::List),
            QStringLiteral("DirectoryCreated /sub/n"), completed(FTPSocket::Operation::CreateDirectory) }));
}

TEST_F(KitSocket, newFoldersAndRenamesLandInTheFolderLastListedWhereverAQueueLeftTheServer)
{
    login();
    server.expect("LIST", sending(ScriptedFtpServer::listingLine("a", 1)));
    socket.ListFiles(QStringLiteral("/shown"), false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));

    // A queue that moves the server elsewhere.
    server.expect("RETR f.bin", sending("data"));
    FTPQueue queue;
    queue.DownloadFile(QStringLiteral("/elsewhere/f.bin"), local("f.bin"), false, false);
    socket.Perform(queue);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_TRUE(commandsLike("CWD").contains("CWD /elsewhere"));

    server.expect("MKD /shown/new", "257 \"/shown/new\" created.");
    socket.CreateDirectory(QStringLiteral("new"));
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::CreateDirectory)));
    server.expect("RNFR /shown/a", "350 Ready.");
    server.expect("RNTO /shown/b", "250 Renamed.");
    socket.Rename(QStringLiteral("a"), QStringLiteral("b"));
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Rename)));
    EXPECT_TRUE(events.contains(QStringLiteral("RenameSuccess")));
    EXPECT_TRUE(server.scriptDone());
    EXPECT_EQ(socket.CurrentDirectory(), QStringLiteral("/shown"));
}

TEST_F(KitSocket, queueKeepsEachResultAndSkipsAnItemWhoseBackupFailed)
{
    login();
    server.expect("RETR gone.txt", "550 No such file.");
    server.expect("DELE /b/third", "250 Deleted.");
    FTPQueue queue;
    queue.DownloadFile(QStringLiteral("/a/gone.txt"), local("gone.txt"), false, false);
    const int replace = queue.Delete(QStringLiteral("/a/gone.txt"), false);
    queue.setDependsOnPrevious(replace);
    queue.Delete(QStringLiteral("/b/third"), false);
    socket.Perform(queue);
    EXPECT_TRUE(socket.IsBusy());
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(events, (QStringList { QStringLiteral("QueueCompleted"), completed(FTPSocket::Operation::Queue) }));
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_EQ(queue.Item(0).failure, QStringLiteral("550 No such file."));
    EXPECT_EQ(queue.Item(1).result, FTPQueueItem::Result::Skipped);
    EXPECT_EQ(queue.Item(2).result, FTPQueueItem::Result::Succeeded);
    EXPECT_TRUE(commandsLike("DELE /a").isEmpty());
    EXPECT_FALSE(QFile::exists(local("gone.txt")));
}

TEST_F(KitSocket, recursiveDownloadOfAHostileListingWritesNothingOutsideItsFolder)
{
    login();
    const QByteArray listing = ScriptedFtpServer::listingLine("../escape.txt", 5)
        + ScriptedFtpServer::listingLine("/etc/passwd", 5) + ScriptedFtpServer::listingLine("a/b", 5)
        + ScriptedFtpServer::listingLine("good.txt", 5) + ScriptedFtpServer::listingLine("..", 0, true)
        + "lrwxrwxrwx 1 u g 4 Jan 01 2024 link -> /etc\r\n";
    server.expect("LIST", sending(listing));
    server.answer("RETR *", sending("hello"));
    const QString target = local("inner/target");
    FTPQueue queue;
    queue.DownloadDirectory(QStringLiteral("/remote"), target, false, false);
    socket.Perform(queue);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(commandsLike("RETR"), QList<QByteArray> { "RETR good.txt" });
    EXPECT_EQ(readFile(target + QStringLiteral("/good.txt")), QByteArray("hello"));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("good.txt") });
    EXPECT_EQ(QDir(local("inner")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("target") });
    EXPECT_TRUE(commandsLike("CWD /remote/link").isEmpty());
}

TEST_F(KitSocket, aDownloadNeverWritesThroughALocalLink)
{
    // Links already in the destination, to a folder and to a file outside it, under names the server lists.
    login();
    const QString outside = local("outside");
    const QString target = local("target");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(target));
    writeFile(outside + QStringLiteral("/victim.txt"), "precious");
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), target + QStringLiteral("/f.txt")));
    ASSERT_TRUE(QFile::link(outside, local("pub")));
    server.expect("LIST",
        sending(ScriptedFtpServer::listingLine("sub", 0, true) + ScriptedFtpServer::listingLine("f.txt", 5)
            + ScriptedFtpServer::listingLine("ok.txt", 5)));
    server.answer("LIST", sending(ScriptedFtpServer::listingLine("victim.txt", 5))); // any folder entered
    server.answer("RETR *", sending("evil!"));
    FTPQueue queue;
    queue.DownloadDirectory(QStringLiteral("/remote"), target, false, false);
    queue.DownloadFile(QStringLiteral("/remote/f.txt"), target + QStringLiteral("/f.txt"), false, false);
    queue.DownloadDirectory(QStringLiteral("/pub"), local("pub"), false, false); // the item's own folder
    socket.Perform(queue);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    socket.DownloadFile(QStringLiteral("/remote/f.txt"), target + QStringLiteral("/f.txt"), false, false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)));

    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("victim.txt") });
    EXPECT_EQ(readFile(outside + QStringLiteral("/victim.txt")), QByteArray("precious"));
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/sub")).isSymLink());
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/f.txt")).isSymLink());
    EXPECT_EQ(readFile(target + QStringLiteral("/ok.txt")), QByteArray("evil!"));
    for (int i = 0; i < queue.Count(); ++i) {
        EXPECT_EQ(queue.Item(i).result, FTPQueueItem::Result::Failed) << i;
        EXPECT_TRUE(queue.Item(i).failure.contains(QStringLiteral("link"))) << queue.Item(i).failure.toStdString();
    }
    EXPECT_TRUE(events.contains(QStringLiteral("ProtocolError 0")));
    EXPECT_TRUE(lastError.contains(QStringLiteral("link"))) << lastError.toStdString();
}

TEST_F(KitSocket, deletingALinkRemovesTheLinkNeverWhatItPointsTo)
{
    login();
    // The folder row is a link: its folder's listing says so.
    server.expect("LIST -a", sending("lrwxrwxrwx 1 u g 4 Jan 01 2024 ln -> /etc\r\n"));
    server.expect("DELE /top/ln", "250 Deleted.");
    // A real folder holding a link and a file.
    server.expect("LIST -a", sending(ScriptedFtpServer::listingLine("dir", 0, true)));
    server.expect("LIST -a",
        sending("lrwxrwxrwx 1 u g 4 Jan 01 2024 inner -> /\r\n" + ScriptedFtpServer::listingLine("f.txt", 3)));
    server.expect("DELE /top/dir/inner", "250 Deleted.");
    server.expect("DELE /top/dir/f.txt", "250 Deleted.");
    server.expect("RMD /top/dir", "250 Removed.");
    FTPQueue queue;
    queue.Delete(QStringLiteral("/top/ln"), true);
    queue.Delete(QStringLiteral("/top/dir"), true);
    socket.Perform(queue);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_TRUE(server.scriptDone()) << server.commands().join(' ').toStdString();
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Succeeded);
    EXPECT_EQ(queue.Item(1).result, FTPQueueItem::Result::Succeeded);
    EXPECT_TRUE(commandsLike("CWD /top/ln").isEmpty());
    EXPECT_TRUE(commandsLike("CWD /top/dir/inner").isEmpty());
    EXPECT_TRUE(progress.contains(QStringLiteral("Deleting Directory...|Deleting \"dir\"")));
}

TEST_F(KitSocket, namesThatAreNotUtf8FailTheirFolderTransferNeverSkippedInSilence)
{
    socket.setEncoding(QStringConverter::Utf8);
    login();
    // Down: a Latin-1 file name and folder name among good ones; hidden entries are never transferred.
    server.expect("LIST",
        sending(ScriptedFtpServer::listingLine("good.txt", 4) + ScriptedFtpServer::listingLine("caf\xe9.txt", 4)
            + ScriptedFtpServer::listingLine("d\xe9j\xe0", 0, true) + ScriptedFtpServer::listingLine(".h\xff", 4)));
    server.answer("RETR *", sending("good"));
    FTPQueue down;
    down.DownloadDirectory(QStringLiteral("/remote"), local("down"), false, false);
    socket.Perform(down);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(commandsLike("RETR"), QList<QByteArray> { "RETR good.txt" });
    EXPECT_EQ(readFile(local("down/good.txt")), QByteArray("good"));
    EXPECT_EQ(down.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_TRUE(down.Item(0).failure.contains(QStringLiteral("\"caf\ufffd.txt\"")))
        << down.Item(0).failure.toStdString();
    EXPECT_TRUE(down.Item(0).failure.contains(QStringLiteral("\"d\ufffdj\ufffd\"")))
        << down.Item(0).failure.toStdString();
    EXPECT_FALSE(down.Item(0).failure.contains(QStringLiteral(".h"))) << down.Item(0).failure.toStdString();

    // Up: a local name that no text can hold beside a good one.
    const QString source = local("up");
    ASSERT_TRUE(QDir().mkpath(source));
    writeFile(source + QStringLiteral("/good.txt"), "good");
    ASSERT_NO_FATAL_FAILURE(
        makeRawNamedFiles({ QFile::encodeName(source) + "/caf\xe9.txt", QFile::encodeName(source) + "/.h\xff" }));
    acceptUploads();
    FTPQueue up;
    up.UploadFolder(source, QStringLiteral("/remote"), QStringLiteral("up"), false, false);
    events.clear();
    socket.Perform(up);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(commandsLike("STOR"), QList<QByteArray> { "STOR good.txt" });
    EXPECT_EQ(up.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_TRUE(up.Item(0).failure.contains(QStringLiteral("\"caf\ufffd.txt\""))) << up.Item(0).failure.toStdString();
    EXPECT_FALSE(up.Item(0).failure.contains(QStringLiteral(".h"))) << up.Item(0).failure.toStdString();
}

// Every name a folder transfer leaves out is named, in whichever of its folders it was met, by its path
// inside the item: the reply of a subfolder once came after the top folder's and was lost.
TEST_F(KitSocket, aFolderTransferNamesTheNamesItLeftOutAtEveryDepth)
{
    socket.setEncoding(QStringConverter::Utf8);
    login();
    const QByteArray top
        = ScriptedFtpServer::listingLine("good.txt", 4) + ScriptedFtpServer::listingLine("sub", 0, true);
    const QByteArray sub
        = ScriptedFtpServer::listingLine("caf\xe9.txt", 4) + ScriptedFtpServer::listingLine("in", 0, true);
    const QByteArray in
        = ScriptedFtpServer::listingLine("x\rjunk.txt", 4) + ScriptedFtpServer::listingLine("ok.txt", 4);
    const QStringList leftOut { QStringLiteral("\"sub/caf\ufffd.txt\""), QStringLiteral("\"sub/in/x\ufffdjunk.txt\"") };

    // Down: each folder listed as it is met.
    for (const QByteArray &listing : { top, sub, in })
        server.expect("LIST", sending(listing));
    server.answer("RETR *", sending("file"));
    FTPQueue down;
    down.DownloadDirectory(QStringLiteral("/remote"), local("down"), false, false);
    socket.Perform(down);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(commandsLike("RETR"), (QList<QByteArray> { "RETR good.txt", "RETR ok.txt" }));
    EXPECT_EQ(readFile(local("down/sub/in/ok.txt")), QByteArray("file"));
    EXPECT_EQ(down.Item(0).result, FTPQueueItem::Result::Failed);
    for (const QString &name : leftOut)
        EXPECT_TRUE(down.Item(0).failure.contains(name)) << down.Item(0).failure.toStdString();

    // Deleted: the folder kept, with what could not be named, and the next item runs with a clean slate.
    events.clear();
    server.expect("LIST -a", sending(ScriptedFtpServer::listingLine("remote", 0, true)));
    for (const QByteArray &listing : { top, sub, in })
        server.expect("LIST -a", sending(listing));
    server.answer("DELE *", "250 Deleted.");
    server.answer("RMD *", "550 Not empty.");
    FTPQueue gone;
    gone.Delete(QStringLiteral("/remote"), true);
    gone.Delete(QStringLiteral("/other.txt"), false);
    socket.Perform(gone);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(gone.Item(0).result, FTPQueueItem::Result::Failed);
    for (const QString &name : leftOut)
        EXPECT_TRUE(gone.Item(0).failure.contains(name)) << gone.Item(0).failure.toStdString();
    EXPECT_TRUE(gone.Item(0).failure.contains(QStringLiteral("550 Not empty."))) << gone.Item(0).failure.toStdString();
    EXPECT_EQ(gone.Item(1).result, FTPQueueItem::Result::Succeeded) << gone.Item(1).failure.toStdString();

    // Up: local names no text can hold, in the folder and in its subfolder.
    const QString source = local("up");
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/deeper")));
    writeFile(source + QStringLiteral("/good.txt"), "good");
    ASSERT_NO_FATAL_FAILURE(makeRawNamedFiles(
        { QFile::encodeName(source) + "/caf\xe9.txt", QFile::encodeName(source) + "/deeper/d\xe9j\xe0.txt" }));
    acceptUploads();
    FTPQueue up;
    up.UploadFolder(source, QStringLiteral("/remote"), QStringLiteral("up"), false, false);
    events.clear();
    socket.Perform(up);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(up.Item(0).result, FTPQueueItem::Result::Failed);
    for (const QString &name : { QStringLiteral("\"caf\ufffd.txt\""), QStringLiteral("\"deeper/d\ufffdj\ufffd.txt\"") })
        EXPECT_TRUE(up.Item(0).failure.contains(name)) << up.Item(0).failure.toStdString();
}

TEST_F(KitSocket, namesHoldingCrOrLfAreNeverShownAsTheNameBeforeTheBreak)
{
    // As unmodified servers list them: each line of the listing ends in CR LF whatever the name holds.
    socket.setEncoding(QStringConverter::Utf8);
    login();
    const QByteArray listing = ScriptedFtpServer::listingLine("x", 1) + ScriptedFtpServer::listingLine("x\rjunk.txt", 2)
        + ScriptedFtpServer::listingLine("x\njunk2.txt", 3);
    QStringList names;
    QObject::connect(&socket, &FTPSocket::ListReceived, [&](const ftpkit::FTPListing &l, bool) {
        for (const ftpkit::FTPListItem &item : l.items())
            names << item.Name + QLatin1Char(' ') + QString::number(item.Size);
    });
    server.expect("LIST", sending(listing));
    socket.ListFiles(QStringLiteral("/remote"), false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));
    EXPECT_EQ(names, QStringList { QStringLiteral("x 1") });

    server.expect("LIST", sending(listing));
    server.answer("RETR *", sending("x"));
    FTPQueue down;
    down.DownloadDirectory(QStringLiteral("/remote"), local("down"), false, false);
    socket.Perform(down);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(commandsLike("RETR"), QList<QByteArray> { "RETR x" });
    EXPECT_EQ(down.Item(0).result, FTPQueueItem::Result::Failed);
    for (const char *cut : { "\"x\ufffdjunk.txt\"", "\"x\ufffdjunk2.txt\"" })
        EXPECT_TRUE(down.Item(0).failure.contains(QString::fromUtf8(cut))) << down.Item(0).failure.toStdString();
}

TEST_F(KitSocket, abortWaitsForTheAbortedTransfersLateReply)
{
    for (const QByteArray &late : { QByteArray("426 Transfer aborted."), QByteArray("226 Transfer complete.") }) {
        SCOPED_TRACE(late.toStdString());
        login();
        writeFile(local("big.bin"), "old");
        server.expect("RETR big.bin", [](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Opening.");
            s.sendData(QByteArray(2000, 'b')); // and no final reply yet
        });
        double received = 0;
        const QMetaObject::Connection progress
            = QObject::connect(&socket, &FTPSocket::TransferProgress, [&](double done, double) { received = done; });
        socket.DownloadFile(QStringLiteral("/big.bin"), local("big.bin"), false, false);
        // The transfer is under way: its first bytes have come.
        ASSERT_TRUE(waitUntil([&] { return received > 0; }, 5000));
        QObject::disconnect(progress);
        socket.Abort(true);
        QTest::qWait(100);
        EXPECT_TRUE(socket.IsBusy());
        EXPECT_TRUE(events.isEmpty());
        server.reply(late);
        ASSERT_TRUE(waitFor(QStringLiteral("AbortSuccess")));
        EXPECT_FALSE(socket.IsBusy());
        EXPECT_EQ(readFile(local("big.bin")), QByteArray("old"));

        // The next command gets its own answer, not the late one.
        events.clear();
        server.expect("MKD /x", "257 \"/x\" created.");
        socket.CreateDirectory(QStringLiteral("/x"));
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::CreateDirectory)));
        EXPECT_EQ(events.value(0), QStringLiteral("DirectoryCreated /x"));
        socket.Disconnect();
        events.clear();
    }
}

// vsftpd ends the whole session when a data connection's TLS handshake is cut short: an abort lets the
// handshake finish, then closes the connection, and waits for the server's answer as for any other transfer.
TEST_F(KitSocket, anAbortDuringTheDataConnectionsHandshakeLeavesTheSessionLoggedIn)
{
    secureLogin();
    // An abort that runs out of time takes the late answer for the next command's: a loaded machine needs more
    // than the fixture's time-out for both ends' TLS in this one thread.
    socket.setTimeoutInterval(5s);
    server.endSessionOnBrokenDataHandshake(true);
    for (const bool upload : { false, true }) {
        SCOPED_TRACE(upload ? "upload" : "download");
        events.clear();
        writeFile(local("big.bin"), upload ? QByteArray(256 * 1024, 'u') : QByteArray("old"));
        server.holdDataHandshake(true);
        server.expect(upload ? "STOR big.bin" : "RETR big.bin", [upload](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Opening.");
            const auto answer = [&s] { s.reply("426 Connection closed; transfer aborted."); };
            if (upload)
                s.receiveData([answer](const QByteArray &) { answer(); });
            else
                s.sendData(QByteArray(256 * 1024, 'b'), answer);
        });
        if (upload) {
            FTPQueue queue;
            queue.UploadFile(local("big.bin"), QStringLiteral("/"), QStringLiteral("big.bin"), false, false);
            socket.Perform(queue);
        } else {
            socket.DownloadFile(QStringLiteral("/big.bin"), local("big.bin"), false, false);
        }
        const QByteArray command = upload ? "STOR big.bin" : "RETR big.bin";
        const int connections = server.dataConnections();
        ASSERT_TRUE(waitUntil(
            [&] { return server.commands().endsWith(command) && server.dataConnections() > connections; }, 5000));
        socket.Abort(true);
        server.holdDataHandshake(false);
        ASSERT_TRUE(waitUntil([&] { return !events.isEmpty() && !socket.IsBusy(); }, 10000));
        EXPECT_EQ(events, QStringList { QStringLiteral("AbortSuccess") });
        EXPECT_TRUE(socket.IsLoggedIn());
        if (!upload) {
            EXPECT_EQ(readFile(local("big.bin")), QByteArray("old"));
        }

        events.clear();
        server.expect("MKD /next", "257 \"/next\" created.");
        socket.CreateDirectory(QStringLiteral("/next"));
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::CreateDirectory)));
        EXPECT_EQ(events.value(0), QStringLiteral("DirectoryCreated /next"));
    }
}

TEST_F(KitSocket, abortWhileIdleSucceedsAtOnce)
{
    login();
    socket.Abort(true);
    EXPECT_EQ(events, QStringList { QStringLiteral("AbortSuccess") });
}

TEST_F(KitSocket, textTransfersUseLocalLineEndsAndSetTheTypeOnce)
{
    login();
    server.expect("RETR a.txt", sending("one\r\ntwo\r\n"));
    server.expect("RETR b.txt", sending("three\r\n"));
    QByteArray uploaded;
    server.expect("STOR c.txt", [&](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Send it.");
        s.receiveData([&](const QByteArray &bytes) {
            uploaded = bytes;
            s.reply("226 Stored.");
        });
    });
    writeFile(local("c.txt"), "x\ny\r\nz");
    FTPQueue queue;
    queue.DownloadFile(QStringLiteral("/t/a.txt"), local("a.txt"), false, false);
    queue.DownloadFile(QStringLiteral("/t/b.txt"), local("b.txt"), false, false);
    queue.UploadFile(local("c.txt"), QStringLiteral("/t"), QStringLiteral("c.txt"), false, false);
    socket.Perform(queue);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(readFile(local("a.txt")), QByteArray("one\ntwo\n"));
    EXPECT_EQ(readFile(local("b.txt")), QByteArray("three\n"));
    EXPECT_EQ(uploaded, QByteArray("x\r\ny\r\nz"));
    EXPECT_EQ(commandsLike("TYPE"), QList<QByteArray> { "TYPE A" });
    EXPECT_EQ(commandsLike("CWD"), QList<QByteArray> { "CWD /t" });
    for (int i = 0; i < queue.Count(); ++i)
        EXPECT_TRUE(queue.Item(i).Succeeded()) << i << queue.Item(i).failure.toStdString();
}

TEST_F(KitSocket, activeModeTakesTheDataOnlyFromTheServer)
{
    login();
    socket.setUsePassive(false);
    quint16 port = 0;
    QTcpSocket stranger;
    QTcpSocket genuine;
    bool strangerClosed = false;
    server.expect("PORT *", [&](ScriptedFtpServer &s, const QByteArray &command) {
        const QList<QByteArray> numbers = command.mid(5).split(',');
        EXPECT_EQ(numbers.mid(0, 4), (QList<QByteArray> { "127", "0", "0", "1" }));
        port = quint16(numbers.value(4).toInt() * 256 + numbers.value(5).toInt());
        s.reply("200 PORT command successful.");
    });
    server.expect("LIST", [&](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Here it comes.");
        QObject::connect(
            &stranger, &QTcpSocket::connected, [&] { stranger.write(ScriptedFtpServer::listingLine("evil", 1)); });
        QObject::connect(&stranger, &QTcpSocket::disconnected, [&] {
            strangerClosed = true;
            genuine.connectToHost(QHostAddress::LocalHost, port);
        });
        QObject::connect(&genuine, &QTcpSocket::connected, [&] {
            genuine.write(ScriptedFtpServer::listingLine("good", 1));
            genuine.disconnectFromHost();
        });
        QObject::connect(&genuine, &QTcpSocket::disconnected, [&s] { s.reply("226 Transfer complete."); });
        ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        stranger.connectToHost(QHostAddress::LocalHost, port);
    });
    ftpkit::FTPListing received;
    QObject::connect(&socket, &FTPSocket::ListReceived, [&](const ftpkit::FTPListing &listing) { received = listing; });
    socket.ListFiles(QStringLiteral("/"), false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::List)));
    EXPECT_TRUE(strangerClosed);
    ASSERT_EQ(received.Count(), 1);
    EXPECT_EQ(received.Item(0).Name, QStringLiteral("good"));
}

TEST_F(KitSocket, aLocalWriteThatFailsEndsTheDownloadAtOnceAndTheQueueGoesOn)
{
    login();
    // The server ends its 8 MiB only once it notices the closed data connection: on a busy machine that may
    // take longer than the fixture's reply time-out, which is not what this case is about.
    socket.setTimeoutInterval(30s);
    // More than the sockets' buffers hold: the server can finish only once the data connection is read or closed.
    const auto big = [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Opening.");
        s.sendData(QByteArray(8 * 1024 * 1024, 'x'), [&s] { s.reply("226 Transfer complete."); });
    };
    server.expect("RETR full.bin", big);
    server.expect("RETR next.bin", sending("next"));
    server.expect("RETR full.bin", big);
    writeFile(local("full.bin"), "old");
    FTPQueue queue;
    queue.DownloadFile(QStringLiteral("/full.bin"), local("full.bin"), false, false);
    queue.DownloadFile(QStringLiteral("/next.bin"), local("next.bin"), false, false);
    {
        const FileSizeLimit fullDisk(256 * 1024);
        ASSERT_TRUE(fullDisk.isSet());
        socket.Perform(queue);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue), 15000)) << events.join(' ').toStdString();
        socket.DownloadFile(QStringLiteral("/full.bin"), local("full.bin"), false, false);
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download), 15000)) << events.join(' ').toStdString();
    }
    EXPECT_EQ(events.value(0), QStringLiteral("QueueCompleted"));
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_TRUE(queue.Item(0).failure.startsWith(QStringLiteral("The local file could not be written")))
        << queue.Item(0).failure.toStdString();
    EXPECT_TRUE(queue.Item(1).Succeeded()) << queue.Item(1).failure.toStdString();
    EXPECT_EQ(readFile(local("next.bin")), QByteArray("next"));
    // The direct download says the same.
    EXPECT_EQ(events.filter(QStringLiteral("ProtocolError")), QStringList { QStringLiteral("ProtocolError 0") });
    EXPECT_TRUE(lastError.startsWith(QStringLiteral("The local file could not be written"))) << lastError.toStdString();
    EXPECT_FALSE(events.contains(QStringLiteral("TimedOut")));
    EXPECT_EQ(readFile(local("full.bin")), QByteArray("old"));
}

TEST_F(KitSocket, aLocalFolderThatCannotBeMadeSaysWhy)
{
    const FullFileSystem disk(local(QStringLiteral("disk")));
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a file system here";
    ASSERT_TRUE(disk.makeReadOnly());
    login();
    const QString folder = disk.folder() + QStringLiteral("/down");
    FTPQueue queue;
    queue.DownloadDirectory(QStringLiteral("/remote"), folder, false, false);
    socket.Perform(queue);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(queue.Item(0).failure,
        QStringLiteral("The local folder %1 could not be made: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(EROFS))));
    EXPECT_TRUE(commandsLike("LIST").isEmpty());
}

class KitLocalFailure : public KitSocket, public ::testing::WithParamInterface<bool>
{
};

// A transfer that fails here (a full disk, a file-size limit, a listing past its bound) ends at once and says
// why, over either kind of data connection: closing the data connection makes the server stop and answer,
// and the session stays logged in for the next command.
TEST_P(KitLocalFailure, endsTheTransferAtOnceWithItsReasonAndTheSessionGoesOn)
{
    const bool secure = GetParam();
    if (secure)
        secureLogin();
    else
        login();
    // Both ends run in this thread, the server encrypting megabytes at once: a loaded machine needs more than
    // the fixture's time-out, and a transfer that waits for it still shows.
    socket.setTimeoutInterval(5s);
    const auto systemText = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    // More than the sockets' buffers hold: the server can end only once the data connection is read or closed.
    // As a listing it is one line, far past a line's bound.
    const QByteArray big(8 * 1024 * 1024, 'x');
    enum class Way { FullDisk, SizeLimit, LongListing };
    const struct
    {
        const char *name;
        Way way;
        QString reason;
    } cases[] = {
        { "a disk that fills up", Way::FullDisk,
            QStringLiteral("The local file could not be written: ") + systemText(ENOSPC) },
        { "a file-size limit", Way::SizeLimit,
            QStringLiteral("The local file could not be written: ") + systemText(EFBIG) },
        { "a listing past its bound", Way::LongListing,
            QStringLiteral("The server sent a listing line that is too long.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A small file system with room for the first part of the file only, or a limit on every file's size.
        std::optional<FullFileSystem> disk;
        std::optional<FileSizeLimit> limit;
        const QString folder = local(QStringLiteral("disk"));
        if (c.way == Way::FullDisk) {
            disk.emplace(folder, 256);
            if (!disk->isMounted())
                continue;
        }
        QDir().mkpath(folder);
        if (c.way == Way::SizeLimit) {
            limit.emplace(256 * 1024);
            ASSERT_TRUE(limit->isSet());
        }
        events.clear();
        lastError.clear();
        const QString target = folder + QStringLiteral("/big.bin");
        if (c.way == Way::LongListing) {
            server.expect("LIST", sending(big));
            socket.ListFiles(QStringLiteral("/endless"), false);
        } else {
            server.expect("RETR big.bin", sending(big));
            socket.DownloadFile(QStringLiteral("/big.bin"), target, false, false);
        }
        const FTPSocket::Operation operation
            = c.way == Way::LongListing ? FTPSocket::Operation::List : FTPSocket::Operation::Download;
        ASSERT_TRUE(waitUntil(
            [&] { return events.contains(completed(operation)) || events.contains(QStringLiteral("TimedOut")); },
            15000));
        limit.reset();
        EXPECT_EQ(events, (QStringList { QStringLiteral("ProtocolError 0"), completed(operation) }));
        EXPECT_EQ(lastError, c.reason);
        EXPECT_TRUE(socket.IsLoggedIn());
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no partial file";

        events.clear();
        server.expect("MKD /next", "257 \"/next\" created.");
        socket.CreateDirectory(QStringLiteral("/next"));
        ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::CreateDirectory)));
        EXPECT_EQ(events.value(0), QStringLiteral("DirectoryCreated /next"));
    }
}

INSTANTIATE_TEST_SUITE_P(Data, KitLocalFailure, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "protected" : "clear"; });

TEST_F(KitSocket, aQueueWhoseEveryItemFailsAtOnceStillCompletes)
{
    login();
    FTPQueue queue;
    for (int i = 0; i < 20000; ++i)
        queue.DownloadFile(QStringLiteral("/f%1").arg(i), local(QStringLiteral("missing/f%1").arg(i)), false, false);
    socket.Perform(queue);
    const bool done = waitFor(completed(FTPSocket::Operation::Queue), 30000);
    int pending = 0;
    for (int i = 0; i < queue.Count(); ++i)
        pending += queue.Item(i).result == FTPQueueItem::Result::Pending;
    ASSERT_TRUE(done) << pending << " " << events.join(' ').toStdString() << server.commands().size();
    for (int i = 0; i < queue.Count(); ++i)
        ASSERT_EQ(queue.Item(i).result, FTPQueueItem::Result::Failed) << i;
    EXPECT_TRUE(commandsLike("RETR").isEmpty());
}

TEST_F(KitSocket, dataThatKeepsComingKeepsTheReplyTimerFromRunningOut)
{
    login();
    socket.setTimeoutInterval(600ms);
    // Our own data listener, trickling 12 chunks 100 ms apart: twice the time-out in all.
    QTcpServer trickle;
    ASSERT_TRUE(trickle.listen(QHostAddress::LocalHost));
    QTimer pace;
    int chunks = 0;
    QPointer<QTcpSocket> data;
    QObject::connect(&trickle, &QTcpServer::newConnection, [&] { data = trickle.nextPendingConnection(); });
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (!data)
            return;
        if (chunks++ < 12) {
            data->write(QByteArray(100, 't'));
            return;
        }
        pace.stop();
        data->disconnectFromHost();
        server.reply("226 Transfer complete.");
    });
    server.expect("PASV", [&](ScriptedFtpServer &s, const QByteArray &) {
        const quint16 port = trickle.serverPort();
        s.reply(
            QStringLiteral("227 Entering Passive Mode (127,0,0,1,%1,%2).").arg(port >> 8).arg(port & 0xff).toLatin1());
    });
    server.expect("RETR slow.bin", [&](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Here it comes, slowly.");
        pace.start(100);
    });
    socket.DownloadFile(QStringLiteral("/slow.bin"), local("slow.bin"), false, false);
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Download)))
        << events.join(' ').toStdString() << server.commands().join(' ').toStdString();
    EXPECT_EQ(events.value(0), QStringLiteral("FileComplete"));
    EXPECT_EQ(readFile(local("slow.bin")), QByteArray(1200, 't'));
}

TEST_F(KitSocket, eachOperationReportsItsTaskAndSteps)
{
    login();
    writeFile(local("c.txt"), "text\n");
    server.answer("LIST", sending(ScriptedFtpServer::listingLine("x", 1)));
    server.answer("MKD *", "257 Created.");
    server.answer("RNFR *", "350 Ready.");
    server.answer("RNTO *", "250 Renamed.");
    server.answer("DELE *", "250 Deleted.");
    server.answer("STOR *", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Send.");
        s.receiveData([&s](const QByteArray &) { s.reply("226 Stored."); });
    });
    const auto queueOf = [](const std::function<void(FTPQueue &)> &add) {
        FTPQueue queue;
        add(queue);
        return queue;
    };
    const struct
    {
        const char *name;
        std::function<void()> request;
        QStringList steps;
    } cases[] = {
        { "list a folder", [&] { socket.ListFiles(QStringLiteral("/a/b"), false); },
            { QStringLiteral("Listing...|Changing Directories"), QStringLiteral("Listing...|Transferring \"b\"") } },
        { "list the root", [&] { socket.ListFiles(QStringLiteral("/"), false); },
            { QStringLiteral("Listing...|Changing Directories"), QStringLiteral("Listing...|Transferring List") } },
        { "new folder", [&] { socket.CreateDirectory(QStringLiteral("n")); },
            { QStringLiteral("Creating New Directory...|Creating \"n\"") } },
        { "rename", [&] { socket.Rename(QStringLiteral("a"), QStringLiteral("b")); },
            { QStringLiteral("Renaming Item...|Renaming From \"a\""),
                QStringLiteral("Renaming Item...|Renaming To \"b\"") } },
        { "upload",
            [&] {
                socket.Perform(queueOf([&](FTPQueue &q) {
                    q.UploadFile(local("c.txt"), QStringLiteral("/t"), QStringLiteral("c.txt"), false, false);
                }));
            },
            { QStringLiteral("Uploading File...|Changing Directories"),
                QStringLiteral("Uploading File...|Transferring \"c.txt\"") } },
        { "delete", [&] { socket.Perform(queueOf([](FTPQueue &q) { q.Delete(QStringLiteral("/d/x"), false); })); },
            { QStringLiteral("Deleting File...|Deleting \"x\"") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        progress.clear();
        c.request();
        ASSERT_TRUE(waitUntil([&] { return events.filter(QStringLiteral("OperationCompleted")).size() == 1; }, 5000));
        EXPECT_EQ(progress, c.steps);
    }
}

TEST_F(KitSocket, abortKeepingTheQueueDropsOnlyTheRunningItem)
{
    login();
    server.expect("RETR one.bin", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Opening.");
        s.sendData(QByteArray(2000, '1'));
    });
    server.expect("RETR two.bin", sending("two"));
    FTPQueue queue;
    queue.DownloadFile(QStringLiteral("/one.bin"), local("one.bin"), false, false);
    queue.DownloadFile(QStringLiteral("/two.bin"), local("two.bin"), false, false);
    socket.Perform(queue);
    ASSERT_TRUE(waitUntil([&] { return server.commands().endsWith("RETR one.bin"); }, 5000));
    socket.Abort(false);
    server.reply("426 Transfer aborted.");
    ASSERT_TRUE(waitFor(completed(FTPSocket::Operation::Queue)));
    EXPECT_EQ(events,
        (QStringList { QStringLiteral("AbortSuccess"), QStringLiteral("QueueCompleted"),
            completed(FTPSocket::Operation::Queue) }));
    EXPECT_EQ(queue.Item(0).result, FTPQueueItem::Result::Failed);
    EXPECT_TRUE(queue.Item(1).Succeeded());
    EXPECT_FALSE(QFile::exists(local("one.bin")));
    EXPECT_EQ(readFile(local("two.bin")), QByteArray("two"));
}
