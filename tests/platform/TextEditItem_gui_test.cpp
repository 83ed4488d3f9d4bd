/*
 * Checks, with real Qt widgets in a shown and active window, that edit commands run through
 * TextEditItem act on whichever text field has the focus. Clear removes only a selection, and Copy
 * and Cut leave a password field's text and the clipboard untouched. The fixture builds one field
 * of each kind. focus() moves the focus and confirms TextEditItem sees it, and run() fires a
 * short-lived item's action.
 */
#include "platform/TextEditItem.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using platform::TextEditItem;

namespace {

// A window with one field of each kind; the field under test gets the focus.
class Fields : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *field : std::initializer_list<QWidget *> { line, password, plain, rich })
            layout->addWidget(field);
        // The hidden echo mode is what makes this field's text count as hidden for Copy and Cut.
        password->setEchoMode(QLineEdit::Password);
        window.show();
        window.activateWindow();
        // A field only gets the application focus in an active window; without this wait, the
        // check in focus() would fail for every case.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void focus(QWidget *field)
    {
        field->setFocus();
        // Commands act on the field focusedTextField reports, so this proves the command lands in
        // the intended field and not in the previous one.
        ASSERT_EQ(TextEditItem::focusedTextField(), field);
    }

    static void run(TextEditItem::Command command)
    {
        // A fresh item per command, destroyed right after Action(); only the command argument
        // matters to these tests.
        TextEditItem item(QStringLiteral("Edit"), QStringLiteral("Edit"), QString(), command);
        item.Action();
    }

    // Declared before the fields so it exists when they take it as parent; its destructor deletes
    // all four children.
    QWidget window;
    QLineEdit *line = new QLineEdit(&window);
    QLineEdit *password = new QLineEdit(&window);
    QPlainTextEdit *plain = new QPlainTextEdit(&window);
    QTextEdit *rich = new QTextEdit(&window);
};

} // namespace

TEST_F(Fields, ClearTakesTheSelectionAndNothingElse)
{
    // Each field kind sets text, selects and reads back differently, so a case carries its own
    // accessors.
    struct Case
    {
        const char *what;
        QWidget *field;
        std::function<void(const QString &)> setText;
        std::function<void(int from, int to)> select;
        std::function<QString()> text;
    };
    const Case cases[] = {
        { "line edit", line, [this](const QString &t) { line->setText(t); },
            [this](int from, int to) { line->setSelection(from, to - from); }, [this] { return line->text(); } },
        { "plain text edit", plain, [this](const QString &t) { plain->setPlainText(t); },
            [this](int from, int to) {
                // Placing the cursor at from and moving it to `to` with KeepAnchor selects [from,
                // to); for (1, 3) that is "bc".
                QTextCursor cursor = plain->textCursor();
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                plain->setTextCursor(cursor);
            },
            [this] { return plain->toPlainText(); } },
        { "text edit", rich, [this](const QString &t) { rich->setPlainText(t); },
            [this](int from, int to) {
                QTextCursor cursor = rich->textCursor();
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                rich->setTextCursor(cursor);
            },
            [this] { return rich->toPlainText(); } },
    };
    for (const Case &c : cases) {
        focus(c.field);
        c.setText(QStringLiteral("abcdef"));
        // The cursor before "a", nothing selected: the next character stays.
        c.select(0, 0);
        run(TextEditItem::Command::Clear);
        EXPECT_EQ(c.text(), QStringLiteral("abcdef")) << c.what;
        // Selects "bc" in "abcdef", so Clear must leave "a" followed by "def".
        c.select(1, 3);
        run(TextEditItem::Command::Clear);
        EXPECT_EQ(c.text(), QStringLiteral("adef")) << c.what;
    }
}

TEST_F(Fields, AHiddenTextIsNeitherCopiedNorCut)
{
    // A known clipboard text makes any copy or cut from the password field show up as a change.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    focus(password);
    password->setText(QStringLiteral("secret"));
    password->selectAll();
    run(TextEditItem::Command::Copy);
    run(TextEditItem::Command::Cut);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(password->text(), QStringLiteral("secret"));

    // A visible text is, by the same entries.
    focus(line);
    line->setText(QStringLiteral("visible"));
    line->selectAll();
    // The same Cut on a visible field does fill the clipboard and empty the field, so the refusal
    // above comes from the hidden echo mode only.
    run(TextEditItem::Command::Cut);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("visible"));
    EXPECT_EQ(line->text(), QString());
}
