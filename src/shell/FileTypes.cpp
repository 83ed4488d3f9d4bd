#include "shell/FileTypes.h"

#include "controller/DocumentCodes.h"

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
    using namespace DocumentCodes;
    types.text = { QStringLiteral("text"), {}, TextType, TextCreator };
    types.any = { QStringLiteral("any"), {}, AnyCode, AnyCode };
    types.bookmarksFile = { BookmarksFileTypeName, { BookmarksFileExtension }, BookmarksFileType, Creator };
    types.desktopLink = { DesktopLinkTypeName, { DesktopLinkExtension }, DesktopLinkType, Creator };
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
