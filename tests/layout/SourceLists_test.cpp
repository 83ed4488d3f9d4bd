#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// The build lists each target's sources: a file that a merge or a move leaves out of src/CMakeLists.txt
// would quietly not be built, and a listed file that is gone breaks the build only later.
namespace {

namespace fs = std::filesystem;

const fs::path sourceRoot = fs::path(TQ_SOURCE_DIR) / "src";

// Folders whose target lists its files (the kit's target still takes its folder whole).
const std::set<std::string> listedFolders
    = { "platform", "shell", "controller", "session", "connect", "dialogs", "preferences", "update" };

std::set<std::string> namesInBuild()
{
    std::ifstream in(sourceRoot / "CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string cmake = text.str();
    static const std::regex name(R"re([A-Za-z]+/[A-Za-z0-9_]+\.(?:h|cpp))re");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), name); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(SourceLists, EverySourceFileIsListedAndEveryListedFileExists)
{
    const std::set<std::string> listed = namesInBuild();
    ASSERT_FALSE(listed.empty());
    std::string unlisted;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(sourceRoot)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        const std::string file = fs::relative(entry.path(), sourceRoot).generic_string();
        if (listedFolders.count(file.substr(0, file.find('/'))) && !listed.count(file))
            unlisted += file + "\n";
    }
    EXPECT_TRUE(unlisted.empty()) << "not in src/CMakeLists.txt:\n" << unlisted;

    std::string gone;
    for (const std::string &file : listed) {
        if (!fs::is_regular_file(sourceRoot / file))
            gone += file + "\n";
    }
    EXPECT_TRUE(gone.empty()) << "listed in src/CMakeLists.txt but missing:\n" << gone;
}

} // namespace
