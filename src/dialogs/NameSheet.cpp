#include "dialogs/NameSheet.h"

#include "platform/Fonts.h"
#include "platform/Sheet.h"
#include "shell/AppImages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int MaxNameLength = 255;

} // namespace

const QString NameSheet::InitialName = QStringLiteral("Untitled Folder");

NameSheet::NameSheet(const QString &prompt)
    : foldername(new QLineEdit(this))
    , okbutton(new QPushButton(QStringLiteral("OK"), this))
    , cancelbutton(new QPushButton(QStringLiteral("Cancel"), this))
    , m_prompt(new QLabel(prompt, this))
    , m_picture(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Untitled"));
    // A sheet: its close box answers as Cancel does; it is never minimised or maximised apart from its window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(300, 113);
    setMinimumSize(64, 64);
    setFont(platform::Fonts::system(13));

    m_prompt->setGeometry(52, 9, 228, 20);
    m_prompt->setTextFormat(Qt::PlainText);
    foldername->setGeometry(52, 39, 228, 22);
    foldername->setMaxLength(MaxNameLength);
    // Before the field is connected: OK stays disabled until the user or the opener changes the name.
    foldername->setText(InitialName);
    m_picture->setGeometry(24, 42, 20, 20);
    m_picture->setFocusPolicy(Qt::NoFocus);
    m_picture->setPixmap(AppImages::tinyfolder());
    m_picture->setScaledContents(true);
    okbutton->setGeometry(200, 73, 80, 20);
    okbutton->setDefault(true);
    okbutton->setEnabled(false);
    cancelbutton->setGeometry(108, 73, 80, 20);
    cancelbutton->setAutoDefault(false);
    setTabOrder(foldername, okbutton);
    setTabOrder(okbutton, cancelbutton);

    connect(foldername, &QLineEdit::textChanged, this, &NameSheet::foldername_SelChange);
    connect(foldername, &QLineEdit::cursorPositionChanged, this, &NameSheet::foldername_SelChange);
    connect(foldername, &QLineEdit::selectionChanged, this, &NameSheet::foldername_SelChange);
    connect(okbutton, &QPushButton::clicked, this, [this] { okbutton_Action(); });
    connect(cancelbutton, &QPushButton::clicked, this, [this] { cancelbutton_Action(); });
}

void NameSheet::openOn(QWidget *session)
{
    platform::showSheet(this, session, platform::SheetKind::Question);
    foldername->setFocus();
}

void NameSheet::foldername_SelChange()
{
    // An empty name would only be refused: OK waits for one.
    okbutton->setEnabled(!foldername->text().isEmpty());
}

void NameSheet::cancelbutton_Action()
{
    // Hidden first: a visible dialog that closes asks reject() again.
    hide();
    close();
}

void NameSheet::reject()
{
    cancelbutton_Action();
}
