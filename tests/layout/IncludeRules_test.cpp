#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The direction of includes in src/: shell -> controller -> connect, preferences -> session -> dialogs ->
// the units below the windows -> platform -> platformcore, and ftpkit. Nothing includes upward: a sheet tells
// its window by a signal, pairs find each other through controller/ConnectionPairs, windows reach the
// settings through controller/Settings. The update check lives in controller/ and drives update/, which
// knows nothing of the program above the platform: the two never include each other both ways. The kit and
// the platform layer include nothing of the program; platformcore, the platform files that the build's
// platformcore library lists, includes none of the rest.
namespace {

namespace fs = std::filesystem;

// Units every layer of the program may include: the settings access, the pair lookup, the file-format
// units, the data paths and codes, the application object's shared state and the pictures every window uses. Their
// headers include only one another, the platform layer and the kit; their .cpp files belong to their folder.
const std::set<std::string> sharedUnits = {
    "connect/BookmarksFile.h",
    "controller/AppState.h",
    "connect/ConnectionDetails.h",
    "controller/ConnectionPairs.h",
    "controller/DataPaths.h",
    "controller/DocumentCodes.h",
    "controller/SettingTokens.h",
    "controller/Settings.h",
    "controller/StoredSettings.h",
    "dialogs/BackupsDefinitionFile.h",
    "shell/AppImages.h",
};

// What each layer may include besides itself.
const std::map<std::string, std::set<std::string>> mayInclude = {
    { "ftpkit", {} },
    { "platformcore", { "generated" } },
    { "platform", { "platformcore", "generated" } },
    { "shared", { "platform", "platformcore", "ftpkit" } },
    { "dialogs", { "shared", "platform", "platformcore", "ftpkit" } },
    { "session", { "dialogs", "shared", "platform", "platformcore", "ftpkit" } },
    { "connect", { "session", "dialogs", "shared", "platform", "platformcore", "ftpkit" } },
    { "preferences", { "session", "dialogs", "shared", "platform", "platformcore", "ftpkit" } },
    { "update", { "platform", "platformcore", "ftpkit" } },
    { "controller",
        { "connect", "preferences", "update", "session", "dialogs", "shared", "platform", "platformcore", "ftpkit" } },
    { "shell",
        { "controller", "connect", "preferences", "update", "session", "dialogs", "shared", "platform", "platformcore",
            "ftpkit" } },
    { "main", { "shell", "controller", "shared", "platform", "platformcore", "ftpkit" } },
};

const std::string sourceRoot = std::string(TQ_SOURCE_DIR) + "/src";

// The files of src/platform that src/CMakeLists.txt lists in the platformcore library.
const std::set<std::string> &platformCoreFiles()
{
    static const std::set<std::string> files = [] {
        std::ifstream in(fs::path(sourceRoot) / "CMakeLists.txt");
        std::stringstream text;
        text << in.rdbuf();
        const std::string cmake = text.str();
        std::set<std::string> found;
        const auto start = cmake.find("add_library(platformcore ");
        if (start == std::string::npos)
            return found;
        const std::string block = cmake.substr(start, cmake.find(')', start) - start);
        static const std::regex name(R"re(platform/[A-Za-z0-9_]+\.(?:h|cpp))re");
        for (auto it = std::sregex_iterator(block.begin(), block.end(), name); it != std::sregex_iterator(); ++it)
            found.insert(it->str());
        return found;
    }();
    return files;
}

// The generated headers, made by the build.
const std::set<std::string> generatedHeaders = { "version.h" };

std::string layerOfInclude(const std::string &included)
{
    if (sharedUnits.count(included))
        return "shared";
    if (generatedHeaders.count(included))
        return "generated";
    if (platformCoreFiles().count(included))
        return "platformcore";
    const auto slash = included.find('/');
    return slash == std::string::npos ? std::string() : included.substr(0, slash);
}

// A file's layer, from its path below src/.
std::string layerOfFile(const std::string &file)
{
    if (file == "main.cpp")
        return "main";
    if (sharedUnits.count(file))
        return "shared";
    if (platformCoreFiles().count(file))
        return "platformcore";
    return file.substr(0, file.find('/'));
}

struct Violation
{
    std::string file;
    int line;
    std::string included;
    std::string why;
};

std::string describe(const std::vector<Violation> &violations)
{
    std::ostringstream out;
    for (const Violation &v : violations)
        out << "src/" << v.file << ":" << v.line << " includes \"" << v.included << "\": " << v.why << "\n";
    return out.str();
}

// Checks one file's quoted includes. `exists` tells whether a path below src/ is a file of the tree.
std::vector<Violation> check(
    const std::string &file, const std::string &text, const std::function<bool(const std::string &)> &exists)
{
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violation> found;
    const std::string layer = layerOfFile(file);
    const auto allowed = mayInclude.find(layer);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::smatch match;
        if (!std::regex_search(line, match, includeLine))
            continue;
        const std::string included = match[1];
        const std::string target = layerOfInclude(included);
        if (target != "generated" && !exists(included)) {
            found.push_back({ file, number, included, "no such file below src/" });
            continue;
        }
        if (allowed == mayInclude.end()) {
            found.push_back({ file, number, included, "the folder " + layer + " has no place in the rules" });
            continue;
        }
        if (target == layer || allowed->second.count(target))
            continue;
        found.push_back({ file, number, included, layer + " may not include " + target });
    }
    return found;
}

bool existsInSource(const std::string &included)
{
    return fs::is_regular_file(fs::path(sourceRoot) / included);
}

TEST(IncludeRules, EveryIncludeOfTheSourceRunsDownward)
{
    std::vector<Violation> violations;
    int files = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(sourceRoot)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string file = fs::relative(entry.path(), sourceRoot).generic_string();
        const std::vector<Violation> found = check(file, text.str(), existsInSource);
        violations.insert(violations.end(), found.begin(), found.end());
        ++files;
    }
    EXPECT_GT(files, 50) << "the source was not found at " << sourceRoot;
    EXPECT_GT(platformCoreFiles().size(), 10u) << "no platformcore library in src/CMakeLists.txt";
    EXPECT_TRUE(violations.empty()) << describe(violations);
}

TEST(IncludeRules, TheCheckNamesEachUpwardIncludeByFileAndLine)
{
    const auto anything = [](const std::string &) { return true; };
    const struct
    {
        std::string file;
        std::string text;
        std::string why; // empty: allowed
        int line;
    } cases[] = {
        { "dialogs/ErrorWin.cpp", "#include \"dialogs/ErrorWin.h\"\n\n#include \"connect/ConnectWin.h\"\n",
            "dialogs may not include connect", 3 },
        { "dialogs/ProgressWin.cpp", "#include \"session/SessionWin.h\"", "dialogs may not include session", 1 },
        { "ftpkit/FTPSocket.cpp", "#include \"platform/Fonts.h\"", "ftpkit may not include platform", 1 },
        { "ftpkit/FTPSocket.cpp", "#include \"platform/Folders.h\"", "ftpkit may not include platformcore", 1 },
        { "platform/Dialogs.cpp", "  #  include \"controller/Settings.h\"", "platform may not include shared", 1 },
        { "session/SessionWin.cpp", "#include \"controller/VorrinWindow.h\"", "session may not include controller", 1 },
        { "session/SessionWin.cpp", "#include \"connect/ConnectWin.h\"", "session may not include connect", 1 },
        { "controller/Settings.h", "#include \"controller/VorrinWindow.h\"", "shared may not include controller", 1 },
        { "connect/ConnectWin.cpp", "#include \"shell/FileTypes.h\"", "connect may not include shell", 1 },
        { "session/SessionWin.cpp", "#include \"shell/App.h\"", "session may not include shell", 1 },
        { "update/UpdateServer.cpp", "#include \"controller/DataPaths.h\"", "update may not include shared", 1 },
        { "update/AUC.cpp", "#include \"controller/VorrinWindow.h\"", "update may not include controller", 1 },
        { "dialogs/ErrorWin.cpp", "#include \"controller/ConnectionPairs.h\"", "", 0 },
        { "connect/ConnectWin.cpp", "#include \"session/SessionWin.h\"", "", 0 },
        { "controller/ConnectionPairs.cpp", "#include \"connect/ConnectWin.h\"", "", 0 },
        { "shell/Startup.cpp", "#include \"controller/VorrinWindow.h\"", "", 0 },
        { "platform/AppVersion.cpp", "#include \"version.h\"", "", 0 },
        { "platform/LineReader.cpp", "#include \"platform/Fonts.h\"", "platformcore may not include platform", 1 },
        { "platform/Fonts.cpp", "#include \"platform/LineReader.h\"", "", 0 },
        { "session/SessionWin.cpp", "#include \"platform/SmallFile.h\"", "", 0 },
        { "dialogs/ErrorWin.cpp", "// #include \"connect/ConnectWin.h\" in a comment\n#include <QLabel>", "", 0 },
    };
    for (const auto &c : cases) {
        const std::vector<Violation> found = check(c.file, c.text, anything);
        if (c.why.empty()) {
            EXPECT_TRUE(found.empty()) << describe(found);
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.file << ": " << c.text;
        EXPECT_EQ(found[0].why, c.why);
        EXPECT_EQ(found[0].line, c.line) << c.file;
    }

    const std::vector<Violation> missing
        = check("session/SessionWin.cpp", "#include \"session/Gone.h\"\n", [](const std::string &) { return false; });
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(describe(missing), "src/session/SessionWin.cpp:1 includes \"session/Gone.h\": no such file below src/\n");
}

} // namespace
