#include "platform/ColonPath.h"

#include "platform/Folders.h"

#include <QFile>
#include <vector>

namespace platform {

namespace {

std::vector<std::string_view> splitAtColons(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos)
            return parts;
        start = colon + 1;
    }
}

// A component as a file name: a "/" in it is a ":" on disk. Empty when it may not be one.
bool appendComponent(std::string &path, std::string_view component)
{
    if (component.empty() || component == "." || component == ".." || component.find('\0') != std::string_view::npos)
        return false;
    path += '/';
    for (const char c : component)
        path += c == '/' ? ':' : c;
    return true;
}

std::string withoutTrailingSlashes(std::string_view folder)
{
    std::string result(folder);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result == "/" ? std::string() : result;
}

} // namespace

ColonPath::Result ColonPath::resolve(std::string_view colonPath, std::string_view preferencesFolder)
{
    Result result;
    if (colonPath.empty() || colonPath.find('\0') != std::string_view::npos)
        return result;
    if (colonPath.front() == '/') {
        result.kind = Kind::Posix;
        result.path = std::string(colonPath);
        result.isFolder = colonPath.back() == '/';
        return result;
    }

    if (preferencesFolder.empty())
        return result;
    std::vector<std::string_view> components;
    Kind kind = Kind::Name;
    if (colonPath.front() == ':') {
        kind = Kind::Partial;
        components = splitAtColons(colonPath.substr(1));
        if (components.back().empty()) {
            // ":" alone names the Preferences folder itself; "a:b:" names folder b.
            result.isFolder = true;
            components.pop_back();
        }
    } else if (colonPath.find(':') != std::string_view::npos) {
        return result;
    } else {
        components.push_back(colonPath);
    }

    std::string path = withoutTrailingSlashes(preferencesFolder);
    for (const std::string_view component : components) {
        if (!appendComponent(path, component))
            return Result {};
    }
    if (path.empty())
        path.push_back('/');
    result.kind = kind;
    result.path = std::move(path);
    return result;
}

QString ColonPath::resolve(const QString &colonPath)
{
    const Result result = resolve(colonPath.toStdString(), QFile::encodeName(Folders::preferences()).toStdString());
    return result.kind == Kind::Unresolved ? QString() : QFile::decodeName(QByteArray::fromStdString(result.path));
}

} // namespace platform
