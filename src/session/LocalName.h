#pragma once

#include <QString>

// A remote name as one local file name. The file systems the program writes to hold at most 255 bytes a
// name, and a name from the server is outside input: it becomes a local name only once it passes here.
namespace LocalName {

inline constexpr qsizetype MaxBytes = 255;

// The name's length as the file system stores it.
qsizetype storedBytes(const QString &name);

// Whether the name can be one file name in a local folder: not empty, ".", "..", without "/" or NUL,
// and at most MaxBytes long.
bool isLocalName(const QString &name);

// The name with characters dropped at its end, whole ones only (a surrogate pair goes together), until
// it takes at most maxBytes.
QString cutToBytes(QString name, qsizetype maxBytes);

} // namespace LocalName
