#pragma once

#include "ftpkit/FTPListing.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <cstdint>
#include <functional>
#include <optional>

namespace ftpkit {

struct ListingEntry;
enum class LineEnd : std::uint8_t;

// What a listing may take before its reader stops.
struct ListingLimits
{
    qsizetype line = 64 * 1024; // bytes of a line still waiting for its end
    qint64 text = qint64(1) << 30; // bytes of the whole listing, lines that yield no entry included
    qint64 held = qint64(512) << 20; // what the entries read so far hold in memory, estimated
};

// Builds an FTPListing from a LIST reply as its bytes arrive: each block's complete lines are read at once,
// so reading a long listing overlaps its transfer. The incomplete last line waits for the next block. What
// ends a line (CR LF, or LF when the listing has no CR LF: see LineEnd) is known once a CR LF has come, or
// a line's limit of text without one, or the end: until then the text waits.
// Memory is bounded: a listing that never ends, or a line that never does, breaks a limit long before the
// process holds a gibibyte, while a folder of a million entries stays well inside them.
class FTPListingReader
{
public:
    // Turns complete lines of the server's encoding into UTF-8; without it the bytes are read as UTF-8
    // and entries on lines that are not valid UTF-8 go to the listing's unreadable().
    using ToUtf8 = std::function<QByteArray(QByteArrayView)>;

    // `now` decides the year of entries that show a time instead of a year.
    FTPListingReader(QString path, const QDateTime &now, ToUtf8 toUtf8 = {}, ListingLimits limits = {});

    // False once the listing has broken a limit (errorText() says which); nothing more is read after that.
    bool add(QByteArrayView bytes);
    QString errorText() const { return m_error; }
    // Reads what is left (a last line with no line end) and hands over the listing.
    FTPListing finish();

private:
    void take(QByteArrayView bytes);
    void readLines(QByteArrayView lines);
    void fill(FTPListItem &item, const ListingEntry &entry);
    QDateTime localTime(QDate date, QTime time);
    QDateTime converted(QDate date, QTime time);

    struct Day
    {
        int offset;
        bool steady;
    };

    QString m_path;
    ToUtf8 m_toUtf8;
    ListingLimits m_limits;
    qint64 m_textBytes = 0;
    qint64 m_heldBytes = 0;
    QString m_error;
    int m_nowYear;
    int m_nowMonth;
    std::optional<LineEnd> m_lineEnd;
    QByteArray m_carry;
    QList<FTPListItem> m_items;
    QList<FTPListItem> m_unreadable;
    QHash<qint64, Day> m_days;
    QDate m_lastDate;
    QTime m_lastTime;
    QDateTime m_last;
};

} // namespace ftpkit
