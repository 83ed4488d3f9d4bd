#pragma once

#include <QString>
#include <QStringList>

// What the new-folder and rename commands send, decided without a window.
namespace FolderCommandRules {

// Why a typed name cannot be sent to the server, as the user is told; empty when it can. A line break
// or NUL would end the command line early and let the rest pass as a command of its own. A new name
// names an item of the folder shown: "/" would reach another folder (a rename to "../a" replaces the
// parent's "a" on many servers, and nothing keeps a copy of it), "." and ".." name no item at all.
QString nameProblem(const QString &name);

// The name to hand to the socket so that the request acts on the folder the window shows. The socket
// resolves a bare name against the folder it listed last, which is the folder shown unless a listing
// failed since; then the name goes joined to the folder shown. An absolute name, or a window that shows
// no folder yet, goes as typed.
QString nameInFolderShown(const QString &name, const QString &folderShown, const QString &socketFolder);

// The listed name that a rename of the row `from` onto `to` would replace, as listed; empty when none. Many
// servers let RNTO replace an item without a word, and nothing keeps a copy of it. `to` is read as the
// server reads it, relative to the folder shown ("./b" and "sub/../b" are "b"); a target in another folder
// is not in the listing and is not checked. Names compare letter case aside, as everywhere in the program,
// so a server that ignores case loses nothing either; the row being renamed never counts, so "a" may
// become "A".
QString renameClash(const QStringList &listed, const QString &folderShown, const QString &from, const QString &to);

// Whether a row's kind text names a folder, letter case ignored.
bool isDirectoryKind(const QString &kind);

} // namespace FolderCommandRules
