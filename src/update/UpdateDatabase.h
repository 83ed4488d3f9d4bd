#pragma once

#include <QSqlDatabase>

// Where the update check finds the table of released versions.
class UpdateDatabase
{
public:
    static inline const QString ConnectionName = QStringLiteral("global_db");

    // A new, unconnected MySQL connection object with a 5-second connect time-out and the client's
    // default port. Nothing connects until an update check opens it.
    static QSqlDatabase make();
};
