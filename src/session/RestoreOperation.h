#pragma once

#include "ftpkit/FTPListItem.h"
#include "session/Operation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// Uploads a backup copy into the session's folder under the item's name, replacing what is there (a folder
// merges into one of that name); its end is announced. It is an upload that replaces: with restore on, the
// listed item it replaces is first copied and recorded as every replaced item is, so a wrong version put
// back can itself be undone. Nothing goes out when the session no longer shows the folder the version was
// chosen in, or cannot take a command now: the user is told why.
class RestoreOperation : public Operation
{
    Q_OBJECT
public:
    // listed gives the rows of the folder shown, of which an item of the same name is replaced.
    RestoreOperation(Session &session, const QString &copyLocation, const QString &name, const QString &chosenIn,
        std::function<QList<ftpkit::FTPListItem>()> listed);

protected:
    void begin() override;

private:
    void refuse(const QString &why);

    QString m_copyLocation;
    QString m_name;
    QString m_chosenIn;
    std::function<QList<ftpkit::FTPListItem>()> m_listed;
    QDateTime m_start;
};
