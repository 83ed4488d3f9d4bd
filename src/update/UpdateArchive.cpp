#include "update/UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace {

constexpr std::string_view MacMetadataFolder = "__MACOSX";

struct ArchiveFree
{
    void operator()(archive *a) const { archive_read_free(a); }
};

// Unpacked files keep their owner's run bit and the read bits; nothing becomes set-user-id or writable
// by others.
QFileDevice::Permissions filePermissions(int mode)
{
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (mode & 0100)
        permissions |= QFileDevice::ExeOwner;
    if (mode & 0040)
        permissions |= QFileDevice::ReadGroup;
    if (mode & 0010)
        permissions |= QFileDevice::ExeGroup;
    if (mode & 0004)
        permissions |= QFileDevice::ReadOther;
    if (mode & 0001)
        permissions |= QFileDevice::ExeOther;
    return permissions;
}

QString shown(const char *path)
{
    return QString::fromLocal8Bit(path);
}

class Unpacker
{
public:
    Unpacker(const QString &stagingFolder, const QByteArray &bundleName, const UpdateArchive::Limits &limits)
        : m_staging(stagingFolder)
        , m_bundleName(bundleName)
        , m_limits(limits)
    { }

    QString run(const QString &archivePath)
    {
        std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
        if (!reader)
            return QStringLiteral("The update archive cannot be read.");
        m_reader = reader.get();
        archive_read_support_format_zip(m_reader);
        if (archive_read_open_filename(m_reader, QFile::encodeName(archivePath).constData(), 65536) != ARCHIVE_OK)
            return damaged();
        for (;;) {
            archive_entry *entry = nullptr;
            const int status = archive_read_next_header(m_reader, &entry);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN)
                return damaged();
            if (++m_entries > m_limits.maxEntries)
                return QStringLiteral("The update archive holds too many entries.");
            const QString refused = take(entry);
            if (!refused.isEmpty())
                return refused;
        }
        return m_entries == 0 ? QStringLiteral("The update archive is empty.") : QString();
    }

private:
    QString damaged() const
    {
        const char *reason = archive_error_string(m_reader);
        return QStringLiteral("The update archive is damaged or is no zip archive")
            + (reason ? QStringLiteral(": ") + QString::fromLocal8Bit(reason) : QString()) + QLatin1Char('.');
    }

    QString take(archive_entry *entry)
    {
        const char *path = archive_entry_pathname(entry);
        if (!path)
            return QStringLiteral("The update archive holds an entry without a name.");
        const std::string_view name(path);
        switch (UpdateArchive::judgeName(name, std::string_view(m_bundleName.constData(), m_bundleName.size()))) {
        case UpdateArchive::EntryName::Skip:
            return {};
        case UpdateArchive::EntryName::Refuse:
            return QStringLiteral("The update archive holds an item outside the application: %1").arg(shown(path));
        case UpdateArchive::EntryName::Unpack:
            break;
        }
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return QStringLiteral("The update archive holds a link: %1").arg(shown(path));
        const QString target = m_staging + QLatin1Char('/') + QFile::decodeName(path);
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            return QDir().mkpath(target) ? QString() : unwritable(target);
        case AE_IFREG:
            // The bundle itself is a folder; a file of its name is no bundle.
            if (name.find('/') == std::string_view::npos)
                return QStringLiteral("The update archive holds no application bundle.");
            return writeFile(target, archive_entry_perm(entry), path);
        default:
            return QStringLiteral("The update archive holds an item that is neither a file nor a folder: %1")
                .arg(shown(path));
        }
    }

    QString writeFile(const QString &target, int mode, const char *path)
    {
        if (!QDir().mkpath(QFileInfo(target).path()))
            return unwritable(target);
        QFile file(target);
        // A name given twice would replace what was checked before it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QFileInfo::exists(target)
                ? QStringLiteral("The update archive holds an item twice: %1").arg(shown(path))
                : unwritable(target);
        char buffer[65536];
        for (;;) {
            const la_ssize_t size = archive_read_data(m_reader, buffer, sizeof buffer);
            if (size == 0)
                break;
            if (size < 0)
                return damaged();
            m_bytes += size;
            if (m_bytes > m_limits.maxBytes)
                return QStringLiteral("The update archive unpacks to more than %1.")
                    .arg(QLocale::system().formattedDataSize(m_limits.maxBytes));
            if (file.write(buffer, size) != size)
                return unwritable(target);
        }
        if (!file.setPermissions(filePermissions(mode)))
            return unwritable(target);
        file.close();
        return file.error() == QFileDevice::NoError ? QString() : unwritable(target);
    }

    static QString unwritable(const QString &target)
    {
        return QStringLiteral("The update cannot be unpacked: %1 cannot be written.").arg(target);
    }

    QString m_staging;
    QByteArray m_bundleName;
    UpdateArchive::Limits m_limits;
    archive *m_reader = nullptr;
    int m_entries = 0;
    qint64 m_bytes = 0;
};

} // namespace

UpdateArchive::EntryName UpdateArchive::judgeName(std::string_view path, std::string_view bundleName)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos)
        return EntryName::Refuse;
    std::string_view first;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return EntryName::Refuse;
        if (start == 0)
            first = component;
        start = end + 1;
    }
    if (first == MacMetadataFolder)
        return EntryName::Skip;
    return first == bundleName ? EntryName::Unpack : EntryName::Refuse;
}

QString UpdateArchive::unpack(
    const QString &archivePath, const QString &stagingFolder, const QString &name, const Limits &limits)
{
    const QString bundleName = name + QStringLiteral(".app");
    const QString refused = Unpacker(stagingFolder, QFile::encodeName(bundleName), limits).run(archivePath);
    if (!refused.isEmpty())
        return refused;
    const QFileInfo executable(
        stagingFolder + QLatin1Char('/') + bundleName + QStringLiteral("/Contents/MacOS/") + name);
    if (!executable.isFile() || executable.isSymLink())
        return QStringLiteral("The update archive holds no %1 program in %2.").arg(name, bundleName);
    if (!executable.permissions().testFlag(QFileDevice::ExeOwner))
        return QStringLiteral("The program in the update archive is not marked as runnable.");
    return {};
}
