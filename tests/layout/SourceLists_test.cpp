#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// The build lists each target's sources: a file that a merge or a move leaves out of a CMakeLists.txt
// would quietly not be built, and a listed file that is gone breaks the build only later.
namespace {

namespace fs = std::filesystem;

// A build file and the folders below its own folder whose every source it lists.
struct ListedTree
{
    fs::path root;
    std::set<std::string> folders;
};

const ListedTree trees[] = {
    { fs::path(TQ_SOURCE_DIR) / "src",
        { "ftpkit", "platform", "shell", "controller", "session", "connect", "dialogs", "preferences", "update" } },
    { fs::path(TQ_SOURCE_DIR) / "tests", { "support", "peers" } },
};

std::set<std::string> namesInBuild(const fs::path &root)
{
    std::ifstream in(root / "CMakeLists.txt");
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
    for (const ListedTree &tree : trees) {
        SCOPED_TRACE(tree.root.string());
        std::set<std::string> listed = namesInBuild(tree.root);
        ASSERT_FALSE(listed.empty());
        std::string unlisted;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(tree.root)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            const std::string file = fs::relative(entry.path(), tree.root).generic_string();
            // Tests are one executable each, found by their name.
            if (file.size() > 9 && file.compare(file.size() - 9, 9, "_test.cpp") == 0)
                continue;
            if (tree.folders.count(file.substr(0, file.find('/'))) && !listed.count(file))
                unlisted += file + "\n";
        }
        EXPECT_TRUE(unlisted.empty()) << "not in CMakeLists.txt:\n" << unlisted;

        std::string gone;
        for (const std::string &file : listed) {
            if (tree.folders.count(file.substr(0, file.find('/'))) && !fs::is_regular_file(tree.root / file))
                gone += file + "\n";
        }
        EXPECT_TRUE(gone.empty()) << "listed in CMakeLists.txt but missing:\n" << gone;
    }
}

} // namespace
