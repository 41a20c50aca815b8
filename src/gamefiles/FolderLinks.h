#pragma once

#include <filesystem>
#include <optional>

namespace velmora::gamefiles {

// The files that the launcher writes or deletes in the game folder are its own. A link in the
// place of one, or of a folder on its way, would send the write or the deletion somewhere else:
// a link left in a game folder by an archive or by another user could have the launcher write a
// password into a file of the user's, or delete one. Such a path is refused, never followed.
// The game folder itself, and the folders above it, may be links: the user chose them.

// The first link among the parts of the path below the folder, the path itself included;
// nothing when there is none. Of a path outside the folder only the path itself is looked at.
std::optional<std::filesystem::path> FirstLinkBelow(const std::filesystem::path& folder,
                                                    const std::filesystem::path& path);

// Raises LinkedPathError where FirstLinkBelow finds a link.
void RefuseLinksBelow(const std::filesystem::path& gameFolder, const std::filesystem::path& path);

// Whether the path lies below the folder, by their names alone.
bool LiesBelow(const std::filesystem::path& folder, const std::filesystem::path& path);

// The game folder that a file the launcher created lies in: the nearest folder on its way that
// holds the game's fsgame.ltx; where there is none any more, the folder above the nearest "bin"
// folder on its way (scripts, the server's folder), or else the folder the file lies in (the
// copy of the game's configuration).
std::filesystem::path GameFolderOfCreatedFile(const std::filesystem::path& file);

}  // namespace velmora::gamefiles
