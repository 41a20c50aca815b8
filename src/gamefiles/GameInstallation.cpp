#include "gamefiles/GameInstallation.h"

#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "platform/WinePath.h"
#include "storage/FolderNames.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {

namespace {

constexpr std::string_view kGameConfigName = "fsgame.ltx";
constexpr std::string_view kDataRootPrefix = "$app_data_root$         = true | false | ";

}  // namespace

fs::path GameConfigFile(const fs::path& gameFolder) { return gameFolder / kGameConfigName; }

fs::path GameEngineFile(const fs::path& gameFolder) { return gameFolder / "bin" / "xrEngine.exe"; }

fs::path ServerFolderPath(const fs::path& gameFolder, std::string_view serverFolderName) {
    return PathInFolder(gameFolder / "bin", serverFolderName, "ServerFolder");
}

fs::path FsgameCopyPath(const fs::path& gameFolder, std::string_view copyName) {
    return PathInFolder(gameFolder, copyName, "Namefsgameltx");
}

fs::path ServerUserFilePath(const fs::path& gameFolder, std::string_view serverFolderName,
                            std::string_view userFileName) {
    return PathInFolder(ServerFolderPath(gameFolder, serverFolderName), userFileName,
                        "Nameuserltx");
}

std::string DataRootLine(const fs::path& serverFolder) {
    return std::string(kDataRootPrefix) + platform::WinePathText(serverFolder) + "\\";
}

bool IsGameConfigName(std::string_view copyName) {
    // Windows ignores blanks and dots at the end of a name, and letter case.
    const std::size_t end = copyName.find_last_not_of(" .");
    copyName = end == std::string_view::npos ? std::string_view() : copyName.substr(0, end + 1);
    while (copyName.substr(0, 2) == ".\\" || copyName.substr(0, 2) == "./") {
        copyName.remove_prefix(2);
    }
    return platform::SameIgnoringCase(copyName, kGameConfigName);
}

bool IsGameConfigCopy(const fs::path& gameFolder, std::string_view copyName) {
    if (IsGameConfigName(copyName)) {
        return true;
    }
    const fs::path copy = FsgameCopyPath(gameFolder, copyName);
    std::error_code ec;
    // The same file by a link or another spelling, or the game's folder reached by a link and
    // the name in another letter case, which Windows and Wine find as the same file.
    return fs::equivalent(copy, GameConfigFile(gameFolder), ec) ||
           (fs::equivalent(copy.parent_path(), gameFolder, ec) &&
            IsGameConfigName(platform::TextFromPath(copy.filename())));
}

bool CanBeGivenToTheGame(const fs::path& folder) {
    if (!platform::IsExpressibleAsText(folder)) {
        return false;
    }
#ifndef _WIN32
    // Wine shows the game a "\" as a separator: a folder name holding one leads elsewhere.
    if (folder.native().find('\\') != std::string::npos) {
        return false;
    }
#endif
    return true;
}

}  // namespace velmora::gamefiles
