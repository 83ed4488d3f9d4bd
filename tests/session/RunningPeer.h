#pragma once

#include "peers/PyftpdlibServer.h"
#include "peers/TestCa.h"
#include "peers/VsftpdServer.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

// A real server of one of the kinds the session tests run against, and the files the tests put on it.

enum class Peer { PyftpdlibPlain, PyftpdlibTls, VsftpdTls };

inline const char *peerName(Peer peer)
{
    switch (peer) {
    case Peer::PyftpdlibPlain:
        return "pyftpdlib";
    case Peer::PyftpdlibTls:
        return "pyftpdlib with TLS";
    case Peer::VsftpdTls:
        return "vsftpd with FTPS";
    }
    return "";
}

// One running server of a kind; put() places files on it as the server's own.
class RunningPeer
{
public:
    bool start(Peer peer)
    {
        if (peer != Peer::PyftpdlibPlain) {
            if (!TestCa::instance().isValid())
                return fail(TestCa::instance().errorText());
            TestCa::instance().trustInThisProcess();
        }
        if (peer == Peer::VsftpdTls) {
            m_vsftpd = std::make_unique<VsftpdServer>();
            if (!m_vsftpd->start(VsftpdServer::Security::Tls13))
                return fail(m_vsftpd->errorText());
            account = m_vsftpd->account();
        } else {
            m_pyftpdlib = std::make_unique<PyftpdlibServer>();
            PyftpdlibServer::Options options;
            options.security = peer == Peer::PyftpdlibTls ? PyftpdlibServer::Security::TlsRequired
                                                          : PyftpdlibServer::Security::Plain;
            if (!m_pyftpdlib->start(options))
                return fail(m_pyftpdlib->errorText());
            account = m_pyftpdlib->account();
        }
        return true;
    }

    // A file on the server, by its path below the account's folder.
    void put(const QString &relative, const QByteArray &bytes)
    {
        const QString path = server(relative);
        writeFile(path, bytes);
        for (QString folder = QFileInfo(path).path(); folder.startsWith(account.localFolder + QLatin1Char('/'));
             folder = QFileInfo(folder).path())
            account.handOver(folder);
        account.handOver(path);
    }
    QString server(const QString &relative) const { return account.localFolder + QLatin1Char('/') + relative; }
    QString remote(const QString &relative) const
    {
        return account.remoteFolder == QLatin1String("/") ? QLatin1Char('/') + relative
                                                          : account.remoteFolder + QLatin1Char('/') + relative;
    }
    QStringList commands() const { return m_pyftpdlib ? m_pyftpdlib->receivedCommands() : QStringList(); }

    PeerAccount account;
    QString error;

private:
    bool fail(const QString &text)
    {
        error = text;
        return false;
    }

    std::unique_ptr<PyftpdlibServer> m_pyftpdlib;
    std::unique_ptr<VsftpdServer> m_vsftpd;
};
