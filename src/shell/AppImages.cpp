#include "shell/AppImages.h"

#include "platform/Folders.h"

#include <QDir>

namespace {

// One cache per picture: filled by the first load that succeeds, never cleared.
QPixmap load(QPixmap &cache, const QString &fileName)
{
    if (!cache.isNull())
        return cache;
    const QString resources = platform::Folders::resources();
    if (resources.isEmpty())
        return {};
    cache.load(QDir(resources).filePath(fileName));
    return cache;
}

} // namespace

#define TQ_IMAGE_LOADER(name, fileName)                                                                                \
    QPixmap AppImages::name()                                                                                          \
    {                                                                                                                  \
        static QPixmap cache;                                                                                          \
        return load(cache, QStringLiteral(fileName));                                                                  \
    }

TQ_IMAGE_LOADER(icon_goback, "icon_goback.png")
TQ_IMAGE_LOADER(icon_gotoroot, "icon_gotoroot.png")
TQ_IMAGE_LOADER(icon_newfolder, "icon_newfolder.png")
TQ_IMAGE_LOADER(icon_refresh, "icon_refresh.png")
TQ_IMAGE_LOADER(icon_uploadfile, "icon_uploadfile.png")
TQ_IMAGE_LOADER(install, "install.png")
TQ_IMAGE_LOADER(remove, "remove.png")
TQ_IMAGE_LOADER(icon_restorefile, "icon_restorefile.png")
TQ_IMAGE_LOADER(GeneralPreferences, "GeneralPreferences.png")
TQ_IMAGE_LOADER(GeneralBackupTools, "GeneralBackupTools.png")
TQ_IMAGE_LOADER(Globe, "Globe.png")
TQ_IMAGE_LOADER(advanced, "advanced.png")
TQ_IMAGE_LOADER(tinyfolder, "tinyfolder.png")
TQ_IMAGE_LOADER(tinydoc, "tinydoc.png")
TQ_IMAGE_LOADER(BookmarkIconTiny, "BookmarkIconTiny.tiff")
TQ_IMAGE_LOADER(progressicon, "progressicon.png")
TQ_IMAGE_LOADER(progressicongray, "progressicongray.png")
TQ_IMAGE_LOADER(notificationbg, "notificationbg.png")
TQ_IMAGE_LOADER(icon100x100, "icon100x100.png")
TQ_IMAGE_LOADER(connectionbg, "connectionbg.png")
