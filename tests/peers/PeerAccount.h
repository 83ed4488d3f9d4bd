#pragma once

#include <QString>
#include <functional>

// How a test reaches a running peer: where to connect, how to log in, and which remote folder is the
// test's to use, with the local folder that holds the same files.
struct PeerAccount
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    QString user;
    QString password;
    bool secure = false;
    QString remoteFolder;
    QString localFolder;
    // Makes files a test put under localFolder the server's own, so it may change and delete them.
    std::function<void(const QString &path)> handOver = [](const QString &) {};
};
