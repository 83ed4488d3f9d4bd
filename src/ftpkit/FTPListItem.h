#pragma once

#include <QDateTime>
#include <QString>

namespace ftpkit {

enum class ItemKind : quint8 { Other, File, Directory, Link };

// One entry of a remote folder listing. Its path is its folder's, which whoever holds the entry knows
// (FTPListing::pathOf): a folder of 100,000 entries keeps one copy of the folder's path, not 100,000.
struct FTPListItem
{
    QString Name; // a link's without the " -> " and the target after it, which nothing uses
    QDateTime LastModified; // local wall-clock time, held with its date's offset from UTC
    // The size and the kind share one word: an entry takes 40 bytes, not 48 (a folder of 100,000, 0.8 MB).
    qint64 Size : 56 = 0; // bytes, 0..MaxSize: a larger listed size reads as MaxSize
    ItemKind Kind : 8 = ItemKind::Other;

    static constexpr qint64 MaxSize = (qint64(1) << 55) - 1; // 32 PiB, past any real file

    // "File", "Directory", "Link", or empty for any other kind: the text the window shows and records.
    QString Type() const;
    bool IsFile() const { return Kind == ItemKind::File; }
    bool IsDirectory() const { return Kind == ItemKind::Directory; }
    bool IsLink() const { return Kind == ItemKind::Link; }
};

static_assert(sizeof(FTPListItem) == 40);

} // namespace ftpkit

// Its members are all relocatable: a growing listing of 100,000 entries moves them with realloc.
Q_DECLARE_TYPEINFO(ftpkit::FTPListItem, Q_RELOCATABLE_TYPE);
