#include "update/UpdateDatabase.h"

QSqlDatabase UpdateDatabase::make()
{
    QSqlDatabase db = QSqlDatabase::contains(ConnectionName)
        ? QSqlDatabase::database(ConnectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), ConnectionName);
    // The release table is public and read-only: the account holds no secret.
    db.setHostName(QStringLiteral("localhost"));
    db.setDatabaseName(QStringLiteral("tarvelquenby"));
    db.setUserName(QStringLiteral("tarvelquenby_updates"));
    db.setPassword(QString());
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
    return db;
}
