#include "update/UpdateDecision.h"

#include <climits>
#include <string>

int versionNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

int runningVersionNumber(std::string_view longVersion)
{
    std::string digits;
    for (const char c : longVersion) {
        if (c != '.')
            digits += c;
    }
    return versionNumber(digits);
}

UpdateOutcome decideUpdate(const UpdateFacts &facts)
{
    const int running = runningVersionNumber(facts.runningVersion);
    const int newest = facts.tableRead ? versionNumber(facts.newVersion) : 0;
    const int minimum = facts.tableRead ? versionNumber(facts.minimumVersion) : 0;
    if (running < minimum)
        return UpdateOutcome::Critical;
    if (running < newest && facts.offersAllowed && versionNumber(facts.skipVersion) != newest && !facts.notified)
        return UpdateOutcome::Offer;
    if (!facts.requested)
        return UpdateOutcome::Nothing;
    return facts.tableRead ? UpdateOutcome::UpToDate : UpdateOutcome::CouldNotCheck;
}
