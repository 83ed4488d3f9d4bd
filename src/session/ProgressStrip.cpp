#include "session/ProgressStrip.h"

#include "ftpkit/FTPModule.h"
#include "platform/Fonts.h"
#include "platform/ProgressBars.h"
#include "shell/AppImages.h"

#include <QLabel>
#include <QProgressBar>

ProgressStrip::ProgressStrip(QWidget *parent)
    : StripCanvas(parent, StripCanvas::Fill::Repeat)
{
    setBackdrop(AppImages::notificationbg());
    TransferBar = new QProgressBar(this);
    TransferBar->setRange(0, 0);
    TransferBar->setValue(0);
    TransferBar->setTextVisible(false);
    TransferBar->hide();
    IconCanvas = new StripCanvas(this);
    IconCanvas->setGeometry(18, 4, 32, 32);
    IconCanvas->setBackdrop(AppImages::progressicongray());
    notificationtext = new QLabel(tr("All Done."), this);
    notificationtext->setTextFormat(Qt::PlainText);
    // A fixed size: a new text asks no relayout of the window, an event for every file of a queue.
    notificationtext->setFixedSize(356, 20);
    notificationtext->move(62, 10);
    notificationtext->setFont(platform::Fonts::system(11));
    platform::setTextColour(notificationtext, QColor(56, 56, 56));
}

void ProgressStrip::showTask(const QString &task)
{
    CurrentTask = task;
    notificationtext->show();
    IconCanvas->setBackdrop(AppImages::progressicon());
    TransferBar->show();
}

void ProgressStrip::ShowTransferLocal(double done, double total, double)
{
    // A transfer keeps its bar and working icon in sight, busy while its size is unknown.
    IconCanvas->setBackdrop(AppImages::progressicon());
    TransferBar->show();
    if (total < done) {
        TransferBar->setRange(0, 0);
        TransferBar->setValue(0);
    } else {
        platform::setProgress(TransferBar, done, total);
    }
    notificationtext->setText(CurrentTask + ftpkit::FormatTransfer(done, total));
}

void ProgressStrip::SetLocalProgressComplete()
{
    notificationtext->setText(tr("All Done."));
    IconCanvas->setBackdrop(AppImages::progressicongray());
    TransferBar->hide();
}
