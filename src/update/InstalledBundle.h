#pragma once

#include <QString>
#include <optional>

// Where the running program is installed as a bundle that an update may replace: the executable N
// lies in N.app/Contents/MacOS, and the folder that holds N.app is an application folder. A build
// lays the program out as a bundle too, but beside its CMakeCache.txt: that copy belongs to the build
// and is never replaced.
struct InstalledBundle
{
    // The folder that holds the bundle.
    QString folder;
    // N: the executable's name, the bundle's without ".app".
    QString name;

    QString path() const { return folder + QLatin1Char('/') + name + QStringLiteral(".app"); }
    QString executable() const { return path() + QStringLiteral("/Contents/MacOS/") + name; }

    // The bundle of an absolute executable path; nothing, with the reason in whyNot, when the program
    // does not run from an installed bundle.
    static std::optional<InstalledBundle> of(const QString &executableFile, QString *whyNot = nullptr);
};
