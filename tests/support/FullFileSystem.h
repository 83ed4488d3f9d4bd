#pragma once

#include "support/FileSizeLimit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

// A small file system that the test fills to the last byte: a tmpfs mounted on a folder of the test's. It
// needs the right to mount (root outside a locked-down container); without it isMounted() is false and the
// case skips this way of failing (FileSizeLimit is the way that works everywhere).
class FullFileSystem
{
public:
    explicit FullFileSystem(const QString &folder, int kilobytes = 64)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &folder() const { return m_folder; }

    // Mounts it again, read-only.
    bool makeReadOnly() const
    {
        return m_mounted
            && ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Takes every byte left; true when the file system is then full.
    bool fill() const
    {
        const int fd = ::open(QFile::encodeName(m_folder + QStringLiteral("/.filler")).constData(),
            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, '\0');
        bool full = false;
        for (;;) {
            // Block by block, then byte by byte: the last partial page must go too.
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n > 0)
                continue;
            full = n < 0 && errno == ENOSPC;
            break;
        }
        while (full && ::write(fd, block.constData(), 1) == 1) { }
        ::close(fd);
        return full;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// A folder where a file cannot grow past `kilobytes`, one of two ways: a full disk (this file system, mounted
// on the folder) or a file-size limit on every file this process writes.
class NoRoomToWrite
{
public:
    enum class Way { FullDisk, SizeLimit };

    NoRoomToWrite(Way way, const QString &folder, int kilobytes)
    {
        if (way == Way::FullDisk)
            m_disk.emplace(folder, kilobytes);
        else
            m_limit.emplace(rlim_t(kilobytes) * 1024);
    }

    // The full disk could not be mounted here: the case skips that way.
    bool cannotMount() const { return m_disk && !m_disk->isMounted(); }
    // Whether writes now fail past the size.
    bool isSet() const { return m_disk ? m_disk->isMounted() : m_limit->isSet(); }
    // Lifts the size limit before the case writes anything of its own; a full disk stays.
    void liftLimit() { m_limit.reset(); }

private:
    std::optional<FullFileSystem> m_disk;
    std::optional<FileSizeLimit> m_limit;
};
