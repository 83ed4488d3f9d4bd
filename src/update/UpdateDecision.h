#pragma once

#include <string_view>

// What one update check ends in.
enum class UpdateOutcome {
    Nothing,
    // A newer version is offered: download and install, later, or skip it.
    Offer,
    // The running version is below the minimum: the program says so and quits.
    Critical,
    // Asked for by the user, and the table was read: nothing newer.
    UpToDate,
    // Asked for by the user, and the table could not be read.
    CouldNotCheck,
};

// What the decision looks at: the running version, the last row of the update table, and the
// controller's update state.
struct UpdateFacts
{
    // The application's long version text, "1.2.3".
    std::string_view runningVersion;
    // The select gave a record set; without one the table's numbers count as 0.
    bool tableRead = false;
    // The last row's new_version and minimum_version, as text.
    std::string_view newVersion;
    std::string_view minimumVersion;
    // The version the user chose to skip; "0" or empty: none.
    std::string_view skipVersion;
    // An offer or the up-to-date message was shown in this run.
    bool notified = false;
    // The automatic checks may offer updates (they are not switched off).
    bool offersAllowed = true;
    // The user asked for this check.
    bool requested = false;
};

// A version number as the table and the settings hold it: the whole number the text begins with
// (blanks, then an optional sign, then digits). No digits, or a number beyond the int range, reads as
// 0: a number the program cannot hold is no version, so it is never offered, never enforced and never
// matches a skipped one.
int versionNumber(std::string_view text);

// The running version's number: its text with the dots removed ("1.2.3" is 123, "2.0" is 20).
int runningVersionNumber(std::string_view longVersion);

// Critical wins over everything; an offer needs a newer version that is neither skipped nor already
// offered in this run, with offers allowed; a requested check without either says whether the table
// was read.
UpdateOutcome decideUpdate(const UpdateFacts &facts);
