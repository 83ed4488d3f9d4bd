#include "TestCa.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>

namespace {

const QStringList ecKey = { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes") };

} // namespace

const TestCa &TestCa::instance()
{
    static const TestCa ca;
    return ca;
}

TestCa::TestCa()
    : m_dir(QDir::tempPath() + QStringLiteral("/tq-test-ca-XXXXXX"))
{
    if (!m_dir.isValid()) {
        m_errorText = QStringLiteral("cannot make a temporary folder for the test CA");
        return;
    }
    makeAuthority(QStringLiteral("ca"), QStringLiteral("Tarvel Quenby Test CA"))
        && makeServerCert(QStringLiteral("server"), QStringLiteral("ca"))
        && makeServerCert(QStringLiteral("other"), QStringLiteral("ca"))
        && makeServerCert(QStringLiteral("elsewhere"), QStringLiteral("ca"), QStringLiteral("elsewhere.invalid"))
        && makeAuthority(QStringLiteral("stranger-ca"), QStringLiteral("Unknown Test CA"))
        && makeServerCert(QStringLiteral("stranger"), QStringLiteral("stranger-ca"));
}

QString TestCa::path(const char *name) const
{
    return m_dir.filePath(QLatin1String(name));
}

bool TestCa::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_errorText = QStringLiteral("openssl %1 failed: %2 %3")
                          .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                              QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool TestCa::makeAuthority(const QString &name, const QString &commonName)
{
    return openssl(QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + ecKey
        + QStringList { QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
            name + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-subj"),
            QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
            QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") });
}

bool TestCa::makeServerCert(const QString &name, const QString &authority, const QString &host)
{
    // "localhost" stands for this machine, by name and by address.
    const QByteArray names
        = host == QLatin1String("localhost") ? QByteArray("DNS:localhost,IP:127.0.0.1") : "DNS:" + host.toLatin1();
    const QByteArray extensions = "basicConstraints=critical,CA:FALSE\n"
                                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                                  "extendedKeyUsage=serverAuth\n"
                                  "subjectAltName="
        + names + "\n";
    const QString extFile = m_dir.filePath(name + QStringLiteral(".ext"));
    QFile ext(extFile);
    if (!ext.open(QIODevice::WriteOnly) || ext.write(extensions) < 0) {
        m_errorText = QStringLiteral("cannot write %1").arg(extFile);
        return false;
    }
    ext.close();
    return openssl(QStringList { QStringLiteral("req"), QStringLiteral("-new") } + ecKey
               + QStringList { QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                   name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=") + host })
        && openssl({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
            name + QStringLiteral(".csr"), QStringLiteral("-CA"), authority + QStringLiteral(".crt"),
            QStringLiteral("-CAkey"), authority + QStringLiteral(".key"), QStringLiteral("-set_serial"),
            QStringLiteral("2"), QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-extfile"), extFile,
            QStringLiteral("-out"), name + QStringLiteral(".crt") });
}

testing::AssertionResult TestCa::trusted()
{
    const TestCa &ca = instance();
    if (!ca.isValid())
        return testing::AssertionFailure() << "the test CA: " << ca.errorText().toStdString();
    ca.trustInThisProcess();
    return testing::AssertionSuccess();
}

void TestCa::trustInThisProcess() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(caCertFile());
    QSslConfiguration::setDefaultConfiguration(config);
}
