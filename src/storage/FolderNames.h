#pragma once

#include <filesystem>
#include <string_view>

namespace velmora {

// Names that the settings keep for files and folders inside a known folder: the copies of the
// game's configuration, the server's folder, the scripts, the language file. Such a name may
// hold subfolders, separated by "\" or "/" as the game writes them, but it stays inside its
// folder: no full path, no drive, no leading slash, no ".." part.

// Whether the name, in the program's code page, stays inside the folder it is joined to.
bool StaysInFolder(std::string_view name);

// The folder joined with the name. A name that would leave the folder raises
// NameOutsideFolderError naming `setting`, the key the name is stored under. An empty name is the
// folder itself.
std::filesystem::path PathInFolder(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view setting);

}  // namespace velmora
