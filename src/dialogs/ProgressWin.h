#pragma once

#include "platform/Window.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress sheet of a session window: the kit's task in bold, the current step, a bar and a byte
// line, and a Cancel that asks the session to abort its running operation. A session makes at most one, through
// platform::openWindow<ProgressWin>(), keeps it hidden between operations and closes it with itself.
// A change shows at once when the sheet had none in its last frame; changes that follow within the frame wait
// for its end, when only the last of each line is set: a queue of small files changes them several times a
// file, hundreds of times a second. What is set is drawn at the next turn of the event loop.
class ProgressWin : public platform::Window<QDialog>
{
    Q_OBJECT
public:
    ProgressWin();

    // Remembers the session window and shows the sheet on it, empty. The sheet never takes the keyboard:
    // the session stays usable behind it.
    void Set(QWidget *session);
    // Task and step texts (plain text: names come from the server, shown through platform::shownName); the
    // bar and byte line stay.
    void Update(const QString &task, const QString &detail);
    // Bytes done, bytes in total (0: unknown), bytes in this step (unused). Totals beyond the bar's
    // int range are scaled, never wrapped.
    void Transfer(double done, double total, double step);
    // Hides the sheet and empties it: lines cleared, bar at 0 of 0, Cancel enabled.
    void Hide();

    // Whether a change waits for the end of the frame to be set on its line.
    bool changesPending() const { return m_pending.texts || m_pending.transfer; }

    void AbortButton_Action();
    void Event_Close() override;
    platform::WindowRole windowRole() const override { return platform::WindowRole::SessionDialog; }

    QWidget *session() const;

    QPushButton *AbortButton;
    QLabel *TaskField;
    QLabel *ProgressField;
    QProgressBar *TransferBar;
    QLabel *TransferDetails;

signals:
    // Cancel: the session is to stop its running operation (abortRequested runs before the sheet hides).
    void abortRequested();

protected:
    // Escape presses Cancel.
    void reject() override;

private:
    // Shows the pending texts at once, or at the end of the frame in which they changed.
    void changed();
    void showPending();

    // What changed since the sheet last showed its lines: a queue of small files changes them several times
    // a file, and only the last of a frame is shown.
    struct Pending
    {
        bool texts = false;
        QString task;
        QString detail;
        bool transfer = false;
        double done = 0;
        double total = 0;
    };
    Pending m_pending;

    QPointer<QWidget> Parent;
    QTimer m_frame;
};
