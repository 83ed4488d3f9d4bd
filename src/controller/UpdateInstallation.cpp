#include "controller/UpdateInstallation.h"

#include "controller/UpdateCheck.h"
#include "controller/VorrinWindow.h"
#include "platform/DocumentHandOver.h"
#include "platform/OrderlyQuit.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacement.h"
#include "update/AUC.h"
#include "update/downloadupdatewindow.h"

#include <algorithm>
#include <utility>

namespace {

using platform::WindowRole;

// Hidden kind by kind, in this order; the update window stays open.
constexpr WindowRole HiddenRoles[]
    = { WindowRole::Connect, WindowRole::Session, WindowRole::SessionDialog, WindowRole::BookmarkEditor };
// Closed; they store nothing as they close.
constexpr WindowRole ClosedRoles[] = { WindowRole::About, WindowRole::Preferences };

QList<QPointer<QWidget>> windowsOf(WindowRole role)
{
    QList<QPointer<QWidget>> found;
    for (QWidget *window : platform::WindowList::instance().windows()) {
        if (platform::OrderlyQuit::roleOf(window) == role)
            found.append(window);
    }
    return found;
}

} // namespace

UpdateInstallation::UpdateInstallation(VorrinWindow &controller, UpdateCheck &check)
    : QObject(&controller)
    , m_controller(controller)
    , m_check(check)
{ }

void UpdateInstallation::follow(AUC &installer)
{
    m_installer = &installer;
    connect(&installer, &AUC::aboutToInstall, this, &UpdateInstallation::aboutToInstall);
    connect(&installer, &AUC::aboutToLaunch, this, &UpdateInstallation::aboutToLaunch);
    connect(&installer, &AUC::installed, this, &UpdateInstallation::installed);
    connect(&installer, &AUC::failed, this, &UpdateInstallation::failed);
}

void UpdateInstallation::aboutToInstall()
{
    m_hidden.clear();
    const QList<QWidget *> frontToBack = platform::WindowList::instance().windows();
    for (const WindowRole role : HiddenRoles) {
        // Walked from a copy: hiding a window moves it to the back of the list.
        for (const QPointer<QWidget> &window : windowsOf(role)) {
            if (window && window->isVisible()) {
                m_hidden.append({ window, window->pos(), frontToBack.indexOf(window.data()) });
                window->hide();
            }
        }
    }
    for (const WindowRole role : ClosedRoles) {
        for (const QPointer<QWidget> &window : windowsOf(role)) {
            if (window)
                window->close();
        }
    }
}

void UpdateInstallation::aboutToLaunch()
{
    // A failure is said on stderr and stops nothing: the new version reads the file as this one leaves it.
    static_cast<void>(m_controller.write_prefs());
    platform::DocumentHandOver::pauseListening();
    m_handOverPaused = true;
}

void UpdateInstallation::installed()
{
    m_controller.leaveSettingsToNewVersion();
    quitProgram();
}

QString UpdateInstallation::installFailureText(const QString &reason)
{
    QString text = reason.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!'))
        && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    return text + QStringLiteral("Tarvel Quenby stays as it was.");
}

void UpdateInstallation::failed(const QString &message)
{
    if (std::exchange(m_handOverPaused, false))
        platform::DocumentHandOver::resumeListening();
    // The back-most first, so the windows come back in their order.
    QList<Hidden> hidden = std::exchange(m_hidden, {});
    std::sort(hidden.begin(), hidden.end(), [](const Hidden &a, const Hidden &b) { return a.depth > b.depth; });
    for (const Hidden &each : hidden) {
        if (!each.window)
            continue;
        platform::showAgainAt(each.window, each.position);
    }
    downloadupdatewindow *window = platform::WindowList::instance().find<downloadupdatewindow>();
    // The update window says why in the place of its bar, in front of the windows shown again.
    if (window && m_installer) {
        window->showDownload(*m_installer);
        window->raise();
        window->activateWindow();
    }
    const bool installing = m_installer && m_installer->failedInstalling();
    // A download that failed is told by its window; with the window closed, or once the download had
    // come whole, by a message.
    if (window && !installing)
        return;
    platform::MessageBox box;
    if (installing) {
        box.message = QStringLiteral("The update could not be installed.");
        box.explanation = installFailureText(message);
    } else {
        box.message = QStringLiteral("The update could not be downloaded.");
        box.explanation = message;
    }
    m_check.prompt(box);
}
