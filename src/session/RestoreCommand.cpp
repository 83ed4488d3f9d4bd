#include "session/RestoreCommand.h"

#include "controller/DataPaths.h"
#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "platform/ShownName.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace RestoreCommand {

namespace {

bool isInside(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QString messageName(const QString &name, QString &details)
{
    const QString shown = platform::shownName(name, platform::MessageNameLength);
    if (const QString whole = platform::shownName(name); shown != whole)
        details = whole;
    return shown;
}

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

platform::MessageBox outcome(const QString &name, const QStringList &problems)
{
    platform::MessageBox box;
    if (!problems.isEmpty()) {
        box.message = QStringLiteral("The item '%1' could not be restored.").arg(messageName(name, box.details));
        box.explanation = problems.join(QLatin1Char('\n'));
        return box;
    }
    box.message = QStringLiteral("The item '") + messageName(name, box.details)
        + QStringLiteral(" has been successfully restored!");
    return box;
}

void removeAll(Session &session)
{
    platform::MessageButton answer;
    {
        const Session::UserQuestion asking(session);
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
    // Made again, empty and private, for the next backups.
    const bool remade = DataPaths::makeFolders();
    // Every window reads the file anew, so none offers a copy that is gone.
    Session::readBackupsEverywhere();
    if (!removed) {
        platform::MessageBox box;
        box.message = QStringLiteral("Some restorable items could not be deleted.");
        box.explanation = backups + QStringLiteral(": ") + error;
        platform::Dialogs::instance().showMessage(box);
    } else if (!remade && !backups.isEmpty()) {
        platform::MessageBox box;
        box.message = QStringLiteral("The Backups folder could not be made again.");
        box.explanation
            = QStringLiteral("Removing and uploading items keep no backup copies until \u201c%1\u201d can be made.")
                  .arg(backups);
        platform::Dialogs::instance().showMessage(box);
    }
}

} // namespace RestoreCommand
