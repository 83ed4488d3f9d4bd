#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// The desktop's file manager and browser, and programs started on their own.
class Desktop
{
public:
    static bool openUrl(const QUrl &url);
    // Opens the folder in the file manager.
    static bool showFolder(const QString &folder);
    // Starts the program with its arguments, no shell, not waited for.
    static bool launch(const QString &program, const QStringList &arguments);
};

} // namespace platform
