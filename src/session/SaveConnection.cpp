#include "session/SaveConnection.h"

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "session/DesktopLinkFile.h"
#include "session/Session.h"

#include <QPointer>

namespace SaveConnection {

void save(Session &session)
{
    platform::FileRequest request;
    request.title = QStringLiteral("Save Connection");
    request.folder = platform::Folders::documents();
    const Session::Connection &connection = session.connection();
    request.suggestedName = connection.hostname;
    request.filters = { DesktopLinkFile::dialogFilter() };
    request.extension = DesktopLinkFile::Extension;
    QString path;
    const QPointer<Session> alive(&session);
    {
        const Session::UserQuestion asking(session);
        path = platform::Dialogs::instance().saveFile(request);
    }
    if (!alive || path.isEmpty())
        return;
    const QString target = DesktopLinkFile::withExtension(path);
    // A failed write leaves no file and no half file, and the user hears of it: no link is where they said.
    if (!DesktopLinkFile::write(target,
            { connection.hostname, connection.username, connection.password, connection.port, connection.type,
                connection.initialPath })) {
        const Session::UserQuestion telling(session);
        platform::MessageBox box;
        box.message = QStringLiteral("The connection was not saved.");
        box.explanation = QStringLiteral("\u201c%1\u201d could not be written.").arg(target);
        box.parent = session.window();
        platform::Dialogs::instance().showMessage(box);
    }
}

} // namespace SaveConnection
