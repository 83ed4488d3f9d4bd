#pragma once

#include "shell/FileType.h"

// The four document types the program declares at start-up and keeps for the whole run.
class FileTypes
{
public:
    // Declares text, any, the bookmarks file and the desktop link, in that order; once, at start-up.
    static void Initialize();

    static const FileType &TarvelQuenbyBookmarksFile();
    static const FileType &TarvelQuenbyDesktopLink();
};
