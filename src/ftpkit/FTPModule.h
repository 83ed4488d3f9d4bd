#pragma once

#include <QString>

namespace ftpkit {

// A byte count with its unit, as the file list, the backup records and the progress displays show it.
QString FormatBytes(double bytes);
// A transfer's byte line: "done of total", or "done transferred" when the total is unknown (below done).
QString FormatTransfer(double done, double total);

// The parent of a slash-separated remote path. A path without a parent ("", "name") gives `base`; a relative
// parent is made absolute below `base`.
QString ParentDirectory(const QString &path, const QString &base);
// The same with the root "/" as the base.
QString ParentDirectory(const QString &path);

// True when a file of this name moves in text mode (TYPE A), chosen by its extension.
bool IsTextTransfer(const QString &fileName);

// True when a remote name can safely become one local path component: not empty, ".", "..",
// and holding neither "/" nor NUL.
bool IsSafeLocalName(const QString &name);

} // namespace ftpkit
