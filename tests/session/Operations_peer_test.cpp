#include "CommandFixture.h"
#include "peers/PyftpdlibServer.h"
#include "session/RemoveOperation.h"
#include "session/Session.h"
#include "session/UploadOperation.h"
#include "support/ScriptedDialogs.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/stat.h>

// The commands as operations on a session without a window: each runs on the session's socket, writes its
// records before anything changes, and ends in exactly one finished.
namespace {

using platform::MessageButton;

class OperationsPeerTest : public CommandFixture
{
protected:
    // A session of no window, logged in and listing the account's folder.
    std::unique_ptr<Session> loggedIn(const PeerAccount &account)
    {
        auto session = std::make_unique<Session>();
        ftpkit::FTPSocket *socket = session->socket();
        QObject::connect(socket, &ftpkit::FTPSocket::ListReceived, session.get(),
            [this](const ftpkit::FTPListing &listing) { m_listed = listing.items(); });
        socket->setEncoding(QStringConverter::Utf8);
        socket->Login(account.host, account.port, account.user, account.password);
        EXPECT_TRUE(waitFor([&] { return session->isConnected() && socket->IsIdle(); }, 20000));
        socket->ListFiles(account.remoteFolder, false);
        EXPECT_TRUE(waitFor([&] { return session->path() == account.remoteFolder && socket->IsIdle(); }, 20000));
        return session;
    }

    QList<ftpkit::FTPListItem> listed(const QStringList &names) const
    {
        QList<ftpkit::FTPListItem> items;
        for (const ftpkit::FTPListItem &item : m_listed) {
            if (names.contains(item.Name))
                items.append(item);
        }
        return items;
    }

    // Starts the operation and waits for its end: every finished it emitted, and whether it is gone.
    static QList<Operation::Outcome> outcomesOf(Operation *operation, Session &session)
    {
        QList<Operation::Outcome> outcomes;
        QPointer<Operation> alive(operation);
        QObject::connect(operation, &Operation::finished, [&](const Operation::Outcome &o) { outcomes.append(o); });
        operation->start();
        EXPECT_TRUE(waitFor([&] { return alive.isNull() && session.socket()->IsIdle(); }, 60000));
        // Anything late would come now.
        QTest::qWait(50);
        return outcomes;
    }

    QList<ftpkit::FTPListItem> m_listed;
};

TEST_F(OperationsPeerTest, RemoveWithRestoreOnCopiesRecordsAndRemovesThenFinishesOnce)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/x.txt", "text\r\n");
    writeFile(account.localFolder + "/dir/.env", "SECRET=1");
    writeFile(account.localFolder + "/stays.bin", "stays");
    restoreOn(true);
    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    std::unique_ptr<Session> session = loggedIn(account);

    const QList<Operation::Outcome> outcomes = outcomesOf(new RemoveOperation(*session, true,
                                                              [this] {
                                                                  return listed({ "x.txt", "dir" });
                                                              }),
        *session);

    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes.first().cancelled);
    EXPECT_TRUE(outcomes.first().isEmpty()) << outcomes.first().problems.join('\n').toStdString();
    ASSERT_EQ(dialogs.messages.size(), 1) << "the question only";
    EXPECT_EQ(dialogs.messages.first().actionButton, QStringLiteral("Remove"));
    EXPECT_EQ(tree(account.localFolder), (std::map<std::string, std::string> { { "stays.bin", "stays" } }));
    const QList<BackupRecord> written = records();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(session->backups(), written) << "the session reads what it wrote";
    for (const BackupRecord &record : written) {
        if (record.itemName == "x.txt")
            EXPECT_EQ(readFile(copyOf(record)), "text\r\n");
        else
            EXPECT_EQ(tree(copyOf(record)), (std::map<std::string, std::string> { { ".env", "SECRET=1" } }));
    }
    EXPECT_FALSE(session->isRunningOperation());
}

// A record that cannot be written (the file is a pipe) keeps the item: its copy comes down, cannot be
// recorded and goes again, nothing that changes the server goes out, no batch folder stays, and the one
// finished says why.
TEST_F(OperationsPeerTest, ARecordThatCannotBeWrittenKeepsTheItem)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/doomed.bin", "keep me");
    QTemporaryDir local;
    writeFile(local.filePath("doomed.bin"), "replacement");
    restoreOn(true);
    controller->prefs_ConfirmBeforeReplacingFiles = QStringLiteral("ConfirmBeforeReplacingFiles:Off");
    std::unique_ptr<Session> session = loggedIn(account);
    ASSERT_TRUE(DataPaths::makeFolders());
    const QString definition = backupsFolder() + QStringLiteral("/Backups_Definition");
    QFile::remove(definition);
    ASSERT_EQ(::mkfifo(QFile::encodeName(definition).constData(), 0600), 0);

    struct Case
    {
        const char *what;
        std::function<Operation *()> make;
        QString headline;
    };
    const Case cases[] = {
        { "removal", [&] { return new RemoveOperation(*session, false, [this] { return listed({ "doomed.bin" }); }); },
            QStringLiteral("Some items were not removed.") },
        { "replacement", [&] { return new UploadOperation(*session, QStringList { local.filePath("doomed.bin") }); },
            QStringLiteral("Some items were not uploaded.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype commandsBefore = server.receivedCommands().size();
        ScriptedDialogs dialogs;
        const QList<Operation::Outcome> outcomes = outcomesOf(c.make(), *session);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_TRUE(outcomes.first().told.isEmpty());
        EXPECT_EQ(outcomes.first().headline, c.headline);
        ASSERT_EQ(outcomes.first().problems.size(), 1);
        EXPECT_TRUE(outcomes.first().problems.first().startsWith(
            QStringLiteral("\"doomed.bin\" was kept: its backup copy could not be made: The backup record could not be "
                           "written to \u201c%1\u201d: ")
                .arg(definition)))
            << outcomes.first().problems.first().toStdString();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << "an operation asks, the window tells";
        // The copy comes down; nothing that changes the server goes out.
        const QStringList sent = server.receivedCommands().mid(commandsBefore);
        EXPECT_TRUE(std::any_of(sent.cbegin(), sent.cend(), [](const QString &command) {
            return command.startsWith(QStringLiteral("RETR "));
        })) << sent.join(QStringLiteral(", ")).toStdString();
        for (const QString &command : sent) {
            EXPECT_FALSE(
                QRegularExpression(QStringLiteral("^(DELE|STOR|APPE|STOU|RMD|MKD|XMKD|XRMD|RNFR|RNTO|SITE)( |$)"))
                    .match(command)
                    .hasMatch())
                << command.toStdString();
        }
        EXPECT_EQ(readFile(account.localFolder + "/doomed.bin"), "keep me");
        EXPECT_TRUE(batchFolders().isEmpty());
    }
}

// An upload onto a listed item of the same name (letter case aside) replaces it after the question, its
// old bytes kept first; a removal the server refuses is the one problem its finished reports.
TEST_F(OperationsPeerTest, AnUploadReplacesAnItemAndARefusedRemovalIsTheProblemReported)
{
    PyftpdlibServer::Options options;
    options.refuse = QStringList { QStringLiteral("DELE:locked.txt") };
    PyftpdlibServer server;
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/Report.TXT", "old bytes");
    writeFile(account.localFolder + "/locked.txt", "locked");
    QTemporaryDir local;
    writeFile(local.filePath("report.txt"), "new bytes");
    restoreOn(true);
    std::unique_ptr<Session> session = loggedIn(account);

    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    const QList<Operation::Outcome> uploaded
        = outcomesOf(new UploadOperation(*session, QStringList { local.filePath("report.txt") }), *session);
    ASSERT_EQ(uploaded.size(), 1);
    EXPECT_TRUE(uploaded.first().isEmpty()) << uploaded.first().problems.join('\n').toStdString();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().actionButton, QStringLiteral("Replace"));
    EXPECT_EQ(readFile(account.localFolder + "/report.txt"), "new bytes");
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first().itemName, QStringLiteral("Report.TXT"));
    EXPECT_EQ(readFile(copyOf(records().first())), "old bytes");

    const QList<Operation::Outcome> removed
        = outcomesOf(new RemoveOperation(*session, false, [this] { return listed({ "locked.txt" }); }), *session);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().headline, QStringLiteral("Some items were not removed."));
    ASSERT_EQ(removed.first().problems.size(), 1);
    EXPECT_TRUE(removed.first().problems.first().startsWith(QStringLiteral("\"locked.txt\" could not be removed: 550")))
        << removed.first().problems.first().toStdString();
    EXPECT_EQ(readFile(account.localFolder + "/locked.txt"), "locked");
}

} // namespace
