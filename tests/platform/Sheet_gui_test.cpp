#include "platform/Sheet.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using platform::SheetKind;

namespace {

// A document window as the session's: a menu bar, a toolbar and a content with a field in it.
class SheetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window.setWindowTitle(QStringLiteral("host/pub"));
        fileMenu = window.menuBar()->addMenu(QStringLiteral("File"));
        fileMenu->addAction(QStringLiteral("New"));
        toolbar = window.addToolBar(QStringLiteral("tools"));
        toolbar->addAction(QStringLiteral("Go"));
        auto *content = new QWidget;
        field = new QLineEdit(content);
        window.setCentralWidget(content);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    }

    QDialog *sheet()
    {
        auto *made = new QDialog;
        made->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        made->setWindowTitle(QStringLiteral("Untitled"));
        made->resize(200, 100);
        return made;
    }

    bool covered() const { return !window.centralWidget()->isEnabled() && !toolbar->isEnabled(); }
    bool uncovered() const { return window.centralWidget()->isEnabled() && toolbar->isEnabled(); }

    QMainWindow window;
    QMenu *fileMenu = nullptr;
    QToolBar *toolbar = nullptr;
    QLineEdit *field = nullptr;
};

TEST_F(SheetTest, AQuestionCoversTheContentButNotTheMenusAndGivesTheKeyboardBack)
{
    QPointer<QDialog> first = sheet();
    platform::showSheet(first, &window, SheetKind::Question);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("host/pub"));
    window.setWindowTitle(QStringLiteral("host/pub/sub"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("host/pub/sub"));
    EXPECT_TRUE(covered());
    EXPECT_TRUE(platform::hasQuestionSheet(&window));
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == first; }));

    // The menu bar opens behind it, as a click reaches it: a window-modal dialog would swallow the click.
    const QRect fileTitle = window.menuBar()->actionGeometry(fileMenu->menuAction());
    QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, fileTitle.center());
    EXPECT_TRUE(waitUntil([&] { return fileMenu->isVisible(); }));
    fileMenu->hide();

    // A second one on the same window: the window stays covered until both went.
    QPointer<QDialog> second = sheet();
    platform::showSheet(second, &window, SheetKind::Question);
    first->hide();
    EXPECT_TRUE(covered());
    EXPECT_TRUE(platform::hasQuestionSheet(&window));
    second->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == second; }));
    delete second;
    EXPECT_TRUE(uncovered());
    EXPECT_FALSE(platform::hasQuestionSheet(&window));

    // Shown and hidden again: the field that had the keyboard before has it again, in its window.
    platform::showSheet(sheet(), &window, SheetKind::Question);
    QDialog *third = window.findChildren<QDialog *>().last();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == third; }));
    third->hide();
    EXPECT_TRUE(uncovered());
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
}

TEST_F(SheetTest, ProgressLeavesTheWindowAsItWas)
{
    QDialog *progress = sheet();
    platform::showSheet(progress, &window, SheetKind::Progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("host/pub"));
    EXPECT_TRUE(progress->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(progress->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(uncovered());
    EXPECT_FALSE(platform::hasQuestionSheet(&window));
    // Shown and hidden around every listing, it never moves the keyboard.
    for (int i = 0; i < 3; ++i) {
        progress->hide();
        progress->show();
    }
    window.activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
}

// A sheet on a window the user is not in waits there: the keyboard stays where the user is.
TEST_F(SheetTest, ASheetOnAnotherWindowTakesNoKeyboard)
{
    QMainWindow other;
    other.setWindowTitle(QStringLiteral("other"));
    other.setCentralWidget(new QWidget);
    other.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    QDialog *question = sheet();
    platform::showSheet(question, &other, SheetKind::Question);
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(question->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(other.centralWidget()->isEnabled());
    EXPECT_TRUE(uncovered());
}

} // namespace
