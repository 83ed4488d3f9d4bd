#pragma once

#include "ftpkit/FTPListItem.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace ftpkit {

// A parsed folder listing: the folder's absolute remote path and its entries in the order of their lines.
// Copies share the entries (Qt's implicit sharing): the kit's result and the window's rows are one copy.
class FTPListing
{
public:
    FTPListing() = default;
    FTPListing(QString path, QList<FTPListItem> items, QList<FTPListItem> unreadable = {});

    // Reads the text of a LIST reply (already decoded). Lines it does not understand are skipped.
    // `now` decides the year of entries that show a time instead of a year.
    static FTPListing parse(const QString &path, const QString &text, const QDateTime &now);
    // The same from the reply's raw bytes, read as UTF-8; entries on lines that are not valid UTF-8, or
    // whose names hold a CR or LF, go to unreadable().
    static FTPListing parseUtf8(const QString &path, QByteArrayView text, const QDateTime &now);

    const QString &Path() const { return m_path; }
    // An entry's absolute path: the listing's path and its name, or "/" and its name when the listing's
    // path is not absolute.
    QString pathOf(const FTPListItem &item) const;
    int Count() const { return int(m_items.size()); }
    const FTPListItem &Item(int index) const { return m_items.at(index); }
    const QList<FTPListItem> &items() const { return m_items; }
    // Entries whose names no command can name (not valid UTF-8, or cut by a CR or LF): kept apart from
    // items(), with U+FFFD for each bad byte, CR and LF, so that a folder transfer can say it could not take
    // them.
    const QList<FTPListItem> &unreadable() const { return m_unreadable; }
    // The same listing without the entries whose name begins with "."; the same entries, shared, when none does.
    FTPListing VisibleFiles() const;

private:
    QString m_path;
    QList<FTPListItem> m_items;
    QList<FTPListItem> m_unreadable;
};

} // namespace ftpkit
