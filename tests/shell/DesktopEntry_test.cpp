#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString output;
};

Outcome run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAll()) };
}

// The build's install step, into a fresh prefix with a blank in its name, and a desktop that knows only
// what that step put there.
class DesktopEntry : public testing::Test
{
protected:
    void SetUp() override
    {
        prefix = root.filePath(QStringLiteral("installed here"));
        const Outcome install
            = run(QStringLiteral(TQ_CMAKE_COMMAND), { "--install", TQ_BUILD_DIR, "--prefix", prefix });
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
        desktopFile = prefix + QStringLiteral("/share/applications/TarvelQuenby.desktop");
        QDir().mkpath(root.filePath(QStringLiteral("data-home")));
        desktop = QProcessEnvironment::systemEnvironment();
        desktop.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data-home")));
        desktop.insert(QStringLiteral("XDG_DATA_DIRS"), prefix + QStringLiteral("/share"));
    }

    QString entry(const QString &key) const
    {
        QFile file(desktopFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith(key.toUtf8() + '='))
                return QString::fromUtf8(line.mid(key.size() + 1));
        }
        return {};
    }

    QTemporaryDir root;
    QString prefix;
    QString desktopFile;
    QProcessEnvironment desktop;
};

TEST_F(DesktopEntry, NamesTheInstalledProgramForBothDocumentTypes)
{
    const Outcome validate = run(QStringLiteral("desktop-file-validate"), { desktopFile });
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();

    // Exec names the installed program, quoted for the blank, and passes the files on.
    const QString exec = entry(QStringLiteral("Exec"));
    ASSERT_TRUE(exec.startsWith(QLatin1Char('"'))) << exec.toStdString();
    const QString program = exec.section(QLatin1Char('"'), 1, 1);
    EXPECT_EQ(program, prefix + QStringLiteral("/lib/TarvelQuenby.app/Contents/MacOS/TarvelQuenby"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_TRUE(exec.endsWith(QStringLiteral(" %F")));
    EXPECT_TRUE(QFileInfo::exists(entry(QStringLiteral("Icon"))));
    EXPECT_TRUE(
        QFileInfo::exists(prefix + QStringLiteral("/lib/TarvelQuenby.app/Contents/Resources/connectionbg.png")));
}

TEST_F(DesktopEntry, AFileManagerOpensKvbAndLnkxFilesWithTheProgram)
{
    const std::pair<const char *, const char *> documents[] = {
        { "Saved.kvb", "application/x-tarvelquenby-bookmarks" },
        { "ftp.example.org.lnkx", "application/x-tarvelquenby-link" },
    };
    for (const auto &[name, type] : documents) {
        SCOPED_TRACE(name);
        const QString path = root.filePath(QLatin1String(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\n");
        file.close();
        // What the file manager sees the file as, and which program it offers for that type.
        const Outcome info = run(QStringLiteral("gio"), { "info", "-a", "standard::content-type", path }, desktop);
        EXPECT_TRUE(info.output.contains(QStringLiteral("standard::content-type: ") + QLatin1String(type)))
            << info.output.toStdString();
        const Outcome association = run(QStringLiteral("gio"), { "mime", QLatin1String(type) }, desktop);
        EXPECT_TRUE(association.output.contains(QStringLiteral(": TarvelQuenby.desktop")))
            << association.output.toStdString();
    }
}

} // namespace
