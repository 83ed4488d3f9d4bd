#include "controller/UpdateCheck.h"

#include "controller/DataPaths.h"
#include "controller/MakerSite.h"
#include "controller/SettingTokens.h"
#include "controller/Settings.h"
#include "controller/VorrinWindow.h"
#include "platform/OrderlyQuit.h"
#include "shell/App.h"
#include "update/AUC.h"
#include "update/UpdateDatabase.h"
#include "update/UpdateDecision.h"
#include "update/UpdateTable.h"
#include "update/downloadupdatewindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScopedValueRollback>
#include <string>
#include <utility>

namespace {

platform::MessageBox offerBox(const QString &versionText)
{
    platform::MessageBox box;
    box.message = QStringLiteral("Tarvel Quenby has been Updated. Version ") + versionText
        + QStringLiteral(" is Now Available. Would You Like to Upgrade?");
    box.explanation = QStringLiteral("Learn more about this update at ") + MakerSite::LinkText + QLatin1Char('.');
    box.actionButton = QStringLiteral("Download and Install");
    box.cancelButton = QStringLiteral("Later");
    box.alternateButton = QStringLiteral("Skip Update");
    return box;
}

platform::MessageBox upToDateBox()
{
    platform::MessageBox box;
    box.message = QStringLiteral("You're up to date!");
    box.explanation
        = QStringLiteral("Tarvel Quenby ") + App::LongVersion() + QStringLiteral(" is the newest version available.");
    return box;
}

platform::MessageBox couldNotCheckBox(const QString &reason)
{
    platform::MessageBox box;
    box.message = QStringLiteral("Tarvel Quenby could not check for updates.");
    box.explanation = reason.isEmpty() ? QStringLiteral("The update server could not be read.") : reason;
    return box;
}

platform::MessageBox criticalBox(const QString &minimumText)
{
    platform::MessageBox box;
    box.message = QStringLiteral("Your version of Tarvel Quenby is critically outdated. It is necessary to at "
                                 "least upgrade to version ")
        + minimumText + QLatin1Char('.');
    return box;
}

// The application object's update database; none without one.
UpdateDatabase *updateDatabase()
{
    return App::instance() ? App::instance()->global_db.get() : nullptr;
}

} // namespace

void quitProgram()
{
    if (!platform::OrderlyQuit::run())
        QCoreApplication::exit(0);
}

UpdateCheck::UpdateCheck(VorrinWindow &controller)
    : QObject(&controller)
    , m_controller(controller)
{ }

platform::MessageButton UpdateCheck::prompt(const platform::MessageBox &box)
{
    const QScopedValueRollback open(m_promptOpen, true);
    return platform::Dialogs::instance().showMessage(box);
}

void UpdateCheck::start()
{
    VorrinWindow &controller = m_controller;
    if (m_promptOpen) {
        // A reading still running answers the user's request; without one it is dropped here.
        const UpdateDatabase *database = updateDatabase();
        if (!database || !database->isReading())
            controller.userisrequestingupdatecheck = false;
        return;
    }
    if (SettingTokens::checksForUpdates(controller.prefs_CheckForUpdates))
        m_offersAllowed = true;
    UpdateDatabase *database = updateDatabase();
    if (!database) {
        UpdateTable none;
        none.reason = QStringLiteral("No update server is set up.");
        tableRead(none);
        return;
    }
    database->read();
}

void UpdateCheck::tableRead(const UpdateTable &table)
{
    VorrinWindow &controller = m_controller;
    const bool offersAllowed = std::exchange(m_offersAllowed, false);
    const bool requested = std::exchange(controller.userisrequestingupdatecheck, false);
    // A prompt that came up while the table was read (a message about the download) answers first.
    if (m_promptOpen)
        return;
    if (table.read && table.rows > 0)
        controller.downloadurl = table.download_url;

    const std::string running = App::LongVersion().toStdString();
    const std::string newest = table.new_version.toStdString();
    const std::string minimum = table.minimum_version.toStdString();
    const std::string skipped = controller.SkipVersionNumber.toStdString();
    UpdateFacts facts;
    facts.runningVersion = running;
    facts.tableRead = table.read;
    facts.newVersion = newest;
    facts.minimumVersion = minimum;
    facts.skipVersion = skipped;
    facts.notified = controller.notifiedofupdate;
    facts.offersAllowed = offersAllowed;
    facts.requested = requested;

    switch (decideUpdate(facts)) {
    case UpdateOutcome::Nothing:
        break;
    case UpdateOutcome::Offer:
        offer(table, versionNumber(newest));
        break;
    case UpdateOutcome::Critical:
        quitBelowMinimum(table.minimum_version_txt);
        break;
    case UpdateOutcome::UpToDate:
        controller.notifiedofupdate = true;
        prompt(upToDateBox());
        break;
    case UpdateOutcome::CouldNotCheck:
        prompt(couldNotCheckBox(table.reason));
        break;
    }
}

void UpdateCheck::offer(const UpdateTable &table, int newest)
{
    m_controller.notifiedofupdate = true;
    switch (prompt(offerBox(table.new_version_txt))) {
    case platform::MessageButton::Action:
        startDownload(table.new_version_txt);
        break;
    case platform::MessageButton::Alternate:
        Settings::setSkipVersionNumber(QString::number(newest));
        break;
    case platform::MessageButton::Cancel:
        break;
    }
}

void UpdateCheck::startDownload(const QString &versionText)
{
    VorrinWindow &controller = m_controller;
    // The offer answers a check the user asked for meanwhile; its timer would close the window.
    controller.usercheckingforupdates->setMode(platform::Timer::Off);
    downloadupdatewindow *window = controller.updateWindow();
    window->setDownloadAppearance();
    window->show();
    window->raise();
    ::AUC *installer = controller.AUC;
    installer->prefsfolder = DataPaths::DataFolder;
    installer->zipurl = controller.downloadurl;
    installer->upgrade();
    // A download refused at once has put its reason in the window already.
    if (installer->zipstatus == ::AUC::Failed)
        return;
    window->Timer1->setMode(platform::Timer::Multiple);
    window->statustext->setText(QStringLiteral("Downloading Tarvel Quenby ") + versionText);
}

void UpdateCheck::quitBelowMinimum(const QString &minimumText)
{
    prompt(criticalBox(minimumText));
    m_controller.updates_timer->setMode(platform::Timer::Off);
    quitProgram();
}
