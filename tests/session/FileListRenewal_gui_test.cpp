#include "SessionFixture.h"
#include "platform/DragOut.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFtpServer.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <memory>

// After a large folder the window puts a new file list in the old one's place (Qt's tree view keeps its
// table of rows at its largest): the user and the window must not tell the two apart.

namespace {

const QByteArray RootListing
    = ScriptedFtpServer::listingLine("pub", 4096, true) + ScriptedFtpServer::listingLine("readme.txt", 120);

// A server that logs anyone in; its folder /rowsN lists N files, every other folder the two rows of the root.
// Uploads are taken whole.
bool startSizedFolders(ScriptedFtpServer &server)
{
    if (!server.start())
        return false;
    server.scriptLogin();
    auto folder = std::make_shared<QByteArray>("/");
    server.answer("CWD *", [folder](ScriptedFtpServer &s, const QByteArray &command) {
        *folder = command.mid(4);
        s.reply("250 Folder changed.");
    });
    server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
    server.answer("LIST*", [folder](ScriptedFtpServer &s, const QByteArray &) {
        const QByteArray listing
            = folder->startsWith("/rows") ? ScriptedFtpServer::manyEntriesListing(folder->mid(5).toInt()) : RootListing;
        s.reply("150 Here it comes.");
        s.sendData(listing, [&s] { s.reply("226 Done."); });
    });
    server.answer("STOR *", [](ScriptedFtpServer &s, const QByteArray &) {
        s.reply("150 Send it.");
        s.receiveData([&s](const QByteArray &) { s.reply("226 Stored."); });
    });
    return true;
}

QString rowsFolder(int rows)
{
    return QStringLiteral("/rows") + QString::number(rows);
}

class FileListRenewalTest : public SessionFixture
{
protected:
    // A session showing the root; progress shows in its strip, which lies over the list, and no sheet takes
    // the window's activation away.
    SessionWin *loggedIn(ScriptedFtpServer &server)
    {
        controller->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
        SessionWin *session = newSession();
        session->Start(
            QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, QString());
        EXPECT_TRUE(shows(session, QStringLiteral("/"), 2));
        return session;
    }

    // Whether the window came to show the folder with this many rows, drawn: its list has laid them out.
    static bool shows(SessionWin *session, const QString &path, int rows)
    {
        const bool listed = waitFor([&] {
            return session->session()->path() == path && session->session()->socket()->IsIdle()
                && session->FileList->listModel()->rowCount() == rows;
        });
        session->grab();
        return listed;
    }

    static bool show(SessionWin *session, const QString &path, int rows)
    {
        session->session()->socket()->ListFiles(path, true);
        return shows(session, path, rows);
    }

    static bool focusOn(SessionWin *session)
    {
        session->activateWindow();
        session->FileList->setFocus();
        return waitFor([&] { return session->FileList->hasFocus(); });
    }

    // Names a widget of the window; the file list and everything in it are "list", whichever list it is.
    static QString nameOf(SessionWin *session, const QObject *object)
    {
        for (const QObject *o = object; o; o = o->parent()) {
            if (o == session->FileList)
                return QStringLiteral("list");
        }
        return QString::number(quintptr(object), 16) + QLatin1Char(' ') + object->metaObject()->className();
    }

    // The widgets Tab can reach, in the window's focus chain.
    static QStringList focusChain(SessionWin *session)
    {
        QStringList chain;
        QWidget *w = session;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                chain.append(nameOf(session, w));
            w = w->nextInFocusChain();
        } while (w && w != session);
        return chain;
    }

    // The content's child widgets, bottom to top. Not its other children: Qt parents there now and then an
    // animation of a widget's geometry, which comes and goes with its own timer.
    static QStringList stacking(SessionWin *session)
    {
        QStringList order;
        for (const QObject *child : session->centralWidget()->children()) {
            if (child->isWidgetType())
                order.append(nameOf(session, child));
        }
        return order;
    }

    // Where Tab takes the focus from the list, three times forward, then three times back.
    static QStringList tabStops(SessionWin *session)
    {
        QStringList stops;
        for (const Qt::Key key :
            { Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab }) {
            QTest::keyClick(QApplication::focusWidget(), key);
            stops.append(QApplication::focusWidget() ? nameOf(session, QApplication::focusWidget()) : QString());
        }
        return stops;
    }

    static void mouse(QWidget *target, QEvent::Type type, const QPoint &at, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    // Presses the row and moves the mouse with the button held until the list starts its drag.
    static void dragRow(FileListView *list, int row)
    {
        const QPoint at = list->visualRect(list->listModel()->index(row, 0)).center();
        QWidget *viewport = list->viewport();
        mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(viewport, QEvent::MouseMove, at + QPoint(4, 0), Qt::LeftButton);
        mouse(viewport, QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 20, 0), Qt::LeftButton);
        mouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
};

// The new list takes the old one's place, focus, tab stop, looks and model, and everything the user does in
// it reaches the window as before.
TEST_F(FileListRenewalTest, ARenewedListIsTheOldOneToTheUserAndTheWindow)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startSizedFolders(server));
    SessionWin *session = loggedIn(server);
    // Two fields, Tab's stops before and after the list (the window has no other).
    auto *before = new QLineEdit(session->centralWidget());
    auto *after = new QLineEdit(session->centralWidget());
    before->show();
    after->show();
    QWidget::setTabOrder(before, session->FileList);
    QWidget::setTabOrder(session->FileList, after);
    ASSERT_TRUE(focusOn(session));
    const QStringList chain = focusChain(session);
    const QStringList stacked = stacking(session);
    const QStringList stops = tabStops(session);
    session->FileList->header()->resizeSection(1, 77);
    const QString widths = session->FileList->columnWidthsText();
    const QList<int> actualWidths = session->FileList->actualColumnWidths();
    const QByteArray header = session->FileList->header()->saveState();
    const QRect geometry = session->FileList->geometry();
    const FileListModel *model = session->FileList->listModel();

    ASSERT_TRUE(show(session, rowsFolder(20000), 20000));
    const QPointer<FileListView> old = session->FileList;
    session->FileList->selectAll();
    // The user works in another window meanwhile: the list keeps the focus the window gives back.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitFor([&] { return elsewhere.isActiveWindow(); }));
    session->remote_GoBack();
    ASSERT_TRUE(shows(session, QStringLiteral("/"), 2));
    FileListView *list = session->FileList;
    ASSERT_NE(list, old.data());
    ASSERT_TRUE(waitFor([&] { return old.isNull(); }));
    EXPECT_EQ(session->focusWidget(), list);
    session->activateWindow();
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == list; }));

    EXPECT_EQ(list->listModel(), model);
    EXPECT_EQ(list->model(), model);
    EXPECT_EQ(model->parent(), list);
    EXPECT_EQ(list->parentWidget(), session->centralWidget());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->geometry(), geometry);
    EXPECT_EQ(list->columnWidthsText(), widths);
    EXPECT_EQ(list->actualColumnWidths(), actualWidths);
    EXPECT_EQ(list->header()->saveState(), header);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list->selectedRows().isEmpty());
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_EQ(focusChain(session), chain);
    EXPECT_EQ(stacking(session), stacked);
    EXPECT_EQ(tabStops(session), stops);
    EXPECT_EQ(QApplication::focusWidget(), list);

    // Keys: the first Home picks the first row, Return opens it.
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->selectedRows(), QList<int> { 0 });
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(shows(session, QStringLiteral("/pub"), 2));
    ASSERT_EQ(session->FileList, list) << "a small folder after a small one keeps its list";

    // A double-click opens the row clicked.
    const QPoint pub = list->visualRect(model->index(0, 0)).center();
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
             QEvent::MouseButtonRelease })
        mouse(list->viewport(), type, pub, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
    ASSERT_TRUE(shows(session, QStringLiteral("/pub/pub"), 2));

    // A row dragged out goes to the window's drag.
    int dragged = 0;
    session->rowDrag->setDragStandIn([&](platform::DragOutSession &, const QMimeData &) {
        ++dragged;
        return false;
    });
    dragRow(list, 1);
    EXPECT_EQ(dragged, 1);

    // A file dropped on the list is uploaded.
    {
        ScriptedDialogs dialogs;
        const QString local = QDir::home().filePath(QStringLiteral("up.txt"));
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("up");
        file.close();
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(local) });
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
        ASSERT_TRUE(waitFor([&] {
            return server.commands().contains("STOR up.txt") && session->session()->socket()->IsIdle()
                && !session->session()->isRunningOperation();
        })) << server.commands().join(' ').toStdString();
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }

    // A column the user resized is remembered as the mouse moves over the list.
    list->header()->resizeSection(0, 150);
    mouse(list->viewport(), QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    EXPECT_EQ(controller->sessioncolumn1width, QStringLiteral("150"));
    EXPECT_EQ(session->FileList, list);
    EXPECT_TRUE(errorSheets(session).isEmpty()) << firstErrorText(session);
}

// A list is renewed only when it laid out at least 10,000 rows and the new folder has at most half as many.
TEST_F(FileListRenewalTest, OnlyAFolderOfAtMostHalfTheRowsOfALargeOneRenewsTheList)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startSizedFolders(server));
    SessionWin *session = loggedIn(server);
    ASSERT_TRUE(focusOn(session));
    struct Step
    {
        int rows;
        bool renewed;
    };
    const Step steps[] = {
        { 20000, false }, // a larger folder
        { 20000, false }, // the same again
        { 10001, false }, // more than half of the 20,000 laid out
        { 10000, true },
        { 5001, false }, // the new list laid out 10,000
        { 5000, true },
        { 3, false }, // the new list laid out 5,000: too few to matter
        { 2, false },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.rows);
        FileListView *before = session->FileList;
        ASSERT_TRUE(show(session, rowsFolder(step.rows), step.rows));
        EXPECT_EQ(session->FileList != before, step.renewed);
        EXPECT_EQ(QApplication::focusWidget(), session->FileList);
    }
}

// Another folder shows from its first row; the same folder listed again (a refresh, a keep-alive tick) stays
// where the user scrolled it.
TEST_F(FileListRenewalTest, AnotherFolderShowsFromItsFirstRow)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(startSizedFolders(server));
    SessionWin *session = loggedIn(server);
    ASSERT_TRUE(show(session, rowsFolder(500), 500));
    session->FileList->scrollToBottom();
    const int scrolled = session->FileList->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    ASSERT_TRUE(show(session, rowsFolder(500), 500));
    EXPECT_EQ(session->FileList->verticalScrollBar()->value(), scrolled);
    ASSERT_TRUE(show(session, rowsFolder(400), 400));
    EXPECT_EQ(session->FileList->verticalScrollBar()->value(), 0);
}

// Never while a drag runs from the list or over it, or while one of its handlers waits in a loop of its own:
// the old list would be deleted under its own feet. The next listing renews it.
TEST_F(FileListRenewalTest, NoListIsRenewedWhileItIsInUse)
{
    enum class Use { DragOut, DragOver, KeyHandler };
    for (const Use use : { Use::DragOut, Use::DragOver, Use::KeyHandler }) {
        SCOPED_TRACE(int(use));
        ScriptedFtpServer server;
        ASSERT_TRUE(startSizedFolders(server));
        SessionWin *session = loggedIn(server);
        ASSERT_TRUE(show(session, rowsFolder(20000), 20000));
        const QPointer<FileListView> old = session->FileList;
        bool listedInUse = false;
        bool keptInUse = false;
        auto listSmall = [&] {
            listedInUse = show(session, rowsFolder(3), 3);
            keptInUse = session->FileList == old;
        };

        QMimeData files;
        files.setUrls({ QUrl::fromLocalFile(QDir::homePath()) });
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QMetaObject::Connection keyWait;
        switch (use) {
        case Use::DragOut:
            session->rowDrag->setDragStandIn([&](platform::DragOutSession &, const QMimeData &) {
                listSmall();
                return false;
            });
            dragRow(old, 0);
            break;
        case Use::DragOver:
            QCoreApplication::sendEvent(old->viewport(), &enter);
            listSmall();
            if (old) {
                QDragLeaveEvent leave;
                QCoreApplication::sendEvent(old->viewport(), &leave);
            }
            break;
        case Use::KeyHandler:
            keyWait = QObject::connect(old, &FileListView::keyDown, [&] { listSmall(); });
            QTest::keyClick(old, Qt::Key_Shift);
            QObject::disconnect(keyWait);
            break;
        }
        EXPECT_TRUE(listedInUse);
        EXPECT_TRUE(keptInUse);
        ASSERT_FALSE(old.isNull());
        EXPECT_EQ(session->FileList, old.data());

        session->remote_RefreshList();
        ASSERT_TRUE(shows(session, rowsFolder(3), 3));
        EXPECT_NE(session->FileList, old.data());
        EXPECT_TRUE(waitFor([&] { return old.isNull(); }));
        session->close();
    }
}

} // namespace
