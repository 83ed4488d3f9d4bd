#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The hidden files the program writes through and names only for an instant (a file's new copy, a partial
// download): a prefix and six letters or digits. Each holds an flock on itself while its writer lives, so
// what a kill or a crash left is told from what is being written by the lock alone.
namespace LeftoverFiles {

// How many letters or digits follow the prefix (mkostemp's six "X").
constexpr int Letters = 6;

// A fresh name of the pattern.
QByteArray randomName(const QByteArray &prefix);

// Whether name is of the pattern: the prefix, then exactly the letters or digits.
bool matches(const char *name, const QByteArray &prefix);

// What a sweep takes: files alone, or folders of the pattern too, with all they hold. A folder holds no lock
// of its own: sweep one only where nobody can be filling it (a folder that only this program's running
// instance fills, before it starts to).
enum class Entries { Files, FilesAndFolders };

// Removes from the folder this user's regular files of the pattern that no living writer holds, never
// following a link; how many went. A folder whose flock another holds (a writer making a named copy) is left
// for the next time.
int removeUnlocked(const QString &folder, const QByteArray &prefix, Entries entries = Entries::Files);

} // namespace LeftoverFiles

} // namespace platform
