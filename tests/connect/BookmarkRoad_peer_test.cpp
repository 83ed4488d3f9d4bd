#include "PairFixture.h"
#include "connect/BookmarkMenuClass.h"
#include "connect/BookmarksListView.h"
#include "connect/BookmarksTableModel.h"
#include "connect/editbookmarks.h"
#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "platform/MenuModel.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"

#include <QFileInfo>
#include <QLabel>

// From a bookmark, made in the editor or found in the bookmarks file, through the Bookmarks menu to a
// session that logs in and lists, against pyftpdlib.
namespace {

class BookmarkRoad : public PairFixture
{
protected:
    void SetUp() override
    {
        PairFixture::SetUp();
        ASSERT_TRUE(TestCa::trusted());
    }

    // Chooses the bookmark in a freshly read menu; the pair's connect window is made as the timer would.
    SessionWin *choose(const QString &name)
    {
        controller->Timer1->fire();
        platform::MenuItem *menu = App::BookmarksMenu();
        for (int i = 4; i < menu->Count(); ++i) {
            if (menu->Item(i)->Text == name) {
                app.menuModel()->choose(menu->Item(i));
                SessionWin *session = controller->NewSession;
                controller->NewConnectWindowTimer->fire();
                return session;
            }
        }
        ADD_FAILURE() << "no bookmark " << name.toStdString() << " in the menu";
        return nullptr;
    }

    static bool listed(SessionWin *session, const QString &name)
    {
        return waitFor([&] { return listedNames(session).contains(name); });
    }
};

TEST_F(BookmarkRoad, ABookmarkWhoseValuesHoldTheOldSeparatorConnectsSecurely)
{
    PyftpdlibServer server;
    PyftpdlibServer::Options options;
    options.security = PyftpdlibServer::Security::TlsControl;
    options.user = QStringLiteral("ann#$#x");
    options.password = QStringLiteral("#$#pass#$# 2");
    ASSERT_TRUE(server.start(options)) << server.errorText().toStdString();
    writeFile(server.account().localFolder + QStringLiteral("/inner/secure.txt"), "s");

    const QByteArray record
        = "Secure\n127.0.0.1\nann#$#x\n#$#pass#$# 2\n" + QByteArray::number(server.account().port) + "\nSFTP\n/inner\n";
    QDir().mkpath(QFileInfo(defaultBookmarksPath()).path());
    QFile file(defaultBookmarksPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n" + record);
    file.close();

    SessionWin *session = choose(QStringLiteral("Secure"));
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(listed(session, QStringLiteral("secure.txt")));
    EXPECT_EQ(session->session()->path(), QStringLiteral("/inner"));
    EXPECT_TRUE(server.receivedCommands().contains(QStringLiteral("AUTH TLS"))) << "never plain FTP";
    EXPECT_TRUE(server.receivedCommands().contains(QStringLiteral("USER ann#$#x")));
    EXPECT_EQ(controller->tempconnectionpasswrd, QStringLiteral("#$#pass#$# 2")) << "the last connection";
}

TEST_F(BookmarkRoad, ABookmarkAddedInTheEditorConnectsFromTheMenu)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    writeFile(account.localFolder + QStringLiteral("/hello.txt"), "h");

    editbookmarks *editor = editbookmarks::instance();
    editor->AddButton_Action();
    editor->bookmarkslist->commitEdit();
    BookmarksTableModel *model = editor->model();
    const int row = model->rowCount() - 1;
    const QStringList values = { QStringLiteral("Mine"), account.host, account.user, account.password,
        QString::number(account.port), QStringLiteral("FTP"), QStringLiteral("/") };
    for (int column = 0; column < values.size(); ++column)
        ASSERT_TRUE(model->setData(model->index(row, column), values.at(column))) << column;
    editor->savetimer->fire();
    editor->close();

    SessionWin *session = choose(QStringLiteral("Mine"));
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(listed(session, QStringLiteral("hello.txt")));
    EXPECT_TRUE(session->session()->isConnected());
}

// A bookmark whose type no connection reads ("FTPS" typed by hand) never logs in on a guess: nothing reaches
// the server, and its connect window waits, filled in and preset to the secure type, saying why.
TEST_F(BookmarkRoad, ABookmarkOfAnUnreadableTypeWaitsForTheUser)
{
    PyftpdlibServer server;
    ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    const PeerAccount account = server.account();
    const QByteArray record = "Typed\n127.0.0.1\n" + account.user.toUtf8() + "\n" + account.password.toUtf8() + "\n"
        + QByteArray::number(account.port) + "\nFTPS\n/\n";
    QDir().mkpath(QFileInfo(defaultBookmarksPath()).path());
    QFile file(defaultBookmarksPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n" + record);
    file.close();

    SessionWin *session = choose(QStringLiteral("Typed"));
    ASSERT_NE(session, nullptr);
    ConnectWin *window = controller->NewConnect;
    ASSERT_NE(window, nullptr);
    QTest::qWait(500);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->PassField->text(), account.password);
    EXPECT_EQ(window->PortField->text(), QString::number(account.port));
    EXPECT_EQ(window->connectiontype->currentText(), QStringLiteral("SFTP"));
    EXPECT_TRUE(window->typeNote->isVisible());
    EXPECT_FALSE(session->session()->socket()->IsConnected());
    EXPECT_TRUE(server.receivedCommands().isEmpty()) << server.receivedCommands().join('|').toStdString();
}

} // namespace
