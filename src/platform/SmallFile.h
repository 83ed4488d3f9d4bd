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
    // Why it was refused or could not be read, as the end of a sentence ("it is not a regular file").
    QString why;

    bool isRead() const { return status == Status::Read; }
    // Whether something is at the path that was not read: such a file must never be rewritten.
    bool existsUnread() const { return status == Status::Refused || status == Status::Unreadable; }
    // A sentence for the user or the log: "The file “path” was not read: why."
    QString problem(const QString &path) const;

    static SmallFile read(const QString &path, qint64 limit);
};

} // namespace platform
