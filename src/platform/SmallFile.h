#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A file of the program's read whole, of no more bytes than its format can hold. Only a regular file is
// read: a pipe, a device or a link to one is refused without waiting on it (it may never end, or never
// begin), and so is a file larger than the bound (a runaway file must not take the memory).
struct SmallFile
{
    enum class Status {
        Read,
        Missing,
        Refused, // not a regular file, or too large
        Unreadable, // exists, but could not be opened or read
    };

    Status status = Status::Missing;
    QByteArray bytes;
    // Why it was refused or could not be read, as the end of a sentence ("it is not a regular file"); for a
    // head that was cut, that the file is larger than the bound.
    QString why;
    // readHead: the file went on past the bytes read.
    bool cut = false;

    bool isRead() const { return status == Status::Read; }
    // Whether something is at the path that was not read: such a file must never be rewritten.
    bool existsUnread() const { return status == Status::Refused || status == Status::Unreadable; }
    // A sentence for the user or the log: "The file “path” was not read: why."
    QString problem(const QString &path) const;

    static SmallFile read(const QString &path, qint64 limit);
    // The same, but a regular file larger than the bound gives its first `limit` bytes, and cut: for a format
    // whose readers stop after a fixed number of lines.
    static SmallFile readHead(const QString &path, qint64 limit);

private:
    static SmallFile readUpTo(const QString &path, qint64 limit, bool head);
};

} // namespace platform
