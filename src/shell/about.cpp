#include "shell/about.h"

#include "controller/MakerSite.h"
#include "platform/AppVersion.h"
#include "platform/DateText.h"
#include "platform/Desktop.h"
#include "platform/Fonts.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacement.h"
#include "shell/AppImages.h"

#include <QEvent>
#include <QLabel>
#include <QUrl>

namespace {

QLabel *text(QWidget *parent, const QString &initial, const QRect &geometry, int size, const QColor &colour)
{
    auto *label = new QLabel(initial, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setGeometry(geometry);
    label->setFont(platform::Fonts::system(size));
    platform::setTextColour(label, colour);
    return label;
}

void setUnderline(QLabel *label, bool underline)
{
    QFont font = label->font();
    font.setUnderline(underline);
    label->setFont(font);
}

} // namespace

about::about()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About Tarvel Quenby"));
    setFixedSize(260, 234);
    platform::centreOnScreen(this);

    Canvas1 = new QLabel(this);
    Canvas1->setGeometry(80, 7, 100, 100);
    Canvas1->setPixmap(AppImages::icon100x100());
    urlsurfername = text(this, QStringLiteral("Tarvel Quenby"), QRect(20, 105, 220, 30), 15, QColor(0x2D, 0x2D, 0x2D));
    urlsurfername->setFont(platform::Fonts::boldSystem(15));
    createnewaccount = text(this, MakerSite::LinkText, QRect(20, 180, 220, 20), 11, QColor(0x00, 0x57, 0xC7));
    setUnderline(createnewaccount, true);
    createnewaccount->setAttribute(Qt::WA_Hover);
    createnewaccount->installEventFilter(this);
    versioninfo = text(this, QStringLiteral("---"), QRect(20, 133, 220, 20), 11, Qt::black);
    dateinfo = text(this, QStringLiteral("---"), QRect(20, 154, 220, 20), 11, Qt::black);
}

about *about::instance()
{
    return platform::singleInstance<about>();
}

void about::Event_Open()
{
    urlsurfername_Open();
    versioninfo_Open();
    dateinfo_Open();
    show();
}

void about::urlsurfername_Open()
{
    urlsurfername->setText(QStringLiteral("Tarvel Quenby ") + platform::AppVersion::ShortVersion());
}

QString about::versionLine(const QString &longVersion, int stageCode, int nonReleaseVersion)
{
    QString line = longVersion;
    if (stageCode == 2)
        line += QStringLiteral(" (Beta)");
    return line + QStringLiteral(" / Internal Build ") + QString::number(nonReleaseVersion);
}

void about::versioninfo_Open()
{
    versioninfo->setText(versionLine(platform::AppVersion::LongVersion(), platform::AppVersion::StageCode(),
        platform::AppVersion::NonReleaseVersion()));
}

void about::dateinfo_Open()
{
    dateinfo->setText(QStringLiteral("Release Date: ") + platform::dateText(platform::AppVersion::BuildDate()));
}

bool about::createnewaccount_MouseDown()
{
    platform::Desktop::openUrl(QUrl(MakerSite::Address));
    return false;
}

void about::createnewaccount_MouseEnter()
{
    createnewaccount->setCursor(Qt::PointingHandCursor);
    setUnderline(createnewaccount, false);
}

void about::createnewaccount_MouseExit()
{
    createnewaccount->setCursor(Qt::ArrowCursor);
    setUnderline(createnewaccount, true);
}

bool about::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == createnewaccount) {
        switch (event->type()) {
        case QEvent::Enter:
            createnewaccount_MouseEnter();
            break;
        case QEvent::Leave:
            createnewaccount_MouseExit();
            break;
        case QEvent::MouseButtonPress:
            createnewaccount_MouseDown();
            return true;
        default:
            break;
        }
    }
    return platform::Window<QWidget>::eventFilter(watched, event);
}
