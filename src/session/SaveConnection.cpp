#include "session/SaveConnection.h"

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "session/DesktopLinkFile.h"
#include "session/SessionWin.h"

#include <QPointer>

namespace SaveConnection {

void save(SessionWin &session)
{
    platform::FileRequest request;
    request.title = QStringLiteral("Save Connection");
    request.folder = platform::Folders::documents();
    request.suggestedName = session.FTPConnectionDetails_Hostname;
    request.filters = { DesktopLinkFile::dialogFilter() };
    QString path;
    const QPointer<SessionWin> alive(&session);
    {
        const SessionWin::UserQuestion asking(session);
        path = platform::Dialogs::instance().saveFile(request);
    }
    if (!alive || path.isEmpty())
        return;
    const QString target = DesktopLinkFile::withExtension(path);
    // A failed write leaves no file and no half file, and the user hears of it: no link is where they said.
    if (!DesktopLinkFile::write(target,
            { session.FTPConnectionDetails_Hostname, session.FTPConnectionDetails_Username,
                session.FTPConnectionDetails_Password, session.FTPConnectionDetails_Port,
                session.FTPConnectionDetails_Type, session.FTPConnectionDetails_InitialPath })) {
        session.tellUser(QStringLiteral("The connection was not saved."),
            QStringLiteral("\u201c%1\u201d could not be written.").arg(target));
    }
}

} // namespace SaveConnection
