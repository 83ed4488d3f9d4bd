#include "connect/BookmarkMenuClass.h"
#include "connect/BookmarksFile.h"
#include "connect/BookmarksTableModel.h"
#include "connect/PairFixture.h"
#include "connect/editbookmarks.h"
#include "platform/FileCodes.h"
#include "platform/Folders.h"
#include "platform/MenuModel.h"
#include "platform/ShownName.h"
#include "support/ScriptedDialogs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

// The Bookmarks menu as the controller fills it from the bookmarks file every two seconds, and what its
// entries do when chosen.
namespace {

QByteArray rec(const QByteArray &name, const QByteArray &user = "u", const QByteArray &password = "p",
    const QByteArray &type = "FTP")
{
    return name + "\nhost-" + name + "\n" + user + "\n" + password + "\n21\n" + type + "\n/in\n";
}

// Resident memory of this process, in KiB.
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * 4;
}

// A figure the kernel keeps of this process in a "name: value" file of /proc/self; -1 when it is not there.
qint64 processFigure(const char *file, const QByteArray &name)
{
    QFile figures(QStringLiteral("/proc/self/") + QLatin1String(file));
    if (!figures.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : figures.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Bytes this process has read from files so far, by the kernel's count of what read() gave it.
qint64 bytesRead()
{
    return processFigure("io", "rchar");
}

// The peak resident memory since the last resetPeak, in KiB.
qint64 peakKiB()
{
    return processFigure("status", "VmHWM");
}

bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Sets a file's times an hour back, as an old file's.
void age(const QString &path)
{
    const timespec when { std::time(nullptr) - 3600, 0 };
    const timespec times[2] = { when, when };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class BookmarksMenu : public PairFixture
{
protected:
    void SetUp() override
    {
        PairFixture::SetUp();
        platform::Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR));
    }

    // The application's menu bar, which holds the Bookmarks menu.
    platform::MenuModel &menus() { return *app.menuModel(); }
    platform::MenuItem *menu() { return App::BookmarksMenu(); }

    QStringList texts()
    {
        QStringList result;
        for (int i = 0; i < menu()->Count(); ++i)
            result.append(menu()->Item(i)->Text);
        return result;
    }

    BookmarkMenuClass *entry(const QString &text)
    {
        for (int i = 0; i < menu()->Count(); ++i) {
            if (menu()->Item(i)->Text == text)
                return dynamic_cast<BookmarkMenuClass *>(menu()->Item(i));
        }
        return nullptr;
    }

    void reload() { controller->Timer1->fire(); }

    // The bookmarks the menu shows when the user opens it from a menu bar.
    QStringList opened()
    {
        QWidget window;
        QMenuBar *bar = menus().createMenuBar(&window);
        for (QAction *title : bar->actions()) {
            if (title->text() != QStringLiteral("&Bookmarks"))
                continue;
            emit title->menu()->aboutToShow();
            QStringList shown;
            for (const QAction *action : title->menu()->actions().mid(4))
                shown.append(action->text());
            return shown;
        }
        return { QStringLiteral("<no Bookmarks menu>") };
    }
};

TEST_F(BookmarksMenu, ThreeCommandsASeparatorThenEveryBookmarkInFileOrder)
{
    writeFile(defaultBookmarksPath(), "2\n" + rec("Work") + rec("Home"));
    EXPECT_EQ(menu()->Count(), 0) << "empty until the first reading";
    EXPECT_EQ(controller->Timer1->period(), 100);
    reload();
    EXPECT_EQ(controller->Timer1->period(), 2000);
    EXPECT_EQ(texts(), (QStringList { "Add Bookmark", "Edit Bookmarks", "Export Bookmarks...", "-", "Work", "Home" }));
    EXPECT_EQ(controller->mybookmarkcount, 2);

    const struct
    {
        int index;
        const char *name;
        const char *shortcut;
    } commands[]
        = { { 0, "Add Bookmark", "Cmd+D" }, { 1, "Edit Bookmarks", "Cmd+E" }, { 2, "Export Bookmarks...", "" } };
    for (const auto &c : commands) {
        auto *item = dynamic_cast<BookmarkMenuClass *>(menu()->Item(c.index));
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->Name, QLatin1String(c.name));
        EXPECT_EQ(item->KeyboardShortcut, QLatin1String(c.shortcut));
        EXPECT_FALSE(item->Tag);
    }
    platform::MenuItem *separator = menu()->Item(3);
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_TRUE(separator->Name.isEmpty());
    EXPECT_EQ(dynamic_cast<BookmarkMenuClass *>(separator), nullptr);

    BookmarkMenuClass *work = entry(QStringLiteral("Work"));
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->Name, QStringLiteral("Work"));
    EXPECT_TRUE(work->KeyboardShortcut.isEmpty());
    EXPECT_FALSE(work->Icon.isNull()) << "the bookmark picture";
    ASSERT_TRUE(work->Tag);
    EXPECT_EQ(*work->Tag, (ConnectionDetails { "host-Work", "u", "p", "21", "FTP", "/in" }));
}

TEST_F(BookmarksMenu, EveryReadingReplacesTheEntriesAndNothingPilesUp)
{
    const struct
    {
        const char *what;
        QByteArray file;
        QStringList bookmarks;
        int count;
    } cases[] = {
        { "two bookmarks", "2\n" + rec("a") + rec("b"), { "a", "b" }, 2 },
        { "named like the commands and the separator",
            "4\n" + rec("Edit Bookmarks") + rec("-") + rec("Add Bookmark") + rec("Export Bookmarks..."),
            { "Edit Bookmarks", "-", "Add Bookmark", "Export Bookmarks..." }, 4 },
        { "one name twice, and an empty name", "3\n" + rec("same") + rec("same") + rec(""), { "same", "same", "" }, 3 },
        { "a count above the records stops at the end of the file", "3\n" + rec("a") + rec("b"), { "a", "b" }, 3 },
        { "a count below the records", "1\n" + rec("a") + rec("b"), { "a" }, 1 },
        { "a negative count", "-5\n" + rec("a"), {}, -5 },
        { "a count of letters", "many\n" + rec("a"), {}, 0 },
    };
    const QStringList fixed { "Add Bookmark", "Edit Bookmarks", "Export Bookmarks...", "-" };
    for (const auto &c : cases) {
        writeFile(defaultBookmarksPath(), c.file);
        for (int run = 0; run < 3; ++run) {
            reload();
            EXPECT_EQ(texts(), fixed + c.bookmarks) << c.what << ", reading " << run + 1;
        }
        EXPECT_EQ(controller->mybookmarkcount, c.count) << c.what;
    }

    // The file gone: the commands stay, and with them the count of the last reading that found the file.
    writeFile(defaultBookmarksPath(), "2\n" + rec("a") + rec("b"));
    reload();
    QFile::remove(defaultBookmarksPath());
    reload();
    reload();
    EXPECT_EQ(texts(), fixed);
    EXPECT_EQ(controller->mybookmarkcount, 2);
    menus().runEnablingPass();
    EXPECT_TRUE(entry(QStringLiteral("Export Bookmarks..."))->Enabled);

    // An entry put in the menu by someone else is theirs: it stays, and the readings go on around it.
    menu()->Append(std::make_unique<platform::MenuItem>(QStringLiteral("Other"), QStringLiteral("Other")));
    writeFile(defaultBookmarksPath(), "1\n" + rec("z"));
    reload();
    reload();
    EXPECT_EQ(texts(), QStringList { "Other" } + fixed + QStringList { "z" });
}

TEST_F(BookmarksMenu, EditAndExportAreEnabledOnlyWhileTheLastReadingFoundBookmarks)
{
    const struct
    {
        const char *what;
        QByteArray file;
        bool enabled;
    } cases[] = {
        { "no file yet", "<none>", false },
        { "a count of 0", "0\n", false },
        { "a count of letters", "x\n", false },
        { "a negative count", "-1\n" + rec("a"), false },
        { "one bookmark", "1\n" + rec("a"), true },
    };
    for (const auto &c : cases) {
        if (c.file == "<none>")
            QFile::remove(defaultBookmarksPath());
        else
            writeFile(defaultBookmarksPath(), c.file);
        reload();
        menus().runEnablingPass();
        ASSERT_GE(menu()->Count(), 4) << c.what << ": the commands are there from the first reading";
        EXPECT_EQ(entry(QStringLiteral("Edit Bookmarks"))->Enabled, c.enabled) << c.what;
        EXPECT_EQ(entry(QStringLiteral("Export Bookmarks..."))->Enabled, c.enabled) << c.what;
        EXPECT_TRUE(entry(QStringLiteral("Add Bookmark"))->Enabled) << c.what;
        EXPECT_TRUE(menu()->Enabled) << c.what;
    }
    EXPECT_TRUE(entry(QStringLiteral("a"))->Enabled);
}

TEST_F(BookmarksMenu, AnAbsurdCountNeitherFreezesNorGrowsMemory)
{
    // Two files in turn, so that every reading makes the menu anew.
    const QByteArray files[] = { "2000000000\n" + rec("only"), "2000000000\n" + rec("other") };
    writeFile(defaultBookmarksPath(), files[1]);
    reload();
    const long before = residentKiB();
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < 200; ++run) {
        writeFile(defaultBookmarksPath(), files[run % 2]);
        reload();
    }
    EXPECT_LT(clock.elapsed(), 5000) << "200 readings";
    EXPECT_LT(residentKiB() - before, 4096) << "KiB grown over 200 readings";
    EXPECT_EQ(texts(), (QStringList { "Add Bookmark", "Edit Bookmarks", "Export Bookmarks...", "-", "other" }));
    EXPECT_EQ(controller->mybookmarkcount, 2000000000);

    // A file that really holds more bookmarks than a menu can show gives the first ones only.
    QByteArray many = "1500\n";
    for (int i = 0; i < 1500; ++i)
        many += rec("b" + QByteArray::number(i));
    writeFile(defaultBookmarksPath(), many);
    reload();
    EXPECT_EQ(menu()->Count(), 4 + BookmarksMenuBuilder::MaxBookmarkEntries);
    EXPECT_EQ(menu()->Item(4)->Text, QStringLiteral("b0"));
}

// A file near its bound holds some 340,000 bookmarks, of which the menu shows the first 1,000. Read and parsed
// whole on the window thread, it held the window for seconds and took hundreds of megabytes: the menu reads it
// only as far as the bookmarks it shows.
TEST_F(BookmarksMenu, AFileNearItsBoundIsReadOnlyAsFarAsTheMenuShows)
{
    const QString path = defaultBookmarksPath();
    int count = 0;
    qsizetype firstName = 0;
    {
        QByteArray records;
        while (records.size() < BookmarksFile::MaxSize - 128)
            records += rec(QByteArray::number(count++).rightJustified(7, '0'), "user", "pass1234");
        const QByteArray text = QByteArray::number(count) + '\n' + records;
        ASSERT_LE(text.size(), BookmarksFile::MaxSize);
        firstName = text.indexOf('\n') + 1;
        writeFile(path, text);
    }
    ASSERT_GT(count, 340000);

    const qint64 readBefore = bytesRead();
    ASSERT_GE(readBefore, 0) << "the kernel's count of bytes read";
    ASSERT_TRUE(resetPeak());
    const qint64 peakBefore = peakKiB();
    reload();
    EXPECT_LT(bytesRead() - readBefore, 1 << 20) << "bytes read of a file of " << count << " bookmarks";
    EXPECT_LT(peakKiB() - peakBefore, 32 * 1024) << "KiB of memory taken";
    EXPECT_EQ(controller->mybookmarkcount, count);
    ASSERT_EQ(menu()->Count(), 4 + BookmarksMenuBuilder::MaxBookmarkEntries);
    EXPECT_EQ(menu()->Item(4)->Text, QStringLiteral("0000000"));
    EXPECT_EQ(menu()->Item(menu()->Count() - 1)->Text, QStringLiteral("0000999"));

    // Another program changes the first name in place: same file, same size. The menu's next opening shows it,
    // again for what the menu shows alone.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(firstName));
        ASSERT_EQ(file.write("renamed"), 7);
    }
    const qint64 readBeforeOpening = bytesRead();
    const QStringList shown = opened();
    EXPECT_LT(bytesRead() - readBeforeOpening, 1 << 20) << "bytes read";
    ASSERT_EQ(shown.size(), BookmarksMenuBuilder::MaxBookmarkEntries);
    EXPECT_EQ(shown.first(), QStringLiteral("renamed"));
    EXPECT_EQ(shown.last(), QStringLiteral("0000999"));
}

// A bookmark whose name is one line as long as the file's bound allows. Its entry measured and laid out the
// whole name at each opening of the menu, which held the window for half a minute and took hundreds of
// megabytes: the entry shows the name's ends around an ellipsis, and connects by the bookmark's own fields.
TEST_F(BookmarksMenu, ANameAsLongAsTheFileAllowsOpensTheMenuWithItsEndsShown)
{
    const QByteArray fields = "\nhost-long\nu\np\n21\nFTP\n/in\n";
    QByteArray name = "Start of it " + QByteArray(BookmarksFile::MaxSize, 'n');
    name.truncate(BookmarksFile::MaxSize - 2 - fields.size() - 12);
    name += " and its end";
    writeFile(defaultBookmarksPath(), "1\n" + name + fields);
    ASSERT_EQ(QFileInfo(defaultBookmarksPath()).size(), BookmarksFile::MaxSize);

    QWidget window;
    QMenuBar *bar = menus().createMenuBar(&window);
    QMenu *bookmarks = nullptr;
    for (QAction *title : bar->actions()) {
        if (title->text() == QStringLiteral("&Bookmarks"))
            bookmarks = title->menu();
    }
    ASSERT_NE(bookmarks, nullptr);
    // Opened as the user opens it: read, built, measured and placed on the screen.
    bookmarks->popup(QPoint(0, 0));
    ASSERT_TRUE(bookmarks->isVisible());
    const QList<QAction *> shown = bookmarks->actions();
    ASSERT_EQ(shown.size(), 5);
    const QString text = shown.at(4)->text();
    EXPECT_LE(text.size(), platform::MessageNameLength);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Start of it nnn"))) << text.left(100).toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("nnn and its end"))) << text.right(100).toStdString();
    EXPECT_TRUE(text.contains(QChar(0x2026))) << "an ellipsis marks the cut";
    EXPECT_LT(bookmarks->width(), bookmarks->screen()->geometry().width()) << "the menu fits the screen";
    bookmarks->hide();

    BookmarkMenuClass *entry = dynamic_cast<BookmarkMenuClass *>(menu()->Item(4));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name.size(), name.size()) << "the bookmark keeps its whole name";
    const int pairsBefore = app.SessionWindowIDManager;
    shown.at(4)->trigger();
    EXPECT_EQ(app.SessionWindowIDManager, pairsBefore + 1);
    EXPECT_EQ(controller->bhost, QStringLiteral("host-long"));
    EXPECT_EQ(controller->binitialpath, QStringLiteral("/in"));
}

// However the file is written, the menu shows it the next time it opens, not only after the next timed reading;
// a file that did not change is not read again for an opening.
TEST_F(BookmarksMenu, AnEditShowsAtTheNextOpeningOfTheMenu)
{
    const QString path = defaultBookmarksPath();
    writeFile(path, "1\n" + rec("a"));
    reload();
    const auto bookmark = [](const char *name) {
        return BookmarkRecord { QString::fromUtf8(name),
            { QStringLiteral("host"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("21"),
                QStringLiteral("FTP"), QStringLiteral("/") } };
    };
    const struct
    {
        const char *writer;
        std::function<void()> write;
        QStringList shown;
    } cases[] = {
        { "the bookmark editor, which rewrites it",
            [&] {
                ASSERT_TRUE(BookmarksFile::write(path, 2, { bookmark("b"), bookmark("c") }));
            },
            { "b", "c" } },
        { "the connect window, which appends",
            [&] {
                BookmarksFile::Text text;
                ASSERT_EQ(BookmarksFile::readText(path, text), BookmarksFile::Reading::Read);
                ASSERT_TRUE(BookmarksFile::append(path, text, bookmark("d")));
            },
            { "b", "c", "d" } },
        { "another program, in place and to the same size",
            [&] {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                const qsizetype at = file.readAll().indexOf("\nc\n");
                ASSERT_GT(at, 0);
                ASSERT_TRUE(file.seek(at + 1));
                ASSERT_EQ(file.write("e"), 1);
            },
            { "b", "e", "d" } },
    };
    for (const auto &c : cases) {
        c.write();
        EXPECT_EQ(opened(), c.shown) << c.writer;
    }

    age(path);
    opened();
    const int readings = controller->bookmarksReadings();
    EXPECT_EQ(opened(), (QStringList { "b", "e", "d" }));
    EXPECT_EQ(opened(), (QStringList { "b", "e", "d" }));
    EXPECT_EQ(controller->bookmarksReadings(), readings) << "an unchanged file is not read again";
}

TEST_F(BookmarksMenu, ABookmarkHandsOverItsOwnValuesWhateverTheyHold)
{
    // A user name and a password holding the tag's old separator, a secure type, and a bookmark named
    // like a command: each connects with exactly its own values.
    writeFile(defaultBookmarksPath(),
        "2\n" + rec("odd", "a#$#b", "#$#p#$#w", "SFTP") + rec("Edit Bookmarks", "u2", "", "FTP"));
    reload();
    const int pairsBefore = app.SessionWindowIDManager;
    menus().choose(entry(QStringLiteral("odd")));
    EXPECT_EQ(app.SessionWindowIDManager, pairsBefore + 1) << "a connection pair is asked for";
    EXPECT_EQ(controller->bhost, QStringLiteral("host-odd"));
    EXPECT_EQ(controller->busername, QStringLiteral("a#$#b"));
    EXPECT_EQ(controller->bpassword, QStringLiteral("#$#p#$#w"));
    EXPECT_EQ(controller->bport, QStringLiteral("21"));
    EXPECT_EQ(controller->bFTP, QStringLiteral("SFTP"));
    EXPECT_EQ(controller->binitialpath, QStringLiteral("/in"));
    EXPECT_TRUE(controller->imabookmark);

    controller->NewConnectWindowTimer->fire();
    ConnectWin *w = controller->NewConnect;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->sslconnection) << "never a silent switch to plain FTP";
    EXPECT_EQ(w->UserField->text(), QStringLiteral("a#$#b"));
    EXPECT_EQ(w->PassField->text(), QStringLiteral("#$#p#$#w"));
    EXPECT_FALSE(controller->imabookmark);

    // Named "Edit Bookmarks", it is a bookmark all the same.
    BookmarkMenuClass *named = nullptr;
    for (int i = 4; i < menu()->Count(); ++i) {
        if (menu()->Item(i)->Text == QStringLiteral("Edit Bookmarks"))
            named = dynamic_cast<BookmarkMenuClass *>(menu()->Item(i));
    }
    ASSERT_NE(named, nullptr);
    menus().choose(named);
    EXPECT_EQ(app.SessionWindowIDManager, pairsBefore + 2);
    EXPECT_EQ(controller->busername, QStringLiteral("u2"));
    EXPECT_EQ(platform::WindowList::instance().find<editbookmarks>(), nullptr);
}

TEST_F(BookmarksMenu, EditAndAddBookmarkOpenTheOneEditor)
{
    writeFile(defaultBookmarksPath(), "1\n" + rec("a"));
    reload();
    menus().choose(entry(QStringLiteral("Edit Bookmarks")));
    editbookmarks *editor = platform::WindowList::instance().find<editbookmarks>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->model()->rowCount(), 1);

    // Open already: the same editor with its own rows, not a fresh reading.
    writeFile(defaultBookmarksPath(), "2\n" + rec("a") + rec("b"));
    reload();
    menus().choose(entry(QStringLiteral("Edit Bookmarks")));
    EXPECT_EQ(platform::WindowList::instance().find<editbookmarks>(), editor);
    EXPECT_EQ(editor->model()->rowCount(), 1);
    EXPECT_EQ(platform::WindowList::instance().frontMost(), editor);

    // "Add Bookmark" twice: two rows "Untitled"; they count once the user types into them.
    menus().choose(entry(QStringLiteral("Add Bookmark")));
    menus().choose(entry(QStringLiteral("Add Bookmark")));
    EXPECT_EQ(editor->model()->rowCount(), 3);
    EXPECT_EQ(editor->mybookmarkcount, 1);
    EXPECT_EQ(editor->model()->index(2, 0).data().toString(), QStringLiteral("Untitled"));
    EXPECT_TRUE(editor->model()->index(2, BookmarksTableModel::Host).data().toString().isEmpty());
}

TEST_F(BookmarksMenu, CommandDAddsABookmarkOnlyWhileDownloadIsNotEnabled)
{
    // The Remote menu's Download shares Command-D with "Add Bookmark" and comes first in the bar.
    platform::MenuModel bar;
    platform::MenuItem *remote
        = bar.root().Append(std::make_unique<platform::MenuItem>(QStringLiteral("ActionsMenu"), "Remote"));
    remote->Append(std::make_unique<platform::MenuItem>(QStringLiteral("RemoteDownload"), "Download", "Cmd+d", false));
    QStringList downloads;
    bool downloadEnabled = false;
    bar.addMenuHandler(QStringLiteral("RemoteDownload"), [&] {
        downloads.append(QStringLiteral("download"));
        return false;
    });
    bar.setEnablingEvent([&] { bar.find(QStringLiteral("RemoteDownload"))->Enabled = downloadEnabled; });
    platform::MenuItem *bookmarks
        = bar.root().Append(std::make_unique<platform::MenuItem>(QStringLiteral("BookmarksMenu"), "Bookmarks"));
    int count = 0;
    BookmarksMenuBuilder builder({ [&] { return count; }, [] {} });
    builder.build(*bookmarks, {});

    const QKeyEvent commandD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    downloadEnabled = true;
    EXPECT_TRUE(bar.dispatchKey(commandD));
    EXPECT_EQ(downloads, QStringList { "download" });
    EXPECT_EQ(platform::WindowList::instance().find<editbookmarks>(), nullptr);

    downloadEnabled = false;
    EXPECT_TRUE(bar.dispatchKey(commandD));
    EXPECT_EQ(downloads.size(), 1);
    editbookmarks *editor = platform::WindowList::instance().find<editbookmarks>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->model()->rowCount(), 1);

    // Command-E edits the bookmarks once there are some.
    const QKeyEvent commandE(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
    editor->close();
    EXPECT_FALSE(bar.dispatchKey(commandE)) << "no bookmarks yet";
    count = 1;
    EXPECT_TRUE(bar.dispatchKey(commandE));
    EXPECT_NE(platform::WindowList::instance().find<editbookmarks>(), nullptr);
}

TEST_F(BookmarksMenu, AnExportDialogHeldOpenOverSeveralReadingsKeepsItsEntry)
{
    const QByteArray before = "2\n" + rec("a") + rec("b");
    const QByteArray during = "3\n" + rec("a") + rec("b") + rec("c");
    writeFile(defaultBookmarksPath(), before);
    reload();
    BookmarkMenuClass *exportEntry = entry(QStringLiteral("Export Bookmarks..."));
    const std::weak_ptr<const bool> alive = exportEntry->lifetime();
    const QString target = QDir::homePath() + QStringLiteral("/Documents/Exported.kvb");

    ScriptedDialogs dialogs;
    dialogs.answerSaveFile(target, [&] {
        // The file changes while the dialog is up, so the readings make the menu anew.
        writeFile(defaultBookmarksPath(), during);
        for (int run = 0; run < 4; ++run)
            reload();
        EXPECT_FALSE(alive.expired()) << "the running entry lives on";
        EXPECT_EQ(
            texts(), (QStringList { "Add Bookmark", "Edit Bookmarks", "Export Bookmarks...", "-", "a", "b", "c" }))
            << "and is no longer in the menu, whose entries are new";
        EXPECT_NE(entry(QStringLiteral("Export Bookmarks...")), exportEntry);
    });
    menus().choose(exportEntry);
    EXPECT_EQ(readFile(target), during) << "the file as it is once a place was chosen";

    // Its command over, the next reading lets it go, even with nothing to make anew.
    EXPECT_FALSE(alive.expired());
    reload();
    EXPECT_TRUE(alive.expired());
}

TEST_F(BookmarksMenu, AMenuHeldOpenKeepsWorkingOverReadingsOfAnUnchangedFile)
{
    writeFile(defaultBookmarksPath(), "1\n" + rec("Work"));
    reload();
    QWidget window;
    QMenuBar *bar = menus().createMenuBar(&window);
    QMenu *bookmarks = nullptr;
    for (QAction *title : bar->actions()) {
        if (title->text() == QStringLiteral("&Bookmarks"))
            bookmarks = title->menu();
    }
    ASSERT_NE(bookmarks, nullptr);
    emit bookmarks->aboutToShow();
    const QList<QAction *> shown = bookmarks->actions();
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown.at(4)->text(), QStringLiteral("Work"));
    EXPECT_FALSE(shown.at(4)->icon().isNull());

    // The user takes more than two seconds to choose.
    reload();
    reload();
    const int pairsBefore = app.SessionWindowIDManager;
    shown.at(4)->trigger();
    EXPECT_EQ(app.SessionWindowIDManager, pairsBefore + 1);
    EXPECT_EQ(controller->bhost, QStringLiteral("host-Work"));
}

} // namespace

// A menu reads "&" as the mark of the next letter's key and a tab as the start of the key shown: a
// bookmark's name shows as it is written, a tab as its code as in every name, and still connects by its record.
TEST_F(BookmarksMenu, ANameIsShownAsItIsWritten)
{
    writeFile(defaultBookmarksPath(), "2\n" + rec("R&D") + rec("a\tb"));
    reload();
    EXPECT_EQ(
        texts(), (QStringList { "Add Bookmark", "Edit Bookmarks", "Export Bookmarks...", "-", "R&&D", "a<U+0009>b" }));
    BookmarkMenuClass *rd = entry(QStringLiteral("R&&D"));
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rd->Name, QStringLiteral("R&D"));
    ASSERT_TRUE(rd->Tag);
    EXPECT_EQ(rd->Tag->host, QStringLiteral("host-R&D"));

    QWidget window;
    QMenuBar *bar = menus().createMenuBar(&window);
    QStringList shown;
    for (QAction *menuAction : bar->actions()) {
        if (menuAction->menu() && menuAction->menu()->title() == QStringLiteral("&Bookmarks")) {
            for (QAction *action : menuAction->menu()->actions())
                shown.append(action->iconText());
        }
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("R&D"))) << shown.join(QLatin1Char('|')).toStdString();
}
