#pragma once

#include <QPixmap>

// The program's pictures, one loader per picture file in the bundle's resources folder. A loader reads
// its file on the first call that finds it and hands out that same picture for the rest of the run; a
// missing or unreadable file gives a null picture and is tried again on the next call.
class AppImages
{
public:
    static QPixmap icon_goback();
    static QPixmap icon_gotoroot();
    static QPixmap icon_newfolder();
    static QPixmap icon_refresh();
    static QPixmap icon_uploadfile();
    static QPixmap install();
    static QPixmap remove();
    static QPixmap icon_restorefile();
    static QPixmap GeneralPreferences();
    static QPixmap GeneralBackupTools();
    static QPixmap Globe();
    static QPixmap advanced();
    static QPixmap tinyfolder();
    static QPixmap tinydoc();
    static QPixmap BookmarkIconTiny();
    static QPixmap progressicon();
    static QPixmap progressicongray();
    static QPixmap notificationbg();
    static QPixmap icon100x100();
    static QPixmap connectionbg();
};
