#pragma once

#include "ftpkit/FTPListing.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <functional>

namespace ftpkit {

// Builds an FTPListing from a LIST reply as its bytes arrive: each block's complete lines are read at once,
// so reading a long listing overlaps its transfer. The incomplete last line waits for the next block.
class FTPListingReader
{
public:
    // Turns complete lines of the server's encoding into UTF-8; without it the bytes are read as UTF-8
    // and lines that are not valid UTF-8 are skipped.
    using ToUtf8 = std::function<QByteArray(QByteArrayView)>;

    // `now` decides the year of entries that show a time instead of a year.
    FTPListingReader(QString path, const QDateTime &now, ToUtf8 toUtf8 = {});

    void add(QByteArrayView bytes);
    // Reads what is left (a last line with no line end) and hands over the listing.
    FTPListing finish();

private:
    void readLines(QByteArrayView lines);
    QDateTime localTime(QDate date, QTime time);
    QDateTime converted(QDate date, QTime time);

    struct Day
    {
        int offset;
        bool steady;
    };

    QString m_path;
    QString m_prefix;
    ToUtf8 m_toUtf8;
    int m_nowYear;
    int m_nowMonth;
    QByteArray m_carry;
    QList<FTPListItem> m_items;
    QHash<qint64, Day> m_days;
    QDate m_lastDate;
    QTime m_lastTime;
    QDateTime m_last;
};

} // namespace ftpkit
