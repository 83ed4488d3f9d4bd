#pragma once

#include "platform/Dialogs.h"

#include <QObject>

class VorrinWindow;
struct UpdateTable;

// The controller's update check. start() asks for a reading of the update table, which runs on a thread
// of its own; when the table comes back, the decision and its prompt follow here, on the user-interface
// thread: the offer, the up-to-date message, the critical-version message and quit, or, for a check the
// user asked for, why the table could not be read.
//
// While a reading runs the controller keeps userisrequestingupdatecheck, and this object whether offers
// are allowed, for the setting that allows them is put back as soon as the request is made. A request
// made meanwhile joins the running reading: it answers as asked by the user when either check was, and
// may offer when either allowed it. A check that comes due while an update prompt is open is skipped, so
// two prompts never stack.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    explicit UpdateCheck(VorrinWindow &controller);

    // One check: the body of check_for_updates.
    void start();
    // The outcome of a reading.
    void tableRead(const UpdateTable &table);

    // An update prompt (or a message about the update) is open.
    bool promptOpen() const { return m_promptOpen; }
    // Shows a message of the update and waits for the answer; no check starts meanwhile.
    platform::MessageButton prompt(const platform::MessageBox &box);

private:
    void offer(const UpdateTable &table, int newest);
    void startDownload(const QString &versionText);
    void quitBelowMinimum(const QString &minimumText);

    VorrinWindow &m_controller;
    bool m_offersAllowed = false;
    bool m_promptOpen = false;
};

// Ends the program at once in its orderly way (the windows close, the controller last); should a window
// refuse, the event loop ends all the same: the program must not go on running.
void quitProgram();
