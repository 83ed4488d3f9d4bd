#include "update/UpdateDecision.h"

#include <climits>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct NumberCase
{
    const char *text;
    int number;
};

std::ostream &operator<<(std::ostream &out, const NumberCase &c)
{
    return out << '"' << c.text << '"';
}

class VersionNumbers : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(VersionNumbers, ReadAsTheWholeNumberTheTextBeginsWith)
{
    EXPECT_EQ(versionNumber(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Texts, VersionNumbers,
    ::testing::Values(NumberCase { "124", 124 }, NumberCase { "123abc", 123 }, NumberCase { "", 0 },
        NumberCase { "abc", 0 }, NumberCase { "  42", 42 }, NumberCase { "+7", 7 }, NumberCase { "-5", -5 },
        NumberCase { "1.2.3", 1 }, NumberCase { "2147483647", INT_MAX }, NumberCase { "2147483648", 0 },
        NumberCase { "99999999999999999999999", 0 }, NumberCase { "-2147483647", -INT_MAX },
        NumberCase { "-2147483648", INT_MIN }, NumberCase { "-2147483649", 0 }, NumberCase { "007", 7 }));

TEST(RunningVersion, DotsAreRemovedBeforeReading)
{
    EXPECT_EQ(runningVersionNumber("1.2.3"), 123);
    EXPECT_EQ(runningVersionNumber("2.0"), 20);
    EXPECT_EQ(runningVersionNumber("1.0.0"), 100);
    EXPECT_EQ(runningVersionNumber(""), 0);
}

struct DecisionCase
{
    const char *what;
    UpdateFacts facts;
    UpdateOutcome outcome;
};

std::ostream &operator<<(std::ostream &out, const DecisionCase &c)
{
    return out << c.what;
}

class Decisions : public ::testing::TestWithParam<DecisionCase>
{
};

TEST_P(Decisions, FollowTheTable)
{
    EXPECT_EQ(decideUpdate(GetParam().facts), GetParam().outcome);
}

// Running version 1.2.3 (123) unless a case says otherwise. Field order: running, read, new, minimum,
// skip, notified, offers allowed, requested.
constexpr UpdateOutcome Nothing = UpdateOutcome::Nothing;
constexpr UpdateOutcome Offer = UpdateOutcome::Offer;
constexpr UpdateOutcome Critical = UpdateOutcome::Critical;
constexpr UpdateOutcome UpToDate = UpdateOutcome::UpToDate;
constexpr UpdateOutcome CouldNotCheck = UpdateOutcome::CouldNotCheck;

INSTANTIATE_TEST_SUITE_P(Table, Decisions,
    ::testing::Values(
        DecisionCase { "newer version offered", { "1.2.3", true, "124", "100", "0", false, true, false }, Offer },
        DecisionCase { "same version: nothing", { "1.2.3", true, "123", "100", "0", false, true, false }, Nothing },
        DecisionCase {
            "same version asked for: up to date", { "1.2.3", true, "123", "100", "0", false, true, true }, UpToDate },
        DecisionCase { "older table version", { "1.2.3", true, "122", "0", "0", false, true, true }, UpToDate },
        DecisionCase {
            "empty table asked for: up to date", { "1.2.3", true, "", "", "0", false, true, true }, UpToDate },
        DecisionCase { "skipped version: nothing", { "1.2.3", true, "124", "0", "124", false, true, false }, Nothing },
        DecisionCase {
            "another version than the skipped one", { "1.2.3", true, "125", "0", "124", false, true, false }, Offer },
        DecisionCase {
            "skip given with trailing text", { "1.2.3", true, "124", "0", "124 ", false, true, false }, Nothing },
        DecisionCase { "empty skip reads as 0", { "1.2.3", true, "124", "0", "", false, true, false }, Offer },
        DecisionCase { "already offered in this run", { "1.2.3", true, "124", "0", "0", true, true, false }, Nothing },
        DecisionCase {
            "already offered, asked for: up to date", { "1.2.3", true, "124", "0", "0", true, true, true }, UpToDate },
        DecisionCase {
            "automatic checks off: no offer", { "1.2.3", true, "124", "0", "0", false, false, false }, Nothing },
        DecisionCase { "below the minimum", { "1.2.3", true, "130", "124", "0", false, true, false }, Critical },
        DecisionCase { "critical with checks off, skipped and notified",
            { "1.2.3", true, "124", "124", "124", true, false, false }, Critical },
        DecisionCase { "critical when asked for", { "1.2.3", true, "124", "124", "0", false, true, true }, Critical },
        DecisionCase { "at the minimum", { "1.2.3", true, "123", "123", "0", false, true, false }, Nothing },
        DecisionCase {
            "version text 2.0 is 20, older than 123", { "2.0", true, "123", "0", "0", false, true, false }, Offer },
        DecisionCase { "123abc is 123", { "1.2.3", true, "123abc", "123abc", "0", false, true, true }, UpToDate },
        DecisionCase { "124abc is offered", { "1.2.3", true, "124abc", "", "0", false, true, false }, Offer },
        DecisionCase { "new beyond the int range is no version",
            { "1.2.3", true, "99999999999", "0", "0", false, true, true }, UpToDate },
        DecisionCase { "minimum beyond the int range is never enforced",
            { "1.2.3", true, "0", "99999999999", "0", false, true, false }, Nothing },
        DecisionCase { "skip beyond the int range skips nothing",
            { "1.2.3", true, "124", "0", "99999999999", false, true, false }, Offer },
        DecisionCase {
            "table not read, periodic: nothing", { "1.2.3", false, "124", "124", "0", false, true, false }, Nothing },
        DecisionCase { "table not read, asked for: could not check", { "1.2.3", false, "", "", "0", false, true, true },
            CouldNotCheck },
        DecisionCase { "values of an unread table are not used",
            { "1.2.3", false, "999", "999", "0", false, true, true }, CouldNotCheck }));

} // namespace
