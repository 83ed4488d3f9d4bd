#include "shell/FileType.h"

#include "platform/FileCodes.h"

QString FileType::dialogFilter() const
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QLatin1Char('*') + extension);
    if (patterns.isEmpty())
        patterns.append(QStringLiteral("*"));
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool FileType::isTypeOf(const QString &path) const
{
    return platform::FileCodes::matches(path, macType, macCreator);
}
