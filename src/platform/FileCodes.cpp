#include "platform/FileCodes.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>

namespace platform {

namespace {

constexpr char TypeAttribute[] = "user.mac.type";
constexpr char CreatorAttribute[] = "user.mac.creator";
constexpr char InvisibleAttribute[] = "user.mac.invisible";

QString readCode(const QString &path, const char *attribute)
{
    char code[4];
    const ssize_t size = getxattr(QFile::encodeName(path).constData(), attribute, code, sizeof code);
    if (size != ssize_t(sizeof code))
        return {};
    return QString::fromLatin1(code, sizeof code);
}

} // namespace

bool FileCodes::isValidCode(const QString &code)
{
    if (code.size() != 4)
        return false;
    return std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c.unicode() > 0 && c.unicode() <= 0xff; });
}

QString FileCodes::type(const QString &path)
{
    return readCode(path, TypeAttribute);
}

QString FileCodes::creator(const QString &path)
{
    return readCode(path, CreatorAttribute);
}

bool FileCodes::setCodes(const QString &path, const QString &type, const QString &creator)
{
    if (!isValidCode(type) || !isValidCode(creator))
        return false;
    const QByteArray file = QFile::encodeName(path);
    return setxattr(file.constData(), TypeAttribute, type.toLatin1().constData(), 4, 0) == 0
        && setxattr(file.constData(), CreatorAttribute, creator.toLatin1().constData(), 4, 0) == 0;
}

bool FileCodes::setCodes(int fd, const QString &type, const QString &creator)
{
    if (!isValidCode(type) || !isValidCode(creator))
        return false;
    return fsetxattr(fd, TypeAttribute, type.toLatin1().constData(), 4, 0) == 0
        && fsetxattr(fd, CreatorAttribute, creator.toLatin1().constData(), 4, 0) == 0;
}

bool FileCodes::matches(const QString &path, const QString &type, const QString &creator)
{
    // The creator is read only when the type matches.
    const QString fileType = FileCodes::type(path);
    if (fileType.isEmpty() || fileType.compare(type, Qt::CaseInsensitive) != 0)
        return false;
    const QString fileCreator = FileCodes::creator(path);
    return !fileCreator.isEmpty() && fileCreator.compare(creator, Qt::CaseInsensitive) == 0;
}

bool FileCodes::isInvisible(const QString &path)
{
    char flag = 0;
    const ssize_t size = getxattr(QFile::encodeName(path).constData(), InvisibleAttribute, &flag, 1);
    return size == 1 && flag == '1';
}

bool FileCodes::setInvisible(const QString &path, bool invisible)
{
    const QByteArray file = QFile::encodeName(path);
    if (invisible)
        return setxattr(file.constData(), InvisibleAttribute, "1", 1, 0) == 0;
    return removexattr(file.constData(), InvisibleAttribute) == 0 || errno == ENODATA;
}

bool FileCodes::setInvisible(int fd, bool invisible)
{
    if (invisible)
        return fsetxattr(fd, InvisibleAttribute, "1", 1, 0) == 0;
    return fremovexattr(fd, InvisibleAttribute) == 0 || errno == ENODATA;
}

} // namespace platform
