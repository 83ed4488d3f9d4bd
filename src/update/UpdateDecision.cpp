#include "update/UpdateDecision.h"

#include "platform/LeadingNumber.h"

#include <string>

int versionNumber(std::string_view text)
{
    return platform::leadingNumberInRange(text).value_or(0);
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
