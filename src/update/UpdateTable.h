#pragma once

#include <QMetaType>
#include <QString>

// What one reading of the update table gave: the five columns of its last row, as text.
struct UpdateTable
{
    // The select gave a record set (an empty table included).
    bool read = false;
    // Why the table could not be read, for the user; empty when it was read.
    QString reason;
    int rows = 0;
    QString new_version;
    QString new_version_txt;
    QString minimum_version;
    QString minimum_version_txt;
    QString download_url;
};

Q_DECLARE_METATYPE(UpdateTable)
