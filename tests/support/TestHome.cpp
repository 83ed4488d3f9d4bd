#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

std::unique_ptr<QTemporaryDir> makeTestHome()
{
    auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tq-test-home-XXXXXX"));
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
