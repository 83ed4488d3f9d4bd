#include "update/UpdateDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <atomic>

namespace {

const QString Columns[] = { QStringLiteral("new_version"), QStringLiteral("new_version_txt"),
    QStringLiteral("minimum_version"), QStringLiteral("minimum_version_txt"), QStringLiteral("download_url") };

void configure(QSqlDatabase &db, const UpdateServer &server, int readTimeoutSeconds)
{
    db.setHostName(server.host);
    if (server.port > 0)
        db.setPort(server.port);
    db.setDatabaseName(server.database);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setConnectOptions(
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
            .arg(UpdateDatabase::ConnectTimeoutSeconds)
            .arg(readTimeoutSeconds));
}

// The driver's text names the server and the account, never the password.
QString reasonOf(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

UpdateTable readWith(QSqlDatabase &db)
{
    UpdateTable table;
    if (!db.open()) {
        table.reason = reasonOf(db.lastError());
        return table;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM updates"))) {
        table.reason = reasonOf(query.lastError());
        return table;
    }
    const QSqlRecord record = query.record();
    int index[5];
    for (int i = 0; i < 5; ++i) {
        index[i] = record.indexOf(Columns[i]);
        if (index[i] < 0) {
            table.reason = QStringLiteral("The update table has no column %1.").arg(Columns[i]);
            return table;
        }
    }
    while (query.next()) {
        ++table.rows;
        table.new_version = query.value(index[0]).toString();
        table.new_version_txt = query.value(index[1]).toString();
        table.minimum_version = query.value(index[2]).toString();
        table.minimum_version_txt = query.value(index[3]).toString();
        table.download_url = query.value(index[4]).toString();
    }
    // A reply cut off between rows is not a whole table.
    if (query.lastError().isValid()) {
        table = UpdateTable();
        table.reason = reasonOf(query.lastError());
        return table;
    }
    table.read = true;
    return table;
}

} // namespace

UpdateDatabase::UpdateDatabase(const UpdateServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{ }

UpdateDatabase::~UpdateDatabase()
{
    if (m_thread)
        m_thread->wait();
}

void UpdateDatabase::read()
{
    if (m_thread)
        return;
    auto result = std::make_shared<UpdateTable>();
    m_thread.reset(QThread::create(
        [result, server = m_server, timeout = m_readTimeoutSeconds] { *result = readTable(server, timeout); }));
    // Queued: the outcome is handled on this object's thread, after the reading thread has ended.
    connect(
        m_thread.get(), &QThread::finished, this, [this, result] { threadFinished(*result); }, Qt::QueuedConnection);
    m_thread->start();
}

void UpdateDatabase::waitForReading()
{
    if (m_thread)
        m_thread->wait();
}

void UpdateDatabase::threadFinished(UpdateTable table)
{
    m_thread->wait();
    m_thread.reset();
    emit tableRead(table);
}

UpdateTable UpdateDatabase::readTable(const UpdateServer &server, int readTimeoutSeconds)
{
    static std::atomic<int> readings { 0 };
    const QString name = QStringLiteral("update-table-%1").arg(++readings);
    UpdateTable table;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        if (!db.isValid()) {
            table.reason = QStringLiteral("The MySQL client is not available.");
        } else {
            configure(db, server, readTimeoutSeconds);
            table = readWith(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return table;
}
