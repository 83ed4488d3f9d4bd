#include "platform/Folders.h"
#include "update/UpdateServer.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

UpdateServer builtInWith(const std::function<void(UpdateServer &)> &change)
{
    UpdateServer server = UpdateServer::builtIn();
    change(server);
    return server;
}

TEST(UpdateServer, TheFileOverridesOnlyTheKeysItNames)
{
    const struct
    {
        const char *text;
        UpdateServer expected;
    } cases[] = {
        { "", UpdateServer::builtIn() },
        { "host=db.example.org\n", builtInWith([](UpdateServer &s) { s.host = QStringLiteral("db.example.org"); }) },
        { "host=127.0.0.1\r\nport=3307\r\ndatabase=releases\r\nuser=reader\r\npassword=s3cret\r\n",
            builtInWith([](UpdateServer &s) {
                s.host = QStringLiteral("127.0.0.1");
                s.port = 3307;
                s.database = QStringLiteral("releases");
                s.user = QStringLiteral("reader");
                s.password = QStringLiteral("s3cret");
            }) },
        // Keys ignore case and blanks; values keep everything after the first "=", the password its blanks.
        { " HOST = h \nUser=u\npassword= a=b \n", builtInWith([](UpdateServer &s) {
             s.host = QStringLiteral("h");
             s.user = QStringLiteral("u");
             s.password = QStringLiteral(" a=b ");
         }) },
        { "password=\n", builtInWith([](UpdateServer &s) { s.password = QString(); }) },
        // Unknown keys, lines without "=" and ports out of range change nothing.
        { "socket=/tmp/x\n# host=elsewhere\nhost\nport=0\nport=70000\nport=33a\n", UpdateServer::builtIn() },
        { "port=1\nport=65535\n", builtInWith([](UpdateServer &s) { s.port = 65535; }) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const UpdateServer server = UpdateServer::fromText(QString::fromUtf8(c.text));
        EXPECT_EQ(server.host, c.expected.host);
        EXPECT_EQ(server.port, c.expected.port);
        EXPECT_EQ(server.database, c.expected.database);
        EXPECT_EQ(server.user, c.expected.user);
        EXPECT_EQ(server.password, c.expected.password);
    }
}

TEST(UpdateServer, TheFileIsReadWhenPresent)
{
    const QString folder = platform::Folders::preferences() + QStringLiteral("/Tarvel Quenby Data");
    const QString path = folder + QStringLiteral("/Update Server");
    EXPECT_EQ(UpdateServer::fromFile(path), UpdateServer::builtIn());

    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("host=127.0.0.1\nport=4406\n");
    file.close();
    const UpdateServer server = UpdateServer::fromFile(path);
    EXPECT_EQ(server.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.port, 4406);
    EXPECT_EQ(server.user, UpdateServer::builtIn().user);
}

} // namespace
