#include "preferences/DaysField.h"

#include "platform/LeadingNumber.h"

namespace DaysField {

namespace {

constexpr int MaxDays = 30;
constexpr int MinDays = 1;

} // namespace

QString afterEdit(const QString &before, const QString &edited)
{
    QString text = edited;
    if (text.size() > MaxTypedLength && text.size() > before.size())
        text = before;
    if (!text.isEmpty() && platform::leadingNumber(text) > MaxDays)
        text = QString::number(MaxDays);
    if (!text.isEmpty() && platform::leadingNumber(text) < MinDays)
        text = QString::number(MinDays);
    return text;
}

QString afterFocusLost(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String(" ") || text == QLatin1String("  "))
        return DefaultDays;
    return text;
}

} // namespace DaysField
