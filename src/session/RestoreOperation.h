#pragma once

#include "ftpkit/FTPListItem.h"
#include "session/Operation.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Uploads a backup copy into the session's folder under the item's name, replacing what is there (a folder
// merges into one of that name); its end is announced. It is an upload that replaces: with restore on, the
// listed item it replaces is first copied and recorded as every replaced item is, so a wrong version put
// back can itself be undone; that item is the one a listing made for the restore shows, not the window's last
// listing. Nothing goes out when the session no longer shows the folder the version was chosen in, or cannot
// take a command now: the user is told why.
class RestoreOperation : public Operation
{
    Q_OBJECT
public:
    RestoreOperation(Session &session, const QString &copyLocation, const QString &name, const QString &chosenIn);

protected:
    void begin() override;

private:
    void refuse(const QString &why);
    // Uploads the copy over the item of listed that it replaces.
    void restore(const QList<ftpkit::FTPListItem> &listed);

    QString m_copyLocation;
    QString m_name;
    QString m_chosenIn;
    QString m_copyPath;
    bool m_copyIsFolder = false;
    QDateTime m_start;
};
