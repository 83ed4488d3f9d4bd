#include "session/LocalName.h"

#include "ftpkit/FTPModule.h"

#include <QFile>

namespace LocalName {

qsizetype storedBytes(const QString &name)
{
    return QFile::encodeName(name).size();
}

bool isLocalName(const QString &name)
{
    return ftpkit::IsSafeLocalName(name) && storedBytes(name) <= MaxBytes;
}

QString cutToBytes(QString name, qsizetype maxBytes)
{
    while (!name.isEmpty() && storedBytes(name) > maxBytes)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return name;
}

} // namespace LocalName
