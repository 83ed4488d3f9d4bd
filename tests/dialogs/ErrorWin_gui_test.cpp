#include "connect/PairFixture.h"
#include "dialogs/ErrorWin.h"
#include "support/ClippedTexts.h"

#include <QLabel>
#include <QPushButton>

namespace {

class ErrorWinTest : public PairFixture
{
protected:
    // The session's own error sheet: the newest on it.
    QPointer<ErrorWin> showError(SessionWin *session, const QString &title, const QString &message, const QString &code)
    {
        session->ShowError(title, message, code);
        const QList<ErrorWin *> sheets = session->findChildren<ErrorWin *>(Qt::FindDirectChildrenOnly);
        return sheets.isEmpty() ? nullptr : sheets.last();
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(ErrorWinTest, OKBringsTheConnectWindowBackExceptAfterA550)
{
    const struct
    {
        const char *code;
        bool connectShown;
    } cases[] = {
        { "530", true },
        { "421", true },
        { "", true },
        { "550", false },
        { "5500", true },
        { "55", true },
        { " 550", true },
    };
    for (const auto &c : cases) {
        ConnectWin *connectWin = makePair();
        SessionWin *session = controller->NewSession;
        connectWin->hide();
        QPointer<ErrorWin> sheet = showError(
            session, QStringLiteral("Login Failure"), QStringLiteral("Login incorrect."), QString::fromLatin1(c.code));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->parentWidget(), session);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->TitleField->text(), QStringLiteral("Login Failure"));
        EXPECT_EQ(sheet->MessageField->text(), QStringLiteral("Login incorrect."));

        sheet->OKButton->click();
        flushDeletes();
        EXPECT_TRUE(sheet.isNull()) << c.code;
        EXPECT_EQ(connectWin->isVisible(), c.connectShown) << "code '" << c.code << "'";
    }
}

TEST_F(ErrorWinTest, ReturnAndEscapeAnswerOK)
{
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Escape }) {
        ConnectWin *connectWin = makePair();
        connectWin->hide();
        QPointer<ErrorWin> sheet = showError(controller->NewSession, QStringLiteral("Connection Lost"),
            QStringLiteral("A TCP Error 102 was encountered."), QString());
        QTest::keyClick(sheet.data(), key);
        flushDeletes();
        EXPECT_TRUE(sheet.isNull());
        EXPECT_TRUE(connectWin->isVisible());
    }
}

TEST_F(ErrorWinTest, EachSheetFindsItsOwnConnectWindow)
{
    ConnectWin *firstConnect = makePair();
    SessionWin *firstSession = controller->NewSession;
    ConnectWin *secondConnect = makePair();
    SessionWin *secondSession = controller->NewSession;
    firstConnect->hide();
    secondConnect->hide();

    QPointer<ErrorWin> onFirst = showError(firstSession, QStringLiteral("a"), QStringLiteral("a"), "530");
    QPointer<ErrorWin> onSecond = showError(secondSession, QStringLiteral("b"), QStringLiteral("b"), "530");
    onFirst->OKButton->click();
    EXPECT_TRUE(firstConnect->isVisible());
    EXPECT_FALSE(secondConnect->isVisible());
    onSecond->OKButton->click();
    EXPECT_TRUE(secondConnect->isVisible());

    // Two sheets on one session both bring it back; a visible connect window only comes forward.
    QPointer<ErrorWin> again = showError(firstSession, QStringLiteral("c"), QStringLiteral("c"), "");
    again->OKButton->click();
    EXPECT_TRUE(firstConnect->isVisible());
}

TEST_F(ErrorWinTest, AMissingConnectWindowOnlyClosesTheSheet)
{
    makePair();
    SessionWin *session = controller->NewSession;
    // Closing the connect window would close its session too: the sheet names one that is not there.
    session->MyConnectWindowID = 999;
    QPointer<ErrorWin> sheet = showError(session, QStringLiteral("Protocol Error"), QStringLiteral("x"), "500");
    const int windows = platform::WindowList::instance().windowCount();
    sheet->OKButton->click();
    flushDeletes();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(platform::WindowList::instance().windowCount(), windows - 1);
}

TEST_F(ErrorWinTest, ServerTextsShowAsPlainText)
{
    makePair();
    const QString hostile = QStringLiteral("<img src=\"file:///etc/passwd\"><b>550</b> <a href=\"x\">here</a>");
    QPointer<ErrorWin> sheet = showError(controller->NewSession, hostile, hostile, "550");
    for (QLabel *label : { sheet->TitleField, sheet->MessageField }) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), hostile);
        EXPECT_FALSE(label->openExternalLinks());
    }
}

// A long message (a local path, a server's several reply lines) shows whole: the sheet keeps its width
// and grows down, with OK below the message.
TEST_F(ErrorWinTest, TheSheetGrowsDownToShowTheWholeMessage)
{
    makePair();
    const QString path = QStringLiteral("/home/someone/a/rather/deep/folder/of/projects/and/photos/Desktop/img_1.jpg");
    const struct
    {
        QString message;
        bool grows;
    } cases[] = {
        { QStringLiteral("Login incorrect."), false },
        { QStringLiteral("The local file ") + path + QStringLiteral(" could not be written: No such file or directory"),
            true },
        { path + path, true },
        { QStringLiteral("530 first line\n530 second line\n530 third line\n530 last line"), true },
    };
    for (const auto &c : cases) {
        QPointer<ErrorWin> sheet = showError(controller->NewSession, QStringLiteral("Protocol Error"), c.message, "");
        const QRect message = sheet->MessageField->geometry();
        EXPECT_EQ(sheet->width(), 303);
        EXPECT_EQ(sheet->height() > 105, c.grows) << c.message.toStdString();
        EXPECT_EQ(message.width(), 210);
        EXPECT_GE(message.height(), sheet->MessageField->heightForWidth(210)) << c.message.toStdString();
        EXPECT_GT(sheet->OKButton->y(), message.bottom());
        EXPECT_EQ(sheet->height() - sheet->OKButton->geometry().bottom(), 105 - (72 + 20) + 1);
        EXPECT_EQ(clippedTexts(sheet), QStringList());
        sheet->OKButton->click();
    }
}

} // namespace
