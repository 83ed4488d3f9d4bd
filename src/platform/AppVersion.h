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
    // The build date, to the second: the time of the sources built (their last commit), so that an
    // unchanged tree builds the same program. A new object on every call.
    static QDateTime BuildDate();
};

} // namespace platform
