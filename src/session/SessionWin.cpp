#include "session/SessionWin.h"

#include "controller/ConnectionPairs.h"
#include "controller/Settings.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "dialogs/ErrorWin.h"
#include "dialogs/ProgressWin.h"
#include "ftpkit/FTPModule.h"
#include "ftpkit/RemotePath.h"
#include "platform/AppVersion.h"
#include "platform/ConsoleNote.h"
#include "platform/Dialogs.h"
#include "platform/DragOut.h"
#include "platform/Folders.h"
#include "platform/Fonts.h"
#include "platform/LeadingNumber.h"
#include "platform/ProgressBars.h"
#include "platform/ShownName.h"
#include "platform/Sheet.h"
#include "platform/Timer.h"
#include "platform/ToolbarUtilities.h"
#include "platform/WindowList.h"
#include "session/BackupQueue.h"
#include "session/BackupsTable.h"
#include "session/ColumnWidths.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/RemoveCommand.h"
#include "session/RestoreCommand.h"
#include "session/SaveConnection.h"
#include "session/SessionToolbar.h"
#include "session/StripCanvas.h"
#include "session/ToolbarEnabling.h"
#include "session/UploadCommand.h"
#include "shell/AppImages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <utility>

namespace {

constexpr int StripHeight = 40;
constexpr int KeepAlivePeriodMs = 3 * 60 * 1000;
constexpr int ToolbarUpdatePeriodMs = 200;
constexpr int DeleteTempPeriodMs = 300;

bool stripMode()
{
    return Settings::notifiesInStrip();
}

QString connectionLostText(int number)
{
    // No FTP server sends replies beyond the reader's limits: the user is told what the number means.
    if (number == ftpkit::FTPSocket::InvalidReplies)
        return QStringLiteral("The server sent a reply that is not valid FTP (TCP Error %1).").arg(number);
    return QStringLiteral("A TCP Error ") + QString::number(number) + QStringLiteral(" was encountered.");
}

// Rows tagged 0, 1, 2... in order, none chosen.
void fillTaggedRows(QComboBox *popup, const QStringList &rows)
{
    for (int tag = 0; tag < rows.size(); ++tag)
        popup->addItem(rows.at(tag), tag);
    popup->setCurrentIndex(-1);
}

} // namespace

SessionWin::SessionWin()
    : mySocket(nullptr)
    , commands(this)
{
    // The window's sizes are those of its content below the toolbar, as a Mac window's toolbar lies
    // outside its content; the window's own limits follow from these.
    auto *content = new QWidget(this);
    content->setMinimumSize(500, 265);
    content->setMaximumSize(2500, 2500);
    setCentralWidget(content);
    content->installEventFilter(this);

    FileList = new FileListView(content);
    FileList->setGeometry(0, StripHeight, 550, 260);
    connect(FileList, &QAbstractItemView::doubleClicked, this, &SessionWin::FileList_DoubleClick);
    connect(FileList, &FileListView::keyDown, this, &SessionWin::FileList_KeyDown);
    connect(FileList, &FileListView::mouseMoved, this, &SessionWin::FileList_MouseMove);
    // Queued: the replace question must not hold the drag's source waiting for the end of the drop.
    connect(FileList, &FileListView::itemsDropped, this, &SessionWin::FileList_DropObject, Qt::QueuedConnection);
    connect(FileList, &FileListView::rowDragged, this,
        [this](int row, int column, const QPoint &at) { FileList_CellClick(row, column, at.x(), at.y()); });
    connect(&Settings::instance(), &Settings::preferencesApplied, this, &SessionWin::SetNotificationType);

    makeSocket();

    const std::pair<QAction *, void (SessionWin::*)()> wiring[] = {
        { commands.goBack, &SessionWin::remote_GoBack },
        { commands.root, &SessionWin::remote_GoRoot },
        { commands.newFolder, &SessionWin::remote_NewFolder },
        { commands.upload, &SessionWin::remote_Upload },
        { commands.download, &SessionWin::remote_Download },
        { commands.restore, &SessionWin::remote_RestoreItem },
        { commands.refresh, &SessionWin::remote_RefreshList },
        { commands.remove, &SessionWin::remote_RemoveItemConfirm },
    };
    for (const auto &[action, command] : wiring)
        connect(action, &QAction::triggered, this, command);
    mToolbar = new SessionToolbar(commands, this);
    addToolBar(mToolbar);

    // The toolbar-setting controls lie outside the content and are never shown.
    auto hiddenBox = [content](const QString &caption) {
        auto *box = new QCheckBox(caption, content);
        box->setChecked(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->hide();
        return box;
    };
    CheckBox3 = hiddenBox(tr("Links Enabled"));
    CheckBox2 = hiddenBox(tr("Toolbar Button"));
    CheckBox1 = hiddenBox(tr("Toolbar Visible"));
    connect(CheckBox3, &QCheckBox::clicked, this, &SessionWin::CheckBox3_Action);
    connect(CheckBox2, &QCheckBox::clicked, this, &SessionWin::CheckBox2_Action);
    connect(CheckBox1, &QCheckBox::clicked, this, &SessionWin::CheckBox1_Action);
    auto hiddenPopup = [content] {
        auto *popup = new QComboBox(content);
        popup->setFocusPolicy(Qt::NoFocus);
        popup->hide();
        return popup;
    };
    PopupMenu2 = hiddenPopup();
    PopupMenu1 = hiddenPopup();
    connect(PopupMenu2, &QComboBox::activated, this, &SessionWin::PopupMenu2_Change);
    connect(PopupMenu1, &QComboBox::activated, this, &SessionWin::PopupMenu1_Change);
    StaticText2 = new QLabel(tr("Set Mode:"), content);
    StaticText1 = new QLabel(tr("Set Size:"), content);
    for (QLabel *label : { StaticText2, StaticText1 }) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->hide();
    }
    PopupMenu2_Open();
    PopupMenu1_Open();

    ToolbarUpdater = new platform::Timer(this, ToolbarUpdatePeriodMs, platform::Timer::Multiple);
    ToolbarUpdater->setAction([this] { ToolbarUpdater_Action(); });

    BackupsList = new BackupsTable(this);

    KeepAlive = new platform::Timer(this, KeepAlivePeriodMs, platform::Timer::Multiple);
    KeepAlive->setAction([this] { KeepAlive_Action(); });

    NotificationControls = new StripCanvas(content, StripCanvas::Fill::Repeat);
    NotificationControls->setBackdrop(AppImages::notificationbg());
    TransferBar = new QProgressBar(NotificationControls);
    TransferBar->setRange(0, 0);
    TransferBar->setValue(0);
    TransferBar->setTextVisible(false);
    TransferBar->hide();
    IconCanvas = new StripCanvas(NotificationControls);
    IconCanvas->setGeometry(18, 4, 32, 32);
    IconCanvas->setBackdrop(AppImages::progressicongray());
    notificationtext = new QLabel(tr("All Done."), NotificationControls);
    notificationtext->setTextFormat(Qt::PlainText);
    notificationtext->setGeometry(62, 10, 356, 20);
    notificationtext->setFont(platform::Fonts::system(11));
    platform::setTextColour(notificationtext, QColor(56, 56, 56));

    delete_temp = new platform::Timer(this, DeleteTempPeriodMs, platform::Timer::Off);
    delete_temp->setAction([this] { delete_temp_Action(); });
    rowDrag = new platform::DragOut(this);
    connect(rowDrag, &platform::DragOut::finished, this, &SessionWin::rowDropped);
    resizeContent(QSize(550, 300));
    layoutContent();
}

SessionWin::~SessionWin()
{
    // The sheets' ends call back into this session (the restore window gives its question back), so they
    // go while its own members are still there, not from QWidget's destructor after them.
    QList<QPointer<QWidget>> sheets;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            sheets.append(child);
    }
    for (const QPointer<QWidget> &sheet : sheets)
        delete sheet.data();
}

// ---- lifecycle ----

void SessionWin::makeSocket()
{
    if (mySocket) {
        // A new login never hears of the old connection again.
        disconnect(mySocket, nullptr, this, nullptr);
        if (mySocket->IsConnected())
            mySocket->Disconnect();
        mySocket->deleteLater();
    }
    mySocket = new ftpkit::FTPSocket(this);
    using S = ftpkit::FTPSocket;
    connect(mySocket, &S::TCPError, this, &SessionWin::mySocket_TCPError);
    connect(mySocket, &S::ProtocolError, this, &SessionWin::mySocket_ProtocolError);
    connect(mySocket, &S::OperationCompleted, this, &SessionWin::mySocket_OperationCompleted);
    connect(mySocket, &S::LoggedIn, this, &SessionWin::mySocket_LoggedIn);
    connect(mySocket, &S::LoginFailed, this, &SessionWin::mySocket_LoginFailed);
    connect(mySocket, &S::ProgressChange, this, &SessionWin::mySocket_ProgressChange);
    connect(mySocket, &S::TransferProgress, this, &SessionWin::mySocket_TransferProgress);
    connect(mySocket, &S::TimedOut, this, &SessionWin::mySocket_TimedOut);
    connect(mySocket, &S::FileComplete, this,
        [this](const QString &, const QString &, const QString &, bool, bool, bool upload, bool) {
            mySocket_FileComplete(upload);
        });
    connect(mySocket, &S::AbortSuccess, this, &SessionWin::mySocket_AbortSuccess);
    connect(mySocket, &S::ListReceived, this, &SessionWin::mySocket_ListReceived);
    connect(mySocket, &S::DirectoryCreated, this, &SessionWin::mySocket_DirectoryCreated);
    connect(mySocket, &S::RenameSuccess, this, &SessionWin::mySocket_RenameSuccess);
    connect(mySocket, &S::DeleteSuccess, this, &SessionWin::mySocket_DeleteSuccess);
    connect(mySocket, &S::DirectoryComplete, this,
        [this](const QString &, const QString &, bool, bool, bool upload) { mySocket_DirectoryComplete(upload); });
    connect(mySocket, &S::QueueCompleted, this, &SessionWin::mySocket_QueueCompleted);
}

void SessionWin::Event_Open()
{
    // The saved size is read and applied before the window shows: showing raises the resize event, which
    // saves the size it has.
    const StoredSettings saved = Settings::current();
    const int height = platform::leadingNumber(saved.sessionwinheight);
    const int width = platform::leadingNumber(saved.sessionwinwidth);
    if (height > 0 && width > 0)
        resizeContent(QSize(width, height));
    show();

    SetNotificationType();

    QString title = QStringLiteral("Tarvel Quenby ") + platform::AppVersion::ShortVersion();
    if (platform::AppVersion::StageCode() == 2)
        title += QStringLiteral(" (Beta)");
    setWindowTitle(title);

    if (!saved.sessioncolumn1width.isEmpty() && !saved.sessioncolumn2width.isEmpty()) {
        FileList->setColumnWidths(saved.sessioncolumn1width + QLatin1Char(',') + saved.sessioncolumn2width
            + QLatin1Char(',') + saved.sessioncolumn3width + QLatin1Char(',') + saved.sessioncolumn4width);
    }

    read_BackupsDefinition();
}

void SessionWin::Start(const QString &host, int port, const QString &username, const QString &password, bool secure,
    const QString &initialPath)
{
    // Blanks typed around a host name are no part of it (a lookup of " host" fails).
    const QString hostName = host.trimmed();
    FTPConnectionDetails_Hostname = hostName;
    FTPConnectionDetails_Port = QString::number(port);
    FTPConnectionDetails_Username = username;
    FTPConnectionDetails_Password = password;
    FTPConnectionDetails_Type = secure ? QStringLiteral("SFTP") : QStringLiteral("FTP");
    FTPConnectionDetails_InitialPath = initialPath;
    setWindowTitle(hostName + QLatin1Char('/') + initialPath);
    MyInitialPath = initialPath;

    makeSocket();
    mySocket->setConnectionType(secure ? ftpkit::FTPSocket::SecuredConnection : ftpkit::FTPSocket::PlainConnection);
    mySocket->setUsePassive(Settings::usesPassiveMode());
    mySocket->setEncoding(QStringConverter::Utf8);
    mySocket->Login(hostName, port, username, password);
}

QSize SessionWin::contentSize() const
{
    return centralWidget()->size();
}

void SessionWin::resizeContent(const QSize &size)
{
    // What the window adds around its content (the menu bar, the toolbar) shows once it is laid out at
    // its present size; a hidden window's layout hears of a resize only when the window shows. Activated,
    // not merely given the window's rect: only activation places the menu bar.
    layout()->invalidate();
    layout()->activate();
    resize(size + (this->size() - contentSize()));
}

void SessionWin::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Event_Resized();
}

void SessionWin::Event_Resized()
{
    Settings::rememberSessionSize(contentSize());
    const QList<int> widths = FileList->actualColumnWidths();
    if (contentSize().width() < std::accumulate(widths.begin(), widths.end(), 0))
        FileList->setColumnWidths(ColumnWidths::Default);
}

void SessionWin::Event_Close()
{
    FileList_MouseMove();
    if (myProgress)
        myProgress->close();
    myProgress = nullptr;
    if (mySocket->IsConnected())
        mySocket->Disconnect();
}

void SessionWin::KeepAlive_Action()
{
    // A listing now would change the rows a waiting command is about to act on.
    if (Settings::keepsConnectionsAlive() && !mySocket->IsBusy() && FTPStatus_Connected && !isAskingUser())
        remote_RefreshList();
}

SessionWin::UserQuestion::UserQuestion(SessionWin &session)
    : m_session(&session)
{
    ++session.m_questions;
}

SessionWin::UserQuestion::~UserQuestion()
{
    // The window may have closed while its question was up.
    if (m_session)
        --m_session->m_questions;
}

void SessionWin::tellUser(const QString &message, const QString &explanation, const QString &details)
{
    const UserQuestion telling(*this);
    platform::MessageBox box;
    box.message = message;
    box.explanation = explanation;
    box.details = details;
    box.parent = this;
    platform::Dialogs::instance().showMessage(box);
}

bool SessionWin::canRunCommand() const
{
    return FTPStatus_Connected && mySocket->IsLoggedIn() && mySocket->IsIdle();
}

bool SessionWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        layoutContent();
    return QMainWindow::eventFilter(watched, event);
}

void SessionWin::layoutContent()
{
    const QWidget *content = centralWidget();
    const int w = content->width();
    const int top = NotificationControls->isHidden() ? 0 : StripHeight;
    NotificationControls->setGeometry(0, 0, w, StripHeight);
    TransferBar->setGeometry(w - 120, 10, 100, 18);
    FileList->setGeometry(0, top, w, std::max(0, content->height() - top));
    // Outside the content, where no one reaches them.
    CheckBox3->move(w + 20, 10);
    CheckBox2->move(w + 20, 30);
    CheckBox1->move(w + 20, 50);
    StaticText2->move(w + 20, 80);
    PopupMenu2->move(w + 90, 80);
    StaticText1->move(w + 20, 110);
    PopupMenu1->move(w + 90, 110);
}

// ---- socket events ----

void SessionWin::mySocket_LoggedIn()
{
    FTPStatus_Connected = true;
    if (!MyInitialPath.isEmpty())
        mySocket->ListFiles(MyInitialPath, false);
    else if (mySocket->CurrentDirectory().isEmpty())
        // The server named no folder: list one whose absolute path is known, so every row's path is true.
        mySocket->ListFiles(QStringLiteral("/"), true);
    else
        mySocket->ListFiles(true);
}

void SessionWin::mySocket_LoginFailed(const ftpkit::FTPResponse &reply)
{
    FTPStatus_Connected = false;
    CloseProgress();
    ShowError(tr("Login Failure"), reply.Text, QString::number(reply.Code));
}

void SessionWin::mySocket_TimedOut(const QString &, const ftpkit::FTPResponse &)
{
    FTPStatus_Connected = false;
    UploadisRestoration = false;
    m_queueReport.reset();
    CloseProgress();
    // No completion event follows a lost connection: the strip would go on showing work forever.
    SetLocalProgressComplete();
    ShowError(tr("Connection closed"),
        QStringLiteral("The server exceeded the ") + QString::number(mySocket->Timeout())
            + QStringLiteral(" second timeout."),
        QString());
}

void SessionWin::mySocket_TCPError(int number)
{
    FTPStatus_Connected = false;
    UploadisRestoration = false;
    m_queueReport.reset();
    CloseProgress();
    SetLocalProgressComplete();
    ShowError(tr("Connection Lost"), connectionLostText(number), QString());
}

void SessionWin::mySocket_ProtocolError(const ftpkit::FTPResponse &reply)
{
    if (myProgress) {
        ProgressWin *sheet = myProgress;
        myProgress = nullptr;
        sheet->close();
    }
    ShowError(tr("Protocol Error"), reply.Text, QString::number(reply.Code));
}

void SessionWin::mySocket_OperationCompleted()
{
    if (mySocket->IsIdle())
        CloseProgress();
    SetLocalProgressComplete();
}

void SessionWin::mySocket_AbortSuccess()
{
    // The user stopped it: what did not run is no news.
    UploadisRestoration = false;
    m_queueReport.reset();
    CloseProgress();
    if (std::exchange(m_listAfterAbort, false))
        remote_RefreshList();
}

void SessionWin::mySocket_QueueCompleted(const ftpkit::FTPQueue &queue)
{
    mySocket->ListFiles(myPath, false);
    QList<platform::MessageBox> news;
    if (m_queueReport) {
        const QueueReport finished = *std::exchange(m_queueReport, std::nullopt);
        const QStringList problems = finished.problems ? finished.problems() : QStringList();
        if (const std::optional<platform::MessageBox> box = problemsMessage(problems, finished.headline))
            news.append(*box);
    }
    if (UploadisRestoration) {
        UploadisRestoration = false;
        news.append(RestoreCommand::outcome(RestoreName, queue));
    }
    if (news.isEmpty()) {
        SetLocalProgressComplete();
        return;
    }
    // A message waits in an event loop of its own. Inside the socket's event the replies to the listing just
    // asked for would not be read until it closed, and the listing would run out of time meanwhile.
    QTimer::singleShot(0, this, [this, news] {
        for (const platform::MessageBox &box : news)
            platform::Dialogs::instance().showMessage(box);
        SetLocalProgressComplete();
    });
}

void SessionWin::mySocket_FileComplete(bool upload)
{
    if (upload)
        mySocket->ListFiles(myPath, false);
    SetLocalProgressComplete();
}

void SessionWin::mySocket_DirectoryComplete(bool upload)
{
    if (upload)
        mySocket->ListFiles(myPath, false);
}

void SessionWin::mySocket_DeleteSuccess()
{
    mySocket->ListFiles(myPath, false);
}

void SessionWin::mySocket_DirectoryCreated()
{
    mySocket->ListFiles(myPath, false);
}

void SessionWin::mySocket_RenameSuccess()
{
    remote_RefreshList();
}

void SessionWin::mySocket_ListReceived(const ftpkit::FTPListing &listing)
{
    const ftpkit::FTPListing visible = listing.VisibleFiles();
    setWindowTitle(mySocket->Address() + platform::shownName(visible.Path()));
    myPath = visible.Path();
    FileList->listModel()->setListing(visible);
    // The commands follow the new folder now, not at the next tick.
    ToolbarUpdater_Action();
}

void SessionWin::AbortTransfer()
{
    // A cancelled restore must not make the next queue announce one.
    UploadisRestoration = false;
    if (mySocket->IsLoggedIn()) {
        m_listAfterAbort = m_queueReport.has_value();
        mySocket->Abort(true);
        return;
    }
    CloseProgress();
    mySocket->Disconnect();
}

void SessionWin::close_this_session()
{
    // This window, found by itself: a walk by identifier could reach another window still at 0.
    close();
}

void SessionWin::CloseProgress()
{
    if (myProgress)
        myProgress->Hide();
}

void SessionWin::ShowError(const QString &title, const QString &message, const QString &code)
{
    // A reply names items: each of its lines is shown as a name is, and the lines stay lines.
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = platform::shownName(line);
    auto *sheet = platform::openWindow<ErrorWin>();
    connect(sheet, &ErrorWin::connectionWindowWanted, sheet, &ConnectionPairs::showConnectWindow);
    sheet->Set(this, title, lines.join(QLatin1Char('\n')));
    sheet->MyConnectWindowID = MyConnectWindowID;
    sheet->ErrorCode = code;
}

// ---- progress ----

void SessionWin::ShowProgress()
{
    if (myProgress)
        return;
    myProgress = platform::openWindow<ProgressWin>();
    connect(myProgress, &ProgressWin::abortRequested, this, &SessionWin::AbortTransfer);
    myProgress->Set(this);
}

void SessionWin::mySocket_ProgressChange(const QString &rawTask, const QString &rawDetail)
{
    // The steps name the items they work on.
    const QString task = platform::shownName(rawTask);
    const QString detail = platform::shownName(rawDetail);
    if (stripMode()) {
        CurrentTask = task;
        notificationtext->show();
        IconCanvas->setBackdrop(AppImages::progressicon());
        TransferBar->show();
        return;
    }
    ShowProgress();
    if (myProgress)
        myProgress->Update(task, detail);
}

void SessionWin::mySocket_TransferProgress(double done, double total, double step)
{
    if (stripMode()) {
        ShowTransferLocal(done, total, step);
        return;
    }
    ShowProgress();
    if (myProgress)
        myProgress->Transfer(done, total, step);
}

void SessionWin::ShowTransferLocal(double done, double total, double)
{
    if (total < done) {
        IconCanvas->setBackdrop(AppImages::progressicon());
        TransferBar->show();
        TransferBar->setRange(0, 0);
        TransferBar->setValue(0);
        notificationtext->setText(CurrentTask + ftpkit::FormatBytes(done) + QStringLiteral(" transferred"));
        return;
    }
    // A transfer of known size keeps its bar and working icon in sight.
    IconCanvas->setBackdrop(AppImages::progressicon());
    TransferBar->show();
    platform::setProgress(TransferBar, done, total);
    notificationtext->setText(
        CurrentTask + ftpkit::FormatBytes(done) + QStringLiteral(" of ") + ftpkit::FormatBytes(total));
}

void SessionWin::SetLocalProgressComplete()
{
    notificationtext->setText(tr("All Done."));
    IconCanvas->setBackdrop(AppImages::progressicongray());
    TransferBar->hide();
}

void SessionWin::SetNotificationType()
{
    NotificationControls->setVisible(stripMode());
    layoutContent();
}

// ---- file list ----

void SessionWin::TakeAction(const ftpkit::FTPListItem &item)
{
    const QString path = ftpkit::joinRemote(FileList->listModel()->folder(), item.Name);
    if (!item.IsFile() && !item.IsLink()) {
        mySocket->ListFiles(path, true);
        return;
    }
    // The name comes from the server: it must stay one name inside the Desktop.
    const QString desktop = ftpkit::IsSafeLocalName(item.Name) ? platform::Folders::desktop() : QString();
    const QString target = desktop.isEmpty() ? QString() : QDir(desktop).filePath(item.Name);
    // A link is opened as a folder, and downloaded as a file when the server will not change into it.
    if (item.IsLink() && target.isEmpty())
        mySocket->ListFiles(path, true);
    else if (item.IsLink())
        mySocket->OpenLink(path, true, target);
    else if (!target.isEmpty())
        mySocket->DownloadFile(path, target, false, false);
}

void SessionWin::FileList_DoubleClick()
{
    const int row = FileList->selectedIndex();
    if (row >= 0)
        TakeAction(FileList->listModel()->item(row));
}

bool SessionWin::FileList_KeyDown(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn) {
        const QList<int> rows = FileList->selectedRows();
        if (rows.size() == 1)
            TakeAction(FileList->listModel()->item(rows.first()));
    }
    return false;
}

void SessionWin::keyPressEvent(QKeyEvent *event)
{
    if (!Event_KeyDown(event))
        QMainWindow::keyPressEvent(event);
}

bool SessionWin::Event_KeyDown(QKeyEvent *event)
{
    const bool command = event->modifiers().testFlag(Qt::ControlModifier);
    if (command && event->key() == Qt::Key_W) {
        close_this_session();
        return true;
    }
    // The progress sheet never takes the keyboard, so its Escape comes here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && myProgress
        && myProgress->isVisible()) {
        myProgress->AbortButton_Action();
        return true;
    }
    // Behind a sheet that waits for an answer nothing else of the window's runs.
    if (platform::hasQuestionSheet(this))
        return false;
    // The Delete key only: Backspace, the Mac's key of that name, means "go back" to Linux users, who press
    // it without a thought. Only while Remove is enabled, by the selection just made: never during a
    // transfer or with nothing selected.
    if (event->key() == Qt::Key_Delete) {
        ToolbarUpdater_Action();
        if (commands.remove->isEnabled()) {
            commands.remove->trigger();
            return true;
        }
    }
    if (command && event->key() == Qt::Key_O) {
        const int row = FileList->selectedIndex();
        if (row >= 0)
            TakeAction(FileList->listModel()->item(row));
    }
    return false;
}

void SessionWin::FileList_MouseMove()
{
    Settings::rememberColumnWidths(FileList->actualColumnWidths());
}

// ---- toolbar ----

void SessionWin::ToolbarUpdater_Action()
{
    ToolbarEnabling::SessionState state;
    state.connected = FTPStatus_Connected;
    state.busy = mySocket->IsBusy();
    state.currentDirectory = mySocket->CurrentDirectory();
    state.rowSelected = !FileList->selectedRows().isEmpty();
    QStringList folders;
    for (int row = 0; row < BackupsList->ListCount(); ++row)
        folders.append(BackupsList->Cell(row, BackupsDefinitionFile::RemoteFolder));
    state.backupsHere = ToolbarEnabling::hasBackupsFor(folders, myPath);
    state.restoreOn = Settings::restoreEnabled();

    const ToolbarEnabling::Enabled enabled = ToolbarEnabling::enabledItems(state);
    if (!enabled.selectionRead) {
        // The commands, and the toolbar's separator and space with them.
        for (QAction *item : mToolbar->actions())
            item->setEnabled(false);
        return;
    }
    commands.goBack->setEnabled(enabled.goBack);
    commands.root->setEnabled(enabled.root);
    commands.newFolder->setEnabled(enabled.newFolder);
    commands.refresh->setEnabled(enabled.refresh);
    commands.upload->setEnabled(enabled.upload);
    SelectedCell = state.rowSelected;
    commands.download->setEnabled(enabled.download);
    commands.remove->setEnabled(enabled.remove);
    commands.restore->setEnabled(enabled.restore);
}

// ---- upload, remove, link file ----

void SessionWin::FileList_DropObject(const QList<QUrl> &items)
{
    UploadCommand::drop(*this, items);
}

void SessionWin::remote_Upload()
{
    UploadCommand::choose(*this);
}

void SessionWin::remote_RemoveItemConfirm()
{
    RemoveCommand::confirm(*this);
}

void SessionWin::remote_RemoveItem()
{
    RemoveCommand::remove(*this);
}

void SessionWin::save_SessiontoDesktop()
{
    SaveConnection::save(*this);
}

void SessionWin::performQueue(const BackupQueue &queue, const QString &headline)
{
    // The copy shares the queue's items, and so their results once it has run.
    performReported(queue.queue(), headline, [queue] { return queue.problems(); });
}

void SessionWin::performReported(
    const ftpkit::FTPQueue &queue, const QString &headline, const std::function<QStringList()> &problems)
{
    // A busy socket takes no queue, and the report of the queue it runs must stay.
    if (mySocket->IsBusy())
        return;
    // Set before the queue starts: one whose steps all end at once completes inside Perform.
    m_queueReport = QueueReport { headline, problems };
    mySocket->Perform(queue);
    if (m_queueReport && mySocket->IsIdle()) {
        // Nothing runs (an empty queue): only what stayed before it can be news.
        m_queueReport.reset();
        const QStringList unrun = problems ? problems() : QStringList();
        if (!unrun.isEmpty())
            tellUser(headline, unrun.join(QLatin1Char('\n')));
    }
}

std::optional<platform::MessageBox> SessionWin::problemsMessage(const QStringList &problems, const QString &headline)
{
    if (problems.isEmpty())
        return std::nullopt;
    platform::MessageBox box;
    box.message = headline;
    box.explanation = problems.join(QLatin1Char('\n'));
    box.parent = this;
    return box;
}

// ---- backups and restore ----

void SessionWin::remote_RestoreItem()
{
    RestoreCommand::openWindow(*this);
}

void SessionWin::remote_RestoreUploader(const QString &copyLocation, const QString &itemName, const QString &chosenIn)
{
    RestoreCommand::upload(*this, copyLocation, itemName, chosenIn);
}

void SessionWin::RemoveAllRestorableItems()
{
    RestoreCommand::removeAll(*this);
}

void SessionWin::read_BackupsDefinition()
{
    BackupsList->DeleteAllRows();
    const QString path = BackupsDefinitionFile::path();
    if (path.isEmpty())
        return;
    QString problem;
    for (const QStringList &record : BackupsDefinitionFile::read(path, &problem))
        BackupsList->AddRow(record);
    if (!problem.isEmpty())
        platform::consoleNote(problem);
}

platform::WriteResult SessionWin::write_Add1_BackupsDefinition(const QList<QStringList> &records)
{
    if (records.isEmpty())
        return platform::WriteResult::written();
    platform::WriteResult written = BackupsDefinitionFile::appendAll(BackupsDefinitionFile::path(), records);
    if (written)
        read_BackupsDefinition();
    return written;
}

// ---- hidden toolbar-setting controls ----

void SessionWin::CheckBox1_Action()
{
    platform::ToolbarUtilities::ToolbarVisible(this, CheckBox1->isChecked());
}

void SessionWin::CheckBox2_Action()
{
    platform::ToolbarUtilities::HasToolbarButton(this, CheckBox2->isChecked());
}

void SessionWin::CheckBox3_Action()
{
    mToolbar->ToolItem2->setEnabled(CheckBox3->isChecked());
}

void SessionWin::PopupMenu2_Open()
{
    fillTaggedRows(PopupMenu2, { tr("Default"), tr("Icon and Label"), tr("Icon Only"), tr("Label Only") });
}

void SessionWin::PopupMenu2_Change()
{
    if (PopupMenu2->currentIndex() != -1)
        platform::ToolbarUtilities::DisplayMode(mToolbar, PopupMenu2->currentData().toInt());
}

void SessionWin::PopupMenu1_Open()
{
    fillTaggedRows(PopupMenu1, { tr("Default"), tr("Normal"), tr("Small") });
}

void SessionWin::PopupMenu1_Change()
{
    if (PopupMenu1->currentIndex() != -1)
        platform::ToolbarUtilities::DisplaySize(mToolbar, PopupMenu1->currentData().toInt());
}
