#include "session/RemoveOperation.h"

#include "controller/Settings.h"
#include "platform/Dialogs.h"
#include "session/BackupBatch.h"
#include "session/BackupQueue.h"
#include "session/Session.h"

#include <QDateTime>
#include <QPointer>
#include <utility>

RemoveOperation::RemoveOperation(Session &session, bool ask, std::function<QList<ftpkit::FTPListItem>()> selected)
    : Operation(session)
    , m_ask(ask)
    , m_selected(std::move(selected))
{ }

void RemoveOperation::begin()
{
    if (!session().canRunCommand(this))
        return finish(Outcome::stopped());
    if (m_ask && Settings::confirmsRemoving()) {
        const QPointer<RemoveOperation> alive(this);
        platform::MessageButton answer;
        {
            const Session::UserQuestion asking(session());
            platform::MessageBox box;
            box.message = QStringLiteral("Are you sure you want to delete the selected item(s)?");
            box.explanation = QStringLiteral("This action cannot be undone unless Recovery is currently enabled.");
            box.actionButton = QStringLiteral("Remove");
            box.cancelButton = QStringLiteral("Cancel");
            answer = platform::Dialogs::instance().showMessage(box);
        }
        // The session closed while the question was up: it took this operation with it.
        if (!alive)
            return;
        if (answer != platform::MessageButton::Action)
            return finish(Outcome::stopped());
        // The connection may have gone while the question was up.
        if (!session().canRunCommand(this))
            return finish(Outcome::stopped());
    }
    BackupQueue queue(BackupBatch::begin(session().path(), QDateTime::currentDateTime()));
    for (const ftpkit::FTPListItem &item : m_selected())
        queue.addRemoval(item);
    runBackedUp(queue, QStringLiteral("Some items were not removed."));
}
