#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

// What became of a file write: it succeeded, or why it did not. A write that fails must reach someone.
class [[nodiscard]] WriteResult
{
public:
    static WriteResult written() { return WriteResult(QString()); }
    static WriteResult failed(const QString &why) { return WriteResult(why.isEmpty() ? QStringLiteral("?") : why); }

    explicit operator bool() const { return m_why.isEmpty(); }
    // Empty after a success.
    const QString &why() const { return m_why; }

private:
    explicit WriteResult(QString why)
        : m_why(std::move(why))
    { }
    QString m_why;
};

// Writes a whole file at once: UTF-8, LF line ends, through a temporary file that takes the target's
// place only when every byte is on disk, with mode 0600 and, when given, type and creator codes. A write
// that fails in any way (a short write, a full disk, the sync, the rename) leaves an existing file exactly
// as it was. Only a regular file or nothing is replaced: a path that is, or leads to, a folder, a device, a
// pipe or a socket fails the write with that reason. A link at the path keeps pointing at the file it
// names, which is the one replaced.
//
// The temporary file has no name while it is written where the file system allows (O_TMPFILE); elsewhere,
// and for the instant between naming it and the rename, a write cut short by a kill leaves a hidden
// ".tq-save-XXXXXX" beside the target, which removeLeftovers takes away.
class TextFileWriter
{
public:
    explicit TextFileWriter(QString path);

    // Appends one line; a line break inside the value becomes a blank (oneLine), so a value never
    // shifts the lines of a line-based file.
    void writeLine(const QString &value);
    // Appends bytes as they are (a verbatim copy).
    void writeBytes(const QByteArray &bytes);
    void setCodes(const QString &type, const QString &creator);

    // Writes the file.
    WriteResult commit();

    // The value with CRLF, CR and LF each replaced by one blank.
    static QString oneLine(const QString &value);

    // Removes from the folder the temporary files of writes that ended before their rename (a kill, a
    // crash): this user's regular files of the writer's pattern that no living writer holds. How many went.
    // A writer holds its copy's lock from before a sweep can see the name to after the rename; while one
    // makes a copy named from the start, or where the folder cannot be locked, nothing goes.
    static int removeLeftovers(const QString &folder);

    // For tests: runs in every write once the new file is whole and named, before it takes the target's
    // place, where a kill does the most harm. Empty: nothing runs.
    static void setBeforePlacing(std::function<void()> hook);
    // For tests: runs in every write the moment its copy has a name a sweep can see: at once for a copy named
    // from the start, once whole for one without a name until then. Empty: nothing runs.
    static void setOnNamed(std::function<void()> hook);
    // For tests: false makes every write go as on a file system without unnamed files (O_TMPFILE), through
    // a copy named from the start. True by default.
    static void setUnnamedFiles(bool allowed);

private:
    // The write through an unnamed temporary file, or a named one; nothing when the file system cannot
    // give an unnamed one its name, and the named form must do.
    std::optional<WriteResult> commitThrough(const QString &target, const QString &folder, bool unnamed);

    QString m_path;
    QByteArray m_content;
    QString m_type;
    QString m_creator;
};

} // namespace platform
