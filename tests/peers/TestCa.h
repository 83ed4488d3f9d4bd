#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A certificate authority made with openssl for this test process, the server certificate it signs for
// "localhost" and 127.0.0.1 (and others), and a second such certificate signed by an authority nobody trusts.
// The files live in a private folder that goes when the process ends.
class TestCa
{
public:
    // Made on first use; check isValid() (errorText() says why not).
    static const TestCa &instance();

    bool isValid() const { return m_errorText.isEmpty(); }
    QString errorText() const { return m_errorText; }

    QString caCertFile() const { return path("ca.crt"); }
    QString serverCertFile() const { return path("server.crt"); }
    QString serverKeyFile() const { return path("server.key"); }
    // Another server's certificate from the same trusted CA, for the same address.
    QString otherServerCertFile() const { return path("other.crt"); }
    QString otherServerKeyFile() const { return path("other.key"); }
    // A certificate from the same trusted CA for another host only, "elsewhere.invalid".
    QString elsewhereCertFile() const { return path("elsewhere.crt"); }
    QString elsewhereKeyFile() const { return path("elsewhere.key"); }
    QString untrustedCertFile() const { return path("stranger.crt"); }
    QString untrustedKeyFile() const { return path("stranger.key"); }

    // The kit trusts what the default TLS configuration trusts; Qt ignores SSL_CERT_FILE, so the test
    // process adds the CA there itself.
    void trustInThisProcess() const;

    // The test CA made and trusted in this process, for a suite or case that speaks TLS to its peers; a
    // failure says why the CA could not be made: ASSERT_TRUE(TestCa::trusted()).
    static testing::AssertionResult trusted();

private:
    TestCa();
    QString path(const char *name) const;
    bool openssl(const QStringList &arguments);
    bool makeAuthority(const QString &name, const QString &commonName);
    bool makeServerCert(
        const QString &name, const QString &authority, const QString &host = QStringLiteral("localhost"));

    QTemporaryDir m_dir;
    QString m_errorText;
};
