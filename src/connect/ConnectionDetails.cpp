#include "connect/ConnectionDetails.h"

namespace ConnectionType {

Reading read(const QString &type)
{
    const QString text = type.trimmed();
    if (text.compare(Secure, Qt::CaseInsensitive) == 0)
        return Reading::Secure;
    if (text.isEmpty() || text.compare(Plain, Qt::CaseInsensitive) == 0)
        return Reading::Plain;
    return Reading::Unknown;
}

} // namespace ConnectionType
