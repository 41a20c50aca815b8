#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "storage/TextFile.h"

namespace velmora::server {

// Maps are known by the game's id ("mp_agroprom") and by a display name in the current language;
// the language file's sections MapNameLang (name = id) and MapNameDB (id = name) translate. The
// selected maps live only in the server's rotation file, one "sv_addmap ID/ver=1.0" line each,
// kept while two or more maps are selected.

// What a lookup gives for a name or an id that its section does not list.
inline constexpr std::string_view kFallbackMap = "mp_agroprom";

// The rotation file in the server's folder under the game's bin folder.
std::filesystem::path RotationFilePath(const std::filesystem::path& gameFolder,
                                       std::string_view serverFolder);

std::string RotationLine(std::string_view mapId);

// The id on a rotation line: after the first "sv_addmap ", before the first "/ver=1.0".
std::string MapIdOfRotationLine(std::string_view line);

// Lookups in the language file, with the fallback map.
std::string MapIdOfName(const std::filesystem::path& languageFile, std::string_view displayName);
std::string MapNameOfId(const std::filesystem::path& languageFile, std::string_view mapId);

// The start map's id for the server command line: empty when the name is not listed.
std::string StartMapId(const std::filesystem::path& languageFile, std::string_view displayName);

// Appends the display names of the rotation file's maps, one for each line. The server folder
// and an empty rotation file are made when missing (the file is not recorded then), unless the
// file or a folder on its way is a link (LinkedPathError).
void LoadRotationMaps(const std::filesystem::path& gameFolder, std::string_view serverFolder,
                      const std::filesystem::path& languageFile, Lines& target);

// Brings the rotation file in line with the selected maps: written with two or more, deleted
// (and its record in the created-files registry removed) with fewer. An empty game folder
// changes nothing; a file it makes is recorded. A rotation file that is a link, or lies in a
// folder that is one below the game folder, raises LinkedPathError before anything changes.
void SaveRotationMaps(const std::filesystem::path& gameFolder, std::string_view serverFolder,
                      const Lines& displayNames, const std::filesystem::path& languageFile,
                      const std::filesystem::path& createdFilesLog);

}  // namespace velmora::server
