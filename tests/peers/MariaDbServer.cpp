#include "MariaDbServer.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <unistd.h>

namespace {

// As root the server must be told to stay root; as anyone else it runs as that user anyway.
QStringList runAsSelf()
{
    return ::geteuid() == 0 ? QStringList { QStringLiteral("--user=root") } : QStringList {};
}

} // namespace

MariaDbServer::~MariaDbServer()
{
    stop();
}

bool MariaDbServer::fail(const QString &text)
{
    m_errorText = text;
    return false;
}

// Temporary tables are named after the server's process; in the shared /tmp two servers of parallel
// tests took each other's.
QString MariaDbServer::scratch() const
{
    return m_dir.filePath(QStringLiteral("tmp"));
}

bool MariaDbServer::installDataFolder()
{
    if (!QDir().mkpath(scratch()))
        return fail(QStringLiteral("cannot make MariaDB's temporary folder"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("mariadb-install-db"),
        QStringList { QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath("data"),
            QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db"),
            QStringLiteral("--skip-name-resolve"), QStringLiteral("--tmpdir=") + scratch() }
            + runAsSelf());
    if (!install.waitForFinished(waitBound(60000)) || install.exitStatus() != QProcess::NormalExit
        || install.exitCode() != 0)
        return fail(QStringLiteral("mariadb-install-db failed: %1 %2")
                        .arg(install.errorString(), QString::fromLocal8Bit(install.readAll())));
    return true;
}

bool MariaDbServer::start()
{
    if (!m_dir.isValid())
        return fail(QStringLiteral("cannot make a temporary folder for MariaDB"));
    if (!installDataFolder())
        return false;
    const QString socket = m_dir.filePath(QStringLiteral("mysqld.sock"));
    // The server listens on its TCP port a moment before it makes its socket, the administrator's way in.
    const auto socketAnswers = [&] {
        QLocalSocket probe;
        probe.connectToServer(socket);
        return probe.waitForConnected(1000);
    };
    const bool started = m_process.start(
        QStringLiteral("/usr/sbin/mariadbd"),
        [&](quint16 port) {
            return QStringList { QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath("data"),
                QStringLiteral("--socket=") + socket, QStringLiteral("--port=%1").arg(port),
                QStringLiteral("--bind-address=127.0.0.1"),
                QStringLiteral("--pid-file=") + m_dir.filePath(QStringLiteral("mysqld.pid")),
                QStringLiteral("--skip-name-resolve"), QStringLiteral("--skip-log-bin"),
                QStringLiteral("--innodb-buffer-pool-size=16M"), QStringLiteral("--performance-schema=OFF"),
                QStringLiteral("--log-error=") + m_dir.filePath(QStringLiteral("error.log")) }
            + runAsSelf();
        },
        QProcessEnvironment::systemEnvironment(), m_dir.filePath(QStringLiteral("output.log")), socketAnswers);
    if (!started)
        return fail(m_process.errorText());

    m_adminName = QStringLiteral("tq-test-admin");
    {
        QSqlDatabase admin = adminConnection(m_adminName);
        if (!admin.isOpen())
            return fail(QStringLiteral("cannot reach MariaDB as its administrator: ") + admin.lastError().text());
    }
    const QString account = QStringLiteral("'%1'@'127.0.0.1'").arg(ReaderUser);
    return exec({ QStringLiteral("CREATE DATABASE %1").arg(Database),
        QStringLiteral("CREATE TABLE %1.updates (id INT AUTO_INCREMENT PRIMARY KEY, new_version VARCHAR(64), "
                       "new_version_txt VARCHAR(64), minimum_version VARCHAR(64), minimum_version_txt VARCHAR(64), "
                       "download_url VARCHAR(1024), note VARCHAR(64))")
            .arg(Database),
        QStringLiteral("CREATE USER %1 IDENTIFIED BY '%2'").arg(account, ReaderPassword),
        QStringLiteral("GRANT SELECT ON %1.updates TO %2").arg(Database, account) });
}

void MariaDbServer::stop()
{
    if (!m_adminName.isEmpty()) {
        QSqlDatabase::removeDatabase(m_adminName);
        m_adminName.clear();
    }
    m_process.stop();
}

QSqlDatabase MariaDbServer::adminConnection(const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setUserName(QStringLiteral("root"));
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + m_dir.filePath(QStringLiteral("mysqld.sock")));
    if (!db.isOpen())
        db.open();
    return db;
}

bool MariaDbServer::exec(const QStringList &statements)
{
    QSqlDatabase admin = QSqlDatabase::database(m_adminName);
    for (const QString &statement : statements) {
        QSqlQuery query(admin);
        if (!query.exec(statement))
            return fail(QStringLiteral("%1: %2").arg(statement, query.lastError().text()));
    }
    return true;
}

bool MariaDbServer::setRows(const QList<Row> &rows)
{
    if (!exec({ QStringLiteral("DELETE FROM %1.updates").arg(Database) }))
        return false;
    QSqlDatabase admin = QSqlDatabase::database(m_adminName);
    for (const Row &row : rows) {
        QSqlQuery query(admin);
        query.prepare(QStringLiteral("INSERT INTO %1.updates (new_version, new_version_txt, minimum_version, "
                                     "minimum_version_txt, download_url, note) VALUES (?, ?, ?, ?, ?, 'ignored')")
                          .arg(Database));
        for (const QString &value :
            { row.new_version, row.new_version_txt, row.minimum_version, row.minimum_version_txt, row.download_url })
            query.addBindValue(value);
        if (!query.exec())
            return fail(QStringLiteral("cannot fill the update table: ") + query.lastError().text());
    }
    return true;
}

QByteArray MariaDbServer::updateServerFile() const
{
    return QStringLiteral("host=127.0.0.1\nport=%1\ndatabase=%2\nuser=%3\npassword=%4\n")
        .arg(port())
        .arg(Database, ReaderUser, ReaderPassword)
        .toUtf8();
}

bool MariaDbServer::writeUpdateServerFile(const QString &dataFolder) const
{
    QFile file(dataFolder + QStringLiteral("/Update Server"));
    const QByteArray text = updateServerFile();
    return QDir().mkpath(dataFolder) && file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
