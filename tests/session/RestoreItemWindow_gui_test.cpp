#include "SessionFixture.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "dialogs/RestoreItemWindow.h"
#include "shell/AppImages.h"
#include "support/BackupRecords.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

// The restore window on a session that is not connected: what it lists from the session's records, its two
// steps, and what it hands back. Uploads against real servers are the peer tests'.
namespace {

using platform::MessageButton;

class RestoreItemWindowTest : public SessionFixture
{
protected:
    // A session showing /www whose backups list holds these records.
    SessionWin *sessionWith(const QList<BackupRecord> &records, int id = 5)
    {
        SessionWin *session = newSession();
        session->MyWindowID = id;
        session->session()->setPath(QStringLiteral("/www"));
        session->session()->setBackups(records);
        session->show();
        return session;
    }

    static RestoreItemWindow *openOn(SessionWin *session)
    {
        session->remote_RestoreItem();
        return platform::WindowList::instance().find<RestoreItemWindow>();
    }

    static QList<QStringList> rows(const RestoreItemWindow *window)
    {
        QList<QStringList> found;
        for (int i = 0; i < window->FileList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = window->FileList->topLevelItem(i);
            QStringList cells;
            for (int c = 0; c < window->FileList->columnCount(); ++c)
                cells.append(item->text(c));
            found.append(cells);
        }
        return found;
    }

    static QStringList headings(const RestoreItemWindow *window)
    {
        QStringList found;
        for (int c = 0; c < window->FileList->columnCount(); ++c)
            found.append(window->FileList->headerItem()->text(c));
        return found;
    }

    static bool showsPicture(const QTreeWidgetItem *item, const QPixmap &picture)
    {
        return item->icon(0).pixmap(QSize(16, 16)).toImage() == QIcon(picture).pixmap(QSize(16, 16)).toImage();
    }

    static void select(RestoreItemWindow *window, int row)
    {
        window->FileList->setCurrentItem(window->FileList->topLevelItem(row));
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    const QList<BackupRecord> records {
        backupRecord("/www", "index.html", "2026-01-01 10:00:00", "File", "10B", ":B:1:index.html"),
        backupRecord("/www", "img", "2026-01-01 10:00:00", "Directory", "4K", ":B:1:img"),
        backupRecord("/pub", "index.html", "2026-01-02 10:00:00", "File", "99B", ":B:2:index.html"),
        backupRecord("/WWW", "index.html", "2026-01-03 10:00:00", "File", "20B", ":B:3:index.html"),
        backupRecord("/www/", "stray", "2026-01-03 10:00:00", "File", "1B", ":B:3:stray"),
        backupRecord("/www", "index.html", "2026-01-04 10:00:00", "File", "1.5MB", ":B:4:index.html"),
        backupRecord("/www", "feed", "2026-01-05 10:00:00", "Link", "1B", ":B:5:feed"),
        backupRecord("/www", "odd", "2026-01-05 10:00:00", "", "1B", ":B:5:odd"),
    };
};

} // namespace

TEST_F(RestoreItemWindowTest, StepOneListsEachItemOfTheFolderOnceThenStepTwoItsVersionsOldestFirst)
{
    SessionWin *session = sessionWith(records);
    App::instance()->RestoreItemWindowIDManager = 41;
    QPointer<RestoreItemWindow> window = openOn(session);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), session);
    EXPECT_EQ(window->windowTitle(), session->windowTitle());
    EXPECT_EQ(window->windowRole(), platform::WindowRole::SessionDialog) << "the update installer hides it";
    EXPECT_EQ(window->size(), QSize(400, 282));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->MyWindowID, 42);
    EXPECT_EQ(window->restoretitle->text(), QStringLiteral("Select an item to restore..."));
    EXPECT_EQ(window->Okbutton->text(), QStringLiteral("Select Item"));
    EXPECT_EQ(headings(window), (QStringList { "Name" }));
    EXPECT_EQ(rows(window), (QList<QStringList> { { "index.html" }, { "img" }, { "feed" }, { "odd" } }));
    EXPECT_TRUE(showsPicture(window->FileList->topLevelItem(0), AppImages::tinydoc()));
    for (int row : { 1, 2, 3 })
        EXPECT_TRUE(showsPicture(window->FileList->topLevelItem(row), AppImages::tinyfolder())) << row;

    // Select Item before the timer has disabled it, with nothing chosen: nothing happens.
    EXPECT_TRUE(window->Okbutton->isEnabled());
    window->Okbutton->click();
    EXPECT_EQ(window->Okbutton->text(), QStringLiteral("Select Item"));
    EXPECT_EQ(rows(window).size(), 4);
    window->Timer1->fire();
    EXPECT_FALSE(window->Okbutton->isEnabled());
    select(window, 0);
    window->Timer1->fire();
    EXPECT_TRUE(window->Okbutton->isEnabled());

    window->Okbutton->click();
    EXPECT_EQ(window->RestoreThisItem, QStringLiteral("index.html"));
    EXPECT_EQ(window->Okbutton->text(), QStringLiteral("Restore"));
    EXPECT_EQ(window->restoretitle->text(), QStringLiteral("Now select a version to restore"));
    EXPECT_EQ(headings(window), (QStringList { "Name", "Size", "Backup Date" }));
    EXPECT_EQ(rows(window),
        (QList<QStringList> { { "index.html", "10B", "2026-01-01 10:00:00" },
            { "index.html", "20B", "2026-01-03 10:00:00" }, { "index.html", "1.5MB", "2026-01-04 10:00:00" } }));
    const int width = window->FileList->viewport()->width();
    EXPECT_EQ(window->FileList->header()->sectionSize(0), width * 40 / 100);
    EXPECT_EQ(window->FileList->header()->sectionSize(1), width * 15 / 100);
    window->Timer1->fire();
    EXPECT_FALSE(window->Okbutton->isEnabled());

    // Restore hands the chosen version's copy, its name and the folder it was chosen in to the session, then
    // closes. This session is not connected, so it says why nothing went out.
    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    QSignalSpy handed(window.data(), &RestoreItemWindow::restoreRequested);
    select(window, 1);
    window->Timer1->fire();
    window->Okbutton->click();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first(), (QVariantList { "/www", ":B:3:index.html", "index.html" }));
    flushDeletes();
    EXPECT_TRUE(window.isNull());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("The item 'index.html' was not restored."));
    EXPECT_FALSE(session->session()->isRunningOperation());
}

TEST_F(RestoreItemWindowTest, CancelAndEscapeCloseEitherStepAndEachWindowTakesTheNextNumber)
{
    SessionWin *session = sessionWith(records);
    const int before = App::instance()->RestoreItemWindowIDManager;
    QPointer<RestoreItemWindow> first = openOn(session);
    EXPECT_EQ(first->MyWindowID, before + 1);
    EXPECT_TRUE(first->Timer1->isRunning());
    EXPECT_EQ(first->Timer1->period(), 100);
    EXPECT_TRUE(session->session()->isAskingUser()) << "the keep-alive lists nothing while the user chooses";
    QSignalSpy handed(first.data(), &RestoreItemWindow::restoreRequested);
    first->CancelButton->click();
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_FALSE(session->session()->isAskingUser());

    QPointer<RestoreItemWindow> second = openOn(session);
    EXPECT_EQ(second->MyWindowID, before + 2);
    select(second, 1);
    second->Okbutton->click();
    EXPECT_EQ(rows(second), (QList<QStringList> { { "img", "4K", "2026-01-01 10:00:00" } }));
    QTest::keyClick(second->FileList, Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(second.isNull());
}

// A session deleted with its restore window open: the window's end gives the session's question back, so it
// must go while the session is still whole, not from the base class's destructor after the session's own.
TEST_F(RestoreItemWindowTest, ASessionDeletedWithItsWindowOpenIsWholeWhileTheWindowGoes)
{
    SessionWin *session = sessionWith(records);
    QPointer<RestoreItemWindow> window = openOn(session);
    ASSERT_FALSE(window.isNull());
    QObject *asObject = session;
    bool wholeWhenTheWindowWent = false;
    QObject::connect(window.data(), &QObject::destroyed,
        [&] { wholeWhenTheWindowWent = dynamic_cast<SessionWin *>(asObject) != nullptr; });
    delete session;
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(wholeWhenTheWindowWent);
}

// Unselected rows 0, 2, 4 are painted blue; the others, and a selected row, are left to the list.
TEST_F(RestoreItemWindowTest, EvenRowsArePaintedBlueUnlessSelected)
{
    SessionWin *session = sessionWith(records);
    RestoreItemWindow *window = openOn(session);
    const auto colourOf = [window](int row) {
        const QRect cell = window->FileList->visualItemRect(window->FileList->topLevelItem(row));
        const QImage shot = window->FileList->viewport()->grab().toImage();
        return shot.pixelColor(cell.right() - 4, cell.center().y());
    };
    const QColor blue(237, 243, 254);
    EXPECT_EQ(colourOf(0), blue);
    EXPECT_NE(colourOf(1), blue);
    EXPECT_EQ(colourOf(2), blue);
    EXPECT_NE(colourOf(3), blue);
    select(window, 2);
    EXPECT_NE(colourOf(2), blue);
    EXPECT_EQ(colourOf(0), blue);
    window->CancelButton->click();
}

// The session refuses what it must not upload and says why: a version chosen in another folder than the
// one it shows now (the menus' keys reach it behind the window), a name that is no name, a busy or closed
// connection.
TEST_F(RestoreItemWindowTest, TheSessionTellsWhyNothingWasRestored)
{
    ASSERT_TRUE(DataPaths::makeFolders());
    const QString copy = platform::ColonPath::resolve(DataPaths::BackupsFolder) + QStringLiteral("/batch/index.html");
    QDir().mkpath(QFileInfo(copy).path());
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const QString location = QStringLiteral(":Tarvel Quenby Data:Backups:batch:index.html");
    SessionWin *session = sessionWith({ backupRecord("/www", "index.html", "d", "File", "4B", location) });

    struct Case
    {
        QString chosenIn;
        QString name;
        QString explanation;
    };
    const Case cases[] = {
        { "/other", "index.html", "The window shows the folder /www now, not /other, where the version was chosen." },
        { "/www", "../index.html", "Its recorded name is not the name of one item in a folder." },
        { "/www", "a/b", "Its recorded name is not the name of one item in a folder." },
        { "/www", "index.html", "The connection is closed." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ScriptedDialogs dialogs;
        dialogs.answerMessage(MessageButton::Action);
        session->remote_RestoreUploader(location, c.name, c.chosenIn);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages.first().message, QStringLiteral("The item '%1' was not restored.").arg(c.name));
        EXPECT_EQ(dialogs.messages.first().explanation, c.explanation);
        EXPECT_EQ(dialogs.messages.first().parent, session);
        EXPECT_FALSE(session->session()->isRunningOperation());
    }
}

namespace {

// The keyboard alone: with one item, Down chooses it in either step, Return moves on, and Restore is offered. While the
// window is up its session's list waits; when it goes, the list has the keyboard again.
TEST_F(RestoreItemWindowTest, TheKeyboardAloneChoosesTheOnlyItemAndComesBackToTheSession)
{
    SessionWin *session = sessionWith({ records.first() });
    session->activateWindow();
    session->FileList->setFocus();
    ASSERT_TRUE(waitFor([&] { return session->FileList->hasFocus(); }));
    QPointer<RestoreItemWindow> window = openOn(session);
    ASSERT_TRUE(waitFor([&] { return window->FileList->hasFocus(); }));
    EXPECT_FALSE(session->FileList->isEnabled());
    for (int step = 0; step < 2; ++step) {
        ASSERT_EQ(window->FileList->topLevelItemCount(), 1);
        EXPECT_FALSE(window->FileList->currentIndex().isValid()) << "step " << step;
        QTest::keyClick(window->FileList, Qt::Key_Down);
        EXPECT_TRUE(window->FileList->topLevelItem(0)->isSelected()) << "step " << step;
        // Return chooses at once, before the button's timer has followed the selection.
        if (step == 0) {
            QTest::keyClick(window->FileList, Qt::Key_Return);
            EXPECT_EQ(window->Okbutton->text(), QStringLiteral("Restore"));
            continue;
        }
        window->Timer1->fire();
        EXPECT_TRUE(window->Okbutton->isEnabled());
    }
    EXPECT_EQ(window->Okbutton->text(), QStringLiteral("Restore"));
    window->CancelButton->click();
    EXPECT_TRUE(session->FileList->isEnabled());
    EXPECT_TRUE(waitFor([&] { return session->FileList->hasFocus(); }));
}

} // namespace
