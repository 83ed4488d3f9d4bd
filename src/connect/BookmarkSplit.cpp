#include "connect/BookmarkSplit.h"

#include <algorithm>

namespace {

constexpr int LinesPerRecord = 7;

// A file not written by us may lack the final line end; the next line must not be glued to it.
QByteArray ended(QByteArray text)
{
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
        text.append('\n');
    return text;
}

} // namespace

qsizetype BookmarkSplit::endOfLine(const QByteArray &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) == '\n')
            return i + 1;
        if (text.at(i) == '\r')
            return (i + 1 < text.size() && text.at(i + 1) == '\n') ? i + 2 : i + 1;
    }
    return text.size();
}

BookmarkSplit BookmarkSplit::of(const QByteArray &records, int count)
{
    const qsizetype wanted = qsizetype(std::max(count, 0)) * LinesPerRecord;
    qsizetype pos = 0;
    qsizetype lines = 0;
    qsizetype recordEnd = 0;
    int whole = 0;
    while (lines < wanted && pos < records.size()) {
        pos = endOfLine(records, pos);
        if (++lines % LinesPerRecord == 0) {
            recordEnd = pos;
            ++whole;
        }
    }
    BookmarkSplit split;
    split.seen = ended(records.left(recordEnd));
    split.seenCount = whole;
    split.unseen = ended(records.mid(recordEnd));
    return split;
}
