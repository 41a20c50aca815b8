#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::server {

// Saved server settings: a file "profiles/NAME.ini" in the program folder, in the settings
// file's format and code page. It holds the server and options tabs' keys of section
// GameSettings as the settings file stores them (the password sealed as it is there), the
// selected maps by the game's ids (section Maps, Map1, Map2, …, so that a profile is the same
// in every language), and the three console values of the server's user file (section Console).

inline constexpr std::string_view kProfilesFolder = "profiles";
inline constexpr std::string_view kProfileExtension = ".ini";

// The GameSettings keys that a profile holds, in the order it writes them.
const std::vector<std::string_view>& ProfileKeys();

struct ServerProfile {
    std::vector<std::pair<std::string, std::string>> gameSettings;  // key, stored value
    std::vector<std::string> mapIds;
    std::string maxPing;          // the console's values as the user file holds them; empty:
    std::string spectatorCount;   // not in the profile
    std::string spectatorSwitch;  // "on" or "off"

    bool operator==(const ServerProfile&) const = default;
};

// Whether the name (bytes of the program's code page) can name a profile: a file name of its
// own in the profiles folder on every system, without a folder, a drive, a leading or trailing
// blank or dot, a character Windows refuses, or a name Windows keeps for a device.
bool IsProfileName(std::string_view name);

// The profile's file; a name that is none raises NameOutsideFolderError for "ProfileName".
std::filesystem::path ProfileFile(const std::filesystem::path& programFolder,
                                  std::string_view name);

// The names of the profiles in the folder, in byte order; none when there is no folder.
std::vector<std::string> ProfileNames(const std::filesystem::path& programFolder);

std::string ProfileBytes(const ServerProfile& profile);
// What a profile file holds; keys it does not know and lines that are none are passed over.
ServerProfile ReadProfile(std::string_view bytes);

// Writes the profile whole, through a temporary file (a kill at any step leaves the old file or
// the new one), making the profiles folder first. Raises FileCreateError.
void SaveProfile(const std::filesystem::path& programFolder, std::string_view name,
                 const ServerProfile& profile);
// Raises FileOpenError when the profile cannot be read.
ServerProfile LoadProfile(const std::filesystem::path& programFolder, std::string_view name);
// Raises FileOpenError when there is a profile that cannot be removed.
void DeleteProfile(const std::filesystem::path& programFolder, std::string_view name);

}  // namespace velmora::server
