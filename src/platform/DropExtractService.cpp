#include "platform/DropExtractService.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QRandomGenerator>

namespace platform {

DropExtractService::DropExtractService(std::function<void(const QString &)> onAnswer, QObject *parent)
    : QObject(parent)
    , m_onAnswer(std::move(onAnswer))
{ }

DropExtractService::~DropExtractService()
{
    withdraw();
}

void DropExtractService::withdraw()
{
    m_onAnswer = nullptr;
    if (!m_path.isEmpty())
        QDBusConnection::sessionBus().unregisterObject(m_path);
    m_path.clear();
}

QString DropExtractService::serviceFormat()
{
    return QStringLiteral("application/x-kde-ark-dndextract-service");
}

QString DropExtractService::pathFormat()
{
    return QStringLiteral("application/x-kde-ark-dndextract-path");
}

bool DropExtractService::sessionBusAvailable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool DropExtractService::publish()
{
    if (!m_path.isEmpty())
        return true;
    if (!sessionBusAvailable())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Any program on the bus could call a path it can guess; the drag's own path is random.
    const QString path
        = QStringLiteral("/DragOut/d%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    if (!bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots))
        return false;
    m_path = path;
    m_service = bus.baseService();
    return true;
}

void DropExtractService::extractSelectedFilesTo(const QString &folder)
{
    if (m_onAnswer)
        m_onAnswer(folder);
}

} // namespace platform
