#include "storage/FolderNames.h"

#include <vector>

#include "platform/FileAccess.h"
#include "storage/Errors.h"

namespace velmora {

namespace {

constexpr std::string_view kSeparators = "\\/";

std::vector<std::string_view> Parts(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of(kSeparators, start), name.size());
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Windows drops the dots and blanks that end a name, so "..." and ".. " lead to the parent
// folder as ".." does.
bool ClimbsUp(std::string_view part) {
    const bool dotsAndBlanks = part.find_first_not_of(". ") == std::string_view::npos;
    return dotsAndBlanks && part.find("..") != std::string_view::npos;
}

}  // namespace

bool StaysInFolder(std::string_view name) {
    if (!name.empty() && kSeparators.find(name.front()) != std::string_view::npos) {
        return false;  // the root of the drive, or a network share
    }
    // A colon belongs to a drive ("C:", or "C:name" on that drive's current folder) or to a
    // stream of another file; a zero byte would end the name early.
    if (name.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) {
        return false;
    }
    for (const std::string_view part : Parts(name)) {
        if (ClimbsUp(part)) {
            return false;
        }
    }
    return true;
}

std::filesystem::path PathInFolder(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view setting) {
    if (!StaysInFolder(name)) {
        throw NameOutsideFolderError(setting, name);
    }
    std::filesystem::path path = folder;
    for (const std::string_view part : Parts(name)) {
        if (!part.empty() && part != ".") {
            path /= platform::PathFromText(part);
        }
    }
    return path;
}

}  // namespace velmora
