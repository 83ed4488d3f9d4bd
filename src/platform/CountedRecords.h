#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class TextFileWriter;
struct SmallFile;

// The text of a data file made of a count line and records of a fixed number of lines each (the bookmarks
// file, the backups definition file). Readers take as many whole records as the count says; an append
// puts the new record right after those, so the count it writes is the number of records readers will
// find, and the new one is always among them. Lines readers never reach (records beyond the count, a
// record cut short) stay after it, unchanged.
struct CountedRecords
{
    int count = 0; // the count line's number
    QByteArray records; // everything after the count line, as it stands in the file

    enum class Reading { Read, Missing, Unreadable };
    // How a file came through its reading: Unreadable also when it was refused.
    static Reading readingOf(const SmallFile &file);
    // Fills text from a file read whole; leaves it as it was when the file is missing or was not read.
    static Reading read(const SmallFile &file, CountedRecords &text);

    // This text with one record more; a line break inside a value becomes a blank.
    CountedRecords appended(const QStringList &record, int linesPerRecord) const;
    // This text without the records readers take that drop picks, given each one's lines, decoded; the others
    // keep their bytes, and the lines readers never reach stay after them, unchanged.
    CountedRecords without(const std::function<bool(const QStringList &)> &drop, int linesPerRecord) const;

    // The file's whole content: the count line, then the records.
    void writeTo(TextFileWriter &writer) const;
};

} // namespace platform
