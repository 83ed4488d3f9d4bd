#include "RunningPeer.h"
#include "SessionFixture.h"
#include "ftpkit/FTPDownloadTarget.h"
#include "peers/PyftpdlibServer.h"
#include "platform/DragMarker.h"
#include "platform/DragOut.h"
#include "platform/DragOutSession.h"
#include "platform/Folders.h"
#include "platform/Timer.h"
#include "support/FullFileSystem.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"

#include <QDesktopServices>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QUrl>
#include <cerrno>
#include <cstring>

// Downloads against real servers: the Download command for each download-folder setting, Save As with
// one and with several rows, and the drag of a row to a folder, the file manager's answer given through
// the drag's seam. Every result is compared with the file the server holds.

namespace {

// The folders the file manager was asked to show.
class FileManager : public QObject
{
    Q_OBJECT
public:
    FileManager() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "show"); }
    ~FileManager() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    Q_INVOKABLE void show(const QUrl &url) { shown.append(url.toLocalFile()); }

    QStringList shown;
};

const QByteArray TextBytes = "first line\nsecond line\n";
const QByteArray BinaryBytes("\x00\x01\r\n\x02\xff", 6);

class DownloadsPeerTest : public SessionFixture
{
protected:
    // A session logged in to a server holding notes.txt, photo.bin and the folder album, and showing its folder.
    SessionWin *sessionOn(RunningPeer &peer)
    {
        peer.put(QStringLiteral("notes.txt"), TextBytes);
        peer.put(QStringLiteral("photo.bin"), BinaryBytes);
        peer.put(QStringLiteral("album/a.bin"), QByteArray(150000, 'a'));
        peer.put(QStringLiteral("album/.hidden"), "dot");
        peer.put(QStringLiteral("album/inner/b.bin"), "b");
        for (const char *folder : { "Downloads", "Desktop", "Documents" }) {
            QDir(home(folder)).removeRecursively();
            QDir().mkpath(home(folder));
        }
        SessionWin *session = newSession();
        session->Start(peer.account.host, peer.account.port, peer.account.user, peer.account.password,
            peer.account.secure, peer.account.remoteFolder);
        EXPECT_TRUE(waitFor([&] { return rowNames(session).size() == 3 && session->session()->socket()->IsIdle(); }))
            << firstErrorText(session);
        return session;
    }

    // Waits for the queue a command handed to the socket to have run.
    static bool downloaded(SessionWin *session, const QStringList &files)
    {
        return waitFor([&] {
            return session->session()->socket()->IsIdle()
                && std::all_of(files.begin(), files.end(), [](const QString &f) { return QFileInfo::exists(f); });
        });
    }

    // What the server's album folder should give on disk: its visible entries, the nested folder too.
    static void expectAlbumIn(const QString &folder)
    {
        EXPECT_EQ(readFile(folder + QStringLiteral("/a.bin")), QByteArray(150000, 'a'));
        EXPECT_EQ(readFile(folder + QStringLiteral("/inner/b.bin")), QByteArray("b"));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.hidden")));
    }

    static QString home(const char *relative) { return QDir::homePath() + QLatin1Char('/') + QLatin1String(relative); }

    FileManager fileManager;
};

TEST_F(DownloadsPeerTest, TheDownloadCommandFillsTheFolderEachSettingNames)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    SessionWin *session = sessionOn(peer);
    const struct
    {
        const char *setting;
        const char *show;
        QString folder;
    } cases[] = {
        { "", "ShowDownloadInFinder:On", home("Downloads") },
        { "DownloadFolder:DownloadsFolder", "", home("Downloads") },
        { "DownloadFolder:DesktopFolder", "showdownloadinfinder:on", home("Desktop") },
        { "downloadfolder:documentsfolder", "ShowDownloadInFinder:Off", home("Documents") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        QDir(c.folder).removeRecursively();
        fileManager.shown.clear();
        controller->prefs_DownloadFolder = QString::fromLatin1(c.setting);
        controller->prefs_ShowDownloadInFinder = QString::fromLatin1(c.show);
        selectRows(session, { "notes.txt", "photo.bin", "album" });
        session->remote_Download();
        ASSERT_TRUE(
            downloaded(session, { c.folder + "/notes.txt", c.folder + "/photo.bin", c.folder + "/album/a.bin" }));
        EXPECT_EQ(readFile(c.folder + "/notes.txt"), readFile(peer.server("notes.txt")));
        EXPECT_EQ(readFile(c.folder + "/photo.bin"), BinaryBytes);
        expectAlbumIn(c.folder + "/album");
        EXPECT_EQ(folderEntries(c.folder), (QStringList { "album", "notes.txt", "photo.bin" }));
        const bool shows = QString::fromLatin1(c.show).compare("ShowDownloadInFinder:On", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(fileManager.shown, shows ? QStringList { c.folder } : QStringList());
        EXPECT_TRUE(errorSheets(session).isEmpty());
    }

    // A setting that names no folder downloads nothing and shows nothing.
    const int retrievals = int(peer.commands().filter(QStringLiteral("RETR")).size());
    fileManager.shown.clear();
    controller->prefs_DownloadFolder = QStringLiteral("DownloadFolder:Trash");
    controller->prefs_ShowDownloadInFinder = QStringLiteral("ShowDownloadInFinder:On");
    session->remote_Download();
    QTest::qWait(300);
    EXPECT_EQ(peer.commands().filter(QStringLiteral("RETR")).size(), retrievals);
    EXPECT_TRUE(fileManager.shown.isEmpty());

    // No row selected: the folder still shows, and nothing is asked of the server.
    controller->prefs_DownloadFolder = QString();
    session->FileList->clearSelection();
    session->remote_Download();
    EXPECT_EQ(fileManager.shown, QStringList { home("Downloads") });
    EXPECT_TRUE(session->session()->socket()->IsIdle());
}

// Save As over a TLS connection: one row goes to the path chosen, several each under its own name beside it.
TEST_F(DownloadsPeerTest, SaveAsTakesTheChosenPathForOneRowAndItsFolderForSeveral)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibTls)) << peer.error.toStdString();
    SessionWin *session = sessionOn(peer);
    ScriptedDialogs dialogs;

    selectRows(session, { "photo.bin" });
    const QString chosen = home("Documents/my copy.bin");
    dialogs.answerSaveFile(chosen);
    session->saveAsWithDialog();
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests.first().suggestedName, QStringLiteral("photo.bin"));
    EXPECT_EQ(dialogs.fileRequests.first().parent, session);
    EXPECT_EQ(dialogs.fileRequests.first().folder, home("Documents"));
    EXPECT_EQ(dialogs.fileRequests.first().title, QStringLiteral("Save Item As"));
    ASSERT_TRUE(downloaded(session, { chosen }));
    EXPECT_EQ(readFile(chosen), BinaryBytes);
    EXPECT_EQ(folderEntries(home("Documents")), QStringList { "my copy.bin" });

    // One folder row: the folder comes down under the chosen name.
    selectRows(session, { "album" });
    session->remote_DownloadSaveAs(home("Desktop/holidays"));
    ASSERT_TRUE(downloaded(session, { home("Desktop/holidays/a.bin") }));
    expectAlbumIn(home("Desktop/holidays"));

    // Several rows, as the menu passes the path it asked for: each row beside the chosen file, under its own name.
    selectRows(session, { "notes.txt", "photo.bin", "album" });
    session->remote_DownloadSaveAs(home("Downloads/picked.txt"));
    ASSERT_TRUE(downloaded(
        session, { home("Downloads/notes.txt"), home("Downloads/photo.bin"), home("Downloads/album/inner/b.bin") }));
    EXPECT_EQ(readFile(home("Downloads/notes.txt")), readFile(peer.server("notes.txt")));
    EXPECT_EQ(readFile(home("Downloads/photo.bin")), BinaryBytes);
    expectAlbumIn(home("Downloads/album"));
    EXPECT_EQ(folderEntries(home("Downloads")), (QStringList { "album", "notes.txt", "photo.bin" }));

    // Cancelled: nothing.
    selectRows(session, { "notes.txt" });
    dialogs.answerSaveFile(QString());
    session->saveAsWithDialog();
    EXPECT_TRUE(session->session()->socket()->IsIdle());
    EXPECT_EQ(folderEntries(home("Documents")), QStringList { "my copy.bin" });

    // The connection went while the dialog was open: the user is told, nothing is written.
    dialogs.answerMessage(platform::MessageButton::Action);
    selectRows(session, { "notes.txt" });
    session->session()->socket()->Disconnect();
    session->remote_DownloadSaveAs(home("Documents/late.txt"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Nothing was downloaded."));
    EXPECT_FALSE(QFileInfo::exists(home("Documents/late.txt")));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// Several rows land under their own names beside the chosen file, where the user's own files of those names may
// be: one question names them all. Cancel leaves everything as it was, Skip downloads only the others, Replace
// replaces them. The chosen name itself was asked about by the save dialog and is not asked again.
TEST_F(DownloadsPeerTest, SaveAsWithSeveralRowsAsksBeforeReplacingTheUsersFiles)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    SessionWin *session = sessionOn(peer);
    ScriptedDialogs dialogs;
    writeFile(home("Downloads/notes.txt"), "mine");
    writeFile(home("Downloads/album/own.txt"), "own");
    const QString chosen = home("Downloads/picked.txt");
    const auto expectUntouched = [&] {
        EXPECT_EQ(readFile(home("Downloads/notes.txt")), QByteArray("mine"));
        EXPECT_EQ(folderEntries(home("Downloads/album")), QStringList { "own.txt" });
    };

    selectRows(session, { "notes.txt", "photo.bin", "album" });
    dialogs.answerMessage(platform::MessageButton::Cancel);
    session->remote_DownloadSaveAs(chosen);
    ASSERT_EQ(dialogs.messages.size(), 1);
    const platform::MessageBox &question = dialogs.messages.first();
    EXPECT_EQ(question.message,
        QStringLiteral("Items of these names already exist in \u201cDownloads\u201d. Do you want to replace them?"));
    QStringList named = question.explanation.split(QStringLiteral(", "));
    named.sort();
    EXPECT_EQ(named, (QStringList { "\"album\"", "\"notes.txt\"" }));
    EXPECT_EQ(question.actionButton, QStringLiteral("Replace"));
    EXPECT_EQ(question.alternateButton, QStringLiteral("Skip"));
    EXPECT_EQ(question.cancelButton, QStringLiteral("Cancel"));
    EXPECT_EQ(question.parent, session);
    EXPECT_TRUE(session->session()->socket()->IsIdle());
    expectUntouched();
    EXPECT_FALSE(QFileInfo::exists(home("Downloads/photo.bin")));

    selectRows(session, { "notes.txt", "photo.bin", "album" });
    dialogs.answerMessage(platform::MessageButton::Alternate);
    session->remote_DownloadSaveAs(chosen);
    ASSERT_TRUE(downloaded(session, { home("Downloads/photo.bin") }));
    EXPECT_EQ(readFile(home("Downloads/photo.bin")), BinaryBytes);
    expectUntouched();

    selectRows(session, { "notes.txt", "photo.bin", "album" });
    dialogs.answerMessage(platform::MessageButton::Action);
    session->remote_DownloadSaveAs(chosen);
    ASSERT_TRUE(downloaded(session, { home("Downloads/album/a.bin") }));
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages.last().explanation.split(QStringLiteral(", ")).size(), 3);
    EXPECT_EQ(readFile(home("Downloads/notes.txt")), TextBytes);
    expectAlbumIn(home("Downloads/album"));
    EXPECT_EQ(readFile(home("Downloads/album/own.txt")), QByteArray("own"));

    // Only the chosen name exists: the save dialog asked about it already.
    QFile::remove(home("Downloads/photo.bin"));
    writeFile(home("Downloads/notes.txt"), "mine again");
    selectRows(session, { "notes.txt", "photo.bin" });
    session->remote_DownloadSaveAs(home("Downloads/notes.txt"));
    ASSERT_TRUE(downloaded(session, { home("Downloads/photo.bin") }));
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(readFile(home("Downloads/notes.txt")), TextBytes);
}

// With "Confirm before replacing file(s)" on (as it is unless switched off), a download replaces the user's
// own file only after the question an upload asks: an item's own file before anything is fetched, where
// Cancel leaves that item out; a file inside a folder download when its turn comes, where Cancel stops the
// operation and Replace All answers for the rest of it. Opening a row (double-click or Return, to the
// Desktop) asks too.
TEST_F(DownloadsPeerTest, ADownloadAsksBeforeItReplacesTheUsersOwnFiles)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    SessionWin *session = sessionOn(peer);
    ScriptedDialogs dialogs;
    controller->prefs_DownloadFolder = QString();
    const auto mine = [&] {
        writeFile(home("Downloads/photo.bin"), "my photo");
        writeFile(home("Downloads/album/a.bin"), "my a");
        writeFile(home("Downloads/album/inner/b.bin"), "my b");
        writeFile(home("Desktop/photo.bin"), "my desktop photo");
    };
    mine();
    const auto retrievals = [&] { return peer.commands().filter(QStringLiteral("RETR")).size(); };

    // Opening the row: Cancel fetches nothing; Return, answered Replace, replaces it.
    selectRows(session, { "photo.bin" });
    dialogs.answerMessage(platform::MessageButton::Cancel);
    session->FileList_DoubleClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    const platform::MessageBox question = dialogs.messages.first();
    EXPECT_EQ(question.message,
        QStringLiteral("photo.bin already exists at this location. Are you sure you want to replace it?"));
    EXPECT_EQ(question.explanation,
        "The file in \u201c" + home("Desktop")
            + "\u201d is replaced by the downloaded one, and no copy of it is kept.");
    EXPECT_EQ(question.actionButton, QStringLiteral("Replace"));
    EXPECT_EQ(question.cancelButton, QStringLiteral("Cancel"));
    EXPECT_EQ(question.alternateButton, QStringLiteral("Replace All"));
    EXPECT_TRUE(session->session()->socket()->IsIdle());
    EXPECT_EQ(readFile(home("Desktop/photo.bin")), "my desktop photo");
    dialogs.answerMessage(platform::MessageButton::Action);
    selectRow(session, rowOf(session, "photo.bin"));
    session->FileList->setFocus();
    QTest::keyClick(session->FileList, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return readFile(home("Desktop/photo.bin")) == BinaryBytes; }));
    ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));

    // Download: the row's own file, Cancel: left out. Inside the folder (listed in the server's order), the
    // first of its two files asked about, Cancel: the operation stops there, nothing more is fetched.
    const QString albumFiles[] = { "album/a.bin", "album/inner/b.bin" };
    const auto namedFile = [&](const platform::MessageBox &box) {
        const QString name = box.message.section(' ', 0, 0);
        return name == albumFiles[0] || name == albumFiles[1] ? name : QString();
    };
    selectRows(session, { "photo.bin", "album" });
    dialogs.answerMessage(platform::MessageButton::Cancel);
    dialogs.answerMessage(platform::MessageButton::Cancel);
    const qsizetype before = retrievals();
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 4 && session->session()->socket()->IsIdle(); }, 30000));
    EXPECT_EQ(dialogs.messages.at(2).message.section(' ', 0, 0), QStringLiteral("photo.bin"));
    const QString first = namedFile(dialogs.messages.at(3));
    ASSERT_FALSE(first.isEmpty()) << dialogs.messages.at(3).message.toStdString();
    EXPECT_EQ(dialogs.messages.at(3).explanation,
        "The file in \u201c" + QFileInfo(home("Downloads") + QLatin1Char('/') + first).path()
            + "\u201d is replaced by the downloaded one, and no copy of it is kept.");
    EXPECT_EQ(retrievals(), before);
    EXPECT_EQ(dialogs.messages.size(), 4);
    EXPECT_EQ(readFile(home("Downloads/photo.bin")), "my photo");
    EXPECT_EQ(readFile(home("Downloads/album/a.bin")), "my a");
    EXPECT_EQ(readFile(home("Downloads/album/inner/b.bin")), "my b");
    EXPECT_FALSE(session->progressSheet() && session->progressSheet()->isVisible());

    // Replace for each: both asked, both replaced.
    selectRows(session, { "album" });
    dialogs.answerMessage(platform::MessageButton::Action);
    dialogs.answerMessage(platform::MessageButton::Action);
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 6 && session->session()->socket()->IsIdle(); }, 30000));
    EXPECT_EQ(QSet<QString>({ namedFile(dialogs.messages.at(4)), namedFile(dialogs.messages.at(5)) }),
        QSet<QString>({ albumFiles[0], albumFiles[1] }));
    expectAlbumIn(home("Downloads/album"));

    // Replace All at the row's own file answers for the rest of the operation, inside the folder too.
    mine();
    selectRows(session, { "photo.bin", "album" });
    dialogs.answerMessage(platform::MessageButton::Alternate);
    session->remote_Download();
    ASSERT_TRUE(downloaded(session, {}));
    EXPECT_EQ(dialogs.messages.size(), 7);
    EXPECT_EQ(readFile(home("Downloads/photo.bin")), BinaryBytes);
    expectAlbumIn(home("Downloads/album"));

    // The same answered inside the folder: its other file goes without a question.
    mine();
    selectRows(session, { "album" });
    dialogs.answerMessage(platform::MessageButton::Alternate);
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 8 && session->session()->socket()->IsIdle(); }, 30000));
    EXPECT_EQ(dialogs.messages.size(), 8);
    expectAlbumIn(home("Downloads/album"));
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// With the confirmation on, the question is settled before the transfer: a file that the user (or another
// program) saves at the target while the download runs was never agreed to. It keeps its bytes, the download
// fails saying why, and nothing hidden is left beside it; a file that was there when Replace was answered
// is replaced, and with the confirmation off the download replaces what it finds.
TEST_F(DownloadsPeerTest, AFileSavedWhileItsDownloadRunsIsReplacedOnlyWhenThatWasAgreed)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibPlain)) << peer.error.toStdString();
    SessionWin *session = sessionOn(peer);
    controller->prefs_DownloadFolder = QString();
    ScriptedDialogs dialogs;
    // Saved once the named file's transfer has begun, its local file already open.
    QString savedAt;
    QString savedName;
    QObject::connect(session->session()->socket(), &ftpkit::FTPSocket::ProgressChange, session,
        [&](const QString &, const QString &detail) {
            if (!savedAt.isEmpty() && detail == "Transferring \"" + savedName + "\"" && !QFileInfo::exists(savedAt))
                writeFile(savedAt, "saved meanwhile");
        });
    const auto saveMeanwhile = [&](const QString &at) {
        savedAt = at;
        savedName = QFileInfo(at).fileName();
    };
    const QString reason = QStringLiteral("The downloaded file could not be saved: a file of that name was put there "
                                          "while it came down, and it was left as it is");

    // The Download command: a file row, then a folder row, one of whose files the user saves meanwhile.
    saveMeanwhile(home("Downloads/photo.bin"));
    dialogs.answerMessage(platform::MessageButton::Action);
    selectRows(session, { "photo.bin" });
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 1 && session->session()->socket()->IsIdle(); }, 30000));
    EXPECT_EQ(dialogs.messages.last().message, QStringLiteral("Some items were not downloaded."));
    EXPECT_EQ(dialogs.messages.last().explanation, "\"photo.bin\" could not be downloaded: " + reason);
    EXPECT_EQ(readFile(home("Downloads/photo.bin")), "saved meanwhile");

    saveMeanwhile(home("Downloads/album/a.bin"));
    dialogs.answerMessage(platform::MessageButton::Action);
    selectRows(session, { "album" });
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 2 && session->session()->socket()->IsIdle(); }, 30000));
    // A line that long shows shortened, and whole in the details.
    EXPECT_EQ(dialogs.messages.last().details,
        "\"album\" could not be downloaded: " + peer.remote("album/a.bin") + ": " + reason);
    EXPECT_EQ(readFile(home("Downloads/album/a.bin")), "saved meanwhile");
    EXPECT_EQ(readFile(home("Downloads/album/inner/b.bin")), "b");

    // Opening a row, to the Desktop.
    saveMeanwhile(home("Desktop/photo.bin"));
    selectRows(session, { "photo.bin" });
    session->FileList_DoubleClick();
    ASSERT_TRUE(waitFor([&] { return !errorSheets(session).isEmpty() && session->session()->socket()->IsIdle(); }));
    EXPECT_EQ(firstErrorText(session), reason.toStdString());
    EXPECT_EQ(readFile(home("Desktop/photo.bin")), "saved meanwhile");
    errorSheets(session).first()->close();
    ASSERT_TRUE(waitFor([&] { return errorSheets(session).isEmpty(); }));

    // Answered Replace: the file there when asked goes, whatever was saved into it since.
    saveMeanwhile({});
    dialogs.answerMessage(platform::MessageButton::Action);
    session->FileList_DoubleClick();
    ASSERT_TRUE(waitFor([&] { return readFile(home("Desktop/photo.bin")) == BinaryBytes; }, 30000));
    ASSERT_TRUE(downloaded(session, {}));
    dialogs.answerMessage(platform::MessageButton::Action);
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return readFile(home("Downloads/photo.bin")) == BinaryBytes; }, 30000));
    ASSERT_TRUE(downloaded(session, {}));

    // Switched off: the download replaces what it finds.
    controller->prefs_ConfirmBeforeReplacingFiles = QStringLiteral("ConfirmBeforeReplacingFiles:Off");
    saveMeanwhile(home("Downloads/notes.txt"));
    selectRows(session, { "notes.txt" });
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return readFile(home("Downloads/notes.txt")) == TextBytes; }, 30000));
    ASSERT_TRUE(downloaded(session, {}));
    EXPECT_EQ(dialogs.messages.size(), 4);
    EXPECT_TRUE(errorSheets(session).isEmpty()) << firstErrorText(session);
    ftpkit::FTPDownloadTarget::removals().waitForDone();
    EXPECT_EQ(folderEntries(home("Downloads")), (QStringList { "album", "notes.txt", "photo.bin" }));
    EXPECT_EQ(folderEntries(home("Downloads/album")), (QStringList { "a.bin", "inner" }));
    EXPECT_EQ(folderEntries(home("Desktop")), QStringList { "photo.bin" });
}

// A row dropped on a file manager's folder: the folder is known only once the drag has ended, so the question
// can be asked then, as for any download. With the confirmation switched off, every download replaces without
// a question.
TEST_F(DownloadsPeerTest, ADropAsksBeforeItReplacesAndNothingAsksWithTheConfirmationOff)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::VsftpdTls)) << peer.error.toStdString();
    SessionWin *session = sessionOn(peer);
    ScriptedDialogs dialogs;
    const QString inbox = home("Documents/inbox");
    writeFile(inbox + "/photo.bin", "my photo");
    writeFile(inbox + "/album/a.bin", "my a");
    session->rowDrag->setDragStandIn(
        [&](platform::DragOutSession &answer, const QMimeData &) { return answer.answerDropExtract(inbox); });
    FileListView *list = session->FileList;
    const auto drag = [&](const QString &name) {
        const QPoint at = list->visualRect(list->listModel()->index(rowOf(session, name), 0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(list->viewport(), at + QPoint(10, 0));
        QTest::mouseMove(list->viewport(), at + QPoint(30, 30));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 30));
    };

    dialogs.answerMessage(platform::MessageButton::Cancel);
    drag(QStringLiteral("photo.bin"));
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 1; }));
    EXPECT_EQ(dialogs.messages.first().message,
        QStringLiteral("photo.bin already exists at this location. Are you sure you want to replace it?"));
    EXPECT_TRUE(session->session()->socket()->IsIdle());
    EXPECT_EQ(readFile(inbox + "/photo.bin"), "my photo");

    dialogs.answerMessage(platform::MessageButton::Action);
    drag(QStringLiteral("photo.bin"));
    ASSERT_TRUE(waitFor([&] { return readFile(inbox + "/photo.bin") == BinaryBytes; }, 30000));
    ASSERT_TRUE(downloaded(session, {}));
    dialogs.answerMessage(platform::MessageButton::Action);
    drag(QStringLiteral("album"));
    ASSERT_TRUE(waitFor([&] { return readFile(inbox + "/album/inner/b.bin") == "b"; }, 30000));
    ASSERT_TRUE(downloaded(session, {}));
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages.last().message.section(' ', 0, 0), QStringLiteral("album/a.bin"));
    expectAlbumIn(inbox + "/album");

    // Switched off: the drop, the Download command and opening a row replace without a word.
    controller->prefs_ConfirmBeforeReplacingFiles = QStringLiteral("ConfirmBeforeReplacingFiles:Off");
    controller->prefs_DownloadFolder = QStringLiteral("DownloadFolder:DocumentsFolder");
    writeFile(inbox + "/photo.bin", "my photo");
    writeFile(inbox + "/album/a.bin", "my a");
    writeFile(home("Documents/photo.bin"), "my photo");
    writeFile(home("Desktop/notes.txt"), "my notes");
    drag(QStringLiteral("album"));
    ASSERT_TRUE(waitFor([&] { return readFile(inbox + "/album/a.bin") == QByteArray(150000, 'a'); }, 30000));
    ASSERT_TRUE(downloaded(session, {}));
    drag(QStringLiteral("photo.bin"));
    ASSERT_TRUE(waitFor([&] { return readFile(inbox + "/photo.bin") == BinaryBytes; }, 30000));
    ASSERT_TRUE(downloaded(session, {}));
    selectRows(session, { "photo.bin" });
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return readFile(home("Documents/photo.bin")) == BinaryBytes; }, 30000));
    ASSERT_TRUE(downloaded(session, {}));
    selectRows(session, { "notes.txt" });
    session->FileList_DoubleClick();
    ASSERT_TRUE(waitFor([&] { return readFile(home("Desktop/notes.txt")) == TextBytes; }, 30000));
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A row dragged with the mouse onto a file manager's folder (the file manager played through the seam),
// against vsftpd with its strict FTPS defaults.
TEST_F(DownloadsPeerTest, ARowDraggedOntoAFolderDownloadsThere)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::VsftpdTls)) << peer.error.toStdString();
    SessionWin *session = sessionOn(peer);
    FileListView *list = session->FileList;
    const auto drag = [&](const QString &name, int distance) {
        const QPoint at = list->visualRect(list->listModel()->index(rowOf(session, name), 0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The list notes a drag at the first move and starts it once the mouse went the drag distance.
        QTest::mouseMove(list->viewport(), at + QPoint(distance / 3, 0));
        QTest::mouseMove(list->viewport(), at + QPoint(distance, distance));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(distance, distance));
    };
    int drags = 0;

    // A file manager that names the folder (as Dolphin does over D-Bus), with a user's own file of the
    // marker's name already there.
    const QString documents = home("Documents/inbox");
    QDir().mkpath(documents);
    writeFile(documents + "/drag__tq.txt", "mine");
    session->rowDrag->setDragStandIn([&](platform::DragOutSession &answer, const QMimeData &) {
        ++drags;
        return answer.answerDropExtract(documents);
    });
    // Two other rows selected: only the dragged one comes down.
    selectRows(session, { "notes.txt", "album" });
    drag(QStringLiteral("photo.bin"), 30);
    EXPECT_EQ(drags, 1);
    ASSERT_TRUE(downloaded(session, { documents + "/photo.bin" }));
    EXPECT_EQ(readFile(documents + "/photo.bin"), BinaryBytes);
    EXPECT_EQ(session->PathFile, documents + "/drag__tq.txt");
    ASSERT_TRUE(waitFor([&] { return !session->delete_temp->isRunning(); }, 2000));
    EXPECT_EQ(readFile(documents + "/drag__tq.txt"), QByteArray("mine")) << "a user's own file stays";
    EXPECT_EQ(folderEntries(documents), (QStringList { "drag__tq.txt", "photo.bin" }));

    // A file manager that copies the marker into the folder (where no other answer is heard); the copy
    // goes 300 ms later.
    const QString desktop = home("Desktop");
    session->rowDrag->setDragStandIn([&](platform::DragOutSession &, const QMimeData &offered) {
        ++drags;
        EXPECT_TRUE(QFile::copy(offered.urls().value(0).toLocalFile(), desktop + "/drag__tq.txt"));
        return true;
    });
    drag(QStringLiteral("album"), 30);
    EXPECT_EQ(drags, 2);
    ASSERT_TRUE(downloaded(session, { desktop + "/album/inner/b.bin" }));
    expectAlbumIn(desktop + "/album");
    EXPECT_EQ(session->PathFile, desktop + "/drag__tq.txt");
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(desktop + "/drag__tq.txt"); }, 3000));
    EXPECT_FALSE(session->delete_temp->isRunning());
    EXPECT_EQ(folderEntries(desktop), QStringList { "album" });

    // A click without a move drags nothing; neither does a session that could not download now.
    drag(QStringLiteral("notes.txt"), 0);
    EXPECT_EQ(drags, 2);
    session->session()->setConnected(false);
    drag(QStringLiteral("notes.txt"), 30);
    EXPECT_EQ(drags, 2);
    EXPECT_FALSE(session->delete_temp->isRunning());
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A link row is a folder when the server changes into it and a file when it will not, for opening (a file
// comes to the Desktop) and for the Download command: no error sheet, no empty folder in place of a file.
TEST_F(DownloadsPeerTest, ALinkRowIsAFolderWhenTheServerEntersItAndAFileOtherwise)
{
    for (const Peer kind : { Peer::PyftpdlibPlain, Peer::VsftpdTls }) {
        SCOPED_TRACE(peerName(kind));
        RunningPeer peer;
        ASSERT_TRUE(peer.start(kind)) << peer.error.toStdString();
        SessionWin *session = sessionOn(peer);
        ASSERT_TRUE(QFile::link(QStringLiteral("notes.txt"), peer.server(QStringLiteral("notes link"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("album"), peer.server(QStringLiteral("album link"))));
        session->remote_RefreshList();
        ASSERT_TRUE(waitFor([&] { return rowNames(session).size() == 5 && session->session()->socket()->IsIdle(); }));

        selectRows(session, { "notes link" });
        session->FileList_DoubleClick();
        ASSERT_TRUE(downloaded(session, { home("Desktop/notes link") }));
        EXPECT_TRUE(QFileInfo(home("Desktop/notes link")).isFile());
        EXPECT_EQ(readFile(home("Desktop/notes link")), TextBytes);
        EXPECT_EQ(session->session()->path(), peer.account.remoteFolder);

        controller->prefs_DownloadFolder = QString();
        selectRows(session, { "notes link", "album link" });
        session->remote_Download();
        ASSERT_TRUE(downloaded(session, { home("Downloads/notes link"), home("Downloads/album link/a.bin") }));
        EXPECT_TRUE(QFileInfo(home("Downloads/notes link")).isFile());
        EXPECT_EQ(readFile(home("Downloads/notes link")), TextBytes);
        expectAlbumIn(home("Downloads/album link"));

        selectRows(session, { "album link" });
        session->FileList_DoubleClick();
        ASSERT_TRUE(
            waitFor([&] { return rowNames(session).contains("a.bin") && session->session()->socket()->IsIdle(); }));
        EXPECT_EQ(session->session()->path(), peer.remote(QStringLiteral("album link")));
        EXPECT_TRUE(errorSheets(session).isEmpty()) << firstErrorText(session);
        session->close();
    }
}

// A download the server refuses is named with its reply once the queue has run; the others still arrive.
TEST_F(DownloadsPeerTest, ADownloadTheServerRefusesIsNamedWithItsReply)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.refuse = { QStringLiteral("RETR:photo.bin"), QStringLiteral("RETR:b.bin") };
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + "/notes.txt", TextBytes);
    writeFile(account.localFolder + "/photo.bin", BinaryBytes);
    writeFile(account.localFolder + "/album/a.bin", "a");
    writeFile(account.localFolder + "/album/inner/b.bin", "b");
    QDir().mkpath(home("Downloads"));
    controller->prefs_DownloadFolder = QString();
    ScriptedDialogs dialogs;
    dialogs.answerMessage(platform::MessageButton::Action);
    SessionWin *session = newSession();
    start(session, account, account.remoteFolder);
    ASSERT_TRUE(waitFor([&] { return rowNames(session).size() == 3 && session->session()->socket()->IsIdle(); }));

    selectRows(session, { "notes.txt", "photo.bin", "album" });
    session->remote_Download();
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.isEmpty(); }, 30000));
    EXPECT_EQ(readFile(home("Downloads/notes.txt")), TextBytes);
    EXPECT_EQ(readFile(home("Downloads/album/a.bin")), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(home("Downloads/photo.bin")));
    ASSERT_EQ(dialogs.messages.size(), 1);
    const platform::MessageBox &box = dialogs.messages.first();
    EXPECT_EQ(box.message, QStringLiteral("Some items were not downloaded."));
    EXPECT_EQ(box.parent, session);
    const QStringList lines = box.explanation.split('\n');
    ASSERT_EQ(lines.size(), 2) << box.explanation.toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression("^\"photo.bin\" could not be downloaded: 550 ")).size() == 1)
        << box.explanation.toStdString();
    EXPECT_TRUE(
        lines.filter(QRegularExpression("^\"album\" could not be downloaded: /album/inner/b.bin: 550 ")).size() == 1)
        << box.explanation.toStdString();
    EXPECT_TRUE(errorSheets(session).isEmpty());
}

// A download that cannot be written (the disk fills up, a file-size limit) is named with the system's reason,
// at once and over TLS too, and the session stays for the next command.
TEST_F(DownloadsPeerTest, ADownloadThatCannotBeWrittenIsNamedWithTheSystemsReason)
{
    RunningPeer peer;
    ASSERT_TRUE(peer.start(Peer::PyftpdlibTls)) << peer.error.toStdString();
    // Larger than the sockets' buffers hold: the server ends only once the data is read or the connection closed.
    peer.put(QStringLiteral("big.bin"), QByteArray(24 * 1024 * 1024, 'b'));
    SessionWin *session = newSession();
    start(session, peer.account, peer.account.remoteFolder);
    ASSERT_TRUE(waitFor([&] { return rowNames(session).size() == 1 && session->session()->socket()->IsIdle(); }))
        << firstErrorText(session);
    // Short enough that a download waiting for the server's time-out shows, long enough for a loaded machine.
    session->session()->socket()->setTimeout(10);
    controller->prefs_DownloadFolder = QString();
    const QString downloads = home("Downloads");
    for (const bool fullDisk : { true, false }) {
        SCOPED_TRACE(fullDisk ? "a disk that fills up" : "a file-size limit");
        QDir(downloads).removeRecursively();
        QDir().mkpath(downloads);
        NoRoomToWrite noRoom(fullDisk ? NoRoomToWrite::Way::FullDisk : NoRoomToWrite::Way::SizeLimit, downloads, 256);
        if (noRoom.cannotMount())
            continue;
        ASSERT_TRUE(noRoom.isSet());
        ScriptedDialogs dialogs;
        dialogs.answerMessage(platform::MessageButton::Action);
        selectRows(session, { "big.bin" });
        session->remote_Download();
        const bool told
            = waitFor([&] { return !dialogs.messages.isEmpty() || !errorSheets(session).isEmpty(); }, 60000);
        noRoom.liftLimit();
        ASSERT_TRUE(told);
        EXPECT_TRUE(errorSheets(session).isEmpty()) << firstErrorText(session);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("Some items were not downloaded."));
        EXPECT_EQ(dialogs.messages.first().explanation,
            QStringLiteral("\"big.bin\" could not be downloaded: The local file could not be written: ")
                + QString::fromLocal8Bit(std::strerror(fullDisk ? ENOSPC : EFBIG)));
        EXPECT_EQ(folderEntries(downloads), QStringList());
        EXPECT_TRUE(session->session()->socket()->IsLoggedIn());
        ASSERT_TRUE(waitFor([&] { return session->session()->socket()->IsIdle(); }));
    }
}

} // namespace

#include "Downloads_peer_test.moc"
