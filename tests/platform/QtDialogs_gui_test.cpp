#include "platform/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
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
