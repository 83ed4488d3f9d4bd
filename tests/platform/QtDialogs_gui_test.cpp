#include "platform/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using platform::MessageBox;
using platform::MessageButton;

namespace {

// Presses the button of that caption (Escape when empty) in the message box once it shows, and notes
// its texts when every label of the box shows them as plain text.
void pressWhenShown(const QString &caption, QString *seenText = nullptr)
{
    QTimer::singleShot(0, [caption, seenText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            pressWhenShown(caption, seenText);
            return;
        }
        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        const bool plain = std::all_of(
            labels.begin(), labels.end(), [](const QLabel *label) { return label->textFormat() == Qt::PlainText; });
        if (seenText && box->textFormat() == Qt::PlainText && plain)
            *seenText = box->text() + QLatin1Char('|') + box->informativeText();
        if (caption.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == caption)
                button->click();
        }
    });
}

} // namespace

TEST(QtDialogs, MessageBoxReportsWhichButtonWasPressed)
{
    platform::QtDialogs dialogs;
    MessageBox box;
    box.message = QStringLiteral("Replace <b>a.txt</b>?");
    box.explanation = QStringLiteral("It exists in <i>/pub</i>.");
    box.actionButton = QStringLiteral("Replace");
    box.cancelButton = QStringLiteral("Cancel");
    box.alternateButton = QStringLiteral("Replace All");

    struct Case
    {
        const char *press;
        MessageButton answer;
    };
    for (const Case &c : { Case { "Replace", MessageButton::Action }, Case { "Cancel", MessageButton::Cancel },
             Case { "Replace All", MessageButton::Alternate }, Case { "", MessageButton::Cancel } }) {
        SCOPED_TRACE(c.press);
        QString seen;
        pressWhenShown(QString::fromLatin1(c.press), &seen);
        EXPECT_EQ(dialogs.showMessage(box), c.answer);
        EXPECT_EQ(seen, QStringLiteral("Replace <b>a.txt</b>?|It exists in <i>/pub</i>."));
    }

    // Without a cancel button, Escape confirms.
    MessageBox info;
    info.message = QStringLiteral("You're up to date!");
    pressWhenShown(QString());
    EXPECT_EQ(dialogs.showMessage(info), MessageButton::Action);
}

namespace {

// Answers the modal windows in turn as they show: a save dialog with the path, a message box with the
// button of that caption. Each answer waits until the window answered before it has gone.
struct Answer
{
    QString savePath; // a save dialog
    QString button; // else a message box
};

void answerInTurn(QList<Answer> answers, QString *seenMessages, QWidget *answered = nullptr)
{
    QTimer::singleShot(1, [answers, seenMessages, answered]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (answers.isEmpty() || !modal || modal == answered) {
            if (!answers.isEmpty())
                answerInTurn(answers, seenMessages, answered);
            return;
        }
        const Answer answer = answers.takeFirst();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && !answer.savePath.isEmpty()) {
            dialog->selectFile(answer.savePath);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal); box && answer.savePath.isEmpty()) {
            *seenMessages += box->text() + QLatin1Char('|');
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer.button)
                    button->click();
            }
        } else {
            ADD_FAILURE() << "an unexpected window: " << modal->metaObject()->className();
            modal->close();
        }
        answerInTurn(answers, seenMessages, modal);
    });
}

} // namespace

// A name typed without the document's extension gets it, and the dialog asks before the file of that
// name is replaced: "x" chosen beside an "x.kvb" is a question about "x.kvb".
TEST(QtDialogs, ASaveDialogAsksBeforeTheFileWithItsExtensionIsReplaced)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("x.kvb"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    platform::QtDialogs dialogs;
    platform::FileRequest request;
    request.title = QStringLiteral("Export Bookmarks");
    request.folder = folder.path();
    request.extension = QStringLiteral(".kvb");

    // A new name: no question.
    QString asked;
    answerInTurn({ { folder.filePath(QStringLiteral("y")), {} } }, &asked);
    EXPECT_EQ(dialogs.saveFile(request), folder.filePath(QStringLiteral("y.kvb")));
    EXPECT_EQ(asked, QString());

    // Cancel at the question shows the dialog again; then Replace takes the file with its extension.
    const QString x = folder.filePath(QStringLiteral("x"));
    answerInTurn({ { x, {} }, { {}, QStringLiteral("Cancel") }, { x, {} }, { {}, QStringLiteral("Replace") } }, &asked);
    EXPECT_EQ(dialogs.saveFile(request), existing);
    const QString question = QStringLiteral("\u201cx.kvb\u201d already exists. Do you want to replace it?|");
    EXPECT_EQ(asked, question + question);

    // The name typed whole gets the same one question.
    asked.clear();
    answerInTurn({ { existing, {} }, { {}, QStringLiteral("Replace") } }, &asked);
    EXPECT_EQ(dialogs.saveFile(request), existing);
    EXPECT_EQ(asked, question);
}

// A window may close while one of its dialogs waits in the dialog's own loop (the dialog's timers and sockets
// run on): the dialog goes with it, its answer counts as Cancel, and nothing of either is touched again.
TEST(QtDialogs, AWindowDeletedWhileItsDialogWaitsTakesTheDialogAlong)
{
    platform::QtDialogs dialogs;
    const struct
    {
        const char *dialog;
        std::function<QString(QWidget *parent)> show;
        QString cancelled;
    } cases[] = {
        { "message",
            [&](QWidget *parent) {
                MessageBox box;
                box.message = QStringLiteral("Some items were not downloaded.");
                box.parent = parent;
                return QString::number(int(dialogs.showMessage(box)));
            },
            QString::number(int(MessageButton::Action)) },
        { "question",
            [&](QWidget *parent) {
                MessageBox box;
                box.message = QStringLiteral("Replace?");
                box.actionButton = QStringLiteral("Replace");
                box.cancelButton = QStringLiteral("Cancel");
                box.parent = parent;
                return QString::number(int(dialogs.showMessage(box)));
            },
            QString::number(int(MessageButton::Cancel)) },
        { "save dialog",
            [&](QWidget *parent) {
                platform::FileRequest request;
                request.title = QStringLiteral("Save Item As");
                request.parent = parent;
                return dialogs.saveFile(request);
            },
            QString() },
        { "open dialog",
            [&](QWidget *parent) {
                platform::FileRequest request;
                request.title = QStringLiteral("Upload");
                request.parent = parent;
                return dialogs.openFile(request);
            },
            QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        QPointer<QWidget> window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // Closed from a timer, which runs in the dialog's loop: the deferred deletion comes in that loop too.
        QPointer<QWidget> shownDialog;
        std::function<void()> closeOnceShown = [&] {
            shownDialog = QApplication::activeModalWidget();
            if (!shownDialog) {
                QTimer::singleShot(1, closeOnceShown);
                return;
            }
            window->close();
        };
        QTimer::singleShot(0, closeOnceShown);
        EXPECT_EQ(c.show(window), c.cancelled);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(shownDialog.isNull());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
