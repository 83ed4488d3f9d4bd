#include "platform/LeadingNumber.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

struct Reading
{
    bool negative = false;
    // Stops growing once it is past every int, so it never overflows.
    long long magnitude = 0;
};

constexpr long long PastEveryInt = static_cast<long long>(INT_MAX) + 2;

Reading read(std::string_view text)
{
    Reading reading;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        reading.negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        reading.magnitude = std::min(reading.magnitude * 10 + (text[i] - '0'), PastEveryInt);
    return reading;
}

// The largest magnitude an int of that sign holds.
long long limitOf(const Reading &reading)
{
    return reading.negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
}

int signedValue(const Reading &reading, long long magnitude)
{
    return static_cast<int>(reading.negative ? -magnitude : magnitude);
}

} // namespace

int leadingNumber(std::string_view text)
{
    const Reading reading = read(text);
    return signedValue(reading, std::min(reading.magnitude, limitOf(reading)));
}

int leadingNumber(const QString &text)
{
    return leadingNumber(text.toStdString());
}

std::optional<int> leadingNumberInRange(std::string_view text)
{
    const Reading reading = read(text);
    if (reading.magnitude > limitOf(reading))
        return std::nullopt;
    return signedValue(reading, reading.magnitude);
}

} // namespace platform
