#include "preferences/PreferencesWindow.h"

#include "controller/DataPaths.h"
#include "controller/Settings.h"
#include "platform/ColonPath.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/RemoteControl.h"
#include "platform/Timer.h"
#include "platform/ToolbarUtilities.h"
#include "platform/WindowList.h"
#include "preferences/BookmarksFileChoice.h"
#include "preferences/DaysField.h"
#include "preferences/PreferencePanes.h"
#include "preferences/PreferencesToolbar.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QWindow>
#include <algorithm>

using platform::RemoteControl;
using platform::setTextColour;
using platform::Timer;

namespace {

constexpr int ContentWidth = 510;
// As built, before the open event gives it the General pane's height.
constexpr int BuiltContentHeight = 522;
// The page panel ends this far above the bottom edge; OK and Cancel stand 40 pixels above it, help 41.
constexpr int BelowPanel = 52;
constexpr int ButtonsAboveBottom = 40;
constexpr int HelpAboveBottom = 41;
// The re-selection waits for the window to be on screen; after about two seconds of 1 ms ticks it gives up
// and the General pane stays, as when a click goes astray.
constexpr int MaxReselectTicks = 2000;
const QString ProcessName = QStringLiteral("Tarvel Quenby");

QColor labelColour()
{
    return QColor(53, 53, 53);
}

// A one-line, right-aligned caption before a control.
QLabel *label(QWidget *page, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, page);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setFont(platform::Fonts::system(13));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(l, labelColour());
    l->setGeometry(geometry);
    return l;
}

// Static text beside a control, left-aligned in the default black.
QLabel *text(QWidget *page, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, page);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setFont(platform::Fonts::system());
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setGeometry(geometry);
    return l;
}

template<class Button> Button *button(QWidget *page, const char *name, const QString &caption, const QRect &geometry)
{
    auto *b = new Button(caption, page);
    b->setObjectName(QLatin1String(name));
    b->setFont(platform::Fonts::system());
    b->setGeometry(geometry);
    return b;
}

QRadioButton *radio(
    QWidget *page, QButtonGroup *group, int id, const char *name, const QString &caption, const QRect &geometry)
{
    auto *r = button<QRadioButton>(page, name, caption, geometry);
    group->addButton(r, id);
    return r;
}

void check(QButtonGroup *group, int id)
{
    if (QAbstractButton *chosen = group->button(id))
        chosen->setChecked(true);
}

} // namespace

PreferencesWindow::PreferencesWindow()
{
    // A document window without a close box, neither resizable nor zoomable; it can be minimised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QString());
    CreateControls();
    setContentHeight(BuiltContentHeight);
}

PreferencesWindow *PreferencesWindow::instance()
{
    return platform::singleInstance<PreferencesWindow>();
}

void PreferencesWindow::closeIfOpen()
{
    if (PreferencesWindow *open = platform::WindowList::instance().find<PreferencesWindow>())
        open->close();
}

void PreferencesWindow::Show()
{
    show();
    raise();
    activateWindow();
}

void PreferencesWindow::CreateControls()
{
    mToolbar = new PreferencesToolbar(this);
    addToolBar(mToolbar);
    connect(mToolbar, &PreferencesToolbar::Action, this, &PreferencesWindow::mToolbar_Action);

    m_content = new QWidget(this);
    setCentralWidget(m_content);
    m_content->installEventFilter(this);

    PagePanel1 = new QStackedWidget(m_content);
    PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    for (int page = 0; page < int(PreferencePanes::all.size()); ++page)
        PagePanel1->addWidget(new QWidget(PagePanel1));
    createGeneralPane(PagePanel1->widget(PreferencePanes::General));
    createRestorePane(PagePanel1->widget(PreferencePanes::Restore));
    createNetworkPane(PagePanel1->widget(PreferencePanes::Network));
    createAdvancedPane(PagePanel1->widget(PreferencePanes::Advanced));
    PagePanel1->setCurrentIndex(PreferencePanes::General);

    // OK and Cancel take no focus when clicked: a click on OK reads the days field as typed, as Return does.
    okbutton = button<QPushButton>(m_content, "okbutton", QStringLiteral("OK"), QRect(421, 482, 69, 20));
    okbutton->setFont(platform::Fonts::system(13));
    okbutton->setFocusPolicy(Qt::NoFocus);
    okbutton->setDefault(true);
    cancelbutton = button<QPushButton>(m_content, "cancelbutton", QStringLiteral("Cancel"), QRect(340, 482, 69, 20));
    cancelbutton->setFont(platform::Fonts::system(13));
    cancelbutton->setFocusPolicy(Qt::NoFocus);
    helpbutton = button<QPushButton>(m_content, "helpbutton", QStringLiteral("?"), QRect(20, 481, 30, 22));
    helpbutton->setFocusPolicy(Qt::NoFocus);

    settabtimer = new Timer(this, 1, Timer::Off);
    pixeltimer = new Timer(this, 1, Timer::Off);

    connect(okbutton, &QPushButton::clicked, this, &PreferencesWindow::okbutton_Action);
    connect(cancelbutton, &QPushButton::clicked, this, &PreferencesWindow::cancelbutton_Action);
    connect(Changebutton, &QPushButton::clicked, this, &PreferencesWindow::Changebutton_Action);
    connect(updatecheckbox, &QCheckBox::clicked, this, &PreferencesWindow::updatecheckbox_Action);
    connect(RecoveryMaxFilesTextfield, &QLineEdit::textEdited, this,
        &PreferencesWindow::RecoveryMaxFilesTextfield_SelChange);
    RecoveryMaxFilesTextfield->installEventFilter(this);
    connect(EnableRecoveryCheckbox, &QCheckBox::clicked, this, &PreferencesWindow::EnableRecoveryCheckbox_Action);
    settabtimer->setAction([this] { settabtimer_Action(); });
    pixeltimer->setAction([this] { pixeltimer_Action(); });
}

void PreferencesWindow::createGeneralPane(QWidget *page)
{
    label(page, "StaticText8", QStringLiteral("On startup:"), QRect(74, 24, 120, 20));
    m_startupGroup = new QButtonGroup(this);
    startupradio1 = radio(page, m_startupGroup, 0, "startupradio1", QStringLiteral("Open new connection window"),
        QRect(206, 24, 255, 20));
    startupradio2
        = radio(page, m_startupGroup, 1, "startupradio2", QStringLiteral("Show bookmarks"), QRect(206, 48, 255, 20));
    startupradio3
        = radio(page, m_startupGroup, 2, "startupradio3", QStringLiteral("Do nothing"), QRect(206, 72, 255, 20));
    startupradio1->setChecked(true);

    label(page, "StaticText9", QStringLiteral("Download files to:"), QRect(52, 122, 142, 20));
    DownloadFolderPopup = new QComboBox(page);
    DownloadFolderPopup->setObjectName(QStringLiteral("DownloadFolderPopup"));
    DownloadFolderPopup->setFont(platform::Fonts::system());
    DownloadFolderPopup->addItems(
        { QStringLiteral("Downloads Folder"), QStringLiteral("Desktop Folder"), QStringLiteral("Documents Folder") });
    DownloadFolderPopup->setGeometry(206, 121, 200, 20);
    ShowInFinderCheckbox = button<QCheckBox>(
        page, "ShowInFinderCheckbox", QStringLiteral("Show in Finder upon downloading"), QRect(206, 149, 255, 20));
    QFont italic = ShowInFinderCheckbox->font();
    italic.setItalic(true);
    ShowInFinderCheckbox->setFont(italic);

    label(page, "StaticText14", QStringLiteral("Upload settings:"), QRect(52, 196, 142, 20));
    UploadInvisibleItemsCheckbox = button<QCheckBox>(page, "UploadInvisibleItemsCheckbox",
        QStringLiteral("Upload invisible items in folders"), QRect(206, 196, 255, 20));

    label(page, "StaticText13", QStringLiteral("Server notifications:"), QRect(52, 243, 142, 20));
    m_serverNotificationGroup = new QButtonGroup(this);
    ServerNotificationRadio1 = radio(page, m_serverNotificationGroup, 0, "ServerNotificationRadio1",
        QStringLiteral("Show in separate window"), QRect(206, 243, 255, 20));
    ServerNotificationRadio2 = radio(page, m_serverNotificationGroup, 1, "ServerNotificationRadio2",
        QStringLiteral("Show inside session window"), QRect(206, 267, 255, 20));
    ServerNotificationRadio1->setChecked(true);
}

void PreferencesWindow::createRestorePane(QWidget *page)
{
    label(page, "StaticText10", QStringLiteral("Recover Files:"), QRect(48, 24, 120, 20));
    EnableRecoveryCheckbox = button<QCheckBox>(
        page, "EnableRecoveryCheckbox", QStringLiteral("Enable restoration of items"), QRect(180, 24, 213, 20));
    auto *explanation = new QLabel(QStringLiteral("This feature lets you quickly restore items from a previous "
                                                  "version by downloading a local copy before they're removed or "
                                                  "replaced."),
        page);
    explanation->setObjectName(QStringLiteral("StaticText11"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    explanation->setFont(platform::Fonts::system(11));
    setTextColour(explanation, labelColour());
    // This platform's fonts run wider than the ones the pane was drawn for: the text may take a line more.
    explanation->setGeometry(180, 48, 255, std::max(40, explanation->heightForWidth(255)));

    label(page, "StaticText12", QStringLiteral("File Limits:"), QRect(48, 113, 120, 20));
    QLabel *before = text(page, "StaticText15", QStringLiteral("Remove files older than"), QRect(180, 111, 148, 20));
    // The field and its unit move right as far as the sentence before them needs.
    const int sentenceEnd = 180 + before->fontMetrics().horizontalAdvance(before->text());
    const int fieldLeft = std::max(333, sentenceEnd + 3);
    before->resize(fieldLeft - 180, 20);
    RecoveryMaxFilesTextfield = new QLineEdit(page);
    RecoveryMaxFilesTextfield->setObjectName(QStringLiteral("RecoveryMaxFilesTextfield"));
    RecoveryMaxFilesTextfield->setFont(platform::Fonts::system());
    RecoveryMaxFilesTextfield->setGeometry(fieldLeft, 110, 30, 22);
    setDaysText(DaysField::DefaultDays);
    text(page, "StaticText16", QStringLiteral("days"), QRect(fieldLeft + 34, 111, 81, 20));
    RecoveryIgnoreFilesLargerThanCheckbox = button<QCheckBox>(page, "RecoveryIgnoreFilesLargerThanCheckbox",
        QStringLiteral("Ignore files larger than 2MB"), QRect(180, 139, 255, 20));
    RecoveryIgnoreFilesLargerThanCheckbox->setEnabled(false);
}

void PreferencesWindow::createNetworkPane(QWidget *page)
{
    label(page, "StaticText2", QStringLiteral("Updates:"), QRect(78, 24, 120, 20));
    updatecheckbox = button<QCheckBox>(
        page, "updatecheckbox", QStringLiteral("Automatically check for updates"), QRect(210, 24, 272, 20));
    updatecheckbox->setChecked(true);

    label(page, "StaticText17", QStringLiteral("Update Notifications:"), QRect(51, 71, 147, 20));
    m_updateNotificationGroup = new QButtonGroup(this);
    MajorMinorUpdatesRadio1 = radio(page, m_updateNotificationGroup, 0, "MajorMinorUpdatesRadio1",
        QStringLiteral("Major and minor updates (default)"), QRect(210, 71, 272, 20));
    MajorMinorUpdatesRadio2 = radio(page, m_updateNotificationGroup, 1, "MajorMinorUpdatesRadio2",
        QStringLiteral("Major updates only"), QRect(210, 95, 272, 20));
    MajorMinorUpdatesRadio1->setChecked(true);

    label(page, "StaticText7", QStringLiteral("Connectivity:"), QRect(78, 143, 120, 20));
    KeepConnectionsAliveCheckbox = button<QCheckBox>(
        page, "KeepConnectionsAliveCheckbox", QStringLiteral("Keep connections alive"), QRect(210, 142, 272, 20));
    UsePassiveModeCheckbox = button<QCheckBox>(
        page, "UsePassiveModeCheckbox", QStringLiteral("Use passive mode"), QRect(210, 166, 272, 20));
    UsePassiveModeCheckbox->setChecked(true);
}

void PreferencesWindow::createAdvancedPane(QWidget *page)
{
    label(page, "StaticText1", QStringLiteral("Bookmarks file:"), QRect(61, 24, 120, 20));
    bookmarkspathtext = new QLineEdit(page);
    bookmarkspathtext->setObjectName(QStringLiteral("bookmarkspathtext"));
    bookmarkspathtext->setReadOnly(true);
    bookmarkspathtext->setFont(platform::Fonts::system(10));
    setTextColour(bookmarkspathtext, QColor(58, 58, 58), QPalette::Text);
    setTextColour(bookmarkspathtext, Qt::white, QPalette::Base);
    bookmarkspathtext->setGeometry(193, 24, 150, 22);
    // The field is narrow for a path: the whole of it shows on hover. Tooltips take markup, file names none.
    connect(bookmarkspathtext, &QLineEdit::textChanged, bookmarkspathtext, [this](const QString &path) {
        bookmarkspathtext->setToolTip(
            path.isEmpty() ? QString() : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(path.toHtmlEscaped()));
    });
    Changebutton = button<QPushButton>(page, "Changebutton", QStringLiteral("Edit..."), QRect(355, 24, 69, 20));
    Changebutton->setFont(platform::Fonts::system(10));

    label(page, "StaticText3", QStringLiteral("Safety Options:"), QRect(61, 72, 120, 20));
    ConfirmBeforeRemovingFilesCheckbox = button<QCheckBox>(page, "ConfirmBeforeRemovingFilesCheckbox",
        QStringLiteral("Confirm before removing file(s)"), QRect(193, 72, 231, 20));
    ConfirmBeforeRemovingFilesCheckbox->setChecked(true);
    ConfirmBeforeReplacingFilesCheckbox = button<QCheckBox>(page, "ConfirmBeforeReplacingFilesCheckbox",
        QStringLiteral("Confirm before replacing file(s)"), QRect(193, 96, 231, 20));
    ConfirmBeforeReplacingFilesCheckbox->setChecked(true);
}

// ---- geometry ----

int PreferencesWindow::contentHeight()
{
    // Laid out now, also while hidden, when Qt would wait for the window to show.
    layout()->setGeometry(rect());
    return m_content->height();
}

void PreferencesWindow::setContentHeight(int height)
{
    layout()->setGeometry(rect());
    const int above = m_content->y();
    // The window's own limits move with it, so nothing keeps it from a pane's height, and the user still
    // cannot resize it.
    setFixedSize(ContentWidth, above + height);
    layout()->setGeometry(rect());
}

void PreferencesWindow::layoutContent()
{
    const int height = m_content->height();
    PagePanel1->setGeometry(0, 0, ContentWidth, std::max(0, height - BelowPanel));
    okbutton->move(okbutton->x(), height - ButtonsAboveBottom);
    cancelbutton->move(cancelbutton->x(), height - ButtonsAboveBottom);
    helpbutton->move(helpbutton->x(), height - HelpAboveBottom);
}

bool PreferencesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize) {
        layoutContent();
    } else if (watched == RecoveryMaxFilesTextfield && event->type() == QEvent::FocusOut) {
        // Another window taking the keyboard leaves the field its focus; only a move within the window counts.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RecoveryMaxFilesTextfield_LostFocus();
    }
    return QMainWindow::eventFilter(watched, event);
}

void PreferencesWindow::showPaneAndButtons(bool visible)
{
    for (QWidget *w : { static_cast<QWidget *>(PagePanel1), static_cast<QWidget *>(okbutton),
             static_cast<QWidget *>(cancelbutton), static_cast<QWidget *>(helpbutton) })
        w->setVisible(visible);
}

// ---- opening ----

void PreferencesWindow::Event_Open()
{
    setWindowTitle(PreferencePanes::all[PreferencePanes::General].caption);
    setContentHeight(PreferencePanes::all[PreferencePanes::General].height);
    // Placed by its content, not its frame: the frame is the window manager's and unknown before the window
    // shows, and a guess at it would shift the window at the first change of height.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QRect(screen->availableGeometry().center() - rect().center(), size()));
    platform::ToolbarUtilities::HasToolbarButton(this, false);
    currentprefs = PreferencePanes::General;
    const QString saved = Settings::value(&StoredSettings::MyCurrentPreferencesPagePanel);
    if (PreferenceChoiceRules::reselectsSavedPane(saved)) {
        currentprefs = PreferenceChoiceRules::savedPane(saved);
        settabtimer->setMode(Timer::Multiple);
    }
    SetControlValues();
}

void PreferencesWindow::SetControlValues()
{
    const QString defaultBookmarksFile = platform::ColonPath::resolve(DataPaths::DefaultBookmarksFile);
    showChoices(PreferenceChoiceRules::shown(Settings::current(), defaultBookmarksFile));
}

void PreferencesWindow::showChoices(const PreferenceChoices &c)
{
    check(m_startupGroup, c.startup);
    if (c.downloadFolder >= 0 && c.downloadFolder < DownloadFolderPopup->count())
        DownloadFolderPopup->setCurrentIndex(c.downloadFolder);
    ShowInFinderCheckbox->setChecked(c.showInFinder);
    UploadInvisibleItemsCheckbox->setChecked(c.uploadInvisibleItems);
    check(m_serverNotificationGroup, c.serverNotifications);
    EnableRecoveryCheckbox->setChecked(c.enableRestore);
    RecoveryMaxFilesTextfield->setEnabled(c.enableRestore);
    RecoveryIgnoreFilesLargerThanCheckbox->setEnabled(c.enableRestore);
    setDaysText(c.restoreDays);
    RecoveryIgnoreFilesLargerThanCheckbox->setChecked(c.ignoreFilesLargerThan);
    updatecheckbox->setChecked(c.checkForUpdates);
    if (!c.checkForUpdates) {
        MajorMinorUpdatesRadio1->setEnabled(false);
        MajorMinorUpdatesRadio2->setEnabled(false);
    }
    check(m_updateNotificationGroup, c.updateNotifications);
    KeepConnectionsAliveCheckbox->setChecked(c.keepConnectionsAlive);
    UsePassiveModeCheckbox->setChecked(c.usePassiveMode);
    bookmarkspathtext->setText(c.bookmarksFile);
    ConfirmBeforeRemovingFilesCheckbox->setChecked(c.confirmRemoving);
    ConfirmBeforeReplacingFilesCheckbox->setChecked(c.confirmReplacing);
}

PreferenceChoices PreferencesWindow::choices() const
{
    PreferenceChoices c;
    c.startup = m_startupGroup->checkedId();
    c.downloadFolder = DownloadFolderPopup->currentIndex();
    c.showInFinder = ShowInFinderCheckbox->isChecked();
    c.uploadInvisibleItems = UploadInvisibleItemsCheckbox->isChecked();
    c.serverNotifications = m_serverNotificationGroup->checkedId();
    c.enableRestore = EnableRecoveryCheckbox->isChecked();
    c.restoreDays = RecoveryMaxFilesTextfield->text();
    c.ignoreFilesLargerThan = RecoveryIgnoreFilesLargerThanCheckbox->isChecked();
    c.checkForUpdates = updatecheckbox->isChecked();
    c.updateNotifications = m_updateNotificationGroup->checkedId();
    c.keepConnectionsAlive = KeepConnectionsAliveCheckbox->isChecked();
    c.usePassiveMode = UsePassiveModeCheckbox->isChecked();
    c.bookmarksFile = bookmarkspathtext->text();
    c.confirmRemoving = ConfirmBeforeRemovingFilesCheckbox->isChecked();
    c.confirmReplacing = ConfirmBeforeReplacingFilesCheckbox->isChecked();
    c.pane = currentprefs;
    return c;
}

void PreferencesWindow::Event_Close()
{
    // The window is deleted later: nothing of it may tick in between.
    settabtimer->setMode(Timer::Off);
    pixeltimer->setMode(Timer::Off);
}

// ---- editing ----

void PreferencesWindow::EnableRecoveryCheckbox_Action()
{
    const bool on = EnableRecoveryCheckbox->isChecked();
    RecoveryMaxFilesTextfield->setEnabled(on);
    RecoveryIgnoreFilesLargerThanCheckbox->setEnabled(on);
}

void PreferencesWindow::updatecheckbox_Action()
{
    const bool on = updatecheckbox->isChecked();
    MajorMinorUpdatesRadio1->setEnabled(on);
    MajorMinorUpdatesRadio2->setEnabled(on);
}

void PreferencesWindow::setDaysText(const QString &text)
{
    m_daysText = text;
    RecoveryMaxFilesTextfield->setText(text);
}

void PreferencesWindow::RecoveryMaxFilesTextfield_SelChange()
{
    const QString typed = RecoveryMaxFilesTextfield->text();
    const QString corrected = DaysField::afterEdit(m_daysText, typed);
    m_daysText = corrected;
    if (corrected != typed)
        RecoveryMaxFilesTextfield->setText(corrected);
}

void PreferencesWindow::RecoveryMaxFilesTextfield_LostFocus()
{
    const QString text = RecoveryMaxFilesTextfield->text();
    const QString kept = DaysField::afterFocusLost(text);
    if (kept != text)
        setDaysText(kept);
}

void PreferencesWindow::tell(const QString &message, const QString &explanation)
{
    platform::MessageBox box;
    box.message = message;
    box.explanation = explanation;
    box.parent = this;
    platform::Dialogs::instance().showMessage(box);
}

void PreferencesWindow::Changebutton_Action()
{
    platform::FileRequest request;
    request.parent = this;
    const QString chosen = platform::Dialogs::instance().openFile(request);
    if (chosen.isEmpty())
        return;
    switch (BookmarksFileChoice::check(chosen)) {
    case BookmarksFileChoice::Verdict::Usable:
        bookmarkspathtext->setText(chosen);
        break;
    case BookmarksFileChoice::Verdict::NameHasLineBreak:
        tell(QStringLiteral("This file cannot be the bookmarks file."),
            QStringLiteral("Its name or the name of a folder above it holds a line break, which the settings "
                           "file cannot keep. Rename it, or choose another file."));
        break;
    case BookmarksFileChoice::Verdict::NotBookmarksFile:
        tell(QStringLiteral("\"%1\" is not a bookmarks file.").arg(QFileInfo(chosen).fileName()),
            QStringLiteral("Adding and editing bookmarks rewrite the bookmarks file, so only a Tarvel Quenby "
                           "bookmarks file can take its place."));
        break;
    }
}

// ---- OK and Cancel ----

void PreferencesWindow::okbutton_Action()
{
    // A message below waits in a loop of its own; a second OK meanwhile would store twice.
    if (m_applying)
        return;
    m_applying = true;
    const StoredSettings edited = PreferenceChoiceRules::stored(Settings::current(), choices());
    const platform::WriteResult saved = Settings::applyPreferences(edited);
    if (!saved && Settings::savesSettings())
        tell(QStringLiteral("Your preferences could not be saved."),
            QStringLiteral("The settings file could not be written: %1. The new preferences apply until you quit, and "
                           "are saved again then.")
                .arg(saved.why()));
    else if (!saved)
        tell(QStringLiteral("Your preferences could not be saved."),
            saved.why()
                + QStringLiteral(" The new preferences apply until you quit; the settings file is left as it is."));
    close();
}

void PreferencesWindow::cancelbutton_Action()
{
    close();
}

void PreferencesWindow::keyPressEvent(QKeyEvent *event)
{
    // The next or previous pane, as in a tabbed dialog.
    if (event->modifiers() == Qt::ControlModifier || event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const int key = event->key();
        const bool back = key == Qt::Key_PageUp || key == Qt::Key_Backtab;
        if (back || key == Qt::Key_PageDown || key == Qt::Key_Tab) {
            const int panes = int(PreferencePanes::all.size());
            const int shown = std::clamp(currentprefs, 0, panes - 1);
            mToolbar->button((shown + (back ? panes - 1 : 1)) % panes)->trigger();
            return;
        }
    }
    // Only a button on show answers its key: none while the panes change height.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (okbutton->isVisible())
            okbutton->click();
        return;
    case Qt::Key_Escape:
        if (cancelbutton->isVisible())
            cancelbutton->click();
        return;
    default:
        break;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- panes ----

void PreferencesWindow::mToolbar_Action(QAction *item)
{
    const PreferencePane *pane = item ? PreferencePanes::byButtonName(item->objectName()) : nullptr;
    if (!pane)
        return;
    PagePanel1->setCurrentIndex(pane->index);
    tabheight = pane->height;
    setWindowTitle(pane->caption);
    currentprefs = pane->index;
    showPaneAndButtons(false);
    pixeltimer->setMode(Timer::Multiple);
}

void PreferencesWindow::pixeltimer_Action()
{
    m_heightAnimation.setTarget(tabheight);
    const PaneHeightAnimation::Tick tick = m_heightAnimation.tick(contentHeight());
    setContentHeight(tick.height);
    if (tick.done) {
        showPaneAndButtons(true);
        pixeltimer->setMode(Timer::Off);
    }
}

bool PreferencesWindow::canClick(QWidget *target) const
{
    if (!target || !target->isVisible() || !windowHandle() || !windowHandle()->isExposed())
        return false;
    const QPoint centre = target->mapToGlobal(target->rect().center());
    const QWidget *there = QApplication::widgetAt(centre);
    return there && (there == target || target->isAncestorOf(there));
}

void PreferencesWindow::settabtimer_Action()
{
    const int pane
        = PreferenceChoiceRules::paneToPress(Settings::value(&StoredSettings::MyCurrentPreferencesPagePanel));
    if (pane > 0) {
        // The button's own place on screen, once the window shows there; the press and the release reach
        // that button of ours and nothing else.
        QWidget *target = mToolbar->buttonWidget(mToolbar->button(pane));
        if (!canClick(target) && ++m_reselectTicks < MaxReselectTicks)
            return;
        if (canClick(target)) {
            const QPoint pointer = QCursor::pos();
            originalx = pointer.x();
            originaly = pointer.y();
            const QPoint centre = target->mapToGlobal(target->rect().center());
            clickpositionx = centre.x();
            clickpositiony = centre.y();
            RemoteControl::MacMouseClick(clickpositionx, clickpositiony, true, true, false);
            RemoteControl::MacMouseClick(originalx, originaly, true, false, false);
        }
    }
    RemoteControl::MacFrontProcessName(ProcessName);
    settabtimer->setMode(Timer::Off);
}
