#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// Gives this test process its own empty HOME and XDG folders, so no case sees another's settings, bookmarks
// or backups, and none touches the developer's own. The folders go when the returned object does; null when
// they could not be made.
std::unique_ptr<QTemporaryDir> makeTestHome();

// Points HOME and the XDG variables at the folders below root that makeTestHome made.
void useTestHome(const QString &root);
