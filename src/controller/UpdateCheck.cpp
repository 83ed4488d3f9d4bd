#include "controller/UpdateCheck.h"

#include "controller/DataPaths.h"
#include "controller/MakerSite.h"
#include "controller/SettingTokens.h"
#include "controller/Settings.h"
#include "controller/VorrinWindow.h"
#include "platform/AppVersion.h"
#include "platform/OrderlyQuit.h"
#include "platform/WindowList.h"
#include "update/AUC.h"
#include "update/UpdateDatabase.h"
#include "update/UpdateDecision.h"
#include "update/UpdateServer.h"
#include "update/UpdateTable.h"
#include "update/downloadupdatewindow.h"

#include <QCoreApplication>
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
    box.explanation = QStringLiteral("Tarvel Quenby ") + platform::AppVersion::LongVersion()
        + QStringLiteral(" is the newest version available.");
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

} // namespace

void quitProgram()
{
    if (!platform::OrderlyQuit::run())
        QCoreApplication::exit(0);
}

UpdateCheck::UpdateCheck(VorrinWindow &controller)
    : QObject(&controller)
    , m_controller(controller)
    , m_installer(new ::AUC(this))
{ }

UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::useServer(const UpdateServer &server)
{
    m_database = std::make_unique<UpdateDatabase>(server);
    connect(m_database.get(), &UpdateDatabase::tableRead, this, &UpdateCheck::tableRead);
}

void UpdateCheck::finishReading()
{
    if (m_database)
        m_database->waitForReading();
}

platform::MessageButton UpdateCheck::prompt(const platform::MessageBox &box)
{
    const QScopedValueRollback open(m_promptOpen, true);
    return platform::Dialogs::instance().showMessage(box);
}

void UpdateCheck::start()
{
    startReading(SettingTokens::checksForUpdates(m_controller.prefs_CheckForUpdates));
}

void UpdateCheck::startAsked()
{
    // An update prompt open meanwhile already answers the user; a second would stack on it.
    if (m_promptOpen)
        return;
    m_controller.SkipVersionNumber = QStringLiteral("0");
    m_notified = false;
    m_requested = true;
    startReading(true);
}

void UpdateCheck::startReading(bool offersAllowed)
{
    if (m_promptOpen) {
        // A reading still running answers the user's request; without one it is dropped here.
        if (!m_database || !m_database->isReading())
            m_requested = false;
        return;
    }
    if (offersAllowed)
        m_offersAllowed = true;
    if (!m_database) {
        UpdateTable none;
        none.reason = QStringLiteral("No update server is set up.");
        tableRead(none);
        return;
    }
    m_database->read();
}

void UpdateCheck::tableRead(const UpdateTable &table)
{
    const bool offersAllowed = std::exchange(m_offersAllowed, false);
    const bool requested = std::exchange(m_requested, false);
    // A prompt that came up while the table was read (a message about the download) answers first.
    if (m_promptOpen)
        return;
    if (table.read && table.rows > 0)
        m_downloadUrl = table.download_url;

    const std::string running = platform::AppVersion::LongVersion().toStdString();
    const std::string newest = table.new_version.toStdString();
    const std::string minimum = table.minimum_version.toStdString();
    const std::string skipped = m_controller.SkipVersionNumber.toStdString();
    UpdateFacts facts;
    facts.runningVersion = running;
    facts.tableRead = table.read;
    facts.newVersion = newest;
    facts.minimumVersion = minimum;
    facts.skipVersion = skipped;
    facts.notified = m_notified;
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
        m_notified = true;
        prompt(upToDateBox());
        break;
    case UpdateOutcome::CouldNotCheck:
        prompt(couldNotCheckBox(table.reason));
        break;
    }
}

void UpdateCheck::offer(const UpdateTable &table, int newest)
{
    m_notified = true;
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
    // The offer answers a check the user asked for meanwhile; its timer would close the window.
    m_controller.usercheckingforupdates->setMode(platform::Timer::Off);
    downloadupdatewindow *window = updateWindow();
    window->setDownloadAppearance();
    window->show();
    window->raise();
    m_installer->prefsfolder = DataPaths::DataFolder;
    m_installer->zipurl = m_downloadUrl;
    m_installer->upgrade();
    // A download refused at once has put its reason in the window already.
    if (m_installer->zipstatus == ::AUC::Failed)
        return;
    window->startDownloadPoll(QStringLiteral("Downloading Tarvel Quenby ") + versionText);
}

void UpdateCheck::quitBelowMinimum(const QString &minimumText)
{
    prompt(criticalBox(minimumText));
    m_controller.updates_timer->setMode(platform::Timer::Off);
    quitProgram();
}

downloadupdatewindow *UpdateCheck::updateWindow()
{
    downloadupdatewindow *window = downloadupdatewindow::instance();
    connect(window, &downloadupdatewindow::cancelPressed, this, &UpdateCheck::cancel_update, Qt::UniqueConnection);
    connect(
        window, &downloadupdatewindow::pollDue, this, &UpdateCheck::refresh_update_progressbar, Qt::UniqueConnection);
    return window;
}

void UpdateCheck::cancel_update()
{
    m_installer->cancel();
}

void UpdateCheck::refresh_update_progressbar()
{
    if (auto *window = platform::WindowList::instance().find<downloadupdatewindow>())
        window->showDownload(*m_installer);
}
