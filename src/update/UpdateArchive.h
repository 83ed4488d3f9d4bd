#pragma once

#include <QString>
#include <QtGlobal>
#include <string_view>

// The update archive: a zip file that holds, at its top level, the application bundle N.app. It is
// unpacked entry by entry into an empty staging folder, and nothing of it reaches the disk unless the
// entry is a plain file or folder inside the bundle: no absolute path, no "..", no link, no device.
class UpdateArchive
{
public:
    struct Limits
    {
        // Bytes of all files together, and entries of every kind.
        qint64 maxBytes = qint64(1) << 30;
        int maxEntries = 20000;
    };

    enum class EntryName { Unpack, Skip, Refuse };

    // Judges an entry's path inside the archive. Unpack: a clean relative path whose first component is
    // bundleName. Skip: anything below "__MACOSX", which Mac archivers add beside the bundle. Refuse:
    // everything else: empty, absolute, a "\", an empty component inside the path, "." or "..", or
    // another top-level item.
    static EntryName judgeName(std::string_view path, std::string_view bundleName);

    // Unpacks the bundle name + ".app" from the archive into stagingFolder, which must be empty, and
    // checks that the staged bundle holds its executable Contents/MacOS/name, runnable by its owner.
    // Returns why the archive was refused, empty when the bundle stands staged. A refused archive may
    // leave files in the staging folder: the caller removes it whole.
    static QString unpack(
        const QString &archivePath, const QString &stagingFolder, const QString &name, const Limits &limits);
};
