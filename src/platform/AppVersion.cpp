#include "platform/AppVersion.h"

#include "platform/Folders.h"
#include "version.h"

namespace platform {

QString AppVersion::ShortVersion()
{
    return QStringLiteral("%1.%2").arg(TQ_VERSION_MAJOR).arg(TQ_VERSION_MINOR);
}

QString AppVersion::LongVersion()
{
    return QStringLiteral(TQ_VERSION_TEXT);
}

int AppVersion::StageCode()
{
    return TQ_STAGE_CODE;
}

int AppVersion::NonReleaseVersion()
{
    return TQ_BUILD_NUMBER;
}

QString AppVersion::ExecutableFile()
{
    return Folders::executableFile();
}

QDateTime AppVersion::BuildDate()
{
    QDateTime built = QDateTime::fromString(QStringLiteral(TQ_BUILD_TIME_UTC), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    built.setTimeSpec(Qt::UTC);
    return built;
}

} // namespace platform
