#pragma once

#include <QDateTime>
#include <QString>

namespace ftpkit {

// One entry of a remote folder listing.
struct FTPListItem
{
    QString Name;
    QString Path; // absolute remote path
    double Size = 0; // bytes
    QDateTime LastModified; // local wall-clock time, held with its date's offset from UTC
    QString Type; // "File", "Directory", "Link", or empty for any other kind
    QString LinkTarget; // the text after " -> " for a link, else empty

    bool IsFile() const { return Type == QLatin1String("File"); }
    bool IsDirectory() const { return Type == QLatin1String("Directory"); }
    bool IsLink() const { return Type == QLatin1String("Link"); }
};

} // namespace ftpkit

// Its members are all relocatable: a growing listing of 100,000 entries moves them with realloc.
Q_DECLARE_TYPEINFO(ftpkit::FTPListItem, Q_RELOCATABLE_TYPE);
