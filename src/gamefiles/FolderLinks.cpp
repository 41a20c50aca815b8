/*
 * Decides by names whether a path lies in a folder, and asks the disk whether a step on the way is
 * a link. LiesBelow is the gate for FirstLinkBelow, which RefuseLinksBelow turns into an
 * exception. GameFolderOfCreatedFile works upwards instead, from a file to its likely game folder.
 */
#include "gamefiles/FolderLinks.h"

#include "gamefiles/GameInstallation.h"
#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {

namespace {

// "bin" in any letter case, as Windows and Wine find it.
bool IsBinFolder(const fs::path& part) {
    const std::string name = platform::TextFromPath(part);
    if (name.size() != 3) {
        return false;
    }
    std::string lower;
    for (const char c : name) {
        lower += static_cast<char>(platform::Cp1251ToLower(static_cast<unsigned char>(c)));
    }
    return lower == "bin";
}

}  // namespace

bool LiesBelow(const fs::path& folder, const fs::path& path) {
    if (folder.empty()) {
        return false;
    }
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    // For the folder "/g", "/g/bin" gives "bin" and passes; "/games" gives "../games" and "/g"
    // itself gives ".", so both fail.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

std::optional<fs::path> FirstLinkBelow(const fs::path& folder, const fs::path& path) {
    if (!LiesBelow(folder, path)) {
        return platform::IsLink(path) ? std::optional<fs::path>(path) : std::nullopt;
    }
    // Grows from the folder one name at a time, so the outermost link is the one returned and the
    // folder itself is never tested.
    fs::path part = folder;
    for (const fs::path& name :
         path.lexically_normal().lexically_relative(folder.lexically_normal())) {
        if (name.empty() || name == ".") {
            continue;
        }
        part /= name;
        if (platform::IsLink(part)) {
            return part;
        }
    }
    return std::nullopt;
}

void RefuseLinksBelow(const fs::path& gameFolder, const fs::path& path) {
    if (const auto link = FirstLinkBelow(gameFolder, path)) {
        throw LinkedPathError(path, *link);
    }
}

fs::path GameFolderOfCreatedFile(const fs::path& file) {
    // The root has no relative path, which ends the climb; its parent is itself.
    for (fs::path folder = file.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        if (platform::FileExists(GameConfigFile(folder))) {
            return folder;
        }
    }
    // Runs only once no folder up to the root holds the configuration, so a "bin" nearer to the
    // file never wins over it.
    for (fs::path folder = file.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        if (IsBinFolder(folder.filename())) {
            return folder.parent_path();
        }
    }
    return file.parent_path();
}

}  // namespace velmora::gamefiles
