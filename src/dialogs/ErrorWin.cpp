#include "dialogs/ErrorWin.h"

#include "connect/ConnectWin.h"
#include "platform/WindowList.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

QFont sizedFont(int pointSize, bool bold)
{
    QFont font;
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

ErrorWin::ErrorWin()
    : TitleField(new QLabel(this))
    , MessageField(new QLabel(this))
    , OKButton(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Error"));
    setFixedSize(303, 105);

    auto *icon = new QLabel(this);
    icon->setGeometry(13, 10, 48, 48);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

    OKButton->setGeometry(214, 72, 69, 20);
    OKButton->setFont(sizedFont(13, false));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &ErrorWin::OKButton_Action);

    // Reply lines come from the server: never rich text.
    TitleField->setGeometry(73, 10, 210, 19);
    TitleField->setFont(sizedFont(13, true));
    TitleField->setTextFormat(Qt::PlainText);
    MessageField->setGeometry(73, 30, 210, 28);
    MessageField->setFont(sizedFont(11, false));
    MessageField->setTextFormat(Qt::PlainText);
    MessageField->setWordWrap(true);
    MessageField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ErrorWin::Set(QWidget *parent, const QString &title, const QString &message)
{
    TitleField->setText(title);
    MessageField->setText(message);
    setParent(parent, windowFlags());
    open();
}

void ErrorWin::reject()
{
    // Escape and the close box answer as OK does.
    OKButton_Action();
}

void ErrorWin::OKButton_Action()
{
    if (m_answered)
        return;
    m_answered = true;
    hide();
    if (ErrorCode != QLatin1String("550"))
        show_connection_window();
    close();
}

void ErrorWin::show_connection_window()
{
    ConnectWin *connectWin = platform::WindowList::instance().find<ConnectWin>(
        [this](ConnectWin *w) { return w->MyWindowID == MyConnectWindowID; });
    if (!connectWin)
        return;
    connectWin->show();
    connectWin->raise();
    connectWin->activateWindow();
}
