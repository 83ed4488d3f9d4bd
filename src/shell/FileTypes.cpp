#include "shell/FileTypes.h"

#include <QtGlobal>

namespace {

struct DeclaredTypes
{
    FileType text;
    FileType any;
    FileType bookmarksFile;
    FileType desktopLink;
    bool declared = false;
};

DeclaredTypes &declaredTypes()
{
    static DeclaredTypes types;
    return types;
}

} // namespace

void FileTypes::Initialize()
{
    DeclaredTypes &types = declaredTypes();
    types.text = { QStringLiteral("text"), {}, QStringLiteral("TEXT"), QStringLiteral("R*ch") };
    types.any = { QStringLiteral("any"), {}, QStringLiteral("????"), QStringLiteral("????") };
    types.bookmarksFile = { QStringLiteral("Tarvel Quenby Bookmarks File"), { QStringLiteral(".kvb") },
        QStringLiteral("KvBm"), QStringLiteral("kVr0") };
    types.desktopLink = { QStringLiteral("Tarvel Quenby Desktop Link"), { QStringLiteral(".lnkx") },
        QStringLiteral("L!nK"), QStringLiteral("kVr0") };
    types.declared = true;
}

const FileType &FileTypes::TarvelQuenbyBookmarksFile()
{
    Q_ASSERT(declaredTypes().declared);
    return declaredTypes().bookmarksFile;
}

const FileType &FileTypes::TarvelQuenbyDesktopLink()
{
    Q_ASSERT(declaredTypes().declared);
    return declaredTypes().desktopLink;
}
