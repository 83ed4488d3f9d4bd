#include "PairFixture.h"
#include "connect/BookmarksListView.h"
#include "connect/BookmarksTableModel.h"
#include "connect/editbookmarks.h"
#include "platform/FileCodes.h"
#include "platform/OrderlyQuit.h"
#include "platform/ShownName.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>

// The bookmark editor against the bookmarks file: what it shows, and what each edit writes, byte for byte.
namespace {

using platform::MessageButton;

// The bookmarks file's bytes.
QByteArray bookmarksBytes()
{
    return readFile(defaultBookmarksPath());
}

QByteArray rec(const char *name, const char *host, const char *user, const char *password, const char *port = "21",
    const char *type = "FTP", const char *path = "/")
{
    return QByteArray(name) + '\n' + host + '\n' + user + '\n' + password + '\n' + port + '\n' + type + '\n' + path
        + '\n';
}

// Three bookmarks, each with its own password.
const QByteArray Alpha = rec("Alpha", "a.example", "ann", "pa$$ one", "21", "FTP", "/pub");
const QByteArray Beta = rec("Beta", "b.example", "bob", "#$#two#$#", "2121", "SFTP", "");
const QByteArray Gamma = rec("Gamma", "c.example", "", "dr\xc3\xa9i 3", "21", "FTP", "/");

class BookmarkEditor : public PairFixture
{
protected:
    editbookmarks *open(const QByteArray &bytes)
    {
        writeFile(defaultBookmarksPath(), bytes);
        return editbookmarks::instance();
    }

    static QStringList column(editbookmarks *editor, int column, int role = Qt::DisplayRole)
    {
        QStringList values;
        for (int row = 0; row < editor->model()->rowCount(); ++row)
            values.append(editor->model()->index(row, column).data(role).toString());
        return values;
    }

    static QModelIndex cell(editbookmarks *editor, int row, int column) { return editor->model()->index(row, column); }

    // The line edit of the cell being edited.
    static QLineEdit *cellEditor(editbookmarks *editor, const QModelIndex &index)
    {
        return qobject_cast<QLineEdit *>(editor->bookmarkslist->indexWidget(index));
    }

    // The events of a double-click at a point of the list, as the window system delivers them.
    static void doubleClick(editbookmarks *editor, const QPoint &at)
    {
        QWidget *viewport = editor->bookmarkslist->viewport();
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        for (const auto &[type, buttons] : { std::pair { QEvent::MouseButtonPress, Qt::LeftButton },
                 std::pair { QEvent::MouseButtonRelease, Qt::NoButton },
                 std::pair { QEvent::MouseButtonDblClick, Qt::LeftButton },
                 std::pair { QEvent::MouseButtonRelease, Qt::NoButton } }) {
            QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }

    static void doubleClick(editbookmarks *editor, const QModelIndex &index)
    {
        doubleClick(editor, editor->bookmarkslist->visualRect(index).center());
    }

    // Double-clicks the cell as the user does, types over its text and confirms with Return.
    static void typeInto(editbookmarks *editor, const QModelIndex &index, const QString &text)
    {
        doubleClick(editor, index);
        QLineEdit *field = cellEditor(editor, index);
        ASSERT_NE(field, nullptr) << "no editor on row " << index.row() << " column " << index.column();
        field->selectAll();
        QTest::keyClicks(field, text);
        confirm(field);
    }

    // Return in a cell editor: the list takes the text once its queued commit is delivered.
    static void confirm(QLineEdit *field)
    {
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(BookmarkEditor, ShowsEveryBookmarkWithItsPasswordMasked)
{
    editbookmarks *editor = open("3\n" + Alpha + Beta + Gamma);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Bookmarks"));
    EXPECT_EQ(editor->mybookmarkcount, 3);
    EXPECT_EQ(column(editor, BookmarksTableModel::Name), (QStringList { "Alpha", "Beta", "Gamma" }));
    EXPECT_EQ(column(editor, BookmarksTableModel::Port), (QStringList { "21", "2121", "21" }));
    EXPECT_EQ(column(editor, BookmarksTableModel::Type), (QStringList { "FTP", "SFTP", "FTP" }));
    const QString bullets(8, QChar(0x2022));
    EXPECT_EQ(column(editor, BookmarksTableModel::Password), (QStringList { bullets, bullets, bullets }))
        << "the same bullets for every password, whatever its length";
    QStringList headings;
    for (int c = 0; c < BookmarksTableModel::ColumnCount; ++c)
        headings.append(editor->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headings, (QStringList { "Bookmark Name", "Hostname", "Username", "Password", "Port", "Type", "Path" }));

    // No role that a view or a screen reader shows gives a password away.
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < BookmarksTableModel::ColumnCount; ++c) {
            for (int role : { Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::AccessibleTextRole, Qt::StatusTipRole,
                     Qt::WhatsThisRole }) {
                const QString shown = cell(editor, row, c).data(role).toString();
                for (const char *password : { "pa$$ one", "#$#two#$#", "dr\xc3\xa9i 3" })
                    EXPECT_FALSE(shown.contains(QString::fromUtf8(password))) << row << "," << c << " role " << role;
            }
        }
    }
    // The only editor of a password masks it, also while it is edited.
    const QModelIndex password = cell(editor, 1, BookmarksTableModel::Password);
    doubleClick(editor, password);
    QLineEdit *field = cellEditor(editor, password);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->text(), QStringLiteral("#$#two#$#"));
    QTest::keyClick(field, Qt::Key_Escape);

    // The columns share the list's width as laid out, whatever the window's width.
    editor->resize(1000, 500);
    QCoreApplication::processEvents();
    const int width = editor->bookmarkslist->viewport()->width();
    EXPECT_NEAR(editor->bookmarkslist->columnWidth(0), width / 5, 1);
    EXPECT_NEAR(editor->bookmarkslist->columnWidth(3), width / 10, 1);
    EXPECT_EQ(editor->AddButton->geometry().right(), editor->centralWidget()->width() - 21);
}

TEST_F(BookmarkEditor, EditReorderRemoveAndAddRoundTripThroughTheFile)
{
    editbookmarks *editor = open("3\n" + Alpha + Beta + Gamma);

    // An edit is written by the deferred save, every other record unchanged.
    typeInto(editor, cell(editor, 1, BookmarksTableModel::Host), QStringLiteral("b2.example"));
    EXPECT_TRUE(editor->savetimer->isRunning());
    EXPECT_EQ(bookmarksBytes(), "3\n" + Alpha + Beta + Gamma) << "not before the timer";
    editor->savetimer->fire();
    EXPECT_FALSE(editor->savetimer->isRunning());
    const QByteArray beta2 = rec("Beta", "b2.example", "bob", "#$#two#$#", "2121", "SFTP", "");
    EXPECT_EQ(bookmarksBytes(), "3\n" + Alpha + beta2 + Gamma);
    EXPECT_TRUE(platform::FileCodes::matches(defaultBookmarksPath(), QStringLiteral("KvBm"), QStringLiteral("kVr0")));
    EXPECT_FALSE(QFileInfo(defaultBookmarksPath()).permissions()
        & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));

    // A new password is written; the cell still shows bullets.
    typeInto(editor, cell(editor, 0, BookmarksTableModel::Password), QStringLiteral("new one"));
    editor->savetimer->fire();
    const QByteArray alpha2 = rec("Alpha", "a.example", "ann", "new one", "21", "FTP", "/pub");
    EXPECT_EQ(bookmarksBytes(), "3\n" + alpha2 + beta2 + Gamma);
    EXPECT_EQ(cell(editor, 0, BookmarksTableModel::Password).data().toString(), QString(8, QChar(0x2022)));

    // Reordered: the last row goes first.
    editor->bookmarkslist_DragReorderRows(2, 0);
    editor->savetimer->fire();
    EXPECT_EQ(bookmarksBytes(), "3\n" + Gamma + alpha2 + beta2);

    // Removed: written at once.
    editor->bookmarkslist->selectRow(1);
    editor->Okbutton_Action();
    EXPECT_EQ(editor->mybookmarkcount, 2);
    EXPECT_EQ(bookmarksBytes(), "2\n" + Gamma + beta2);

    // Added: the name is typed at once, and written with the next save.
    editor->AddButton_Action();
    const QModelIndex added = cell(editor, 2, BookmarksTableModel::Name);
    QLineEdit *name = cellEditor(editor, added);
    ASSERT_NE(name, nullptr) << "the new row's name is edited at once";
    EXPECT_EQ(name->text(), QStringLiteral("Untitled"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Delta"));
    confirm(name);
    editor->savetimer->fire();
    EXPECT_EQ(bookmarksBytes(), "3\n" + Gamma + beta2 + "Delta\n\n\n\n\n\n\n");

    // A second editor reads back exactly what the first shows.
    const QList<BookmarkRecord> shown = editor->model()->records();
    editor->close();
    EXPECT_EQ(editbookmarks::instance()->model()->records(), shown);
}

TEST_F(BookmarkEditor, APasswordCellLeftAsItWasKeepsThePassword)
{
    editbookmarks *editor = open("2\n" + Alpha + Beta);
    // Opened and confirmed untouched.
    const QModelIndex password = cell(editor, 0, BookmarksTableModel::Password);
    doubleClick(editor, password);
    ASSERT_NE(cellEditor(editor, password), nullptr);
    confirm(cellEditor(editor, password));
    EXPECT_FALSE(editor->savetimer->isRunning());
    // Given the bullets it shows, as a plain cell editor would give them back.
    EXPECT_FALSE(editor->model()->setData(password, QString(8, QChar(0x2022))));
    // Cleared on purpose: the empty password is written.
    editor->bookmarkslist->edit(cell(editor, 1, BookmarksTableModel::Password));
    QLineEdit *field = cellEditor(editor, cell(editor, 1, BookmarksTableModel::Password));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    confirm(field);
    editor->savetimer->fire();
    EXPECT_EQ(bookmarksBytes(), "2\n" + Alpha + rec("Beta", "b.example", "bob", "", "2121", "SFTP", ""));
}

// The type cell offers the two types a connection reads, so no one types "FTPS" into a bookmark that then
// waits for a type; a type that reads as neither shows no choice, and a choice left as it was changes nothing.
TEST_F(BookmarkEditor, TheTypeCellOffersTheTwoTypes)
{
    editbookmarks *editor = open("3\n" + Alpha + rec("Odd", "o.example", "o", "p", "21", "FTPS", "/") + Beta);
    const auto typeEditor = [&](int row) {
        const QModelIndex type = cell(editor, row, BookmarksTableModel::Type);
        doubleClick(editor, type);
        return qobject_cast<QComboBox *>(editor->bookmarkslist->indexWidget(type));
    };
    QComboBox *choice = typeEditor(1);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("FTP"));
    EXPECT_EQ(choice->itemText(1), QStringLiteral("SFTP"));
    EXPECT_EQ(choice->currentIndex(), -1) << "FTPS is neither";
    editor->bookmarkslist->commitEdit();
    EXPECT_FALSE(editor->savetimer->isRunning());

    choice = typeEditor(2);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentText(), QStringLiteral("SFTP"));
    editor->bookmarkslist->commitEdit();
    EXPECT_FALSE(editor->savetimer->isRunning());

    choice = typeEditor(1);
    ASSERT_NE(choice, nullptr);
    choice->setCurrentIndex(1);
    editor->bookmarkslist->commitEdit();
    editor->savetimer->fire();
    EXPECT_EQ(bookmarksBytes(), "3\n" + Alpha + rec("Odd", "o.example", "o", "p", "21", "SFTP", "/") + Beta);
}

TEST_F(BookmarkEditor, DoubleClickEditsTheCellItHit)
{
    editbookmarks *editor = open("3\n" + Alpha + Beta + Gamma);
    // A click on one row, then that row goes; the double-click lands on another cell.
    QTest::mouseClick(editor->bookmarkslist->viewport(), Qt::LeftButton, {},
        editor->bookmarkslist->visualRect(cell(editor, 2, BookmarksTableModel::Path)).center());
    editor->Okbutton_Action();
    ASSERT_EQ(editor->model()->rowCount(), 2);
    typeInto(editor, cell(editor, 0, BookmarksTableModel::Username), QStringLiteral("carl"));
    editor->savetimer->fire();
    EXPECT_EQ(bookmarksBytes(), "2\n" + rec("Alpha", "a.example", "carl", "pa$$ one", "21", "FTP", "/pub") + Beta);

    // Below the last row: no cell, nothing to edit.
    doubleClick(editor, QPoint(5, editor->bookmarkslist->viewport()->height() - 3));
    EXPECT_FALSE(editor->bookmarkslist->isEditing());
}

TEST_F(BookmarkEditor, ClosingOrQuittingWritesWhatIsPending)
{
    const struct
    {
        const char *what;
        std::function<void(editbookmarks *)> edit;
        QByteArray after;
    } cases[] = {
        { "an edit the timer has not written yet",
            [](editbookmarks *e) { e->model()->setData(e->model()->index(0, 0), QStringLiteral("A2")); },
            "2\n" + rec("A2", "a.example", "ann", "pa$$ one", "21", "FTP", "/pub") + Beta },
        { "a cell still being edited",
            [](editbookmarks *e) {
                e->bookmarkslist->edit(e->model()->index(1, BookmarksTableModel::Port));
                auto *field = qobject_cast<QLineEdit *>(e->bookmarkslist->indexWidget(e->model()->index(1, 4)));
                ASSERT_NE(field, nullptr);
                field->selectAll();
                QTest::keyClicks(field, QStringLiteral("990"));
            },
            "2\n" + Alpha + rec("Beta", "b.example", "bob", "#$#two#$#", "990", "SFTP", "") },
        { "a row added and named",
            [](editbookmarks *e) {
                e->AddButton_Action();
                e->model()->setData(e->model()->index(2, 0), QStringLiteral("Delta"));
            },
            "3\n" + Alpha + Beta + "Delta\n\n\n\n\n\n\n" },
        { "a reorder", [](editbookmarks *e) { e->bookmarkslist_DragReorderRows(1, 0); }, "2\n" + Beta + Alpha },
    };
    for (const auto &c : cases) {
        editbookmarks *editor = open("2\n" + Alpha + Beta);
        c.edit(editor);
        editor->CancelButton->click();
        EXPECT_EQ(bookmarksBytes(), c.after) << c.what;
        EXPECT_EQ(platform::WindowList::instance().find<editbookmarks>(), nullptr) << c.what;
    }

    // Nothing changed: closing writes nothing.
    writeFile(defaultBookmarksPath(), "5\n" + Alpha + Beta);
    editbookmarks::instance()->close();
    EXPECT_EQ(bookmarksBytes(), "5\n" + Alpha + Beta);

    // The quit closes the editor before the controller, which names the file.
    editbookmarks *editor = open("2\n" + Alpha + Beta);
    editor->bookmarkslist_DragReorderRows(0, 2);
    ASSERT_TRUE(platform::OrderlyQuit::run());
    controller = nullptr;
    EXPECT_EQ(bookmarksBytes(), "2\n" + Beta + Alpha);
}

// Add, then Close (or a save for another change) without a keystroke in the new row: no bookmark comes of it.
TEST_F(BookmarkEditor, ARowAddedAndLeftUntouchedIsNeverWritten)
{
    const QByteArray before = "2\r\n" + Alpha + Beta;
    const struct
    {
        const char *what;
        std::function<void(editbookmarks *)> then;
        QByteArray after;
    } cases[] = {
        { "closed", [](editbookmarks *e) { e->CancelButton->click(); }, before },
        { "its name confirmed as it was",
            [](editbookmarks *e) {
                auto *name = qobject_cast<QLineEdit *>(e->bookmarkslist->indexWidget(e->model()->index(2, 0)));
                ASSERT_NE(name, nullptr);
                QTest::keyClick(name, Qt::Key_Return);
                QCoreApplication::sendPostedEvents();
                e->CancelButton->click();
            },
            before },
        { "another row reordered and saved",
            [](editbookmarks *e) {
                e->bookmarkslist_DragReorderRows(1, 0);
                e->savetimer->fire();
                EXPECT_EQ(e->model()->rowCount(), 3) << "the new row stays in the editor";
                e->CancelButton->click();
            },
            "2\n" + Beta + Alpha },
    };
    for (const auto &c : cases) {
        editbookmarks *editor = open(before);
        editor->AddButton_Action();
        c.then(editor);
        EXPECT_EQ(bookmarksBytes(), c.after) << c.what;
        EXPECT_EQ(platform::WindowList::instance().find<editbookmarks>(), nullptr) << c.what;
    }
}

// Records the user did not edit keep their bytes when the file is written again, also bytes that are not
// UTF-8: a password saved in Latin-1 by another program still logs in.
TEST_F(BookmarkEditor, RecordsNotEditedKeepTheirBytes)
{
    const QByteArray latin1 = rec("Caf\xe9", "l.example", "j\xfcrgen", "p\xe4ss\xdf", "21", "FTP",
        "/d\xf6"
        "c");
    const QByteArray bad = rec("Bad \xc3", "m.example", "u", "\xff\xfe\x80", "21", "FTP", "/");
    editbookmarks *editor = open("3\n" + latin1 + Alpha + bad);
    typeInto(editor, cell(editor, 1, BookmarksTableModel::Host), QStringLiteral("a2.example"));
    editor->savetimer->fire();
    const QByteArray alpha2 = rec("Alpha", "a2.example", "ann", "pa$$ one", "21", "FTP", "/pub");
    EXPECT_EQ(bookmarksBytes(), "3\n" + latin1 + alpha2 + bad);

    // In a record that is edited, the values left alone keep theirs: only the edited value is new.
    typeInto(editor, cell(editor, 2, BookmarksTableModel::Host), QStringLiteral("m2.example"));
    editor->bookmarkslist_DragReorderRows(0, 3);
    editor->savetimer->fire();
    const QByteArray bad2 = rec("Bad \xc3", "m2.example", "u", "\xff\xfe\x80", "21", "FTP", "/");
    EXPECT_EQ(bookmarksBytes(), "3\n" + alpha2 + bad2 + latin1);

    // A value typed over is written as typed, in UTF-8.
    // (Set through the model: the test's key clicks type ASCII only.)
    editor->model()->setData(cell(editor, 2, BookmarksTableModel::Name), QStringLiteral("Caf\u00e9"));
    editor->savetimer->fire();
    EXPECT_EQ(bookmarksBytes(),
        "3\n" + alpha2 + bad2
            + rec("Caf\xc3\xa9", "l.example", "j\xfcrgen", "p\xe4ss\xdf", "21", "FTP",
                "/d\xf6"
                "c"));
}

TEST_F(BookmarkEditor, ABookmarkAppendedMeanwhileIsKeptByTheNextSave)
{
    editbookmarks *editor = open("2\n" + Alpha + Beta);
    // The connect window's "Add to Bookmarks" while the editor is open.
    ConnectWin *w = makePair();
    w->ServerField->setText(QStringLiteral("127.0.0.1"));
    w->UserField->setText(QStringLiteral("dan"));
    w->PassField->setText(QStringLiteral("third pass"));
    w->PortField->setText(silentPort());
    w->PathField->setText(QStringLiteral("/in"));
    w->bookmarkit->setChecked(true);
    w->ConnectButton->click();
    const QByteArray appended
        = rec("127.0.0.1", "127.0.0.1", "dan", "third pass", silentPort().toUtf8().constData(), "FTP", "/in");
    ASSERT_EQ(bookmarksBytes(), "3\n" + Alpha + Beta + appended);

    // An edit in the editor, then its save: the appended bookmark stays, and joins the rows.
    typeInto(editor, cell(editor, 0, BookmarksTableModel::Name), QStringLiteral("First"));
    editor->savetimer->fire();
    const QByteArray first = rec("First", "a.example", "ann", "pa$$ one", "21", "FTP", "/pub");
    EXPECT_EQ(bookmarksBytes(), "3\n" + first + Beta + appended);
    EXPECT_EQ(editor->model()->rowCount(), 3);
    EXPECT_EQ(editor->mybookmarkcount, 3);

    // Removed in the editor, it stays removed: the next save does not bring it back.
    editor->bookmarkslist->selectRow(2);
    editor->Okbutton_Action();
    EXPECT_EQ(bookmarksBytes(), "2\n" + first + Beta);
}

TEST_F(BookmarkEditor, TheCountWrittenIsTheNumberOfRecordsWritten)
{
    const struct
    {
        const char *what;
        QByteArray before;
        int rows;
        QByteArray afterRemovingTheFirst; // empty: no row to remove
    } cases[] = {
        { "a negative count reads as none", "-2\n" + Alpha + Beta, 0, {} },
        { "a count of letters", "many\n" + Alpha, 0, {} },
        { "an absurd count stops at the end of the file", "2000000000\n" + Alpha + Beta, 2, "1\n" + Beta },
        { "a count below the records", "1\n" + Alpha + Beta, 1, "0\n" },
        { "a record cut short", "2\n" + Alpha + "Beta\nb.example\n", 2, "1\nBeta\nb.example\n\n\n\n\n\n" },
        { "no file", "<none>", 0, {} },
    };
    for (const auto &c : cases) {
        if (c.before == "<none>")
            QFile::remove(defaultBookmarksPath());
        else
            writeFile(defaultBookmarksPath(), c.before);
        editbookmarks *editor = editbookmarks::instance();
        EXPECT_EQ(editor->model()->rowCount(), c.rows) << c.what;
        EXPECT_EQ(editor->mybookmarkcount, c.rows) << c.what;
        if (!c.afterRemovingTheFirst.isEmpty()) {
            editor->bookmarkslist->selectRow(0);
            editor->Okbutton_Action();
            EXPECT_EQ(bookmarksBytes(), c.afterRemovingTheFirst) << c.what;
        } else {
            editor->AddButton_Action();
            editor->bookmarkslist->commitEdit();
            editor->model()->setData(editor->model()->index(c.rows, 0), QStringLiteral("Delta"));
            editor->savetimer->fire();
            EXPECT_EQ(bookmarksBytes(), "1\nDelta\n\n\n\n\n\n\n") << c.what;
        }
        editor->close();
    }
}

TEST_F(BookmarkEditor, RemoveIsEnabledWhileARowIsSelected)
{
    editbookmarks *editor = open("2\n" + Alpha + Beta);
    editor->Timer1->fire();
    EXPECT_FALSE(editor->Okbutton->isEnabled());
    editor->bookmarkslist->selectRow(1);
    editor->Timer1->fire();
    EXPECT_TRUE(editor->Okbutton->isEnabled());
    editor->bookmarkslist->clearSelection();
    editor->Timer1->fire();
    EXPECT_FALSE(editor->Okbutton->isEnabled());
    // Nothing selected: Remove writes nothing.
    editor->Okbutton_Action();
    EXPECT_EQ(bookmarksBytes(), "2\n" + Alpha + Beta);
}

TEST_F(BookmarkEditor, TabReachesEveryButtonAndSpaceRemovesTheSelectedBookmark)
{
    editbookmarks *editor = open("2\n" + Alpha + Beta);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    editor->bookmarkslist->setFocus();
    editor->bookmarkslist->selectRow(1);
    editor->Timer1->fire();

    for (QPushButton *expected : { editor->CancelButton, editor->Okbutton, editor->AddButton }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->text().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), editor->Okbutton);
    QTest::keyClick(editor->Okbutton, Qt::Key_Space);
    EXPECT_EQ(bookmarksBytes(), "1\n" + Alpha);
}

TEST_F(BookmarkEditor, AFileThatIsThereButCannotBeReadIsNotReplaced)
{
    editbookmarks *editor = open("1\n" + Alpha);
    // Something unreadable now stands where the file was.
    QFile::remove(defaultBookmarksPath());
    ASSERT_TRUE(QDir().mkdir(defaultBookmarksPath()));
    ScriptedDialogs dialogs;
    dialogs.answerMessage(MessageButton::Action);
    editor->model()->setData(cell(editor, 0, 0), QStringLiteral("Changed"));
    editor->savetimer->fire();
    EXPECT_TRUE(QFileInfo(defaultBookmarksPath()).isDir());
    ASSERT_EQ(dialogs.messages.size(), 1) << "the user is told the bookmarks were not saved";
    EXPECT_EQ(dialogs.messages[0].message, QStringLiteral("The bookmarks could not be saved."));
    EXPECT_EQ(column(editor, BookmarksTableModel::Name), QStringList { "Changed" }) << "the rows stay for a later save";
    // Once the file can be written again, the next save writes the rows.
    ASSERT_TRUE(QDir().rmdir(defaultBookmarksPath()));
    editor->close();
    EXPECT_EQ(bookmarksBytes(), "1\n" + rec("Changed", "a.example", "ann", "pa$$ one", "21", "FTP", "/pub"));
}

// A bookmark whose name is one line as long as the file's bound allows. Its row drew the whole name at each paint,
// which held the window; every cell shows its value's ends now, and edits it whole. Its cell opened and left as it
// was, the name stays whole: a line edit holds the first 32,767 characters only, and wrote them back as the name.
TEST_F(BookmarkEditor, ANameAsLongAsTheFileAllowsShowsItsEndsAndStaysWhole)
{
    const QByteArray host = QByteArray(200, 'h') + ".example";
    const QByteArray fields = "\n" + host + "\nu\np\n21\nFTP\n/in\n";
    const QByteArray name = "Start " + QByteArray(BookmarksFile::MaxSize - 2 - fields.size() - 14, 'n') + " the end";
    const QByteArray bytes = "1\n" + name + fields;
    ASSERT_EQ(bytes.size(), BookmarksFile::MaxSize);
    editbookmarks *editor = open(bytes);
    ASSERT_EQ(editor->model()->rowCount(), 1);
    editor->bookmarkslist->grab();

    const QChar ellipsis(0x2026);
    const QString shownName = cell(editor, 0, BookmarksTableModel::Name).data().toString();
    EXPECT_LE(shownName.size(), platform::MessageNameLength);
    EXPECT_TRUE(shownName.startsWith(QStringLiteral("Start nnn"))) << shownName.left(100).toStdString();
    EXPECT_TRUE(shownName.endsWith(QStringLiteral("nnn the end"))) << shownName.right(100).toStdString();
    EXPECT_TRUE(shownName.contains(ellipsis));
    EXPECT_EQ(cell(editor, 0, BookmarksTableModel::Name).data(Qt::EditRole).toString().size(), name.size());
    const QString shownHost = cell(editor, 0, BookmarksTableModel::Host).data().toString();
    EXPECT_EQ(shownHost.size(), platform::MessageNameLength);
    EXPECT_TRUE(shownHost.startsWith(QStringLiteral("hhh")) && shownHost.endsWith(QStringLiteral("h.example")));
    EXPECT_TRUE(shownHost.contains(ellipsis));
    EXPECT_EQ(cell(editor, 0, BookmarksTableModel::Host).data(Qt::EditRole).toString(), QString::fromLatin1(host));

    const QModelIndex nameCell = cell(editor, 0, BookmarksTableModel::Name);
    doubleClick(editor, nameCell);
    QLineEdit *field = cellEditor(editor, nameCell);
    ASSERT_NE(field, nullptr);
    confirm(field);
    typeInto(editor, cell(editor, 0, BookmarksTableModel::Username), QStringLiteral("v"));
    editor->savetimer->fire();
    const QByteArray written = bookmarksBytes();
    EXPECT_TRUE(written == "1\n" + name + "\n" + host + "\nv\np\n21\nFTP\n/in\n")
        << "a name of " << written.indexOf('\n', 2) - 2 << " bytes written for one of " << name.size();
}

} // namespace
