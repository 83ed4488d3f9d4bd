#include "session/RestoreCommand.h"

#include "controller/AppState.h"
#include "controller/ConnectionPairs.h"
#include "controller/DataPaths.h"
#include "dialogs/RestoreItemWindow.h"
#include "ftpkit/FTPModule.h"
#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "platform/WindowList.h"
#include "session/SessionWin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <memory>

namespace RestoreCommand {

namespace {

bool isInside(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

void tellNotRestored(SessionWin &session, const QString &name, const QString &why)
{
    session.tellUser(QStringLiteral("The item '%1' was not restored.").arg(name), why);
}

} // namespace

Copy locateCopy(const QString &copyLocation)
{
    Copy copy;
    const QString backupsPath = QDir::cleanPath(platform::ColonPath::resolve(DataPaths::BackupsFolder));
    const QString backups = QFileInfo(backupsPath).canonicalFilePath();
    const QString resolved = platform::ColonPath::resolve(copyLocation);
    if (resolved.isEmpty()) {
        copy.problem = QStringLiteral("Its backup copy location names no place on this computer: %1").arg(copyLocation);
        return copy;
    }
    const QString real = QFileInfo(resolved).canonicalFilePath();
    if (real.isEmpty()) {
        // Nothing there; one that would lie outside the Backups folder is refused as such all the same.
        const QString written = QDir::cleanPath(resolved);
        copy.problem = isInside(written, backupsPath) || isInside(written, backups)
            ? QStringLiteral("Its backup copy is missing: %1").arg(resolved)
            : QStringLiteral("Its backup copy lies outside the Backups folder: %1").arg(resolved);
        return copy;
    }
    if (!isInside(real, backups)) {
        copy.problem = QStringLiteral("Its backup copy lies outside the Backups folder: %1").arg(real);
        return copy;
    }
    const QFileInfo target(real);
    if (target.isDir()) {
        if (!target.isReadable() || !target.isExecutable()) {
            copy.problem = QStringLiteral("Its backup copy cannot be read: %1").arg(real);
            return copy;
        }
        copy.isFolder = true;
    } else if (target.isFile()) {
        QFile file(real);
        if (!file.open(QIODevice::ReadOnly)) {
            copy.problem = QStringLiteral("Its backup copy cannot be read: %1: %2").arg(real, file.errorString());
            return copy;
        }
    } else {
        // A pipe or a device would hold the program waiting, or send what was never kept.
        copy.problem = QStringLiteral("Its backup copy is neither a file nor a folder: %1").arg(real);
        return copy;
    }
    copy.path = real;
    return copy;
}

void openWindow(SessionWin &session)
{
    auto *window = platform::openWindow<RestoreItemWindow>();
    session.MyRestoreItemWindowID = AppState::nextWindowId(&AppState::RestoreItemWindowIDManager);
    window->MyWindowID = session.MyRestoreItemWindowID;
    window->MySessionWindowID = session.MyWindowID;
    QObject::connect(window, &RestoreItemWindow::restoreRequested, window, &ConnectionPairs::restoreItem);
    // While the user chooses, the keep-alive lists nothing, so the session is idle when Restore comes.
    auto choosing = std::make_shared<std::optional<SessionWin::UserQuestion>>();
    choosing->emplace(session);
    QObject::connect(window, &QObject::destroyed, &session, [choosing] { choosing->reset(); });
    window->openOn(&session);
    window->load_backups();
}

void upload(SessionWin &session, const QString &copyLocation, const QString &name, const QString &chosenIn)
{
    // The menus' keys reach the session behind the window: its folder may have changed meanwhile.
    if (session.myPath != chosenIn) {
        tellNotRestored(session, name,
            QStringLiteral("The window shows the folder %1 now, not %2, where the version was chosen.")
                .arg(session.myPath, chosenIn));
        return;
    }
    if (!ftpkit::IsSafeLocalName(name)) {
        tellNotRestored(session, name, QStringLiteral("Its recorded name is not the name of one item in a folder."));
        return;
    }
    const Copy copy = locateCopy(copyLocation);
    if (!copy.problem.isEmpty()) {
        tellNotRestored(session, name, copy.problem);
        return;
    }
    if (!session.canRunCommand()) {
        tellNotRestored(session, name, QStringLiteral("The connection is busy or closed."));
        return;
    }
    ftpkit::FTPQueue queue;
    // Binary whatever the name, and a folder with its dot-files: exactly what was kept goes back.
    if (copy.isFolder)
        queue.setAllFiles(queue.UploadFolder(copy.path, session.myPath, name, true, false));
    else
        queue.UploadFile(copy.path, session.myPath, name, true, false);
    // Set first: a step that ends at once completes the queue inside Perform.
    session.UploadisRestoration = true;
    session.RestoreName = name;
    session.mySocket->Perform(queue);
}

platform::MessageBox outcome(const QString &name, const ftpkit::FTPQueue &queue)
{
    platform::MessageBox box;
    for (int i = 0; i < queue.Count(); ++i) {
        if (!queue.Item(i).Succeeded()) {
            box.message = QStringLiteral("The item '%1' could not be restored.").arg(name);
            box.explanation = queue.Item(i).failure;
            return box;
        }
    }
    box.message = QStringLiteral("The item '") + name + QStringLiteral(" has been successfully restored!");
    return box;
}

void removeAll(SessionWin &session)
{
    platform::MessageButton answer;
    {
        const SessionWin::UserQuestion asking(session);
        platform::MessageBox box;
        box.message
            = QStringLiteral("Are you sure you want to permanently delete all restorable items from your local drive?");
        box.explanation = QStringLiteral("You will not be able to undo this action!");
        box.actionButton = QStringLiteral("Remove");
        box.cancelButton = QStringLiteral("Cancel");
        answer = platform::Dialogs::instance().showMessage(box);
    }
    if (answer != platform::MessageButton::Action)
        return;
    const QString backups = platform::ColonPath::resolve(DataPaths::BackupsFolder);
    QString error;
    const bool removed = backups.isEmpty() || platform::Folders::removeTree(backups, &error);
    // Every window reads the file anew (and so makes the folder again), so none offers a copy that is gone.
    for (QWidget *window : platform::WindowList::instance().windows()) {
        if (auto *open = dynamic_cast<SessionWin *>(window))
            open->read_BackupsDefinition();
    }
    if (!removed) {
        platform::MessageBox box;
        box.message = QStringLiteral("Some restorable items could not be deleted.");
        box.explanation = backups + QStringLiteral(": ") + error;
        platform::Dialogs::instance().showMessage(box);
    }
}

} // namespace RestoreCommand
