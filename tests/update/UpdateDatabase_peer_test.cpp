#include "peers/MariaDbServer.h"
#include "peers/PeerProcess.h"
#include "support/WaitUntil.h"
#include "update/UpdateDatabase.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class UpdateDatabasePeer : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorText().toStdString(); }

    UpdateServer account() const { return UpdateServer::fromText(QString::fromUtf8(server.updateServerFile())); }

    // Reads on the worker thread and waits for the answer on this one.
    UpdateTable readOnce(UpdateDatabase &database)
    {
        QSignalSpy spy(&database, &UpdateDatabase::tableRead);
        database.read();
        EXPECT_TRUE(waitUntil([&] { return !spy.isEmpty(); }, 30000));
        return spy.isEmpty() ? UpdateTable() : spy.first().first().value<UpdateTable>();
    }

    MariaDbServer server;
};

TEST_F(UpdateDatabasePeer, TheLastRowCountsAndEveryValueIsText)
{
    ASSERT_TRUE(server.setRows({ { "120", "1.2.0", "100", "1.0", "https://a.example/old.zip" },
        { "123abc", "1.2.3 beta", "", "none", "https://a.example/new.zip" } }))
        << server.errorText().toStdString();
    UpdateDatabase database(account());
    const UpdateTable table = readOnce(database);
    EXPECT_TRUE(table.read) << table.reason.toStdString();
    EXPECT_EQ(table.rows, 2);
    EXPECT_EQ(table.new_version, QStringLiteral("123abc"));
    EXPECT_EQ(table.new_version_txt, QStringLiteral("1.2.3 beta"));
    EXPECT_EQ(table.minimum_version, QString());
    EXPECT_EQ(table.minimum_version_txt, QStringLiteral("none"));
    EXPECT_EQ(table.download_url, QStringLiteral("https://a.example/new.zip"));

    ASSERT_TRUE(server.setRows({}));
    const UpdateTable empty = readOnce(database);
    EXPECT_TRUE(empty.read) << empty.reason.toStdString();
    EXPECT_EQ(empty.rows, 0);
    EXPECT_EQ(empty.download_url, QString());
}

TEST_F(UpdateDatabasePeer, ATableThatCannotBeReadSaysWhyAndNeverShowsThePassword)
{
    ASSERT_TRUE(server.exec({ QStringLiteral("CREATE DATABASE partial"),
        QStringLiteral("CREATE TABLE partial.updates (new_version VARCHAR(9), new_version_txt VARCHAR(9), "
                       "minimum_version VARCHAR(9), minimum_version_txt VARCHAR(9))"),
        QStringLiteral("INSERT INTO partial.updates VALUES ('999', '9.9.9', '0', '0')"),
        QStringLiteral("GRANT SELECT ON partial.updates TO '%1'@'127.0.0.1'").arg(MariaDbServer::ReaderUser) }))
        << server.errorText().toStdString();

    UpdateServer wrongPassword = account();
    wrongPassword.password = QStringLiteral("not the password");
    UpdateServer noTable = account();
    noTable.database = QStringLiteral("mysql");
    UpdateServer missingColumn = account();
    missingColumn.database = QStringLiteral("partial");
    UpdateServer nobodyListens = account();
    nobodyListens.port = freeLocalPort();

    for (const UpdateServer &aim : { wrongPassword, noTable, missingColumn, nobodyListens }) {
        SCOPED_TRACE(aim.database.toStdString() + ":" + std::to_string(aim.port));
        UpdateDatabase database(aim);
        const UpdateTable table = readOnce(database);
        EXPECT_FALSE(table.read);
        EXPECT_FALSE(table.reason.isEmpty());
        EXPECT_FALSE(table.reason.contains(aim.password)) << table.reason.toStdString();
        EXPECT_EQ(table.new_version, QString());
    }
}

// A second client holds a write lock on the table: the server takes the connection and the select,
// then never answers. The reading gives up after its read time-out while this thread keeps running.
TEST_F(UpdateDatabasePeer, AStalledServerIsGivenUpWhileTheWindowsKeepAnswering)
{
    ASSERT_TRUE(server.setRows({ { "124", "1.2.4", "0", "0", "https://a.example/u.zip" } }));
    {
        QSqlDatabase locker = server.adminConnection(QStringLiteral("locker"));
        ASSERT_TRUE(locker.isOpen());
        QSqlQuery lock(locker);
        ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLES %1.updates WRITE").arg(MariaDbServer::Database)));

        UpdateDatabase database(account());
        database.setReadTimeout(2);
        QSignalSpy spy(&database, &UpdateDatabase::tableRead);
        // The loop turns while the reading waits on the server: nothing on this thread waits with it.
        bool turnedWhileReading = false;
        QTimer::singleShot(0, [&] { turnedWhileReading = database.isReading(); });
        QElapsedTimer clock;
        clock.start();
        database.read();
        database.read();
        EXPECT_TRUE(database.isReading());
        ASSERT_TRUE(waitUntil([&] { return !spy.isEmpty(); }, 30000));
        EXPECT_TRUE(turnedWhileReading);
        EXPECT_GE(clock.elapsed(), 1900);
        const UpdateTable table = spy.first().first().value<UpdateTable>();
        EXPECT_FALSE(table.read);
        EXPECT_FALSE(table.reason.isEmpty());
        EXPECT_EQ(table.new_version, QString());
        // Two requests, one reading, one answer.
        QTest::qWait(200);
        EXPECT_EQ(spy.size(), 1);
        EXPECT_FALSE(database.isReading());
        lock.exec(QStringLiteral("UNLOCK TABLES"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
}

// A port another process listens on by the time the server binds it: the server starts on another, and the
// table is read from it, not from whatever answers on the first.
TEST(UpdateDatabaseServerStart, APortAnotherProcessHoldsIsLeftToIt)
{
    QTcpServer foreign;
    ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost));
    const FirstPortOffered taken(foreign.serverPort());
    MariaDbServer server;
    ASSERT_TRUE(server.start()) << server.errorText().toStdString();
    EXPECT_NE(server.port(), foreign.serverPort());
    ASSERT_TRUE(server.setRows({ { "130", "1.3.0", "0", "0", "https://a.example/u.zip" } }));
    UpdateDatabase database(UpdateServer::fromText(QString::fromUtf8(server.updateServerFile())));
    QSignalSpy spy(&database, &UpdateDatabase::tableRead);
    database.read();
    ASSERT_TRUE(waitUntil([&] { return !spy.isEmpty(); }, 30000));
    const UpdateTable table = spy.first().first().value<UpdateTable>();
    EXPECT_TRUE(table.read) << table.reason.toStdString();
    EXPECT_EQ(table.new_version, QStringLiteral("130"));
}

// A server that takes the connection and never greets: the 5-second connect time-out ends the wait.
TEST(UpdateDatabaseSilent, AServerThatNeverGreetsIsGivenUp)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    UpdateServer aim = UpdateServer::builtIn();
    aim.host = QStringLiteral("127.0.0.1");
    aim.port = silent.serverPort();
    UpdateDatabase database(aim);
    database.setReadTimeout(2);
    QSignalSpy spy(&database, &UpdateDatabase::tableRead);
    QElapsedTimer clock;
    clock.start();
    database.read();
    ASSERT_TRUE(waitUntil([&] { return !spy.isEmpty(); }, 30000));
    EXPECT_LT(clock.elapsed(), 10000);
    const UpdateTable table = spy.first().first().value<UpdateTable>();
    EXPECT_FALSE(table.read);
    EXPECT_FALSE(table.reason.isEmpty());
}

} // namespace
