#pragma once

#include "platform/Timer.h"
#include "platform/Window.h"

#include <QDialog>

class AUC;
class QLabel;
class QProgressBar;
class QPushButton;

// The update window: while a requested check is about to run it says so; later it shows the
// download's progress with a Cancel button, or why the download failed. At most one is open, reached
// through instance(); opening it shows it.
class downloadupdatewindow : public platform::Window<QDialog>
{
    Q_OBJECT
public:
    downloadupdatewindow();

    // The open update window, else a new one (shown at once). It is not brought to the front.
    static downloadupdatewindow *instance();

    QProgressBar *ProgressBar1;
    QLabel *statustext;
    QPushButton *PushButton1;
    // The download poll: every 1 ms while switched on; each run asks for a poll step (pollDue()).
    platform::Timer *Timer1;

    void Event_Open() override;

    // "Updating Tarvel Quenby...": checking, no Cancel, a bar without a known end.
    void setCheckingAppearance();
    // "Downloading Update": the window as it is made, status empty, Cancel shown, bar at 0 of 100.
    void setDownloadAppearance();

    // The download has begun: the status says what comes, and the poll runs.
    void startDownloadPoll(const QString &status);
    // One poll step: a finished download stops the poll; a failed one shows why and stops it;
    // otherwise the bar takes the installer's counts.
    void showDownload(const AUC &installer);

    // Cancel: asks for the download to stop (cancelPressed()), then closes the window.
    void PushButton1_Action();
    void Timer1_Action();

signals:
    void cancelPressed();
    void pollDue();
};
