#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

std::unique_ptr<QTemporaryDir> makeTestHome()
{
    // A death test's child is this test program started again with its environment, and ends with _exit,
    // removing nothing: its homes go inside the home it was started in, which the parent removes.
    const QByteArray owner = qgetenv("TQ_TEST_PROCESS");
    const QByteArray self = QByteArray::number(::getpid());
    const bool child = !owner.isEmpty() && owner != self;
    if (owner.isEmpty())
        setenv("TQ_TEST_PROCESS", self.constData(), 1);
    const QString base = child ? qEnvironmentVariable("HOME") : QDir::tempPath();
    auto home = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tq-test-home-XXXXXX"));
    if (!home->isValid())
        return nullptr;
    useTestHome(home->path());
    for (const char *sub :
        { "/.config", "/.local/share", "/.cache", "/.local/state", "/.run", "/Desktop", "/Documents", "/Downloads" })
        QDir().mkpath(home->path() + QLatin1String(sub));
    QFile::setPermissions(home->path() + QStringLiteral("/.run"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
}

void useTestHome(const QString &path)
{
    const QByteArray root = QFile::encodeName(path);
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (root + "/.local/state").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/.run").constData(), 1);
}
