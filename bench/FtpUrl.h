#pragma once

#include <QString>

class QUrl;

// The remote path an ftp:// or ftpes:// URL names, read as curl and lftp read it: relative to the folder the
// login leads to, unless it begins with "%2F" (an encoded "/"), which makes it absolute. A trailing "/" (a
// folder) is kept; a URL without a path names the login folder itself.
QString remotePath(const QUrl &url, const QString &loginFolder);
