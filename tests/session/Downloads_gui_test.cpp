#include "SessionFixture.h"
#include "platform/DragOut.h"
#include "platform/DragOutSession.h"
#include "platform/ShownName.h"
#include "platform/Timer.h"
#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFtpServer.h"

#include <QDirIterator>
#include <QFile>
#include <QMimeData>
#include <algorithm>
#include <functional>

// Downloads from a server that lists hostile names, and the rule that nothing lists the folder anew while
// a download waits for the user.

namespace {

const QByteArray Long255(255, 'x');
const QByteArray Long256(256, 'y');

// Every file the server holds, by folder; "box" is a folder with hostile names of its own.
QByteArray listingOf(const QByteArray &folder)
{
    if (folder == "/box") {
        return ScriptedFtpServer::listingLine("in.txt", 7) + ScriptedFtpServer::listingLine("c/d", 7)
            + ScriptedFtpServer::listingLine("x:y", 7);
    }
    return ScriptedFtpServer::listingLine(":", 7) + ScriptedFtpServer::listingLine("name  ", 7)
        + ScriptedFtpServer::listingLine(" ..", 7) + ScriptedFtpServer::listingLine(Long255, 7)
        + ScriptedFtpServer::listingLine(Long256, 7) + ScriptedFtpServer::listingLine("a/b", 7)
        + ScriptedFtpServer::listingLine("/abs", 7) + ScriptedFtpServer::listingLine("box", 0, true);
}

// A server that follows CWD, lists each folder as listingOf says and sends "data:" + name for each file.
bool startHostile(ScriptedFtpServer &server)
{
    if (!server.start())
        return false;
    server.scriptLogin();
    auto folder = std::make_shared<QByteArray>("/");
    server.answer("CWD *", [folder](ScriptedFtpServer &s, const QByteArray &command) {
        const QByteArray target = command.mid(4);
        *folder = target.startsWith('/') ? target : (*folder == "/" ? "/" : *folder + "/") + target;
        s.reply("250 Folder changed.");
    });
    server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
    server.answer("LIST*", [folder](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Here it comes.");
        s.sendData(listingOf(*folder), [&s] { s.reply("226 Done."); });
    });
    server.answer("SIZE *", "213 7");
    server.answer("RETR *", [](ScriptedFtpServer &s, const QByteArray &command) {
        s.reply("150 Sending.");
        // Seven bytes, as SIZE said.
        s.sendData("data:" + command.mid(5).leftJustified(2, '_', true), [&s] { s.reply("226 Done."); });
    });
    return true;
}

// Every file and folder below the home folder, as paths.
QStringList everythingAtHome()
{
    QStringList paths;
    QDirIterator it(QDir::homePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    return paths;
}

// Dialogs that do something while they wait for the user, then answer.
class DialogsThatWait : public platform::Dialogs
{
public:
    DialogsThatWait() { m_previous = setInstance(this); }
    ~DialogsThatWait() override { setInstance(m_previous); }

    std::function<QString()> whileSaving;
    std::function<void()> whileMessage;
    QList<platform::MessageBox> messages;

    platform::MessageButton showMessage(const platform::MessageBox &box) override
    {
        messages.append(box);
        if (whileMessage)
            whileMessage();
        return platform::MessageButton::Action;
    }
    QString openFile(const platform::FileRequest &) override { return QString(); }
    QString openFolder(const platform::FileRequest &) override { return QString(); }
    QString saveFile(const platform::FileRequest &) override { return whileSaving(); }

private:
    platform::Dialogs *m_previous;
};

class DownloadsTest : public SessionFixture
{
protected:
    SessionWin *loggedIn(ScriptedFtpServer &server)
    {
        SessionWin *session = newSession();
        session->Start(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false,
            QStringLiteral("/"));
        // "a/b" and "/abs" are no rows: the listing reader leaves out names that are not one name.
        EXPECT_TRUE(waitFor([&] { return rowNames(session).size() == 6 && session->session()->socket()->IsIdle(); }))
            << rowNames(session).join('|').toStdString();
        return session;
    }

    static int listings(const ScriptedFtpServer &server)
    {
        int count = 0;
        for (const QByteArray &command : server.commands())
            count += command.startsWith("LIST") ? 1 : 0;
        return count;
    }
};

} // namespace

// Whichever way a download goes, every file it makes lies inside its target folder, and names that cannot be
// local names are named to the user instead.
TEST_F(DownloadsTest, HostileNamesNeverLeaveTheTargetFolder)
{
    enum class Way { Command, SaveAs, Drag };
    for (const Way way : { Way::Command, Way::SaveAs, Way::Drag }) {
        SCOPED_TRACE(int(way));
        ScriptedFtpServer server;
        ASSERT_TRUE(startHostile(server));
        SessionWin *session = loggedIn(server);
        const QString target = QDir::homePath() + (way == Way::Command ? "/Downloads" : "/Documents/target");
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        const QStringList before = everythingAtHome();
        DialogsThatWait dialogs;

        if (way == Way::Drag) {
            session->rowDrag->setDragStandIn(
                [&](platform::DragOutSession &answer, const QMimeData &) { return answer.answerDropExtract(target); });
            for (int row = 0; row < rowNames(session).size(); ++row) {
                session->FileList_CellClick(row, 0, 0, 0);
                // The drop has been answered once the session no longer waits for the user.
                ASSERT_TRUE(waitFor(
                    [&] { return !session->session()->isAskingUser() && session->session()->socket()->IsIdle(); }));
            }
        } else {
            session->FileList->selectAll();
            if (way == Way::Command)
                session->remote_Download();
            else
                session->remote_DownloadSaveAs(target + "/chosen.bin");
            ASSERT_TRUE(waitFor(
                [&] { return QFileInfo::exists(target + "/box/in.txt") && session->session()->socket()->IsIdle(); }));
        }

        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList { " ..", ":", "box", "name  ", QString::fromLatin1(Long255) }));
        EXPECT_EQ(QDir(target + "/box").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList { "in.txt", "x:y" }));
        EXPECT_EQ(readFile(target + "/name  "), QByteArray("data:na"));
        for (const QString &made : everythingAtHome()) {
            if (!before.contains(made)) {
                EXPECT_TRUE(made.startsWith(target + "/")) << made.toStdString();
            }
        }
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs")));
        EXPECT_FALSE(QFileInfo::exists(target + "/a"));
        EXPECT_FALSE(QFileInfo::exists(target + "/c"));

        // The names left out are told, never silently dropped.
        // A name too long for a line or two is shortened in the text; the details hold it whole.
        QStringList told;
        for (const platform::MessageBox &box : dialogs.messages) {
            EXPECT_EQ(box.explanation, QStringLiteral("These names cannot be used for local files."));
            EXPECT_EQ(box.parent, session);
            EXPECT_EQ(box.details, QString::fromLatin1(Long256));
            told.append(box.message);
        }
        const QString long256 = QString::fromLatin1(Long256);
        EXPECT_EQ(
            told, QStringList { "Not downloaded: \"" + long256.first(40) + QChar(0x2026) + long256.last(39) + "\"" });
        EXPECT_TRUE(errorSheets(session).isEmpty());
        session->close();
    }
}

// The message at the end of a queue shortens a line that holds a long name, as the other messages do, and
// then gives every line whole in its details; with nothing shortened it has no details.
TEST_F(DownloadsTest, TheEndOfAQueueShortensALongNameAndGivesTheLinesWholeInTheDetails)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startHostile(server));
    SessionWin *session = loggedIn(server);
    DialogsThatWait dialogs;
    // While the message is up the session waits for the user: the keep-alive lists nothing under it.
    bool askingWhileShown = false;
    dialogs.whileMessage = [&] { askingWhileShown = session->session()->isAskingUser(); };
    const QString long255 = QString::fromLatin1(Long255);
    const auto failed = [](const QString &name) { return "\"" + name + "\" could not be downloaded: 550 Not yours."; };
    const struct
    {
        QStringList names;
        bool shortened;
    } cases[] = {
        { { "name  " }, false },
        { { "name  ", long255 }, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names.join('|').left(20).toStdString());
        dialogs.messages.clear();
        for (qsizetype i = 0; i < c.names.size(); ++i)
            server.expect("RETR *", "550 Not yours.");
        selectRows(session, c.names);
        session->remote_Download();
        ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty() && session->session()->socket()->IsIdle(); }));
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(askingWhileShown);
        EXPECT_FALSE(session->session()->isAskingUser());
        const platform::MessageBox box = dialogs.messages.first();
        EXPECT_EQ(box.message, QStringLiteral("Some items were not downloaded."));
        const QStringList lines = box.explanation.split('\n');
        ASSERT_EQ(lines.size(), c.names.size());
        EXPECT_EQ(lines.first(), failed("name  "));
        if (!c.shortened) {
            EXPECT_EQ(box.details, QString());
            continue;
        }
        // The start of the name and its end with the reason stay readable.
        EXPECT_LE(lines.last().size(), 2 * platform::MessageNameLength);
        EXPECT_TRUE(lines.last().startsWith("\"" + long255.first(60))) << lines.last().toStdString();
        EXPECT_TRUE(lines.last().endsWith(long255.first(30) + "\" could not be downloaded: 550 Not yours."))
            << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(QChar(0x2026)));
        EXPECT_EQ(box.details, failed("name  ") + '\n' + failed(long255));
    }
    session->close();
}

// While the save dialog waits, the keep-alive lists nothing (a listing would replace the rows asked
// about); after it, a session at other work downloads nothing and says so.
TEST_F(DownloadsTest, NothingListsWhileTheSaveDialogWaitsAndABusySessionDownloadsNothing)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startHostile(server));
    SessionWin *session = loggedIn(server);
    controller->prefs_KeepConnectionsAlive = QStringLiteral("KeepConnectionsAlive:On");
    const int listedAtStart = listings(server);
    DialogsThatWait dialogs;
    const QString chosen = QDir::homePath() + "/Documents/kept.bin";

    session->FileList->selectionModel()->select(session->FileList->listModel()->index(rowOf(session, "name  "), 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(session->saveAsSuggestedName(), QStringLiteral("name  "));
    dialogs.whileSaving = [&] {
        EXPECT_TRUE(session->session()->isAskingUser());
        session->KeepAlive->fire();
        EXPECT_TRUE(session->session()->socket()->IsIdle());
        return chosen;
    };
    session->saveAsWithDialog();
    EXPECT_FALSE(session->session()->isAskingUser());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(chosen) && session->session()->socket()->IsIdle(); }));
    EXPECT_EQ(readFile(chosen), QByteArray("data:na"));
    // Only the listing after the download's queue.
    EXPECT_EQ(listings(server), listedAtStart + 1);

    // The keep-alive runs as usual outside the dialog.
    session->KeepAlive->fire();
    EXPECT_TRUE(session->session()->socket()->IsBusy());
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));

    // Something else got the session busy while the dialog was open: nothing is downloaded, the user is told.
    session->FileList->selectionModel()->select(session->FileList->listModel()->index(rowOf(session, ":"), 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dialogs.whileSaving = [&] {
        session->remote_RefreshList();
        return QDir::homePath() + "/Documents/late.bin";
    };
    session->saveAsWithDialog();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Nothing was downloaded."));
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/Documents/late.bin"));

    // During a drag the keep-alive waits too.
    session->rowDrag->setDragStandIn([&](platform::DragOutSession &, const QMimeData &) {
        EXPECT_TRUE(session->session()->isAskingUser());
        session->KeepAlive->fire();
        EXPECT_TRUE(session->session()->socket()->IsIdle());
        return false;
    });
    const int listedBeforeDrag = listings(server);
    session->FileList_CellClick(0, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !session->rowDrag->isBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(session->session()->isAskingUser());
    EXPECT_EQ(listings(server), listedBeforeDrag);
    EXPECT_FALSE(session->delete_temp->isRunning()) << "no folder, no cleanup";
}

// Opening a row whose file is on the Desktop asks first; a session that went to other work while the question
// waited downloads nothing and says so, and the user's file stays.
TEST_F(DownloadsTest, OpeningARowDownloadsNothingWhenTheSessionWentBusyDuringItsQuestion)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startHostile(server));
    SessionWin *session = loggedIn(server);
    const QString mine = QDir::homePath() + "/Desktop/name  ";
    writeFile(mine, "my own");
    DialogsThatWait dialogs;
    dialogs.whileMessage = [&] {
        dialogs.whileMessage = nullptr;
        session->remote_RefreshList();
    };
    session->TakeAction(session->FileList->listModel()->item(rowOf(session, "name  ")));
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.first().actionButton, QStringLiteral("Replace"));
    EXPECT_EQ(dialogs.messages.last().message, QStringLiteral("Nothing was downloaded."));
    EXPECT_EQ(dialogs.messages.last().explanation,
        QStringLiteral("The window is busy with another task. Try again once it has ended."));
    EXPECT_EQ(dialogs.messages.last().parent, session);
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    const QList<QByteArray> commands = server.commands();
    EXPECT_TRUE(
        std::none_of(commands.begin(), commands.end(), [](const QByteArray &c) { return c.startsWith("RETR"); }));
    EXPECT_EQ(readFile(mine), QByteArray("my own"));
    EXPECT_TRUE(errorSheets(session).isEmpty()) << firstErrorText(session);
}

// A drag still waiting for a file manager's answer gives way to the next one: only the row dragged last comes
// down, and the session no longer counts as asking once that one is answered.
TEST_F(DownloadsTest, ANewDragTakesOverFromOneStillWaitingForItsAnswer)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startHostile(server));
    SessionWin *session = loggedIn(server);
    const QString target = QDir::homePath() + "/Documents/dropped";
    QDir().mkpath(target);

    session->rowDrag->setDragStandIn([](platform::DragOutSession &, const QMimeData &) { return true; });
    session->FileList_CellClick(rowOf(session, ":"), 0, 0, 0);
    EXPECT_TRUE(session->rowDrag->isBusy());
    EXPECT_TRUE(session->session()->isAskingUser());

    session->rowDrag->setDragStandIn(
        [&](platform::DragOutSession &answer, const QMimeData &) { return answer.answerDropExtract(target); });
    session->FileList_CellClick(rowOf(session, "name  "), 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !session->session()->isAskingUser() && QFileInfo::exists(target + "/name  "); }));
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList { "name  " });
    EXPECT_EQ(session->PathFile, target + "/drag__tq.txt");
}
