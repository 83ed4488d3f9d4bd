#pragma once

#include "PeerProcess.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

// A MariaDB server of this test process alone: a fresh data folder made by mariadb-install-db, its
// own socket, a free port on 127.0.0.1, and a read-only account that may select from the update
// table and nothing else. The administrator reaches it over the socket; the program over TCP.
class MariaDbServer
{
public:
    struct Row
    {
        QString new_version;
        QString new_version_txt;
        QString minimum_version;
        QString minimum_version_txt;
        QString download_url;
    };

    MariaDbServer() = default;
    MariaDbServer(const MariaDbServer &) = delete;
    MariaDbServer &operator=(const MariaDbServer &) = delete;
    ~MariaDbServer();

    bool start();
    void stop();
    QString errorText() const { return m_errorText; }
    quint16 port() const { return m_process.port(); }
    qint64 pid() const { return m_process.pid(); }

    static inline const QString Database = QStringLiteral("tarvelquenby");
    static inline const QString ReaderUser = QStringLiteral("updates_reader");
    static inline const QString ReaderPassword = QStringLiteral("reader-only pw");

    // The text of an "Update Server" file that aims the program at this server's read-only account.
    QByteArray updateServerFile() const;
    // Writes that file into the program's data folder; false when it could not be written.
    bool writeUpdateServerFile(const QString &dataFolder) const;

    // Replaces the rows of the update table, in this order.
    bool setRows(const QList<Row> &rows);
    // Runs statements as the administrator, each on its own; false at the first that fails.
    bool exec(const QStringList &statements);
    // A new administrator connection of its own, open; a test holds locks through it.
    QSqlDatabase adminConnection(const QString &name) const;

private:
    QString scratch() const;
    bool installDataFolder();
    bool fail(const QString &text);

    QTemporaryDir m_dir;
    PeerProcess m_process;
    QString m_adminName;
    QString m_errorText;
};
