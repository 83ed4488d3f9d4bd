#include "connect/PairFixture.h"
#include "dialogs/ProgressWin.h"
#include "platform/ShownName.h"
#include "support/ClippedTexts.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QProgressBar>

namespace {

constexpr double KiB = 1024.0;
constexpr double MiB = 1024.0 * 1024.0;
constexpr double GiB = 1024.0 * MiB;

class ProgressWinTest : public PairFixture
{
protected:
    SessionWin *session = nullptr;
    QPointer<ProgressWin> sheet;

    void SetUp() override
    {
        PairFixture::SetUp();
        makePair();
        session = controller->NewSession;
        sheet = platform::openWindow<ProgressWin>();
        sheet->Set(session);
    }

    // Waits until the sheet shows every change given so far: a change made within a frame waits for its end.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] { return !sheet->changesPending(); }));
    }
};

TEST_F(ProgressWinTest, SetOpensItEmptyOnItsSession)
{
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), session);
    EXPECT_EQ(sheet->windowTitle(), session->windowTitle());
    EXPECT_EQ(sheet->session(), session);
    EXPECT_TRUE(sheet->TaskField->text().isEmpty());
    EXPECT_EQ(sheet->TransferBar->maximum(), 0);
    EXPECT_EQ(sheet->AbortButton->text(), QStringLiteral("Cancel"));
}

TEST_F(ProgressWinTest, TransferSetsTheBarAndTheByteLine)
{
    const struct
    {
        double done;
        double total;
        int value;
        int maximum;
        const char *line;
    } cases[] = {
        { 512, 0, 0, 0, "512B transferred" },
        { 40 * KiB, 0, 0, 0, "40K transferred" },
        { 0, 1.2 * MiB, 0, int(1.2 * MiB), "0B of 1.2MB" },
        { 700 * KiB, 1.2 * MiB, int(700 * KiB), int(1.2 * MiB), "700K of 1.2MB" },
        { 1.2 * MiB, 1.2 * MiB, int(1.2 * MiB), int(1.2 * MiB), "1.2MB of 1.2MB" },
        { 0, 0, 0, 0, "0B of 0B" },
        { 2 * MiB, 1 * MiB, 0, 0, "2.0MB transferred" },
    };
    for (const auto &c : cases) {
        sheet->Transfer(c.done, c.total, 99999);
        settle();
        EXPECT_EQ(sheet->TransferBar->value(), c.value) << c.line;
        EXPECT_EQ(sheet->TransferBar->maximum(), c.maximum) << c.line;
        EXPECT_EQ(sheet->TransferDetails->text(), QString::fromLatin1(c.line));
    }
}

TEST_F(ProgressWinTest, FilesBeyondTwoGiBNeverShowAWrappedBar)
{
    const struct
    {
        double done;
        double total;
        double share;
    } cases[] = {
        { 0, 5 * GiB, 0.0 },
        { 1.5 * GiB, 3 * GiB, 0.5 },
        { 2.5 * GiB, 5 * GiB, 0.5 },
        { 4.5 * GiB, 5 * GiB, 0.9 },
        { 5 * GiB, 5 * GiB, 1.0 },
        { 2147483647.0, 2147483648.0, 1.0 },
    };
    for (const auto &c : cases) {
        sheet->Transfer(c.done, c.total, 0);
        settle();
        const QProgressBar *bar = sheet->TransferBar;
        ASSERT_GT(bar->maximum(), 0) << c.done;
        EXPECT_GE(bar->value(), 0) << c.done;
        EXPECT_LE(bar->value(), bar->maximum()) << c.done;
        EXPECT_NEAR(double(bar->value()) / bar->maximum(), c.share, 0.001) << c.done;
    }
    sheet->Transfer(5 * GiB, 5 * GiB, 0);
    settle();
    EXPECT_EQ(sheet->TransferDetails->text(), QStringLiteral("5.0GB of 5.0GB"));
    sheet->Transfer(3 * GiB, 0, 0);
    settle();
    EXPECT_EQ(sheet->TransferBar->maximum(), 0);
    EXPECT_EQ(sheet->TransferDetails->text(), QStringLiteral("3.0GB transferred"));
}

TEST_F(ProgressWinTest, UpdateAndTransferTouchOnlyTheirOwnLinesAndShowAHiddenSheet)
{
    sheet->Transfer(700 * KiB, 1.2 * MiB, 0);
    sheet->Update(QStringLiteral("Downloading File..."), QStringLiteral("Transferring \"a.txt\""));
    settle();
    EXPECT_EQ(sheet->TaskField->text(), QStringLiteral("Downloading File..."));
    EXPECT_EQ(sheet->ProgressField->text(), QStringLiteral("Transferring \"a.txt\""));
    EXPECT_EQ(sheet->TransferDetails->text(), QStringLiteral("700K of 1.2MB"));
    sheet->Transfer(800 * KiB, 1.2 * MiB, 0);
    settle();
    EXPECT_EQ(sheet->TaskField->text(), QStringLiteral("Downloading File..."));
    EXPECT_EQ(sheet->TransferDetails->text(), QStringLiteral("800K of 1.2MB"));

    sheet->Hide();
    EXPECT_FALSE(sheet->isVisible());
    sheet->Update(QStringLiteral("Listing..."), QStringLiteral("Transferring List"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->TransferDetails->text().isEmpty()) << "nothing of the operation before";
    sheet->Hide();
    sheet->Transfer(1, 2, 0);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(ProgressWinTest, HideAndCancelLeaveItEmptyWithCancelEnabled)
{
    for (const bool byCancel : { false, true }) {
        sheet->Update(QStringLiteral("Logging In..."), QStringLiteral("Sending Password"));
        sheet->Transfer(5, 10, 0);
        if (byCancel)
            sheet->AbortButton->click();
        else
            sheet->Hide();
        ASSERT_FALSE(sheet.isNull());
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(sheet->AbortButton->isEnabled());
        EXPECT_TRUE(sheet->TaskField->text().isEmpty());
        EXPECT_TRUE(sheet->ProgressField->text().isEmpty());
        EXPECT_TRUE(sheet->TransferDetails->text().isEmpty());
        EXPECT_EQ(sheet->TransferBar->value(), 0);
        EXPECT_EQ(sheet->TransferBar->maximum(), 0);
        EXPECT_EQ(sheet->session(), session) << "the sheet stays made for the next operation";
    }
    // Escape presses Cancel.
    sheet->Update(QStringLiteral("t"), QStringLiteral("d"));
    QTest::keyClick(sheet.data(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ProgressWinTest, ClosingForgetsTheSession)
{
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_FALSE(session->isHidden());
}

TEST_F(ProgressWinTest, NamesFromTheServerShowAsPlainText)
{
    const QString name = QStringLiteral("Transferring \"<b>x</b><img src=y>\"");
    sheet->Update(name, name);
    EXPECT_EQ(sheet->TaskField->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->ProgressField->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->ProgressField->text(), name);
}

TEST_F(ProgressWinTest, LongNamesAndLargeCountsStayInsideTheSheet)
{
    const QString name = QStringLiteral("Transferring \"a_very_long_file_name_from_the_server_2026-12-12.tar.gz\"");
    sheet->Update(QStringLiteral("Downloading File..."), name);
    sheet->Transfer(1023.9 * MiB, 1023.9 * MiB, 0);
    EXPECT_EQ(sheet->ProgressField->text(), name);
    EXPECT_EQ(clippedTexts(sheet), QStringList());
    EXPECT_EQ(sheet->size(), QSize(253, 123));
}

// A queue of small files changes the lines several times a file, hundreds of times a second: the first
// change shows at once, the ones within the same frame wait for its end, when the last of them is shown. The
// drawing is never held meanwhile: held from one turn of the event loop to the next, a steady stream of
// changes kept every frame from the screen.
TEST_F(ProgressWinTest, ABurstOfChangesIsShownOnceAFrameWithoutHoldingTheDrawing)
{
    settle();
    for (int i = 0; i < 200; ++i) {
        sheet->Update(QStringLiteral("Downloading File..."), QStringLiteral("Transferring \"f%1\"").arg(i));
        sheet->Transfer(4096, 4096.0 * (i + 1), 4096);
        if (i == 0) {
            EXPECT_EQ(sheet->ProgressField->text(), QStringLiteral("Transferring \"f0\"")) << "not shown at once";
        }
        ASSERT_TRUE(sheet->updatesEnabled() && sheet->TransferBar->updatesEnabled()) << "drawing held at " << i;
    }
    EXPECT_EQ(sheet->ProgressField->text(), QStringLiteral("Transferring \"f0\"")) << "set at every change";
    EXPECT_TRUE(sheet->changesPending());
    settle();
    EXPECT_EQ(sheet->ProgressField->text(), QStringLiteral("Transferring \"f199\"")) << "the last change lost";
    EXPECT_EQ(sheet->TransferDetails->text(), QStringLiteral("4K of 800K"));
    EXPECT_TRUE(sheet->updatesEnabled() && sheet->TransferBar->updatesEnabled());
    sheet->Update(QStringLiteral("Downloading File..."), QStringLiteral("maybe shown at once"));
    sheet->Update(QStringLiteral("Downloading File..."), QStringLiteral("waiting for the frame"));
    sheet->Hide();
    EXPECT_FALSE(sheet->changesPending()) << "a change held for the frame would show after Hide";
    EXPECT_TRUE(sheet->ProgressField->text().isEmpty());
}

// Control characters in a server's names show as codes, whichever way the sheet is given them.
TEST_F(ProgressWinTest, NamesShowTheirControlCharactersAsCodes)
{
    sheet->Update(QStringLiteral("Downloading File..."), QStringLiteral("Transferring \"a\x01b\""));
    settle();
    EXPECT_EQ(sheet->ProgressField->text(), platform::shownName(QStringLiteral("Transferring \"a\x01b\"")));
    EXPECT_FALSE(sheet->ProgressField->text().contains(QChar(1)));
}

// A new text on a line asks no relayout of the sheet: it would be one posted event a file, hundreds a second.
TEST_F(ProgressWinTest, NewTextsAskNoRelayoutOfTheSheet)
{
    struct LayoutRequests : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    // The first text of a line sets it up once.
    sheet->Update(QStringLiteral("Listing..."), QStringLiteral("Transferring List"));
    sheet->Transfer(1, 2, 0);
    QCoreApplication::processEvents();
    sheet->installEventFilter(&requests);
    for (int i = 0; i < 20; ++i) {
        sheet->Update(QStringLiteral("Downloading File..."), QStringLiteral("Transferring \"f%1\"").arg(i));
        sheet->Transfer(4096, 4096.0 * (i + 1), 4096); // files of different sizes: a new range each
        QCoreApplication::processEvents();
    }
    sheet->removeEventFilter(&requests);
    EXPECT_LE(requests.count, 1) << "one a file";
}

} // namespace
