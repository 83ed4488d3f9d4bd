#include "platform/LeftoverFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::LeftoverFiles {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool matches(const char *name, const QByteArray &prefix)
{
    if (std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    const char *letters = name + prefix.size();
    for (int i = 0; i < Letters; ++i) {
        if (!isLetter(letters[i]))
            return false;
    }
    return letters[Letters] == '\0';
}

QByteArray randomName(const QByteArray &prefix)
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(prefix);
    for (int i = 0; i < Letters; ++i)
        name += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return name;
}

int removeUnlocked(const QString &folder, const QByteArray &prefix, Entries entries)
{
    if (folder.isEmpty())
        return 0;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    // A writer making a named copy holds the folder's shared lock until its copy is locked. While one does,
    // or where the folder cannot be locked, nothing is removed: what is left waits for the next start.
    if (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(dirFd);
        return 0;
    }
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!matches(entry->d_name, prefix))
            continue;
        // Only this user's own, opened without following a link and without waiting on it.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info
        {
        };
        struct stat named
        {
        };
        const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
        if (ours && S_ISDIR(info.st_mode) && entries == Entries::FilesAndFolders) {
            // What it holds goes with it; no link below it is followed.
            removed += QDir(folder + QLatin1Char('/') + QFile::decodeName(entry->d_name)).removeRecursively();
        } else if (ours && S_ISREG(info.st_mode)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            // A writer that lives holds its lock; one killed or crashed let go of it as it ended. The name must
            // still be this file's: its writer may have renamed it since, and a new copy taken the same name.
            && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev
            && named.st_ino == info.st_ino && ::unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace platform::LeftoverFiles
