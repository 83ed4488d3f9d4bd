#include "shell/ProgramFixture.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>

namespace {

// A folder and a 120-byte file, so the session has a subfolder to log in to and step back out of.
const QByteArray Listing
    = ScriptedFtpServer::listingLine("sub", 4096, true) + ScriptedFtpServer::listingLine("readme.txt", 120);

// Stands in for the Bookmarks menu's "Add Bookmark", which shares Command-D with Download.
class AddBookmarkStandIn : public platform::MenuItem
{
public:
    // Holds the list by reference, so the fixture's ran must outlive the item; after Append the
    // Bookmarks menu owns it.
    explicit AddBookmarkStandIn(QStringList &ran)
        : MenuItem(QStringLiteral("Add Bookmark"), QStringLiteral("Add Bookmark"), QStringLiteral("Cmd+D"))
        , m_ran(ran)
    { }
    bool hasOwnAction() const override { return true; }
    // Records the item's Name, so a case can tell which of the two Command-D owners ran.
    void Action() override { m_ran.append(Name); }

private:
    QStringList &m_ran;
};

class KeyRoutingTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_TRUE(startListing(server, Listing));
        app->MenuBar()->BookmarksMenu()->Append(std::make_unique<AddBookmarkStandIn>(ran));
        // Download's own handler comes with the download command; the routing is what is tested here.
        app->MenuBar()->addMenuHandler(QStringLiteral("RemoteDownload"), [this] {
            ran.append(QStringLiteral("RemoteDownload"));
            return false;
        });
    }

    ScriptedFtpServer server;
    QStringList ran;
};

TEST_F(KeyRoutingTest, EveryKeyGoesThroughTheOneDispatcher)
{
    // Starting one level down gives Go Back (to /pub) and Go to Root (to /) somewhere to go.
    SessionWin *session = loggedIn(server, QStringLiteral("/pub/sub"));
    ASSERT_EQ(session->session()->path(), QStringLiteral("/pub/sub"));
    // A dialog on the session with a text field, not one of its sheets: the session stays the window the
    // keys go to, so Go Back and Go to Root stay enabled behind it.
    auto *sheet = new QDialog(session);
    auto *field = new QLineEdit(sheet);
    sheet->show();

    enum class Focus { SheetField, FileList };
    // downloadEnabled is the value the enabling hook forces on the Download entry before the key
    // is handled. fieldAfter is empty where undo or cut acted on the field, and "abc" where the
    // key went elsewhere.
    struct Case
    {
        const char *name;
        Focus focus;
        QKeyCombination key;
        bool downloadEnabled;
        QString fieldAfter; // the field held "abc", all selected, typed in one go
        QString pathAfter;
        QStringList ran;
    };
    // Qt on macOS maps ControlModifier to the Command key, which is why the case names say
    // Command.
    const QKeyCombination ctrlZ(Qt::ControlModifier, Qt::Key_Z);
    const QKeyCombination ctrlX(Qt::ControlModifier, Qt::Key_X);
    const QKeyCombination ctrlD(Qt::ControlModifier, Qt::Key_D);
    const Case cases[] = {
        { "Command-Z in a text field undoes there", Focus::SheetField, ctrlZ, false, "", "/pub/sub", {} },
        { "Command-X in a text field cuts there", Focus::SheetField, ctrlX, false, "", "/pub/sub", {} },
        { "Command-Z on the list goes back", Focus::FileList, ctrlZ, false, "abc", "/pub", {} },
        { "Command-X on the list goes to the root", Focus::FileList, ctrlX, false, "abc", "/", {} },
        { "Command-D downloads while Download is enabled", Focus::FileList, ctrlD, true, "abc", "/pub/sub",
            { "RemoteDownload" } },
        { "Command-D adds a bookmark otherwise", Focus::FileList, ctrlD, false, "abc", "/pub/sub", { "Add Bookmark" } },
        { "Command-D in a text field still adds a bookmark", Focus::SheetField, ctrlD, false, "abc", "/pub/sub",
            { "Add Bookmark" } },
        { "Command-K renames nothing with no row selected", Focus::FileList,
            QKeyCombination(Qt::ControlModifier, Qt::Key_K), true, "abc", "/pub/sub", {} },
        { "Command-I: Get Info is never enabled", Focus::FileList, QKeyCombination(Qt::ControlModifier, Qt::Key_I),
            true, "abc", "/pub/sub", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the start: "/pub/sub" listed, the field holding "abc" typed in one go.
        if (session->session()->path() != QLatin1String("/pub/sub")) {
            // The path is reset through the socket rather than with a key, and the wait covers
            // both the path and an idle socket, so the next key never arrives mid-listing.
            session->session()->socket()->ListFiles(QStringLiteral("/pub/sub"), false);
            ASSERT_TRUE(waitUntil([&] {
                return session->session()->path() == QLatin1String("/pub/sub")
                    && session->session()->socket()->IsIdle();
            }));
        }
        field->clear();
        sheet->activateWindow();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("abc"));
        field->selectAll();
        // Every action is re-enabled so that the enabling hook below, not an earlier case, decides
        // what may run.
        for (QAction *item : session->mToolbar->actions())
            item->setEnabled(true);
        // No row selected, which leaves Rename with nothing to act on in the Command-K case.
        session->SelectedCell = false;
        ran.clear();
        // Emptied so that in the cut case, "abc" on the clipboard can only have come from this
        // key.
        QGuiApplication::clipboard()->clear();

        QWidget *target = field;
        if (c.focus == Focus::FileList) {
            session->activateWindow();
            session->FileList->setFocus();
            target = session->FileList;
        }
        // Window activation and focus arrive asynchronously, so the key is sent only once the
        // target really has focus; otherwise it could land on the other widget.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == target; }, 2000));
        // The download button is the toolbar's once the remote commands are in; until then only the
        // stand-in handler matters, enabled or not.
        app->MenuBar()->setEnablingEvent([this, enabled = c.downloadEnabled] {
            // The normal enabling runs first, then Download is forced to the case's value, which
            // decides between the two Command-D owners.
            app->Event_EnableMenuItems();
            app->MenuBar()->RemoteDownload()->Enabled = enabled;
        });
        QTest::keyClick(target, c.key.key(), c.key.keyboardModifiers());
        // Go Back and Go to Root start a listing, so the path is checked only after the socket is
        // idle again.
        EXPECT_TRUE(waitUntil([&] { return session->session()->socket()->IsIdle(); }));
        EXPECT_EQ(field->text(), c.fieldAfter);
        EXPECT_EQ(session->session()->path(), c.pathAfter);
        EXPECT_EQ(ran, c.ran);
        if (c.key == ctrlX && c.focus == Focus::SheetField) {
            // Only cut in the field should fill the clipboard, which was emptied before the key.
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
        }
    }
}

} // namespace

namespace {

TEST_F(KeyRoutingTest, APasswordNeverReachesTheClipboard)
{
    // Has no parent, so it belongs to no session window and is deleted by hand at the end.
    auto *window = new QDialog;
    auto *password = new QLineEdit(window);
    password->setEchoMode(QLineEdit::Password);
    window->show();
    window->activateWindow();
    password->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == password; }, 2000));
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    password->selectAll();
    // A known value beforehand: if copy or cut reached the clipboard, the selected password would
    // replace it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    for (Qt::Key key : { Qt::Key_C, Qt::Key_X }) {
        QTest::keyClick(password, key, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
    // Cut in password mode must not remove the text from the field either.
    EXPECT_EQ(password->text(), QStringLiteral("s3cret"));
    delete window;
}

} // namespace
