#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// The application's version data, fixed by the build.
class AppVersion
{
public:
    // "1.2" (major.minor).
    static QString ShortVersion();
    // "1.2.3", the numbers separated by dots.
    static QString LongVersion();
    // 2 is the beta stage.
    static int StageCode();
    // The internal build number.
    static int NonReleaseVersion();
    // The running executable.
    static QString ExecutableFile();
    // The moment of the build, to the second; a new object on every call.
    static QDateTime BuildDate();
};

} // namespace platform
