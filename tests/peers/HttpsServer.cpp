#include "HttpsServer.h"

#include "TestCa.h"

#include <QDir>
#include <QFile>

bool HttpsServer::start(bool untrustedCert)
{
    const TestCa &ca = TestCa::instance();
    if (!ca.isValid()) {
        m_errorText = ca.errorText();
        return false;
    }
    if (!m_dir.isValid() || !QDir().mkpath(folder())) {
        m_errorText = QStringLiteral("cannot make the server's folder");
        return false;
    }
    const QString cert = untrustedCert ? ca.untrustedCertFile() : ca.serverCertFile();
    const QString key = untrustedCert ? ca.untrustedKeyFile() : ca.serverKeyFile();
    const bool started = m_process.start(
        QStringLiteral("/usr/bin/python3"),
        [&](quint16 port) {
            return QStringList { QStringLiteral(TQ_PEERS_DIR "/https_server.py"), QString::number(port), cert, key,
                folder(), m_dir.filePath(QStringLiteral("events.log")) };
        },
        QProcessEnvironment::systemEnvironment(), m_dir.filePath(QStringLiteral("output.log")));
    if (!started)
        m_errorText = m_process.errorText();
    return started;
}

QString HttpsServer::folder() const
{
    return m_dir.filePath(QStringLiteral("files"));
}

QUrl HttpsServer::url(const QString &route, const QString &name) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/%2/%3").arg(m_process.port()).arg(route, name));
}

QStringList HttpsServer::events() const
{
    QFile file(m_dir.filePath(QStringLiteral("events.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
