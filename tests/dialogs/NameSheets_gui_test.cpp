#include "dialogs/NewFolderWindow.h"
#include "dialogs/RenameWindow.h"
#include "platform/WindowList.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class NameSheetsTest : public testing::Test
{
protected:
    NameSheetsTest() { session.show(); }

    template<class Sheet> QPointer<Sheet> open()
    {
        auto *sheet = platform::openWindow<Sheet>();
        sheet->MyWindowID = 1;
        sheet->openOn(&session);
        QApplication::setActiveWindow(sheet);
        QCoreApplication::processEvents();
        return sheet;
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget session;
};

} // namespace

TEST_F(NameSheetsTest, TheNewFolderSheetOpensEmptyOnItsSessionAndPassesTheNameAsTyped)
{
    QPointer<NewFolderWindow> sheet = open<NewFolderWindow>();
    QSignalSpy asked(sheet.data(), &NewFolderWindow::createRequested);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), &session);
    EXPECT_EQ(sheet->windowTitle(), session.windowTitle());
    EXPECT_EQ(sheet->size(), QSize(300, 113));
    EXPECT_EQ(sheet->StaticText1->text(), QStringLiteral("Name the new folder:"));
    // The placeholder went when the field took the focus; OK waits for a name.
    EXPECT_TRUE(sheet->foldername->hasFocus());
    EXPECT_EQ(sheet->foldername->text(), QString());
    EXPECT_FALSE(sheet->okbutton->isEnabled());

    QTest::keyClicks(sheet->foldername, QStringLiteral("x"));
    EXPECT_TRUE(sheet->okbutton->isEnabled());
    QTest::keyClick(sheet->foldername, Qt::Key_Backspace);
    EXPECT_FALSE(sheet->okbutton->isEnabled()) << "an empty name is never sent";

    // At most 255 characters.
    QTest::keyClicks(sheet->foldername, QString(256, QLatin1Char('n')));
    EXPECT_EQ(sheet->foldername->text().size(), 255);

    // Blanks and "/" reach the session unchanged.
    sheet->foldername->setText(QStringLiteral("  new/inner  "));
    sheet->okbutton->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("  new/inner  "));
    flushDeletes();
    EXPECT_TRUE(sheet.isNull()) << "OK closes the sheet";
}

TEST_F(NameSheetsTest, ThePlaceholderGoesInAnyLetterCaseWheneverTheFieldRegainsFocus)
{
    QPointer<NewFolderWindow> sheet = open<NewFolderWindow>();
    sheet->cancelbutton->setFocus();
    sheet->foldername->setText(QStringLiteral("UNTITLED folder"));
    sheet->foldername->setFocus();
    EXPECT_EQ(sheet->foldername->text(), QString());
    sheet->cancelbutton->setFocus();
    sheet->foldername->setText(QStringLiteral("Untitled Folder 2"));
    sheet->foldername->setFocus();
    EXPECT_EQ(sheet->foldername->text(), QStringLiteral("Untitled Folder 2"));
}

TEST_F(NameSheetsTest, CancelAndEscapeAskForNothing)
{
    for (const bool escape : { false, true }) {
        QPointer<NewFolderWindow> folderSheet = open<NewFolderWindow>();
        QSignalSpy created(folderSheet.data(), &NewFolderWindow::createRequested);
        QTest::keyClicks(folderSheet->foldername, QStringLiteral("kept back"));
        if (escape)
            QTest::keyClick(folderSheet.data(), Qt::Key_Escape);
        else
            folderSheet->cancelbutton->click();
        EXPECT_TRUE(created.isEmpty());
        flushDeletes();
        EXPECT_TRUE(folderSheet.isNull());

        QPointer<RenameWindow> renameSheet = open<RenameWindow>();
        QSignalSpy renamed(renameSheet.data(), &RenameWindow::renameRequested);
        if (escape)
            QTest::keyClick(renameSheet.data(), Qt::Key_Escape);
        else
            renameSheet->cancelbutton->click();
        EXPECT_TRUE(renamed.isEmpty());
        flushDeletes();
        EXPECT_TRUE(renameSheet.isNull());
    }
}

TEST_F(NameSheetsTest, TheRenameSheetPassesTheOldAndTheNewNameAndGoes)
{
    QPointer<RenameWindow> sheet = open<RenameWindow>();
    EXPECT_EQ(sheet->titletext->text(), QStringLiteral("Rename this item:"));
    EXPECT_FALSE(sheet->okbutton->isEnabled());
    // What the session fills in; the name is not cleared on focus.
    sheet->OriginalName = QStringLiteral("old name.txt");
    sheet->foldername->setText(QStringLiteral("old name.txt"));
    sheet->foldername->setFocus();
    EXPECT_EQ(sheet->foldername->text(), QStringLiteral("old name.txt"));
    EXPECT_TRUE(sheet->okbutton->isEnabled());

    QSignalSpy asked(sheet.data(), &RenameWindow::renameRequested);
    sheet->foldername->selectAll();
    QTest::keyClicks(sheet->foldername, QStringLiteral("new name.txt"));
    QTest::keyClick(sheet->foldername, Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("old name.txt"));
    EXPECT_EQ(asked.at(0).at(1).toString(), QStringLiteral("new name.txt"));
    flushDeletes();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_FALSE(platform::WindowList::instance().contains(sheet.data()));
}
