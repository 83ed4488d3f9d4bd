#pragma once

#include <QString>

// What the new-folder and rename commands send, decided without a window.
namespace FolderCommandRules {

// Why a typed name cannot be sent to the server, as the user is told; empty when it can. A line break
// or NUL would end the command line early and let the rest pass as a command of its own.
QString nameProblem(const QString &name);

// The name to hand to the socket so that the request acts on the folder the window shows. The socket
// resolves a bare name against the folder it listed last, which is the folder shown unless a listing
// failed since; then the name goes joined to the folder shown. An absolute name, or a window that shows
// no folder yet, goes as typed.
QString nameInFolderShown(const QString &name, const QString &folderShown, const QString &socketFolder);

// Whether a row's kind text names a folder, letter case ignored.
bool isDirectoryKind(const QString &kind);

} // namespace FolderCommandRules
