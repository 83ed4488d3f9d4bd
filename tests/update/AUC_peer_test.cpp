#include "FolderSnapshot.h"
#include "InstallPlaces.h"
#include "RelaunchStub.h"
#include "ZipWriter.h"
#include "peers/HttpsServer.h"
#include "peers/TestCa.h"
#include "support/DataFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/WaitUntil.h"
#include "update/AUC.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Root passes every permission check; while this lives the calling thread does not, so a read-only
// folder is read-only for the test as it is for a user.
class WithoutRootOverride
{
public:
    WithoutRootOverride()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutRootOverride()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_active = false;
};

class Installer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestCa::trusted()); }

    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorText().toStdString();
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        // The installed program: an old bundle in the home's own application folder.
        const QString bundle = applications() + QStringLiteral("/TarvelQuenby.app/Contents");
        ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/MacOS")));
        ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Resources")));
        writeFile(bundle + QStringLiteral("/MacOS/TarvelQuenby"), "#!/bin/false\nold version\n");
        QFile::setPermissions(bundle + QStringLiteral("/MacOS/TarvelQuenby"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                | QFileDevice::ExeGroup);
        writeFile(bundle + QStringLiteral("/Resources/connectionbg.png"), "old picture");
        serveZip(QStringLiteral("good.zip"), bundleEntries("TarvelQuenby", relaunchStub));
        installedBefore = snapshot(applications());
        dataBefore = namesIn(dataFolder());
        homeBefore = homeOutsideOurFolders();
    }

    // An archive of these entries for the server to give.
    void serveZip(const QString &name, const std::vector<ZipEntry> &entries)
    {
        ASSERT_TRUE(writeZip(server.folder() + QLatin1Char('/') + name, entries)) << name.toStdString();
    }

    QMap<QString, QByteArray> homeOutsideOurFolders() const
    {
        return snapshot(home(), { applications(), dataFolder() });
    }

    // An installer aimed at the test's bundle and data folder.
    std::unique_ptr<AUC> installer(const QUrl &url)
    {
        auto auc = std::make_unique<AUC>();
        auc->prefsfolder = QStringLiteral("Tarvel Quenby Data");
        auc->zipurl = url.toString();
        auc->setExecutableFile(executable());
        return auc;
    }

    // The old bundle byte for byte, no staging folder beside it, no archive in the data folder,
    // nothing new elsewhere in the home.
    void expectNothingChanged()
    {
        EXPECT_EQ(snapshot(applications()), installedBefore);
        EXPECT_EQ(namesIn(applications()), QStringList { "TarvelQuenby.app" });
        EXPECT_EQ(namesIn(dataFolder()), dataBefore);
        EXPECT_EQ(homeOutsideOurFolders(), homeBefore);
    }

    HttpsServer server;
    QMap<QString, QByteArray> installedBefore;
    QStringList dataBefore;
    QMap<QString, QByteArray> homeBefore;
};

TEST_F(Installer, AGoodArchiveReplacesTheBundleAndTheNewVersionStartsInPlace)
{
    ScriptedDialogs dialogs;
    auto auc = installer(server.url("files", "good.zip"));
    QStringList steps;
    QObject::connect(auc.get(), &AUC::aboutToInstall, [&] {
        steps << "aboutToInstall";
        // The windows go away while the old bundle still stands whole.
        EXPECT_EQ(snapshot(applications()).value("TarvelQuenby.app/Contents/MacOS/TarvelQuenby"),
            installedBefore.value("TarvelQuenby.app/Contents/MacOS/TarvelQuenby"));
    });
    QObject::connect(auc.get(), &AUC::aboutToLaunch, [&] {
        steps << "aboutToLaunch";
        writeFile(dataFolder() + QStringLiteral("/My Settings"), "settings of the old run\n");
    });
    QObject::connect(auc.get(), &AUC::installed, [&] { steps << "installed"; });
    QObject::connect(auc.get(), &AUC::failed, [&](const QString &why) { steps << "failed: " + why; });
    auc->upgrade();
    EXPECT_EQ(auc->zipstatus, AUC::Downloading);
    ASSERT_TRUE(waitUntil(
        [&] { return !steps.isEmpty() && steps.last() != "aboutToInstall" && steps.last() != "aboutToLaunch"; },
        20000));
    EXPECT_EQ(steps, QStringList({ "aboutToInstall", "aboutToLaunch", "installed" }));
    EXPECT_EQ(auc->zipstatus, AUC::Installing);
    EXPECT_EQ(auc->downloadedbytes, auc->zipbytes);
    EXPECT_GT(auc->zipbytes, 0);

    const QString reportPath = home() + QStringLiteral("/relaunched.json");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(reportPath); }, 20000));
    QFile reportFile(reportPath);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(reportFile.readAll()).object();
    EXPECT_EQ(report.value("program").toString(), executable());
    EXPECT_EQ(report.value("applications").toArray(), QJsonArray { "TarvelQuenby.app" });
    EXPECT_EQ(report.value("data").toArray(), QJsonArray { "My Settings" });
    EXPECT_EQ(report.value("settings").toString(), QStringLiteral("settings of the old run\n"));

    QFile program(executable());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), relaunchStub);
    QFile picture(applications() + QStringLiteral("/TarvelQuenby.app/Contents/Resources/connectionbg.png"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.readAll(), QByteArray("picture"));
    EXPECT_EQ(namesIn(applications()), QStringList { "TarvelQuenby.app" });
    QFile::remove(reportPath);
    EXPECT_EQ(homeOutsideOurFolders(), homeBefore);
}

TEST_F(Installer, ABadDownloadOrArchiveLeavesTheInstalledBundleAsItWasAndSaysWhy)
{
    const std::string app = "TarvelQuenby.app/";
    const auto good = [&] { return bundleEntries("TarvelQuenby", relaunchStub); };
    const auto with = [&](ZipEntry extra) { return withEntry(good(), std::move(extra), EntryPlace::First); };
    std::vector<ZipEntry> notRunnable = good();
    notRunnable[3].mode = 0644;
    serveZip(QStringLiteral("no-bundle.zip"), { zipFolder("__MACOSX/"), zipFile("__MACOSX/._x", "x") });
    serveZip(QStringLiteral("up.zip"), with(zipFile("../evil", "x")));
    serveZip(QStringLiteral("absolute.zip"), with(zipFile(home().toStdString() + "/evil", "x")));
    serveZip(QStringLiteral("link.zip"),
        with({ app + "Contents/Resources", {}, 0777, ZipEntry::Kind::Symlink, home().toStdString() }));
    serveZip(QStringLiteral("not-runnable.zip"), notRunnable);
    writeFile(server.folder() + "/page.zip", "<html><body>Sorry, this page moved.</body></html>");
    serveZip(QStringLiteral("not-a-program.zip"), bundleEntries("TarvelQuenby", "no program at all\n"));

    HttpsServer stranger;
    ASSERT_TRUE(stranger.start(true)) << stranger.errorText().toStdString();
    const QUrl good_url = server.url("files", "good.zip");
    QUrl withPassword = good_url;
    withPassword.setUserInfo("user:secret");

    // Where each is stopped: the download is refused, the unpacked archive is refused, or the new bundle
    // was put in place and the old one back again. The installer itself shows nothing: its owner tells.
    enum Stop { Download, Unpack, Launch };
    const struct
    {
        const char *what;
        QUrl url;
        Stop stop;
    } cases[] = {
        { "a 404 page", server.url("status", "404"), Download },
        { "a missing file", server.url("files", "missing.zip"), Download },
        { "a download cut short", server.url("truncated", "good.zip"), Download },
        { "a certificate nobody vouches for", stranger.url("files", "good.zip"), Download },
        { "plain http", QUrl(good_url.toString().replace("https:", "http:")), Download },
        { "a redirect to plain http", server.url("moved", "good.zip"), Download },
        { "an address with a password", withPassword, Download },
        { "an archive without the bundle", server.url("files", "no-bundle.zip"), Unpack },
        { "a ../ entry", server.url("files", "up.zip"), Unpack },
        { "an absolute entry", server.url("files", "absolute.zip"), Unpack },
        { "a link entry", server.url("files", "link.zip"), Unpack },
        { "a program without its run bit", server.url("files", "not-runnable.zip"), Unpack },
        { "a web page in place of the archive", server.url("files", "page.zip"), Unpack },
        { "a program that cannot be started", server.url("files", "not-a-program.zip"), Launch },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs;
        auto auc = installer(c.url);
        QSignalSpy failed(auc.get(), &AUC::failed);
        QSignalSpy installing(auc.get(), &AUC::aboutToInstall);
        auc->upgrade();
        ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }, 20000));
        EXPECT_EQ(auc->zipstatus, AUC::Failed);
        EXPECT_FALSE(auc->failure().isEmpty());
        EXPECT_FALSE(auc->failure().contains("secret"));
        EXPECT_EQ(failed.first().first().toString(), auc->failure());
        EXPECT_EQ(installing.size(), c.stop == Launch ? 1 : 0);
        EXPECT_EQ(auc->failedInstalling(), c.stop != Download);
        expectNothingChanged();
    }
    EXPECT_FALSE(QFileInfo::exists(home() + "/evil"));
    EXPECT_FALSE(QFileInfo::exists(applications() + "/evil"));
}

TEST_F(Installer, AReadOnlyApplicationFolderIsLeftAlone)
{
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(applications(), readOnly));
    installedBefore = snapshot(applications());
    homeBefore = homeOutsideOurFolders();
    ScriptedDialogs dialogs;
    auto auc = installer(server.url("files", "good.zip"));
    QSignalSpy failed(auc.get(), &AUC::failed);
    {
        WithoutRootOverride asAUser;
        auc->upgrade();
        EXPECT_TRUE(waitUntil([&] { return !failed.isEmpty(); }, 20000));
    }
    EXPECT_EQ(auc->zipstatus, AUC::Failed);
    EXPECT_TRUE(auc->failure().contains(applications())) << auc->failure().toStdString();
    EXPECT_TRUE(auc->failedInstalling());
    expectNothingChanged();
    QFile::setPermissions(applications(), readOnly | QFileDevice::WriteOwner);
}

TEST_F(Installer, AProgramNotInstalledAsABundleRefusesBeforeDownloading)
{
    ScriptedDialogs dialogs;
    auto auc = installer(server.url("files", "good.zip"));
    auc->setExecutableFile(QString());
    auc->upgrade();
    EXPECT_EQ(auc->zipstatus, AUC::Failed);
    EXPECT_TRUE(auc->failure().contains(QCoreApplication::applicationFilePath())) << auc->failure().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(server.events(), QStringList());
    expectNothingChanged();
}

TEST_F(Installer, CancelClosesTheConnectionAndNothingIsInstalledLater)
{
    // Random bytes do not shrink in the zip: the slow route takes many seconds to send them.
    QByteArray noise(600 << 10, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    serveZip(QStringLiteral("big.zip"), bundleEntries("TarvelQuenby", noise));
    auto auc = installer(server.url("slow", "big.zip"));
    ScriptedDialogs dialogs;
    QSignalSpy failed(auc.get(), &AUC::failed);
    QSignalSpy installing(auc.get(), &AUC::aboutToInstall);
    auc->upgrade();
    ASSERT_TRUE(waitUntil([&] { return auc->downloadedbytes > 0; }, 20000));
    // A second request while the first runs starts no second download.
    auc->upgrade();
    const QString archive = dataFolder() + "/upgrade.zip";
    EXPECT_FALSE(QFileInfo::exists(archive));
    auc->cancel();
    EXPECT_EQ(auc->zipstatus, AUC::Failed);
    EXPECT_EQ(auc->failure(), QString());
    ASSERT_TRUE(waitUntil([&] { return server.events().contains("closed /slow/big.zip"); }, 10000))
        << server.events().join(", ").toStdString();
    EXPECT_EQ(server.events().filter("GET").size(), 1);
    QTest::qWait(500);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(installing.isEmpty());
    EXPECT_EQ(auc->zipstatus, AUC::Failed);
    expectNothingChanged();

    // Cancel does nothing unless a download runs.
    auc->cancel();
    EXPECT_EQ(auc->zipstatus, AUC::Failed);
}

} // namespace
