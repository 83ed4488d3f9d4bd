#pragma once

#include "session/StripCanvas.h"

#include <QString>

class QLabel;
class QProgressBar;

// The strip above a session's file list that shows its work when notifications are set to show there: a
// working or idle icon, the task with its transfer figures, and a bar.
class ProgressStrip : public StripCanvas
{
    Q_OBJECT
public:
    static constexpr int Height = 40;

    explicit ProgressStrip(QWidget *parent);

    QProgressBar *TransferBar;
    StripCanvas *IconCanvas;
    QLabel *notificationtext;
    // The task the figures of its transfers follow.
    QString CurrentTask;

    // A step of the session's work begins.
    void showTask(const QString &task);
    void ShowTransferLocal(double done, double total, double step);
    // The work has ended: "All Done.", the icon idle, no bar.
    void SetLocalProgressComplete();
};
