#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

// The kit and platformcore stand on Qt Core (and the kit on Qt Network) alone. Their tests link only them,
// so a unit that came to need Qt Gui, Widgets, D-Bus or X11 would pull that library into its tests: ldd,
// which lists what the loader loads, names it.
namespace {

const QStringList forbidden = { QStringLiteral("libQt6Gui"), QStringLiteral("libQt6Widgets"),
    QStringLiteral("libQt6DBus"), QStringLiteral("libxcb.so") };

// The forbidden libraries that ldd's output names, one per line.
QStringList forbiddenIn(const QString &lddOutput)
{
    QStringList found;
    for (const QString &line : lddOutput.split(QLatin1Char('\n'))) {
        for (const QString &library : forbidden) {
            if (line.trimmed().startsWith(library))
                found.append(line.trimmed());
        }
    }
    return found;
}

TEST(LinkedLibraries, ThePureTestsLoadNeitherGuiNorWidgetsNorDBus)
{
    QFile list(QStringLiteral(TQ_PURE_TESTS_LIST));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << TQ_PURE_TESTS_LIST;
    const QStringList executables = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(executables.isEmpty());
    bool sawPlatformCore = false;
    for (const QString &executable : executables) {
        sawPlatformCore = sawPlatformCore || executable.contains(QLatin1String("tq_platformcore_"));
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), { executable });
        ASSERT_TRUE(ldd.waitForFinished(30000)) << executable.toStdString();
        ASSERT_EQ(ldd.exitCode(), 0) << executable.toStdString() << ": " << ldd.readAllStandardError().toStdString();
        const QString output = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        ASSERT_TRUE(output.contains(QLatin1String("libQt6Core"))) << executable.toStdString();
        EXPECT_EQ(forbiddenIn(output).join(QLatin1Char('\n')).toStdString(), "") << executable.toStdString();
    }
    EXPECT_TRUE(sawPlatformCore) << "no test of platformcore among the pure tests";
}

TEST(LinkedLibraries, TheCheckNamesEachForbiddenLibrary)
{
    const QString output
        = QStringLiteral("\tlinux-vdso.so.1 (0x00007ffd)\n"
                         "\tlibQt6Network.so.6 => /usr/lib/x86_64-linux-gnu/libQt6Network.so.6 (0x00007f01)\n"
                         "\tlibQt6Widgets.so.6 => /usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6 (0x00007f02)\n"
                         "\tlibQt6Core.so.6 => /usr/lib/x86_64-linux-gnu/libQt6Core.so.6 (0x00007f03)\n"
                         "\tlibxcb.so.1 => /lib/x86_64-linux-gnu/libxcb.so.1 (0x00007f04)\n"
                         "\tlibxcb-util.so.1 => /lib/x86_64-linux-gnu/libxcb-util.so.1 (0x00007f05)\n");
    const QStringList found = forbiddenIn(output);
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(found[0].startsWith(QLatin1String("libQt6Widgets.so.6")));
    EXPECT_TRUE(found[1].startsWith(QLatin1String("libxcb.so.1")));
}

} // namespace
