#include "update/UpdateServer.h"

#include "platform/LineReader.h"

#include <QFile>

UpdateServer UpdateServer::builtIn()
{
    // The release table is public and the account may only read it: these values hold no secret.
    UpdateServer server;
    server.host = QStringLiteral("localhost");
    server.database = QStringLiteral("tarvelquenby");
    server.user = QStringLiteral("tarvelquenby_updates");
    return server;
}

UpdateServer UpdateServer::fromText(const QString &text)
{
    UpdateServer server = builtIn();
    for (const QString &line : platform::LineReader::splitLines(text)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1);
        const auto is = [&](const char *name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (is("host")) {
            server.host = value.trimmed();
        } else if (is("port")) {
            bool ok = false;
            const int port = value.trimmed().toInt(&ok);
            if (ok && port >= 1 && port <= 65535)
                server.port = port;
        } else if (is("database")) {
            server.database = value.trimmed();
        } else if (is("user")) {
            server.user = value.trimmed();
        } else if (is("password")) {
            server.password = value;
        }
    }
    return server;
}

UpdateServer UpdateServer::fromFile(const QString &path)
{
    if (path.isEmpty())
        return builtIn();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return builtIn();
    return fromText(QString::fromUtf8(file.readAll()));
}
