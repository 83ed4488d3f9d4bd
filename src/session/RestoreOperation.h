#pragma once

#include "session/Operation.h"

#include <QString>

// Uploads a backup copy into the session's folder under the item's name, replacing what is there (a folder
// merges into one of that name); its end is announced. Nothing goes out when the session no longer shows the
// folder the version was chosen in, or cannot take a command now: the user is told why.
class RestoreOperation : public Operation
{
    Q_OBJECT
public:
    RestoreOperation(Session &session, const QString &copyLocation, const QString &name, const QString &chosenIn);

protected:
    void begin() override;

private:
    void refuse(const QString &why);

    QString m_copyLocation;
    QString m_name;
    QString m_chosenIn;
};
