/*
 * Builds the error sheet with a fixed layout and grows it downward to fit the message. Set fills
 * the texts, fits the height, reparents the sheet onto the session window and opens it. OK, Escape
 * and the close box all end in OKButton_Action, which runs once. Unless the reply code is "550",
 * that action asks for the connect window first.
 */
#include "dialogs/ErrorWin.h"

#include "platform/FittedLabel.h"
#include "platform/Fonts.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// Pixel layout. fitMessage adds the same growth to the message height, the button's top and the
// sheet height.
constexpr int SheetWidth = 303;
constexpr int SheetHeight = 105;
constexpr int MessageTop = 30;
constexpr int MessageWidth = 210;
constexpr int MessageHeight = 28;
constexpr int ButtonTop = 72;

} // namespace

ErrorWin::ErrorWin()
    : TitleField(new QLabel(this))
    , MessageField(new platform::FittedLabel(platform::FittedLabel::Fit::Wrap, this))
    , OKButton(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Error"));
    setFixedSize(SheetWidth, SheetHeight);

    auto *icon = new QLabel(this);
    icon->setGeometry(13, 10, 48, 48);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

    OKButton->setGeometry(214, ButtonTop, 69, 20);
    OKButton->setFont(platform::Fonts::system(13));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &ErrorWin::OKButton_Action);

    // Reply lines come from the server: never rich text.
    TitleField->setGeometry(73, 10, 210, 19);
    TitleField->setFont(platform::Fonts::boldSystem(13));
    TitleField->setTextFormat(Qt::PlainText);
    MessageField->setGeometry(73, MessageTop, MessageWidth, MessageHeight);
    MessageField->setFont(platform::Fonts::system(11));
    MessageField->setTextFormat(Qt::PlainText);
    MessageField->setWordWrap(true);
    MessageField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ErrorWin::Set(QWidget *parent, const QString &title, const QString &message)
{
    TitleField->setText(title);
    MessageField->setText(message);
    fitMessage(parent);
    // Passing windowFlags() keeps the sheet a separate window, since a bare setParent would reset
    // its flags.
    setParent(parent, windowFlags());
    open();
}

void ErrorWin::fitMessage(QWidget *parent)
{
    // The sheet keeps its width and grows down as far as the message needs, within the screen.
    int grow = std::max(0, MessageField->heightForWidth(MessageWidth) - MessageHeight);
    // Uses the parent's screen when there is one, else the sheet's own.
    if (const QScreen *screen = (parent ? parent : this)->screen())
        grow = std::min(grow, std::max(0, screen->availableGeometry().height() - SheetHeight - 60));
    MessageField->resize(MessageWidth, MessageHeight + grow);
    OKButton->move(OKButton->x(), ButtonTop + grow);
    setFixedSize(SheetWidth, SheetHeight + grow);
}

void ErrorWin::reject()
{
    // Escape and the close box answer as OK does.
    OKButton_Action();
}

void ErrorWin::OKButton_Action()
{
    // Makes a second press, or a reject reached while closing, do nothing.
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
    // The identifier comes from MyConnectWindowID, which the session sets after Set.
    emit connectionWindowWanted(MyConnectWindowID);
}
