#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::gamefiles {

// What the launcher knows of an installed game and of the files it keeps for the server in the
// game folder. Names come from the settings as texts of the program's code page; one that would
// leave its folder raises NameOutsideFolderError.

// The game's file-system configuration, which a game folder must hold.
std::filesystem::path GameConfigFile(const std::filesystem::path& gameFolder);

// The engine, which a game folder must hold.
std::filesystem::path GameEngineFile(const std::filesystem::path& gameFolder);

// The server's own folder under the game's bin folder.
std::filesystem::path ServerFolderPath(const std::filesystem::path& gameFolder,
                                       std::string_view serverFolderName);

// The copy of the game's configuration that the server is started with.
std::filesystem::path FsgameCopyPath(const std::filesystem::path& gameFolder,
                                     std::string_view copyName);

// The server's user configuration, in the server's folder.
std::filesystem::path ServerUserFilePath(const std::filesystem::path& gameFolder,
                                         std::string_view serverFolderName,
                                         std::string_view userFileName);

// The line that points the copy's data root at the server's folder, as the game reads it.
std::string DataRootLine(const std::filesystem::path& serverFolder);

// True when a copy of that name would be the game's own configuration file, which the launcher
// must never rewrite or delete, by its spelling alone: letter case, a leading ".\" and trailing
// blanks or dots do not count, as on Windows.
bool IsGameConfigName(std::string_view copyName);

// The same, and also when the copy in that game folder resolves to the game's own file: through
// a link, or through the folder reached another way.
bool IsGameConfigCopy(const std::filesystem::path& gameFolder, std::string_view copyName);

// Whether the game can be given paths in this folder: the program's code page can write every
// character of it, and (under Wine) no folder name holds a "\".
bool CanBeGivenToTheGame(const std::filesystem::path& folder);

}  // namespace velmora::gamefiles
