#include "session/RemoveCommand.h"

#include "controller/Settings.h"
#include "platform/Dialogs.h"
#include "session/BackupBatch.h"
#include "session/BackupQueue.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionWin.h"

#include <QDateTime>
#include <QPointer>

namespace RemoveCommand {

void confirm(SessionWin &session)
{
    if (!session.canRunCommand())
        return;
    if (Settings::confirmsRemoving()) {
        const QPointer<SessionWin> alive(&session);
        platform::MessageButton answer;
        {
            const SessionWin::UserQuestion asking(session);
            platform::MessageBox box;
            box.message = QStringLiteral("Are you sure you want to delete the selected item(s)?");
            box.explanation = QStringLiteral("This action cannot be undone unless Recovery is currently enabled.");
            box.actionButton = QStringLiteral("Remove");
            box.cancelButton = QStringLiteral("Cancel");
            answer = platform::Dialogs::instance().showMessage(box);
        }
        if (!alive || answer != platform::MessageButton::Action)
            return;
    }
    session.remote_RemoveItem();
}

void remove(SessionWin &session)
{
    // Also after the question: the connection may have gone while it was up.
    if (!session.canRunCommand())
        return;
    BackupQueue queue(BackupBatch::begin(session.myPath, QDateTime::currentDateTime()));
    const FileListModel *rows = session.FileList->listModel();
    for (const int row : session.FileList->selectedRows())
        queue.addRemoval(rows->item(row));
    session.write_Add1_BackupsDefinition(queue.records());
    session.performQueue(queue, QStringLiteral("Some items were not removed."));
}

} // namespace RemoveCommand
