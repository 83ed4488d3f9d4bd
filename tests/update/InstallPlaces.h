#pragma once

#include "platform/Folders.h"

#include <QString>

// Where the update tests keep the installed program and the program's data: below the test's own home,
// where a user has them.
inline QString home()
{
    return platform::Folders::home();
}

inline QString applications()
{
    return home() + QStringLiteral("/Applications");
}

inline QString executable()
{
    return applications() + QStringLiteral("/TarvelQuenby.app/Contents/MacOS/TarvelQuenby");
}

inline QString dataFolder()
{
    return platform::Folders::preferences() + QStringLiteral("/Tarvel Quenby Data");
}
