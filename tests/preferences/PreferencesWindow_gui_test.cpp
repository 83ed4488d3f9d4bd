#include "FirstRunValues.h"
#include "PreferencesFixture.h"
#include "connect/BookmarksFile.h"
#include "connect/ConnectWin.h"
#include "controller/Settings.h"
#include "preferences/PreferencePanes.h"
#include "session/FileListView.h"
#include "session/ProgressStrip.h"
#include "session/SessionWin.h"
#include "session/StripCanvas.h"
#include "support/ClippedTexts.h"
#include "support/ScriptedDialogs.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <sys/stat.h>

namespace {

class PreferencesWindowTest : public PreferencesFixture
{
protected:
    static void changeEveryControl(PreferencesWindow *window, ScriptedDialogs &dialogs, const QString &otherBookmarks);
};

// A key as the user types it: to the widget with the keyboard focus.
void type(PreferencesWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key, modifiers);
}

QString bookmarksFileAt(const QString &name, const QByteArray &content)
{
    const QString path = QDir::home().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

TEST_F(PreferencesWindowTest, TheAccessorKeepsOneWindowAndClosingWithNoneOpenBuildsNone)
{
    startController();
    PreferencesWindow::closeIfOpen();
    EXPECT_FALSE(preferencesOpen());

    PreferencesWindow *window = PreferencesWindow::instance();
    EXPECT_EQ(PreferencesWindow::instance(), window);
    // The accessor shows nothing; its callers do.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(window->contentHeight(), 366);
    EXPECT_EQ(window->width(), 510);
    EXPECT_EQ(window->currentprefs, 0);
    EXPECT_FALSE(window->settabtimer->isRunning());
    EXPECT_FALSE(window->pixeltimer->isRunning());

    PreferencesWindow::closeIfOpen();
    EXPECT_FALSE(preferencesOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PreferencesWindow::closeIfOpen();
    EXPECT_FALSE(preferencesOpen());
}

TEST_F(PreferencesWindowTest, TheWindowHasNoCloseBoxCannotBeResizedAndShowsEveryTextWhole)
{
    startController();
    PreferencesWindow *window = openPreferences();
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // Nothing offers to hide the toolbar.
    EXPECT_EQ(window->contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_FALSE(window->mToolbar->toggleViewAction()->isEnabled());
    EXPECT_TRUE(window->findChildren<QGroupBox *>().isEmpty());

    const QStringList captions = { "General", "Restore", "Network", "Advanced" };
    const QStringList names = { "prefstb_general", "prefstb_restore", "prefstb_network", "prefstb_advanced" };
    const QList<QAction *> buttons = window->mToolbar->actions();
    ASSERT_EQ(buttons.size(), 4);
    for (int pane = 0; pane < 4; ++pane) {
        EXPECT_EQ(buttons[pane], window->mToolbar->button(pane));
        EXPECT_EQ(buttons[pane]->text(), captions[pane]);
        EXPECT_EQ(buttons[pane]->objectName(), names[pane]);
        EXPECT_TRUE(buttons[pane]->isCheckable());
        EXPECT_EQ(buttons[pane]->isChecked(), pane == 0);
        EXPECT_FALSE(buttons[pane]->icon().isNull()) << pane;
    }
    EXPECT_EQ(clippedTexts(window), QStringList());
}

TEST_F(PreferencesWindowTest, EachPaneHasItsHeightAndTheButtonsKeepToTheBottomEdge)
{
    startController();
    PreferencesWindow *window = openPreferences();
    const struct
    {
        int pane;
        const char *title;
        int height;
    } steps[] = { { 1, "Restore", 240 }, { 2, "Network", 269 }, { 3, "Advanced", 198 }, { 0, "General", 366 },
        { 3, "Advanced", 198 } };
    for (const auto &step : steps) {
        window->mToolbar->button(step.pane)->trigger();
        // At once: page, title and pane; the panel and the buttons wait for the height.
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(step.title));
        EXPECT_EQ(window->PagePanel1->currentIndex(), step.pane);
        EXPECT_EQ(window->currentprefs, step.pane);
        EXPECT_EQ(window->tabheight, step.height);
        for (QWidget *w : { static_cast<QWidget *>(window->PagePanel1), static_cast<QWidget *>(window->okbutton),
                 static_cast<QWidget *>(window->cancelbutton), static_cast<QWidget *>(window->helpbutton) })
            EXPECT_FALSE(w->isVisible()) << step.title;
        EXPECT_TRUE(window->pixeltimer->isRunning());

        ASSERT_TRUE(finishAnimation(window));
        const int h = step.height;
        EXPECT_EQ(window->contentHeight(), h) << step.title;
        EXPECT_EQ(window->width(), 510);
        EXPECT_EQ(window->PagePanel1->geometry(), QRect(0, 0, 510, h - 52)) << step.title;
        EXPECT_EQ(window->okbutton->geometry(), QRect(421, h - 40, 69, 20)) << step.title;
        EXPECT_EQ(window->cancelbutton->geometry(), QRect(340, h - 40, 69, 20)) << step.title;
        EXPECT_EQ(window->helpbutton->geometry(), QRect(20, h - 41, 30, 22)) << step.title;
        EXPECT_TRUE(window->PagePanel1->isVisible());
        EXPECT_TRUE(window->okbutton->isVisible());
        EXPECT_TRUE(window->cancelbutton->isVisible());
        EXPECT_TRUE(window->helpbutton->isVisible());
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
    }
}

TEST_F(PreferencesWindowTest, TheHeightMovesTwentyPixelsATickAndANewPaneMidWayTakesOver)
{
    startController();
    PreferencesWindow *window = openPreferences();
    QList<int> heights;
    window->mToolbar->button(PreferencePanes::Restore)->trigger();
    while (window->pixeltimer->isRunning()) {
        window->pixeltimer->fire();
        heights.append(window->contentHeight());
    }
    EXPECT_EQ(heights, QList<int>({ 346, 326, 306, 286, 266, 246, 240 }));

    // Return does nothing while OK is hidden.
    window->mToolbar->button(PreferencePanes::Advanced)->trigger();
    window->pixeltimer->fire();
    type(window, Qt::Key_Return);
    EXPECT_TRUE(preferencesOpen());
    window->pixeltimer->fire();
    window->mToolbar->button(PreferencePanes::Network)->trigger();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Network"));
    EXPECT_EQ(window->PagePanel1->currentIndex(), 2);
    ASSERT_TRUE(finishAnimation(window));
    EXPECT_EQ(window->contentHeight(), 269);

    // The pane already shown: hidden, and back at the next tick at the same height.
    window->mToolbar->button(PreferencePanes::Network)->trigger();
    EXPECT_FALSE(window->okbutton->isVisible());
    window->pixeltimer->fire();
    EXPECT_TRUE(window->okbutton->isVisible());
    EXPECT_FALSE(window->pixeltimer->isRunning());
    EXPECT_EQ(window->contentHeight(), 269);

    // Items are matched by name, letter case ignored; another name changes nothing.
    QAction other(QStringLiteral("Other"));
    other.setObjectName(QStringLiteral("prefstb_other"));
    window->mToolbar_Action(&other);
    window->mToolbar_Action(nullptr);
    EXPECT_EQ(window->currentprefs, 2);
    EXPECT_FALSE(window->pixeltimer->isRunning());
    other.setObjectName(QStringLiteral("PREFSTB_ADVANCED"));
    window->mToolbar_Action(&other);
    EXPECT_EQ(window->currentprefs, 3);
    ASSERT_TRUE(finishAnimation(window));
    EXPECT_EQ(window->contentHeight(), 198);

    // The real timer ends it too: a pane switch by mouse.
    QTest::mouseClick(window->mToolbar->buttonWidget(window->mToolbar->button(0)), Qt::LeftButton);
    EXPECT_EQ(window->currentprefs, 0);
    EXPECT_TRUE(waitUntil([&] { return window->okbutton->isVisible(); }, 2000));
    EXPECT_EQ(window->contentHeight(), 366);
}

TEST_F(PreferencesWindowTest, FirstRunReturnWritesThirtyLinesWithTheGoldenValues)
{
    // No settings file: the first run.
    startControllerOnTheFileAsItIs();
    ASSERT_FALSE(QFile::exists(settingsPath()));
    PreferencesWindow *window = openPreferences();
    EXPECT_TRUE(window->startupradio1->isChecked());
    EXPECT_EQ(window->bookmarkspathtext->text(), defaultPartialPath);
    EXPECT_FALSE(window->RecoveryMaxFilesTextfield->isEnabled());
    EXPECT_FALSE(window->RecoveryIgnoreFilesLargerThanCheckbox->isEnabled());
    type(window, Qt::Key_Return);
    EXPECT_FALSE(preferencesOpen());

    const QList<QByteArray> lines = settingsOnDisk();
    ASSERT_EQ(lines.size(), 30) << settingsBytes().toStdString();
    QStringList values;
    for (const QByteArray &line : lines.mid(14))
        values.append(QString::fromUtf8(line));
    EXPECT_EQ(values, firstRunValues);
    // The launch count of a first run stays empty.
    EXPECT_EQ(lines[12], QByteArray());
}

TEST_F(PreferencesWindowTest, SeededOddValuesShowAsTheTokensSayAndOkRewritesThem)
{
    startController({ { 15, "2" }, { 16, "onstartup:showbookmarks" }, { 17, "DOWNLOADFOLDER:DOCUMENTSFOLDER" },
        { 18, "ShowDownloadInFinder:Yes" }, { 19, "uploadinvisiblefiles:on" }, { 20, "serverNotifications:self" },
        { 21, "EnableRestore:Maybe" }, { 22, "5a" }, { 23, "restoreignorefileslargerthan:on" },
        { 24, "enableupdates:off" }, { 25, "updatenotifications:major" }, { 26, "KEEPCONNECTIONSALIVE:ON" },
        { 27, "usepassivemode:OFF" }, { 28, "/srv/Team Bookmarks.kvb" }, { 29, "confirmbeforeremovingfiles:off" },
        { 30, "ConfirmBeforeReplacingFiles:Never" } });
    PreferencesWindow *window = openPreferences();
    EXPECT_TRUE(window->startupradio2->isChecked());
    EXPECT_EQ(window->DownloadFolderPopup->currentIndex(), 2);
    EXPECT_FALSE(window->ShowInFinderCheckbox->isChecked());
    EXPECT_TRUE(window->UploadInvisibleItemsCheckbox->isChecked());
    EXPECT_TRUE(window->ServerNotificationRadio2->isChecked());
    EXPECT_FALSE(window->EnableRecoveryCheckbox->isChecked());
    EXPECT_FALSE(window->RecoveryMaxFilesTextfield->isEnabled());
    EXPECT_EQ(window->RecoveryMaxFilesTextfield->text(), QStringLiteral("5a"));
    EXPECT_TRUE(window->RecoveryIgnoreFilesLargerThanCheckbox->isChecked());
    EXPECT_FALSE(window->RecoveryIgnoreFilesLargerThanCheckbox->isEnabled());
    EXPECT_FALSE(window->updatecheckbox->isChecked());
    EXPECT_FALSE(window->MajorMinorUpdatesRadio1->isEnabled());
    EXPECT_FALSE(window->MajorMinorUpdatesRadio2->isEnabled());
    EXPECT_TRUE(window->MajorMinorUpdatesRadio2->isChecked());
    EXPECT_TRUE(window->KeepConnectionsAliveCheckbox->isChecked());
    EXPECT_FALSE(window->UsePassiveModeCheckbox->isChecked());
    EXPECT_EQ(window->bookmarkspathtext->text(), QStringLiteral("/srv/Team Bookmarks.kvb"));
    EXPECT_FALSE(window->ConfirmBeforeRemovingFilesCheckbox->isChecked());
    EXPECT_TRUE(window->ConfirmBeforeReplacingFilesCheckbox->isChecked());
    EXPECT_EQ(window->currentprefs, 2);

    ASSERT_TRUE(waitUntil([&] { return window->windowTitle() == QLatin1String("Network"); }, 2000));
    ASSERT_TRUE(waitUntil([&] { return window->okbutton->isVisible(); }, 2000));
    type(window, Qt::Key_Return);
    ASSERT_FALSE(preferencesOpen());
    const QList<QByteArray> lines = settingsOnDisk();
    ASSERT_EQ(lines.size(), 30);
    // Disabled controls are stored as they show.
    EXPECT_EQ(lines.mid(14),
        QList<QByteArray>({ "2", "OnStartUp:ShowBookmarks", "DownloadFolder:DocumentsFolder",
            "ShowDownloadInFinder:Off", "UploadInvisibleFiles:On", "ServerNotifications:Self", "EnableRestore:Off",
            "5a", "RestoreIgnoreFilesLargerThan:On", "EnableUpdates:Off", "UpdateNotifications:Major",
            "KeepConnectionsAlive:On", "UsePassiveMode:Off", "/srv/Team Bookmarks.kvb",
            "ConfirmBeforeRemovingFiles:Off", "ConfirmBeforeReplacingFiles:On" }));
}

TEST_F(PreferencesWindowTest, TheDaysFieldShowsOnlyAUsableValueAndOkStoresItAgain)
{
    startController();
    const struct
    {
        const char *seeded;
        const char *shown;
        const char *stored;
    } cases[] = { { "5a", "5a", "5a" }, { "0", "10", "10" }, { "31", "10", "10" }, { "", "10", "10" },
        { "7", "7", "7" }, { "12 days", "12 days", "12 days" } };
    for (const auto &c : cases) {
        controller->prefs_RestoreMaxFiles = QString::fromUtf8(c.seeded);
        PreferencesWindow *window = PreferencesWindow::instance();
        EXPECT_EQ(window->RecoveryMaxFilesTextfield->text(), QString::fromUtf8(c.shown)) << c.seeded;
        window->okbutton->click();
        EXPECT_FALSE(preferencesOpen());
        EXPECT_EQ(controller->prefs_RestoreMaxFiles, QString::fromUtf8(c.stored)) << c.seeded;
        EXPECT_EQ(settingsOnDisk().value(21), QByteArray(c.stored)) << c.seeded;
    }
}

TEST_F(PreferencesWindowTest, TheDaysFieldCorrectsWhatIsTypedAndFillsABlankFieldWhenLeft)
{
    startController({ { 21, "EnableRestore:On" } });
    PreferencesWindow *window = openPreferences();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choosePane(window, PreferencePanes::Restore);
    QLineEdit *field = window->RecoveryMaxFilesTextfield;
    ASSERT_TRUE(field->isEnabled());
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());

    const struct
    {
        QList<Qt::Key> keys;
        const char *text;
    } cases[] = {
        { { Qt::Key_3, Qt::Key_1 }, "30" },
        { { Qt::Key_9, Qt::Key_9 }, "30" },
        { { Qt::Key_2, Qt::Key_5 }, "25" },
        { { Qt::Key_0 }, "1" },
        { { Qt::Key_A }, "1" },
        { { Qt::Key_Minus }, "1" },
        { { Qt::Key_Space }, "1" },
        { { Qt::Key_5, Qt::Key_A }, "5a" },
        { { Qt::Key_1, Qt::Key_2, Qt::Key_3 }, "12" },
    };
    for (const auto &c : cases) {
        field->selectAll();
        for (const Qt::Key key : c.keys)
            type(window, key);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.text)) << c.text;
    }

    // Emptied, it stays empty while it has the focus; another window taking the keyboard changes nothing.
    field->selectAll();
    type(window, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_EQ(field->text(), QString());
    elsewhere.hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(field->hasFocus());
    // Leaving it within the window puts 10 in it.
    type(window, Qt::Key_Tab);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("10"));

    // The restore box enables and disables the field and the 2 MB box and leaves their values.
    window->RecoveryIgnoreFilesLargerThanCheckbox->setChecked(true);
    QTest::mouseClick(window->EnableRecoveryCheckbox, Qt::LeftButton);
    EXPECT_FALSE(window->EnableRecoveryCheckbox->isChecked());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(window->RecoveryIgnoreFilesLargerThanCheckbox->isEnabled());
    EXPECT_EQ(field->text(), QStringLiteral("10"));
    EXPECT_TRUE(window->RecoveryIgnoreFilesLargerThanCheckbox->isChecked());
    QTest::mouseClick(window->EnableRecoveryCheckbox, Qt::LeftButton);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(window->RecoveryIgnoreFilesLargerThanCheckbox->isEnabled());

    // The update box does the same for the two update buttons.
    choosePane(window, PreferencePanes::Network);
    window->MajorMinorUpdatesRadio2->setChecked(true);
    QTest::mouseClick(window->updatecheckbox, Qt::LeftButton);
    EXPECT_FALSE(window->MajorMinorUpdatesRadio1->isEnabled());
    EXPECT_FALSE(window->MajorMinorUpdatesRadio2->isEnabled());
    EXPECT_TRUE(window->MajorMinorUpdatesRadio2->isChecked());
    QTest::mouseClick(window->updatecheckbox, Qt::LeftButton);
    EXPECT_TRUE(window->MajorMinorUpdatesRadio1->isEnabled());
}

TEST_F(PreferencesWindowTest, ReturnAndAClickOnOkStoreTheSameValues)
{
    startController({ { 21, "EnableRestore:On" }, { 22, "12" } });
    const StoredSettings initial = Settings::current();
    QList<StoredSettings> results;
    for (const bool byClick : { false, true }) {
        static_cast<StoredSettings &>(*controller) = initial;
        PreferencesWindow *window = openPreferences();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        choosePane(window, PreferencePanes::Restore);
        QTest::mouseClick(window->RecoveryIgnoreFilesLargerThanCheckbox, Qt::LeftButton);
        QLineEdit *field = window->RecoveryMaxFilesTextfield;
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        type(window, Qt::Key_Backspace);
        ASSERT_EQ(field->text(), QString());
        if (byClick) {
            QTest::mouseClick(window->okbutton, Qt::LeftButton);
        } else {
            type(window, Qt::Key_Return);
        }
        EXPECT_FALSE(preferencesOpen());
        results.append(Settings::current());
    }
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0], results[1]);
    // The empty field, read as typed, left the days as they were.
    EXPECT_EQ(results[1].prefs_RestoreMaxFiles, QStringLiteral("12"));
    EXPECT_EQ(results[1].prefs_RestoreIgnoreFilesLargerThan, QStringLiteral("RestoreIgnoreFilesLargerThan:On"));
    EXPECT_EQ(results[1].MyCurrentPreferencesPagePanel, QStringLiteral("1"));

    // Typed days go in as typed with a click too.
    PreferencesWindow *window = openPreferences();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choosePane(window, PreferencePanes::Restore);
    window->RecoveryMaxFilesTextfield->setFocus(Qt::MouseFocusReason);
    window->RecoveryMaxFilesTextfield->selectAll();
    type(window, Qt::Key_7);
    QTest::mouseClick(window->okbutton, Qt::LeftButton);
    EXPECT_EQ(controller->prefs_RestoreMaxFiles, QStringLiteral("7"));
}

// Every control away from what it shows at opening.
void PreferencesWindowTest::changeEveryControl(
    PreferencesWindow *window, ScriptedDialogs &dialogs, const QString &otherBookmarks)
{
    window->startupradio2->click();
    window->DownloadFolderPopup->setCurrentIndex(2);
    window->ShowInFinderCheckbox->click();
    window->UploadInvisibleItemsCheckbox->click();
    window->ServerNotificationRadio2->click();
    window->EnableRecoveryCheckbox->click();
    window->RecoveryMaxFilesTextfield->setText(QStringLiteral("25"));
    window->RecoveryIgnoreFilesLargerThanCheckbox->click();
    window->updatecheckbox->click();
    window->MajorMinorUpdatesRadio2->click();
    window->KeepConnectionsAliveCheckbox->click();
    window->UsePassiveModeCheckbox->click();
    dialogs.answerOpenFile(otherBookmarks);
    window->Changebutton->click();
    window->ConfirmBeforeRemovingFilesCheckbox->click();
    window->ConfirmBeforeReplacingFilesCheckbox->click();
    choosePane(window, PreferencePanes::Advanced);
}

TEST_F(PreferencesWindowTest, CancelEscapeAndAClosedWindowStoreNothing)
{
    startController(
        { { 1, "ftp.example.org" }, { 13, "4" }, { 15, "1" }, { 22, "8" }, { 28, defaultPartialPath.toUtf8() } });
    const QByteArray before = settingsBytes();
    const StoredSettings held = Settings::current();
    const QString other = bookmarksFileAt(QStringLiteral("Other Bookmarks"), "0\n");
    ScriptedDialogs dialogs;

    enum class Way { CancelButton, Escape, WindowManager };
    for (const Way way : { Way::CancelButton, Way::Escape, Way::WindowManager }) {
        PreferencesWindow *window = openPreferences();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(waitUntil([&] { return !window->settabtimer->isRunning() && window->okbutton->isVisible(); }));
        changeEveryControl(window, dialogs, other);
        ASSERT_EQ(window->bookmarkspathtext->text(), other);
        switch (way) {
        case Way::CancelButton:
            QTest::mouseClick(window->cancelbutton, Qt::LeftButton);
            break;
        case Way::Escape:
            type(window, Qt::Key_Escape);
            break;
        case Way::WindowManager:
            window->close();
            break;
        }
        EXPECT_FALSE(preferencesOpen());
        EXPECT_EQ(Settings::current(), held);
        EXPECT_EQ(settingsBytes(), before);
    }

    // Opened again, the window shows the settings, not the cancelled edits.
    PreferencesWindow *again = PreferencesWindow::instance();
    EXPECT_TRUE(again->startupradio3->isChecked());
    EXPECT_EQ(again->RecoveryMaxFilesTextfield->text(), QStringLiteral("8"));
    EXPECT_EQ(again->bookmarkspathtext->text(), defaultPartialPath);
    again->close();

    // At quit the file is written again: only the launch count differs.
    controller->close();
    QList<QByteArray> expected = before.split('\n');
    expected[12] = "5";
    EXPECT_EQ(settingsBytes().split('\n'), expected);
}

TEST_F(PreferencesWindowTest, ThePanesAreChosenByTheKeyboardAlone)
{
    startController();
    PreferencesWindow *window = openPreferences();
    const auto shows = [window](int pane) {
        return window->currentprefs == pane && window->PagePanel1->currentIndex() == pane
            && window->mToolbar->button(pane)->isChecked()
            && window->windowTitle() == PreferencePanes::all[std::size_t(pane)].caption;
    };
    // Next and previous, round the ends, as in a tabbed dialog.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int pane;
    } steps[] = {
        { Qt::Key_PageDown, Qt::ControlModifier, 1 },
        { Qt::Key_Tab, Qt::ControlModifier, 2 },
        { Qt::Key_PageUp, Qt::ControlModifier, 1 },
        { Qt::Key_PageUp, Qt::ControlModifier, 0 },
        { Qt::Key_PageUp, Qt::ControlModifier, 3 },
        { Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2 },
        { Qt::Key_PageDown, Qt::ControlModifier, 3 },
        { Qt::Key_PageDown, Qt::ControlModifier, 0 },
    };
    for (const auto &step : steps) {
        type(window, step.key, step.modifiers);
        EXPECT_TRUE(shows(step.pane)) << "expected pane " << step.pane << ", shown " << window->currentprefs;
    }

    // Tab reaches the pane buttons too, and Space presses the one it is on.
    window->activateWindow();
    ASSERT_TRUE(waitUntil([window] { return QApplication::activeWindow() == window; }, 2000));
    QWidget *restoreButton = window->mToolbar->buttonWidget(window->mToolbar->button(PreferencePanes::Restore));
    for (int presses = 0; presses < 40 && QApplication::focusWidget() != restoreButton; ++presses)
        type(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), restoreButton);
    type(window, Qt::Key_Space);
    EXPECT_TRUE(shows(PreferencePanes::Restore));
    window->cancelbutton->click();
}

TEST_F(PreferencesWindowTest, TheSavedPaneComesBackWithinASecondOfOpening)
{
    startController();
    for (const int pane : { 1, 2, 3 }) {
        const PreferencePane &expected = PreferencePanes::all[std::size_t(pane)];
        controller->MyCurrentPreferencesPagePanel = QString::number(pane);
        const QPoint pointer(7, 9);
        QCursor::setPos(pointer);
        QElapsedTimer clock;
        clock.start();
        PreferencesWindow *window = openPreferences();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("General"));
        EXPECT_EQ(window->currentprefs, pane);
        EXPECT_TRUE(window->settabtimer->isRunning());
        const bool reached = waitUntil(
            [&] {
                return window->windowTitle() == expected.caption && window->PagePanel1->currentIndex() == pane
                    && window->contentHeight() == expected.height && window->okbutton->isVisible();
            },
            1000);
        EXPECT_TRUE(reached) << "pane " << pane << " after " << clock.elapsed() << " ms";
        EXPECT_FALSE(window->settabtimer->isRunning());
        EXPECT_TRUE(window->mToolbar->button(pane)->isChecked());
        // The click went to the button's own centre, and the pointer is back where it was.
        QWidget *button = window->mToolbar->buttonWidget(window->mToolbar->button(pane));
        EXPECT_EQ(QPoint(window->clickpositionx, window->clickpositiony), button->mapToGlobal(button->rect().center()));
        EXPECT_EQ(QPoint(window->originalx, window->originaly), pointer);
        EXPECT_EQ(QCursor::pos(), pointer);
        window->cancelbutton->click();
    }
}

TEST_F(PreferencesWindowTest, WithoutASavedPaneNothingIsClickedAndAnOddIndexIsKept)
{
    startController();
    for (const char *saved : { "", "0" }) {
        controller->MyCurrentPreferencesPagePanel = QString::fromUtf8(saved);
        PreferencesWindow *window = openPreferences();
        EXPECT_FALSE(window->settabtimer->isRunning()) << saved;
        EXPECT_EQ(window->currentprefs, 0);
        window->okbutton->click();
        EXPECT_EQ(controller->MyCurrentPreferencesPagePanel, QStringLiteral("0"));
    }

    // An index no button has: nothing is clicked, General stays, and OK keeps the index.
    controller->MyCurrentPreferencesPagePanel = QStringLiteral("7");
    PreferencesWindow *window = openPreferences();
    EXPECT_TRUE(window->settabtimer->isRunning());
    ASSERT_TRUE(waitUntil([&] { return !window->settabtimer->isRunning(); }, 1000));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(window->PagePanel1->currentIndex(), 0);
    EXPECT_EQ(window->clickpositionx, 0);
    window->okbutton->click();
    EXPECT_EQ(controller->MyCurrentPreferencesPagePanel, QStringLiteral("7"));
}

TEST_F(PreferencesWindowTest, OkLaysOutEveryOpenSessionWindowByTheNotificationStyle)
{
    startController();
    controller->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
    auto *withStrip = platform::openWindow<SessionWin>();
    withStrip->show();
    controller->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Window");
    auto *without = platform::openWindow<SessionWin>();
    ASSERT_FALSE(withStrip->NotificationControls->isHidden());
    ASSERT_TRUE(without->NotificationControls->isHidden());

    PreferencesWindow *window = openPreferences();
    ASSERT_TRUE(window->ServerNotificationRadio1->isChecked());
    window->okbutton->click();
    for (SessionWin *session : { withStrip, without }) {
        EXPECT_TRUE(session->NotificationControls->isHidden());
        EXPECT_EQ(session->FileList->y(), 0);
        EXPECT_EQ(session->FileList->height(), session->centralWidget()->height());
    }

    window = openPreferences();
    window->ServerNotificationRadio2->click();
    window->okbutton->click();
    for (SessionWin *session : { withStrip, without }) {
        EXPECT_FALSE(session->NotificationControls->isHidden());
        EXPECT_EQ(session->FileList->y(), 40);
        EXPECT_EQ(session->FileList->height(), session->centralWidget()->height() - 40);
    }
}

TEST_F(PreferencesWindowTest, EditTakesABookmarksFileVerbatimAndTheReaderUsesIt)
{
    startController();
    ScriptedDialogs dialogs;
    const QString chosen = bookmarksFileAt(
        QStringLiteral("Team: Shared Bookmarks.kvb"), "1\nwork\nftp.example.org\nann\npw\n21\nFTP\n/pub\n");
    ASSERT_FALSE(chosen.isEmpty());

    PreferencesWindow *window = openPreferences();
    dialogs.answerOpenFile(chosen);
    window->Changebutton->click();
    EXPECT_EQ(window->bookmarkspathtext->text(), chosen);
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_TRUE(dialogs.fileRequests[0].filters.isEmpty());
    // Cancel in the dialog keeps the field.
    dialogs.answerOpenFile(QString());
    window->Changebutton->click();
    EXPECT_EQ(window->bookmarkspathtext->text(), chosen);
    EXPECT_EQ(controller->prefs_BookmarksFile, defaultPartialPath);

    window->okbutton->click();
    EXPECT_EQ(controller->prefs_BookmarksFile, chosen);
    EXPECT_EQ(settingsOnDisk().value(27), chosen.toUtf8());
    const BookmarksFile::Bookmarks read = BookmarksFile::read(BookmarksFile::path(controller->prefs_BookmarksFile));
    ASSERT_EQ(read.records.size(), 1);
    EXPECT_EQ(read.records[0].name, QStringLiteral("work"));
    EXPECT_EQ(read.records[0].details.initialPath, QStringLiteral("/pub"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(PreferencesWindowTest, EditRefusesAPathWithALineBreakAndAFileThatIsNoBookmarksFile)
{
    startController();
    ScriptedDialogs dialogs;
    const QString broken = bookmarksFileAt(QStringLiteral("Book\nmarks"), "1\nwork\nh\nu\np\n21\nFTP\n/\n");
    const QString notes = bookmarksFileAt(QStringLiteral("notes.txt"), "Shopping list\nmilk\n");
    ASSERT_FALSE(broken.isEmpty());
    ASSERT_FALSE(notes.isEmpty());

    PreferencesWindow *window = openPreferences();
    for (const QString &path : { broken, notes }) {
        dialogs.answerOpenFile(path);
        dialogs.answerMessage(platform::MessageButton::Action);
        window->Changebutton->click();
        EXPECT_EQ(window->bookmarkspathtext->text(), defaultPartialPath);
    }
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[0].message, QStringLiteral("This file cannot be the bookmarks file."));
    EXPECT_EQ(dialogs.messages[1].message, QStringLiteral("\"notes.txt\" is not a bookmarks file."));
    EXPECT_EQ(dialogs.messages[1].parent, window);

    window->okbutton->click();
    EXPECT_EQ(controller->prefs_BookmarksFile, defaultPartialPath);
    const QList<QByteArray> lines = settingsOnDisk();
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines[27], defaultPartialPath.toUtf8());
}

TEST_F(PreferencesWindowTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheValuesHold)
{
    startController();
    // A folder where the file goes: no writer, however privileged, can replace it.
    ASSERT_TRUE(QFile::remove(settingsPath()));
    ASSERT_TRUE(QDir().mkdir(settingsPath()));
    ScriptedDialogs dialogs;
    dialogs.answerMessage(platform::MessageButton::Action);

    PreferencesWindow *window = openPreferences();
    window->ServerNotificationRadio2->click();
    window->okbutton->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].message, QStringLiteral("Your preferences could not be saved."));
    EXPECT_TRUE(dialogs.messages[0].explanation.startsWith(
        QStringLiteral("The settings file could not be written: it is a folder.")))
        << dialogs.messages[0].explanation.toStdString();
    EXPECT_FALSE(preferencesOpen());
    EXPECT_EQ(controller->prefs_ServerNotifications, QStringLiteral("ServerNotifications:Self"));
    EXPECT_TRUE(QFileInfo(settingsPath()).isDir());
    ASSERT_TRUE(QDir().rmdir(settingsPath()));
}

// A settings file that was there at start but not read (here a pipe) is not written at OK either, which
// would lose the values it holds; the window says so, and the new values hold until the quit.
TEST_F(PreferencesWindowTest, ASettingsFileNotReadAtStartIsNotWrittenAndTheWindowSaysSo)
{
    ASSERT_TRUE(DataPaths::makeFolders());
    QFile::remove(settingsPath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);
    ScriptedDialogs dialogs;
    dialogs.answerMessage(platform::MessageButton::Action);
    dialogs.answerMessage(platform::MessageButton::Action);
    startControllerOnTheFileAsItIs();
    ASSERT_TRUE(waitUntil([&] { return dialogs.messages.size() == 1; }, 5000));

    PreferencesWindow *window = openPreferences();
    window->ServerNotificationRadio2->click();
    window->okbutton->click();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].message, QStringLiteral("Your preferences could not be saved."));
    EXPECT_EQ(dialogs.messages[1].explanation,
        QStringLiteral("The file \u201c%1\u201d was not read: it is not a regular file. The new preferences apply "
                       "until you quit; the settings file is left as it is.")
            .arg(settingsPath()));
    EXPECT_EQ(controller->prefs_ServerNotifications, QStringLiteral("ServerNotifications:Self"));
    EXPECT_FALSE(QFileInfo(settingsPath()).isFile());
}

TEST_F(PreferencesWindowTest, CommandCommaShowsTheOneWindowFromTheConnectWindowAndTheController)
{
    startController();
    controller->new_connectwin_sessionwin();
    controller->NewConnectWindowTimer->fire();
    ConnectWin *connect = controller->NewConnect;
    ASSERT_TRUE(connect);

    QTest::keyClick(connect->ServerField, Qt::Key_Comma, Qt::ControlModifier);
    auto *window = platform::WindowList::instance().find<PreferencesWindow>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(platform::WindowList::instance().frontMost(), window);

    // A second time: the same window, to the front, its unconfirmed edits kept.
    window->KeepConnectionsAliveCheckbox->setChecked(true);
    connect->raise();
    ASSERT_EQ(platform::WindowList::instance().frontMost(), connect);
    QTest::keyClick(connect->ServerField, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(platform::WindowList::instance().find<PreferencesWindow>(), window);
    EXPECT_EQ(platform::WindowList::instance().frontMost(), window);
    EXPECT_TRUE(window->KeepConnectionsAliveCheckbox->isChecked());
    window->cancelbutton->click();
    ASSERT_FALSE(preferencesOpen());

    // The controller: only Command-",".
    QTest::keyClick(controller.data(), Qt::Key_Comma);
    QTest::keyClick(controller.data(), Qt::Key_Period, Qt::ControlModifier);
    EXPECT_FALSE(preferencesOpen());
    QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier, QStringLiteral(","));
    EXPECT_FALSE(controller->Event_KeyDown(&comma));
    ASSERT_TRUE(preferencesOpen());
    EXPECT_TRUE(platform::WindowList::instance().find<PreferencesWindow>()->isVisible());
}

} // namespace
