#pragma once

#include "PeerProcess.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// A small HTTPS server (tests/peers/https_server.py, run by Debian's /usr/bin/python3) with a
// certificate from the test CA. It serves the files of its folder by route: "files" whole, "slow" in
// small pieces, "truncated" announcing more than it sends, "moved" sends a redirect to plain http;
// "status/404" answers that status. Its
// events tell whether a client closed the connection before the end.
class HttpsServer
{
public:
    // untrustedCert: a certificate signed by an authority the test process does not trust.
    bool start(bool untrustedCert = false);
    void stop() { m_process.stop(); }
    QString errorText() const { return m_errorText; }
    qint64 pid() const { return m_process.pid(); }
    quint16 port() const { return m_process.port(); }

    // Where the served files go.
    QString folder() const;
    // https://127.0.0.1:port/route/name
    QUrl url(const QString &route, const QString &name) const;
    // The lines the server noted so far: "GET /slow/x", "sent /slow/x", "closed /slow/x", "cut ...".
    QStringList events() const;

private:
    QTemporaryDir m_dir;
    PeerProcess m_process;
    QString m_errorText;
};
