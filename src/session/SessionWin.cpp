#include "session/SessionWin.h"

#include "controller/AppState.h"
#include "controller/ConnectionPairs.h"
#include "controller/Settings.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "dialogs/ErrorWin.h"
#include "dialogs/ProgressWin.h"
#include "dialogs/RestoreItemWindow.h"
#include "ftpkit/FTPDownloadTarget.h"
#include "ftpkit/FTPModule.h"
#include "ftpkit/HeapTuning.h"
#include "ftpkit/RemotePath.h"
#include "platform/AppVersion.h"
#include "platform/ConsoleNote.h"
#include "platform/Dialogs.h"
#include "platform/DragOut.h"
#include "platform/Folders.h"
#include "platform/Fonts.h"
#include "platform/LeadingNumber.h"
#include "platform/ProgressBars.h"
#include "platform/Sheet.h"
#include "platform/ShownName.h"
#include "platform/Timer.h"
#include "platform/ToolbarUtilities.h"
#include "platform/WindowList.h"
#include "session/ColumnWidths.h"
#include "session/DownloadOperation.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/ProgressStrip.h"
#include "session/RemoveOperation.h"
#include "session/ReplaceQuestion.h"
#include "session/RestoreCommand.h"
#include "session/RestoreOperation.h"
#include "session/SaveConnection.h"
#include "session/SessionToolbar.h"
#include "session/ToolbarEnabling.h"
#include "session/ToolbarSettingControls.h"
#include "session/UploadOperation.h"
#include "shell/AppImages.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

namespace {

constexpr int StripHeight = ProgressStrip::Height;
constexpr int KeepAlivePeriodMs = 3 * 60 * 1000;
constexpr int ToolbarUpdatePeriodMs = 200;
constexpr int DeleteTempPeriodMs = 300;

bool stripMode()
{
    return Settings::notifiesInStrip();
}

QString connectionLostText(int number)
{
    // The kit's own numbers name what no system number does: the user is told what they mean.
    if (number == ftpkit::FTPSocket::InvalidReplies)
        return QStringLiteral("The server sent a reply that is not valid FTP (TCP Error %1).").arg(number);
    if (number == ftpkit::FTPSocket::RenegotiationRefused)
        return QStringLiteral("The server asked to renegotiate the secure connection, which could bring another "
                              "certificate, so the connection was closed (TCP Error %1).")
            .arg(number);
    return QStringLiteral("A TCP Error ") + QString::number(number) + QStringLiteral(" was encountered.");
}

// The host and the folder the window shows, as one name: a bookmark's host and initial folder can be as long as
// a line edit holds, and a title is a line.
QString titleOf(const QString &host, const QString &folder = {})
{
    return platform::shownName(host + folder, platform::MessageNameLength);
}

} // namespace

SessionWin::SessionWin()
    : commands(this)
    , m_session(new Session(this))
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
    wireFileList();
    connect(&Settings::instance(), &Settings::preferencesApplied, this, &SessionWin::SetNotificationType);

    connectSocket(m_session->socket());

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

    ToolbarSettings = new ToolbarSettingControls(this, mToolbar, content);

    ToolbarUpdater = new platform::Timer(this, ToolbarUpdatePeriodMs, platform::Timer::Multiple);
    ToolbarUpdater->setAction([this] { ToolbarUpdater_Action(); });

    KeepAlive = new platform::Timer(this, KeepAlivePeriodMs, platform::Timer::Multiple);
    KeepAlive->setAction([this] { KeepAlive_Action(); });

    NotificationControls = new ProgressStrip(content);

    delete_temp = new platform::Timer(this, DeleteTempPeriodMs, platform::Timer::Off);
    delete_temp->setAction([this] { delete_temp_Action(); });
    rowDrag = new platform::DragOut(this);
    connect(rowDrag, &platform::DragOut::finished, this, &SessionWin::rowDropped);
    resizeContent(QSize(550, 300));
    layoutContent();
}

SessionWin::~SessionWin()
{
    // The window stops listening while it is whole: nothing the session or its operations say from now on
    // (their ends below) reaches a window half destroyed.
    m_closing = true;
    disconnect(m_session->socket(), nullptr, this, nullptr);
    for (Operation *operation : m_session->findChildren<Operation *>(Qt::FindDirectChildrenOnly))
        disconnect(operation, nullptr, this, nullptr);
    // The sheets' ends call back into this session (the restore window gives its question back), so they
    // go while its own members are still there, not from QWidget's destructor after them. A message box of
    // this window still waiting in its loop goes with them.
    QList<QPointer<QWidget>> sheets;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            sheets.append(child);
    }
    for (const QPointer<QWidget> &sheet : sheets)
        delete sheet.data();
    // Its operations end before its socket does.
    delete m_session;
}

// ---- lifecycle ----

// Everything the window hears from its file list; a renewed list is wired the same.
void SessionWin::wireFileList()
{
    connect(FileList, &QAbstractItemView::doubleClicked, this, &SessionWin::FileList_DoubleClick);
    connect(FileList, &FileListView::keyDown, this, &SessionWin::FileList_KeyDown);
    connect(FileList, &FileListView::mouseMoved, this, &SessionWin::FileList_MouseMove);
    // Queued: the replace question must not hold the drag's source waiting for the end of the drop.
    connect(FileList, &FileListView::itemsDropped, this, &SessionWin::FileList_DropObject, Qt::QueuedConnection);
    connect(FileList, &FileListView::rowDragged, this,
        [this](int row, int column, const QPoint &at) { FileList_CellClick(row, column, at.x(), at.y()); });
}

// Qt's tree view keeps its table of rows at the most rows it laid out, and only a new view gives it back: a
// listing of at most half the rows of a large one shown before gets a fresh list in the old one's place.
// Ordinary folders never pay for it. Never while the old list is in a handler of its own or a drag runs
// from it (its answer comes later, asked of the drag's data, which the list owns) or over it: its
// deleteLater() would run in a loop nested there, under its own feet.
void SessionWin::renewFileList()
{
    constexpr int largeTable = 10000; // rows: 400 KB of table
    const int laidOut = FileList->laidOutRows();
    if (laidOut < largeTable || FileList->listModel()->rowCount() > laidOut / 2 || FileList->isInUse()
        || rowDrag->isBusy())
        return;
    FileListView *old = std::exchange(FileList, FileList->renewed());
    wireFileList();
    // Its table may lie among live blocks, where the heap's own trim never reaches.
    connect(old, &QObject::destroyed, this, &ftpkit::giveBackFreeMemory, Qt::QueuedConnection);
    old->deleteLater();
}

void SessionWin::connectSocket(ftpkit::FTPSocket *mySocket)
{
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
    // Made before any operation hears of the same event: the window lists, then the operation tells.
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

    m_session->readBackups();
}

void SessionWin::Start(const QString &host, int port, const QString &username, const QString &password, bool secure,
    const QString &initialPath)
{
    // Blanks typed around a host name are no part of it (a lookup of " host" fails).
    const QString hostName = host.trimmed();
    m_session->setConnection({ hostName, QString::number(port), username, password,
        secure ? QStringLiteral("SFTP") : QStringLiteral("FTP"), initialPath });
    setWindowTitle(titleOf(hostName, QLatin1Char('/') + initialPath));
    MyInitialPath = initialPath;
    // Until the new login lists a folder, the window shows none, and no command acts on one.
    m_session->setPath(QString());
    m_initialFolderRefused = false;
    FileList->listModel()->setListing(ftpkit::FTPListing());

    ftpkit::FTPSocket *mySocket = m_session->renewSocket();
    connectSocket(mySocket);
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
    m_closing = true;
    FileList_MouseMove();
    if (myProgress)
        myProgress->close();
    myProgress = nullptr;
    if (m_session->socket()->IsConnected())
        m_session->socket()->Disconnect();
    // The connection is gone: its operations end now, not when the window is deleted (at quit it never is),
    // taking back the records of backup copies they did not finish.
    m_session->endOperations();
}

void SessionWin::KeepAlive_Action()
{
    // A listing now would change the rows a waiting command is about to act on.
    if (Settings::keepsConnectionsAlive() && !m_session->isBusy() && m_session->isConnected()
        && !m_session->isAskingUser())
        listFolderShown();
}

bool SessionWin::refusedNow(const QString &nothingDone)
{
    if (m_session->canRunCommand())
        return false;
    tellUser(nothingDone, m_session->whyNoCommand());
    return true;
}

void SessionWin::tellUser(const QString &message, const QString &explanation, const QString &details)
{
    if (m_closing)
        return;
    const Session::UserQuestion telling(*m_session);
    platform::MessageBox box;
    box.message = message;
    box.explanation = explanation;
    box.details = details;
    box.parent = this;
    platform::Dialogs::instance().showMessage(box);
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
    NotificationControls->TransferBar->setGeometry(w - 120, 10, 100, 18);
    FileList->setGeometry(0, top, w, std::max(0, content->height() - top));
    ToolbarSettings->place(w);
}

// ---- socket events ----

void SessionWin::mySocket_LoggedIn()
{
    ftpkit::FTPSocket *mySocket = m_session->socket();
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
    CloseProgress();
    ShowError(tr("Login Failure"), reply.Text, QString::number(reply.Code));
}

void SessionWin::mySocket_TimedOut(const QString &, const ftpkit::FTPResponse &)
{
    CloseProgress();
    // No completion event follows a lost connection: the strip would go on showing work forever.
    NotificationControls->SetLocalProgressComplete();
    ShowError(tr("Connection closed"),
        QStringLiteral("The server exceeded the ") + QString::number(m_session->socket()->Timeout())
            + QStringLiteral(" second timeout."),
        QString());
}

void SessionWin::mySocket_TCPError(int number)
{
    CloseProgress();
    NotificationControls->SetLocalProgressComplete();
    ShowError(tr("Connection Lost"), connectionLostText(number), QString());
}

void SessionWin::mySocket_ProtocolError(const ftpkit::FTPResponse &reply)
{
    if (myProgress) {
        ProgressWin *sheet = myProgress;
        myProgress = nullptr;
        sheet->close();
    }
    // A listing made for a command: the command tells why it did not run.
    if (m_session->isRelisting())
        return;
    // The initial folder was refused: the window shows the folder the login left the session in, which its
    // commands then act on, never an empty list titled with a folder that none of them reaches. The login
    // folder's own refusal, with no other folder asked for, is told as any.
    ftpkit::FTPSocket *mySocket = m_session->socket();
    const QString loginFolder
        = mySocket->CurrentDirectory().isEmpty() ? QStringLiteral("/") : mySocket->CurrentDirectory();
    // Until a listing comes the window names no folder.
    if (m_session->path().isEmpty())
        setWindowTitle(titleOf(m_session->connection().hostname));
    if (m_session->path().isEmpty() && !MyInitialPath.isEmpty()
        && QDir::cleanPath(MyInitialPath) != QDir::cleanPath(loginFolder)
        && !std::exchange(m_initialFolderRefused, true)) {
        ShowError(tr("Protocol Error"),
            tr("The folder %1 could not be opened, so the window shows %2.")
                    .arg(platform::shownName(MyInitialPath, platform::MessageNameLength),
                        platform::shownName(loginFolder, platform::MessageNameLength))
                + QLatin1Char('\n') + reply.Text,
            QString::number(reply.Code));
        mySocket->ListFiles(loginFolder, true);
        return;
    }
    ShowError(tr("Protocol Error"), reply.Text, QString::number(reply.Code));
}

void SessionWin::mySocket_OperationCompleted()
{
    if (m_session->socket()->IsIdle())
        CloseProgress();
    NotificationControls->SetLocalProgressComplete();
}

void SessionWin::mySocket_AbortSuccess()
{
    // The user stopped it: what did not run is no news (its operation ends without a word).
    CloseProgress();
    if (std::exchange(m_listAfterAbort, false))
        listFolderShown();
}

void SessionWin::mySocket_QueueCompleted()
{
    // What the queue did shows; its operation tells the rest.
    listFolderShown();
}

void SessionWin::mySocket_FileComplete(bool upload)
{
    if (upload)
        listFolderShown();
    NotificationControls->SetLocalProgressComplete();
}

void SessionWin::mySocket_DirectoryComplete(bool upload)
{
    if (upload)
        listFolderShown();
}

void SessionWin::mySocket_DeleteSuccess()
{
    listFolderShown();
}

void SessionWin::mySocket_DirectoryCreated()
{
    listFolderShown();
}

void SessionWin::mySocket_RenameSuccess()
{
    listFolderShown();
}

void SessionWin::mySocket_ListReceived(const ftpkit::FTPListing &listing)
{
    const ftpkit::FTPListing visible = listing.VisibleFiles();
    setWindowTitle(titleOf(m_session->socket()->Address(), visible.Path()));
    // Another folder shows from its first row; the same one listed again (a refresh, a keep-alive tick)
    // stays where the user scrolled it.
    const bool otherFolder = FileList->listModel()->folder() != visible.Path();
    FileList->listModel()->setListing(visible);
    if (otherFolder)
        FileList->scrollToTop();
    renewFileList();
    // The commands follow the new folder now, not at the next tick.
    ToolbarUpdater_Action();
    tellLeftOut(visible);
}

void SessionWin::tellLeftOut(const ftpkit::FTPListing &listing)
{
    // Once a folder shown: a refresh, or the keep-alive's listing, tells only of names not told before.
    if (listing.Path() != m_leftOutFolder) {
        m_leftOutFolder = listing.Path();
        m_leftOutTold.clear();
    }
    QStringList names;
    for (const ftpkit::FTPListItem &item : listing.unreadable()) {
        if (!m_leftOutTold.contains(item.Name))
            names.append(item.Name);
    }
    if (names.isEmpty())
        return;
    m_leftOutTold.unite(QSet<QString>(names.cbegin(), names.cend()));
    // After the listing's event: the message waits in a loop of its own.
    QTimer::singleShot(0, this, [this, names, folder = listing.Path()] {
        if (FileList->listModel()->folder() != folder)
            return;
        constexpr qsizetype shownNames = 3;
        QStringList quoted;
        QStringList whole;
        for (const QString &name : names) {
            if (quoted.size() < shownNames)
                quoted.append(
                    QLatin1Char('"') + platform::shownName(name, platform::MessageNameLength) + QLatin1Char('"'));
            whole.append(platform::shownName(name));
        }
        if (names.size() > shownNames)
            quoted.append(tr("and %1 more").arg(names.size() - shownNames));
        const bool shortened = names.size() > shownNames
            || std::any_of(whole.cbegin(), whole.cend(),
                [](const QString &name) { return name.size() > platform::MessageNameLength; });
        tellUser(tr("Some items of this folder cannot be shown."),
            tr("Their names are not valid UTF-8 or hold a line break, so no command can name them: %1")
                .arg(quoted.join(QStringLiteral(", "))),
            shortened ? whole.join(QLatin1Char('\n')) : QString());
    });
}

void SessionWin::AbortTransfer()
{
    ftpkit::FTPSocket *mySocket = m_session->socket();
    if (mySocket->IsLoggedIn()) {
        m_listAfterAbort = m_session->isRunningOperation();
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

void SessionWin::mySocket_ProgressChange(const QString &task, const QString &detail)
{
    // The steps name the items they work on: both places show them through shownName.
    if (stripMode()) {
        NotificationControls->showTask(platform::shownName(task));
        return;
    }
    ShowProgress();
    if (myProgress)
        myProgress->Update(task, detail);
}

void SessionWin::mySocket_TransferProgress(double done, double total, double step)
{
    if (stripMode()) {
        NotificationControls->ShowTransferLocal(done, total, step);
        return;
    }
    ShowProgress();
    if (myProgress)
        myProgress->Transfer(done, total, step);
}

void SessionWin::SetNotificationType()
{
    NotificationControls->setVisible(stripMode());
    layoutContent();
}

// ---- file list ----

void SessionWin::TakeAction(const ftpkit::FTPListItem &item)
{
    if (refusedNow(item.IsFile() ? tr("Nothing was downloaded.") : tr("The item was not opened.")))
        return;
    const QString path = ftpkit::joinRemote(FileList->listModel()->folder(), item.Name);
    if (!item.IsFile() && !item.IsLink()) {
        m_session->socket()->ListFiles(path, true);
        return;
    }
    // The name comes from the server: it must stay one name inside the Desktop.
    const QString desktop = ftpkit::IsSafeLocalName(item.Name) ? platform::Folders::desktop() : QString();
    const QString target = desktop.isEmpty() ? QString() : QDir(desktop).filePath(item.Name);
    // The user's own file there goes only after the question. A link may turn out to be a folder, which
    // replaces nothing: whether it is, only the server says once asked, so a link is asked about first.
    // With the question on, a file put there while the download runs was never agreed to, and stays.
    const bool confirms = Settings::confirmsReplacing();
    bool agreed = false;
    if (!target.isEmpty() && confirms && ftpkit::FTPDownloadTarget::replacesFile(target)) {
        const QPointer<SessionWin> alive(this);
        ReplaceQuestion::Answer answer;
        {
            const Session::UserQuestion asking(*m_session);
            answer = ReplaceQuestion::ask(item.Name, ReplaceQuestion::downloadExplanation(target));
        }
        if (!alive || answer == ReplaceQuestion::Answer::Cancel)
            return;
        agreed = true;
        // The connection may have gone, or taken up other work, while the question waited.
        if (!m_session->canRunCommand()) {
            tellUser(tr("Nothing was downloaded."), m_session->whyNoCommand());
            return;
        }
    }
    const ftpkit::Replacing replacing = !confirms || agreed ? ftpkit::Replacing::Allowed : ftpkit::Replacing::Refused;
    // A link is opened as a folder, and downloaded as a file when the server will not change into it.
    ftpkit::FTPSocket *mySocket = m_session->socket();
    if (item.IsLink() && target.isEmpty())
        mySocket->ListFiles(path, true);
    else if (item.IsLink())
        mySocket->OpenLink(path, true, target, replacing);
    else if (!target.isEmpty())
        mySocket->DownloadFile(path, target, false, false, replacing);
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
    state.connected = m_session->isConnected();
    state.busy = m_session->isBusy();
    state.currentDirectory = m_session->socket()->CurrentDirectory();
    state.rowSelected = !FileList->selectedRows().isEmpty();
    QStringList folders;
    for (const BackupRecord &record : m_session->backups())
        folders.append(record.remoteFolder);
    state.backupsHere = ToolbarEnabling::hasBackupsFor(folders, m_session->path());
    state.restoreOn = Settings::restoreEnabled();
    state.folderShown = !m_session->path().isEmpty();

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

// ---- operations ----

void SessionWin::startOperation(Operation *operation)
{
    connect(operation, &Operation::finished, this, &SessionWin::showOutcome);
    operation->start();
}

void SessionWin::showOutcome(const Operation::Outcome &outcome)
{
    if (outcome.cancelled)
        return;
    QList<platform::MessageBox> boxes = outcome.told;
    if (const std::optional<platform::MessageBox> box = problemsMessage(outcome.problems, outcome.headline))
        boxes.append(*box);
    if (outcome.announcement)
        boxes.append(*outcome.announcement);
    const QPointer<SessionWin> alive(this);
    if (!boxes.isEmpty()) {
        // A message up counts as a question: the keep-alive lists nothing under it.
        const Session::UserQuestion telling(*m_session);
        // Each message waits in an event loop of its own, where the window may close and go: then none follows.
        for (const platform::MessageBox &box : std::as_const(boxes)) {
            if (!alive || alive->m_closing)
                break;
            platform::Dialogs::instance().showMessage(box);
        }
    }
    if (alive)
        NotificationControls->SetLocalProgressComplete();
}

QList<ftpkit::FTPListItem> SessionWin::selectedItems() const
{
    QList<ftpkit::FTPListItem> items;
    for (int row : FileList->selectedRows())
        items.append(FileList->listModel()->item(row));
    return items;
}

// ---- upload, remove, link file ----

void SessionWin::FileList_DropObject(const QList<QUrl> &items)
{
    startOperation(new UploadOperation(*m_session, UploadOperation::droppedPaths(items)));
}

void SessionWin::remote_Upload()
{
    startOperation(new UploadOperation(*m_session, std::nullopt));
}

void SessionWin::remote_RemoveItemConfirm()
{
    startOperation(new RemoveOperation(*m_session, true, [this] { return selectedItems(); }));
}

void SessionWin::remote_RemoveItem()
{
    startOperation(new RemoveOperation(*m_session, false, [this] { return selectedItems(); }));
}

void SessionWin::save_SessiontoDesktop()
{
    SaveConnection::save(*m_session);
}

std::optional<platform::MessageBox> SessionWin::problemsMessage(const QStringList &problems, const QString &headline)
{
    if (problems.isEmpty())
        return std::nullopt;
    // A line gives up its middle, most often a long name's, so that the message stays on the screen; the
    // details then hold every line whole.
    constexpr qsizetype lineLength = 2 * platform::MessageNameLength;
    QStringList shown;
    QStringList whole;
    for (const QString &line : problems) {
        shown.append(platform::shownName(line, lineLength));
        whole.append(platform::shownName(line));
    }
    platform::MessageBox box;
    box.message = headline;
    box.explanation = shown.join(QLatin1Char('\n'));
    if (shown != whole)
        box.details = whole.join(QLatin1Char('\n'));
    box.parent = this;
    return box;
}

// ---- backups and restore ----

void SessionWin::remote_RestoreItem()
{
    auto *window = platform::openWindow<RestoreItemWindow>();
    window->MyWindowID = AppState::nextWindowId(&AppState::RestoreItemWindowIDManager);
    connect(window, &RestoreItemWindow::restoreRequested, this,
        [this](const QString &folder, const QString &copyLocation, const QString &name) {
            remote_RestoreUploader(copyLocation, name, folder);
        });
    // While the user chooses, the keep-alive lists nothing, so the session is idle when Restore comes.
    auto choosing = std::make_shared<std::optional<Session::UserQuestion>>();
    choosing->emplace(*m_session);
    connect(window, &QObject::destroyed, this, [choosing] { choosing->reset(); });
    window->openOn(this);
    window->load_backups(m_session->path(), m_session->backups());
}

void SessionWin::remote_RestoreUploader(const QString &copyLocation, const QString &itemName, const QString &chosenIn)
{
    startOperation(new RestoreOperation(*m_session, copyLocation, itemName, chosenIn));
}

void SessionWin::RemoveAllRestorableItems()
{
    RestoreCommand::removeAll(*m_session);
}
