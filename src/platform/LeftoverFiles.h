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

// Removes from the folder this user's regular files of the pattern that no living writer holds, never
// following a link; how many went. A folder whose flock another holds (a writer making a named copy) is left
// for the next time.
int removeUnlocked(const QString &folder, const QByteArray &prefix);

} // namespace LeftoverFiles

} // namespace platform
