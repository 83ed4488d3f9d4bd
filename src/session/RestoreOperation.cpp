#include "session/RestoreOperation.h"

#include "controller/Settings.h"
#include "ftpkit/FTPModule.h"
#include "session/BackupBatch.h"
#include "session/BackupQueue.h"
#include "session/BackupRules.h"
#include "session/RestoreCommand.h"
#include "session/Session.h"

#include <utility>

RestoreOperation::RestoreOperation(
    Session &session, const QString &copyLocation, const QString &name, const QString &chosenIn)
    : Operation(session)
    , m_copyLocation(copyLocation)
    , m_name(name)
    , m_chosenIn(chosenIn)
    , m_start(QDateTime::currentDateTime())
{ }

void RestoreOperation::refuse(const QString &why)
{
    QString details;
    const QString shown = RestoreCommand::messageName(m_name, details);
    tell(QStringLiteral("The item '%1' was not restored.").arg(shown), why, details);
}

void RestoreOperation::begin()
{
    // The menus' keys reach the session behind the window: its folder may have changed meanwhile.
    if (session().path() != m_chosenIn) {
        return refuse(QStringLiteral("The window shows the folder %1 now, not %2, where the version was chosen.")
                          .arg(session().path(), m_chosenIn));
    }
    if (!ftpkit::IsSafeLocalName(m_name))
        return refuse(QStringLiteral("Its recorded name is not the name of one item in a folder."));
    const RestoreCommand::Copy copy = RestoreCommand::locateCopy(m_copyLocation);
    if (!copy.problem.isEmpty())
        return refuse(copy.problem);
    if (!session().canRunCommand(this))
        return refuse(session().whyNoCommand());
    m_copyPath = copy.path;
    m_copyIsFolder = copy.isFolder;
    // The item replaced, and so its backup copy, is the one the server holds now.
    if (!Settings::restoreEnabled())
        return restore({});
    QString details;
    const QString shown = RestoreCommand::messageName(m_name, details);
    relisted(QStringLiteral("The item '%1' was not restored.").arg(shown),
        [this](const QList<ftpkit::FTPListItem> &listed) { restore(listed); });
}

void RestoreOperation::restore(const QList<ftpkit::FTPListItem> &listed)
{
    if (!session().canRunCommand(this))
        return refuse(session().whyNoCommand());
    const std::optional<ftpkit::FTPListItem> replaced = BackupRules::replacedItem(listed, m_name);
    BackupQueue queue(BackupBatch::begin(session().path(), m_start));
    queue.addUpload(m_copyPath, m_name, m_copyIsFolder, replaced ? &*replaced : nullptr, BackupQueue::Copying::Exact);
    runBackedUp(queue, [name = m_name](const BackupQueue &ran) {
        Outcome outcome;
        outcome.announcement = RestoreCommand::outcome(name, ran.problems());
        return outcome;
    });
}
