#include "update/downloadupdatewindow.h"

#include "platform/FittedLabel.h"
#include "platform/Fonts.h"
#include "platform/ProgressBars.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacement.h"
#include "update/AUC.h"

#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int Width = 400;
constexpr int Height = 140;
const QRect StatusLine(20, 29, 360, 20);
// A failure's text may need several lines: it takes the bar's place as well.
const QRect FailureText(20, 29, 360, 62);

} // namespace

downloadupdatewindow::downloadupdatewindow()
    : ProgressBar1(new QProgressBar(this))
    , statustext(new platform::FittedLabel(platform::FittedLabel::Fit::Wrap, this))
    , PushButton1(new QPushButton(QStringLiteral("Cancel"), this))
    , Timer1(new platform::Timer(this, 1, platform::Timer::Off))
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::WindowMinimizeButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(Width, Height);
    platform::centreOnScreen(this);

    ProgressBar1->setGeometry(20, 61, 360, 19);
    ProgressBar1->setTextVisible(false);

    statustext->setFont(platform::Fonts::system(12));
    statustext->setTextFormat(Qt::PlainText);
    statustext->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    platform::setTextColour(statustext, QColor(56, 56, 56));

    PushButton1->setGeometry(280, 100, 100, 20);
    PushButton1->setFont(platform::Fonts::system());
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(false);
    connect(PushButton1, &QPushButton::clicked, this, &downloadupdatewindow::PushButton1_Action);
    Timer1->setAction([this] { Timer1_Action(); });

    setDownloadAppearance();
}

downloadupdatewindow *downloadupdatewindow::instance()
{
    return platform::singleInstance<downloadupdatewindow>();
}

void downloadupdatewindow::Event_Open()
{
    show();
}

void downloadupdatewindow::setCheckingAppearance()
{
    setWindowTitle(QStringLiteral("Updating Tarvel Quenby..."));
    statustext->setGeometry(StatusLine);
    statustext->setText(QStringLiteral("Checking for Updates..."));
    PushButton1->setVisible(false);
    ProgressBar1->setVisible(true);
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
}

void downloadupdatewindow::setDownloadAppearance()
{
    setWindowTitle(QStringLiteral("Downloading Update"));
    statustext->setGeometry(StatusLine);
    statustext->clear();
    PushButton1->setVisible(true);
    ProgressBar1->setVisible(true);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void downloadupdatewindow::startDownloadPoll(const QString &status)
{
    statustext->setText(status);
    Timer1->setMode(platform::Timer::Multiple);
}

void downloadupdatewindow::showDownload(const AUC &installer)
{
    if (installer.zipstatus == AUC::Downloaded) {
        Timer1->setMode(platform::Timer::Off);
        return;
    }
    if (installer.zipstatus == AUC::Failed && !installer.failure().isEmpty()) {
        // A bar that never moves again would say nothing; the reason takes its place.
        Timer1->setMode(platform::Timer::Off);
        ProgressBar1->setVisible(false);
        statustext->setGeometry(FailureText);
        statustext->setText(installer.failure());
        return;
    }
    platform::setProgress(ProgressBar1, double(installer.downloadedbytes), double(installer.zipbytes));
}

void downloadupdatewindow::PushButton1_Action()
{
    emit cancelPressed();
    close();
}

void downloadupdatewindow::Timer1_Action()
{
    emit pollDue();
}
