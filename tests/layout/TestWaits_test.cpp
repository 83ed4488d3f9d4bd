#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// A test that waits for a condition waits through waitUntil, whose bound grows in the sanitized build: a
// wait of its own keeps the release bound there, where the same work runs several times slower, and fails
// a case that would have passed.
namespace {

namespace fs = std::filesystem;

TEST(TestWaits, EveryWaitForAConditionScalesUnderTheSanitizers)
{
    const fs::path tests = fs::path(TQ_SOURCE_DIR) / "tests";
    const fs::path scaledWait = tests / "support" / "WaitUntil.cpp";
    std::string unscaled;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(tests)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp") || entry.path() == scaledWait)
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // The window waits (qWaitForWindowActive, ...) are Qt's own and end on an event, not a bound of ours.
        if (text.str().find(std::string("QTest::qWait") + "For(") != std::string::npos)
            unscaled += fs::relative(entry.path(), tests).generic_string() + "\n";
    }
    EXPECT_TRUE(unscaled.empty()) << "waits with a release bound, use waitUntil:\n" << unscaled;
}

} // namespace
