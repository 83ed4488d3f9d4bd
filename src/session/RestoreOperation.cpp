#include "session/RestoreOperation.h"

#include "ftpkit/FTPModule.h"
#include "session/RestoreCommand.h"
#include "session/Session.h"

RestoreOperation::RestoreOperation(
    Session &session, const QString &copyLocation, const QString &name, const QString &chosenIn)
    : Operation(session)
    , m_copyLocation(copyLocation)
    , m_name(name)
    , m_chosenIn(chosenIn)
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
    if (!session().canRunCommand())
        return refuse(QStringLiteral("The connection is busy or closed."));
    ftpkit::FTPQueue queue;
    // Binary whatever the name, and a folder with its dot-files: exactly what was kept goes back.
    if (copy.isFolder)
        queue.setAllFiles(queue.UploadFolder(copy.path, session().path(), m_name, true, false));
    else
        queue.UploadFile(copy.path, session().path(), m_name, true, false);
    run(queue, [name = m_name](const ftpkit::FTPQueue &ran) {
        Outcome outcome;
        outcome.announcement = RestoreCommand::outcome(name, ran);
        return outcome;
    });
}
