#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <archive.h>
#include <archive_entry.h>
#include <string>
#include <utility>
#include <vector>

// Writes zip archives entry by entry, hostile ones included: libarchive's writer takes names and
// kinds as they are given.
struct ZipEntry
{
    // A device cannot be written as such: it goes in as a file whose central directory record then
    // gets the mode of a character device.
    enum class Kind { File, Folder, Symlink, Device };

    std::string name;
    QByteArray data;
    int mode = 0644;
    Kind kind = Kind::File;
    std::string linkTarget;
};

inline ZipEntry zipFolder(const std::string &name)
{
    return { name, {}, 0755, ZipEntry::Kind::Folder, {} };
}

inline ZipEntry zipFile(const std::string &name, const QByteArray &data, int mode = 0644)
{
    return { name, data, mode, ZipEntry::Kind::File, {} };
}

// Sets the Unix mode in the central directory record of the entry name.
inline bool setUnixMode(const QString &path, const std::string &name, quint32 mode)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray zip = file.readAll();
    const auto u16 = [&](qsizetype at) { return quint8(zip[at]) | quint8(zip[at + 1]) << 8; };
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
        const int nameLength = u16(at + 28);
        if (zip.mid(at + 46, nameLength) != QByteArray::fromStdString(name))
            continue;
        const quint32 attributes = mode << 16;
        for (int i = 0; i < 4; ++i)
            zip[at + 38 + i] = char(attributes >> (8 * i));
        // Made on Unix, so the reader takes the mode from the attributes.
        zip[at + 5] = 3;
        return file.seek(0) && file.write(zip) == zip.size();
    }
    return false;
}

inline bool writeZip(const QString &path, const std::vector<ZipEntry> &entries)
{
    archive *writer = archive_write_new();
    bool ok = archive_write_set_format_zip(writer) == ARCHIVE_OK
        && archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const ZipEntry &e : entries) {
        if (!ok)
            break;
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
        case ZipEntry::Kind::File:
        case ZipEntry::Kind::Device:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
            break;
        case ZipEntry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ZipEntry::Kind::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.linkTarget.c_str());
            break;
        }
        ok = archive_write_header(writer, entry) == ARCHIVE_OK
            && (e.data.isEmpty() || archive_write_data(writer, e.data.constData(), e.data.size()) == e.data.size());
        archive_entry_free(entry);
    }
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    for (const ZipEntry &e : entries) {
        if (ok && e.kind == ZipEntry::Kind::Device)
            ok = setUnixMode(path, e.name, 0020000 | e.mode);
    }
    return ok;
}

// A bundle named name whose program prints its own marker, and one resource file.
inline std::vector<ZipEntry> bundleEntries(const std::string &name, const QByteArray &program)
{
    const std::string app = name + ".app/";
    return { zipFolder(app), zipFolder(app + "Contents/"), zipFolder(app + "Contents/MacOS/"),
        zipFile(app + "Contents/MacOS/" + name, program, 0755), zipFolder(app + "Contents/Resources/"),
        zipFile(app + "Contents/Resources/connectionbg.png", QByteArray("picture")) };
}

// Where an archive's extra entry goes: first, so that a reader meets it before the bundle, or last.
enum class EntryPlace { First, Last };

// The entries with one more.
inline std::vector<ZipEntry> withEntry(std::vector<ZipEntry> entries, ZipEntry extra, EntryPlace place)
{
    entries.insert(place == EntryPlace::First ? entries.begin() : entries.end(), std::move(extra));
    return entries;
}
