#include "session/ColumnWidths.h"

#include "platform/LeadingNumber.h"

#include <QStringList>
#include <algorithm>

namespace ColumnWidths {

namespace {

QStringList entries(const QString &text, int columns)
{
    QStringList parts = text.split(QLatin1Char(','));
    for (QString &part : parts)
        part = part.trimmed();
    while (parts.size() < columns)
        parts.append(QString());
    parts.resize(columns);
    return parts;
}

bool isShare(const QString &entry)
{
    return entry.endsWith(QLatin1Char('%'));
}

bool isRest(const QString &entry)
{
    return entry.isEmpty() || entry == QLatin1String("*");
}

} // namespace

QList<int> resolve(const QString &text, int columns, int available)
{
    const QStringList parts = entries(text, columns);
    QList<int> widths(columns, 0);
    int used = 0;
    int rest = 0;
    for (int i = 0; i < columns; ++i) {
        const QString &entry = parts.at(i);
        if (isRest(entry)) {
            ++rest;
            continue;
        }
        const int number = std::max(0, platform::leadingNumber(entry));
        widths[i] = isShare(entry) ? int(qint64(available) * number / 100) : number;
        used += widths[i];
    }
    if (rest > 0) {
        const int left = std::max(0, available - used);
        for (int i = 0; i < columns; ++i) {
            if (isRest(parts.at(i)))
                widths[i] = left / rest;
        }
    }
    return widths;
}

bool isRelative(const QString &text, int columns)
{
    const QStringList parts = entries(text, columns);
    return std::any_of(parts.begin(), parts.end(), [](const QString &e) { return isShare(e) || isRest(e); });
}

} // namespace ColumnWidths
