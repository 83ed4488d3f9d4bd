#include "connect/ConnectWin.h"

#include "controller/ConnectionPairs.h"
#include "controller/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/LeadingNumber.h"
#include "platform/ShownName.h"
#include "platform/WindowList.h"
#include "session/SessionWin.h"
#include "shell/AppImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int MaxPort = 65535;
constexpr int WindowWidth = 357;
constexpr int WindowHeight = 260;
// Room below the buttons for the type note.
constexpr int NoteHeight = 44;
// A saved type is outside input: the note shows it within a line.
constexpr qsizetype ShownTypeLength = 24;

// The connection goes ahead; only the bookmark is missing, and the user must know it.
void tellNotAdded(const QString &why)
{
    platform::MessageBox box;
    box.message = QStringLiteral("The bookmark was not added.");
    box.explanation = why;
    platform::Dialogs::instance().showMessage(box);
}

QLabel *label(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setFont(platform::Fonts::boldSystem(13));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(geometry);
    return l;
}

QLineEdit *field(QWidget *parent, const QRect &geometry)
{
    auto *f = new QLineEdit(parent);
    f->setFont(platform::Fonts::system(13));
    f->setGeometry(geometry);
    return f;
}

} // namespace

ConnectWin::ConnectWin()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("New Connection"));
    setFixedSize(WindowWidth, WindowHeight);

    // Made in tab order.
    label(this, QStringLiteral("Hostname:"), QRect(20, 18, 100, 22));
    label(this, QStringLiteral("Port:"), QRect(214, 116, 55, 22));
    PortField = field(this, QRect(279, 116, 53, 22));
    PortField->setText(QStringLiteral("21"));
    ServerField = field(this, QRect(132, 18, 200, 22));
    label(this, QStringLiteral("Username:"), QRect(10, 50, 110, 22));
    UserField = field(this, QRect(132, 50, 200, 22));
    label(this, QStringLiteral("Password:"), QRect(20, 82, 100, 22));
    PassField = field(this, QRect(132, 82, 200, 22));
    PassField->setEchoMode(QLineEdit::Password);
    ConnectButton = new QPushButton(QStringLiteral("Connect"), this);
    ConnectButton->setFont(platform::Fonts::system(13));
    ConnectButton->setGeometry(251, 220, 81, 20);
    ConnectButton->setDefault(true);
    ConnectButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setFont(platform::Fonts::system(13));
    CancelButton->setGeometry(164, 220, 75, 20);
    connectiontype = new QComboBox(this);
    connectiontype->addItems({ ConnectionType::Plain, ConnectionType::Secure });
    connectiontype->setFont(platform::Fonts::system());
    connectiontype->setGeometry(132, 116, 93, 20);
    label(this, QStringLiteral("Type:"), QRect(65, 115, 55, 22));
    bookmarkit = new QCheckBox(QStringLiteral("Add to Bookmarks"), this);
    bookmarkit->setFont(platform::Fonts::system());
    bookmarkit->setGeometry(132, 184, 200, 20);
    label(this, QStringLiteral("Initial Path:"), QRect(20, 150, 100, 22));
    PathField = field(this, QRect(132, 150, 200, 22));
    typeNote = new QLabel(this);
    typeNote->setFont(platform::Fonts::system());
    typeNote->setTextFormat(Qt::PlainText);
    typeNote->setWordWrap(true);
    typeNote->setGeometry(20, WindowHeight - 8, WindowWidth - 40, NoteHeight);
    typeNote->hide();

    setTabOrder(PortField, ServerField);
    setTabOrder(ServerField, UserField);
    setTabOrder(UserField, PassField);
    setTabOrder(PassField, ConnectButton);
    setTabOrder(ConnectButton, CancelButton);
    setTabOrder(CancelButton, connectiontype);
    setTabOrder(connectiontype, bookmarkit);
    setTabOrder(bookmarkit, PathField);

    // Code that fills the fields goes through the same handlers as typing does.
    connect(ServerField, &QLineEdit::textChanged, this, &ConnectWin::EnableConnect);
    connect(PortField, &QLineEdit::textChanged, this, &ConnectWin::EnableConnect);
    connect(ConnectButton, &QPushButton::clicked, this, &ConnectWin::ConnectButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &ConnectWin::CancelButton_Action);
    connect(connectiontype, &QComboBox::currentIndexChanged, this, &ConnectWin::connectiontype_Change);
    // The user's own choice: the note has said what it had to.
    connect(connectiontype, &QComboBox::activated, this, &ConnectWin::hideTypeNote);
}

void ConnectWin::Event_Open()
{
    if (const std::optional<ConnectionDetails> handOver = ConnectionPairs::takeHandOver()) {
        fill(*handOver);
        // A disabled Connect (no host, or no usable port) does not press: the user sees the window. Nor is
        // Connect pressed for a type that is neither "FTP" nor "SFTP": the user sees the window, the note
        // and the secure type that stands for it.
        if (ConnectionType::read(handOver->type) != ConnectionType::Reading::Unknown)
            ConnectButton->click();
    } else if (const ConnectionDetails last = Settings::lastConnection();
               !last.host.isEmpty() && !last.type.isEmpty()) {
        fill(last);
    }
    if (!m_begun)
        show();
    ServerField->setFocus();
}

void ConnectWin::fill(const ConnectionDetails &details)
{
    ServerField->setText(details.host);
    UserField->setText(details.username);
    PassField->setText(details.password);
    PortField->setText(details.port);
    PathField->setText(details.initialPath);
    // A type not understood ("FTPS" typed by hand) was most likely meant secure: preset so, one Return
    // never sends the password in clear on a guess.
    const ConnectionType::Reading reading = ConnectionType::read(details.type);
    connectiontype->setCurrentIndex(reading == ConnectionType::Reading::Plain ? 0 : 1);
    if (reading == ConnectionType::Reading::Unknown)
        showTypeNote(details.type);
    else
        hideTypeNote();
}

void ConnectWin::showTypeNote(const QString &savedType)
{
    typeNote->setText(QStringLiteral("The saved type \u201c%1\u201d was not understood: the secure type SFTP "
                                     "(FTP over TLS) is chosen.")
                          .arg(platform::shownName(savedType, ShownTypeLength)));
    setFixedSize(WindowWidth, WindowHeight + NoteHeight);
    typeNote->show();
}

void ConnectWin::hideTypeNote()
{
    typeNote->hide();
    setFixedSize(WindowWidth, WindowHeight);
}

int ConnectWin::port() const
{
    return platform::leadingNumber(PortField->text());
}

void ConnectWin::EnableConnect()
{
    // A port past 65535 would wrap to another port and take the credentials there. Blanks alone name no
    // host: the session drops the blanks around a name.
    const int p = port();
    ConnectButton->setEnabled(!ServerField->text().trimmed().isEmpty() && p > 0 && p <= MaxPort);
}

void ConnectWin::connectiontype_Change()
{
    sslconnection = ConnectionType::read(connectiontype->currentText()) == ConnectionType::Reading::Secure;
}

void ConnectWin::ConnectButton_Action()
{
    if (bookmarkit->isChecked())
        read_bookmarks();
    save_recent_ftp();
    BeginFTPConnection();
}

ConnectionDetails ConnectWin::details() const
{
    return { ServerField->text(), UserField->text(), PassField->text(), PortField->text(),
        connectiontype->currentText(), PathField->text() };
}

BookmarkRecord ConnectWin::bookmark() const
{
    return { ServerField->text(), details() };
}

void ConnectWin::save_recent_ftp()
{
    Settings::rememberLastConnection(details());
}

void ConnectWin::BeginFTPConnection()
{
    m_begun = true;
    hide();
    if (SessionWin *session = ConnectionPairs::session(MySessionWindowID)) {
        session->Start(
            ServerField->text(), port(), UserField->text(), PassField->text(), sslconnection, PathField->text());
    }
}

void ConnectWin::CancelButton_Action()
{
    close();
}

void ConnectWin::Event_Close()
{
    // Cancel and the close box both end here: without this window its session window could never connect.
    if (SessionWin *session = ConnectionPairs::session(MySessionWindowID))
        session->close();
}

bool ConnectWin::Event_KeyDown(const QString &key)
{
    if (key.compare(QLatin1String("q"), Qt::CaseInsensitive) == 0) {
        hideAll();
        QApplication::quit();
    } else if (key.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0) {
        emit newConnectionRequested();
    } else if (key == QLatin1String(",")) {
        emit preferencesRequested();
    }
    return false;
}

void ConnectWin::hideAll()
{
    for (QWidget *w : platform::WindowList::instance().windows()) {
        if (auto *connectWin = dynamic_cast<ConnectWin *>(w))
            connectWin->hide();
    }
}

void ConnectWin::keyPressEvent(QKeyEvent *event)
{
    // The text fields pass Return, Enter and Escape on to the window.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ConnectButton->isEnabled())
            ConnectButton->click();
        return;
    case Qt::Key_Escape:
        CancelButton->click();
        return;
    default:
        break;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        const int key = event->key();
        if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
            Event_KeyDown(QString(QChar(key)));
    }
    QWidget::keyPressEvent(event);
}

void ConnectWin::paintEvent(QPaintEvent *)
{
    const QPixmap backdrop = AppImages::connectionbg();
    if (backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, backdrop);
}

void ConnectWin::read_bookmarks()
{
    const QString path = BookmarksFile::path(Settings::current().prefs_BookmarksFile);
    if (path.isEmpty())
        return;
    BookmarksFile::Text text { bookmarkcount, allbookmarks };
    // Rewriting a file we could not read would lose its bookmarks.
    QString problem;
    if (BookmarksFile::readText(path, text, &problem) == BookmarksFile::Reading::Unreadable) {
        tellNotAdded(problem);
        return;
    }
    bookmarkcount = text.count;
    allbookmarks = text.records;
    // Each retry after a failed login would add the same bookmark once more.
    if (BookmarksFile::holds(text, bookmark())) {
        bookmarkit->setChecked(false);
        return;
    }
    write_bookmarks();
}

void ConnectWin::write_bookmarks()
{
    const QString path = BookmarksFile::path(Settings::current().prefs_BookmarksFile);
    BookmarksFile::Text text { bookmarkcount, allbookmarks };
    if (const platform::WriteResult written = BookmarksFile::append(path, text, bookmark()); !written) {
        tellNotAdded(QStringLiteral("\u201c%1\u201d could not be written: %2.").arg(path, written.why()));
        return;
    }
    // What this window now knows of the file, should it be gone at the next append.
    bookmarkcount = text.count;
    allbookmarks = text.records;
    // Added: the window that comes back after a failed login adds nothing more unless ticked again.
    bookmarkit->setChecked(false);
}
