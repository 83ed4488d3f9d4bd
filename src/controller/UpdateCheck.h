#pragma once

#include "platform/Dialogs.h"

#include <QObject>
#include <QString>
#include <memory>

class AUC;
class UpdateDatabase;
class VorrinWindow;
class downloadupdatewindow;
struct UpdateServer;
struct UpdateTable;

// The controller's update check and the update state of this run: whether the user was told of an
// update, whether the running check is one the user asked for, the new version's download address, the
// update database and the installer. start() asks for a reading of the update table, which runs on a
// thread of its own; when the table comes back, the decision and its prompt follow here, on the
// user-interface thread: the offer, the up-to-date message, the critical-version message and quit, or,
// for a check the user asked for, why the table could not be read.
//
// While a reading runs this object keeps whether it was asked for by the user and whether offers are
// allowed, for the setting that allows them may change meanwhile. A request made meanwhile joins the
// running reading: it answers as asked by the user when either check was, and may offer when either
// allowed it. A check that comes due while an update prompt is open is skipped, so two prompts never stack.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    explicit UpdateCheck(VorrinWindow &controller);
    ~UpdateCheck() override;

    // The database the checks read, from now on the given server's. Made when the controller opens.
    void useServer(const UpdateServer &server);
    // nullptr until useServer().
    UpdateDatabase *database() const { return m_database.get(); }
    // The installer that the offer's "Download and Install" starts.
    ::AUC *installer() const { return m_installer; }

    // The controller closes: a reading still running ends before it, so none runs on at the program's end,
    // when the controller may be left undeleted.
    void finishReading();

    // One check: the body of check_for_updates. Offers are allowed when the update setting allows them.
    void start();
    // The check the user asked for: it forgets the skipped version and that the user was told, and may
    // offer even with the automatic checks switched off.
    void startAsked();
    // The outcome of a reading.
    void tableRead(const UpdateTable &table);

    bool notifiedofupdate() const { return m_notified; }
    bool userisrequestingupdatecheck() const { return m_requested; }
    const QString &downloadurl() const { return m_downloadUrl; }

    // An update prompt (or a message about the update) is open.
    bool promptOpen() const { return m_promptOpen; }
    // Shows a message of the update and waits for the answer; no check starts meanwhile.
    platform::MessageButton prompt(const platform::MessageBox &box);

    // The update window, made and shown when none is open; its Cancel stops the download and its poll
    // shows the download's progress.
    downloadupdatewindow *updateWindow();
    void cancel_update();
    void refresh_update_progressbar();

private:
    void startReading(bool offersAllowed);
    void offer(const UpdateTable &table, int newest);
    void startDownload(const QString &versionText);
    void quitBelowMinimum(const QString &minimumText);

    VorrinWindow &m_controller;
    std::unique_ptr<UpdateDatabase> m_database;
    ::AUC *m_installer;
    bool m_notified = false;
    bool m_requested = false;
    QString m_downloadUrl;
    bool m_offersAllowed = false;
    bool m_promptOpen = false;
};

// Ends the program at once in its orderly way (the windows close, the controller last); should a window
// refuse, the event loop ends all the same: the program must not go on running.
void quitProgram();
