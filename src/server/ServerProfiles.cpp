/*
 * Stores named sets of server settings as INI files in one folder below the program folder.
 * Saving, loading and deleting by name all go through ProfileFile(), which refuses a name that
 * could lead elsewhere before any path is built. ProfileBytes() and ReadProfile() are the two
 * directions of the format, with game settings, numbered maps and console values in separate
 * sections. Failures of the file operations are thrown as errors, except while listing, where they
 * just end the list.
 */
#include "server/ServerProfiles.h"

#include <algorithm>
#include <array>

#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/IniDocument.h"

namespace velmora::server {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGameSettings = "GameSettings";
constexpr std::string_view kMaps = "Maps";
constexpr std::string_view kConsole = "Console";
constexpr std::string_view kMaxPing = "MaxPing";
constexpr std::string_view kSpectatorCount = "SpectatorCount";
constexpr std::string_view kSpectatorSwitch = "SpectatorSwitch";
// Longer names make paths some systems refuse.
constexpr std::size_t kLongestName = 64;

// Changes ASCII letters only, whatever the locale, which is enough for the device names compared
// below.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows reserves these names in any letter case and also with an extension, so only the part
// before the first dot is compared: "nul.old" becomes "NUL" and is refused, while "COM10" has five
// characters and passes.
bool IsDeviceName(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                                 "NUL", "CONIN$", "CONOUT$"};
    std::string upper(name.substr(0, name.find('.')));
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    if (std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end()) {
        return true;
    }
    // COM1 to COM9 and LPT1 to LPT9.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

// ReadProfile() asks for exactly these keys, whereas ProfileBytes() writes whatever pairs it is
// given. A setting whose key is missing here would therefore be saved but lost on loading.
const std::vector<std::string_view>& ProfileKeys() {
    static const std::vector<std::string_view> keys = {
        // The server tab.
        "ServerName", "SrvPassword", "GameMode", "MaxPlayers", "Host", "RestartServer",
        "RestartTimes",
        // The options tab.
        "Public", "StartingTime", "ETimeF", "SpecTeamCam", "SpecFreeCam", "SpecFirstPerson",
        "SpecThirdPerson", "SpecFreeLook", "Anomalies", "AnomaliesTime", "WarmUpTime", "PDAHunt",
        "TimeLimit", "FragLimit", "DmgBlock", "Dmbi", "AllowVoting", "ForcedRspwn", "AutoBalance",
        "AutoSwap", "TeamIcons", "PlayerNames", "FriendlyDamage", "ArtefactsCount",
        "ArtefactsStayTime", "ArtefactsRespawnDelta", "ArtRetTime", "ActRet", "ReinforcementTime"};
    return keys;
}

bool IsProfileName(std::string_view name) {
    // Windows drops blanks and dots at the end of a name, so two different names could meet in one
    // file. Refusing a dot at the front also rules out "." and "..". The length is counted in
    // bytes, not characters.
    if (name.empty() || name.size() > kLongestName || name.front() == ' ' || name.back() == ' ' ||
        name.front() == '.' || name.back() == '.') {
        return false;
    }
    for (const char c : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and names
        // with letters beyond ASCII would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return !IsDeviceName(name);
}

fs::path ProfileFile(const fs::path& programFolder, std::string_view name) {
    if (!IsProfileName(name)) {
        throw NameOutsideFolderError("ProfileName", name);
    }
    return programFolder / kProfilesFolder /
           platform::PathFromText(std::string(name) + std::string(kProfileExtension));
}

std::vector<std::string> ProfileNames(const fs::path& programFolder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms keep this from throwing: a profiles folder that does not exist yet
    // gives an empty list.
    for (fs::directory_iterator entry(programFolder / kProfilesFolder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string file = platform::TextFromPath(entry->path().filename());
        if (!file.ends_with(kProfileExtension) || !entry->is_regular_file(error)) {
            continue;
        }
        const std::string name = file.substr(0, file.size() - kProfileExtension.size());
        // A file placed there under a name that ProfileFile() would refuse is left out, since it
        // could not be loaded or deleted by that name.
        if (IsProfileName(name)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ProfileBytes(const ServerProfile& profile) {
    IniDocument document;
    for (const auto& [key, value] : profile.gameSettings) {
        document.write(kGameSettings, key, value);
    }
    // Numbering starts at 1, as ReadProfile() expects, and follows the order of the vector, so the
    // order of the maps survives a save and a load.
    for (std::size_t map = 0; map < profile.mapIds.size(); ++map) {
        document.write(kMaps, "Map" + std::to_string(map + 1), profile.mapIds[map]);
    }
    const std::pair<std::string_view, const std::string*> console[] = {
        {kMaxPing, &profile.maxPing},
        {kSpectatorCount, &profile.spectatorCount},
        {kSpectatorSwitch, &profile.spectatorSwitch}};
    for (const auto& [key, value] : console) {
        // Leaving out an empty value loses nothing, because ReadProfile() turns a missing key into
        // an empty text.
        if (!value->empty()) {
            document.write(kConsole, key, *value);
        }
    }
    return document.bytes();
}

ServerProfile ReadProfile(std::string_view bytes) {
    const IniDocument document(bytes);
    ServerProfile profile;
    // The settings come out in the order of ProfileKeys(), not in that of the file. A key without
    // a value in the document gets no entry, so a profile may hold fewer settings than there are
    // keys.
    for (const std::string_view key : ProfileKeys()) {
        if (const auto value = document.value(kGameSettings, key)) {
            profile.gameSettings.emplace_back(std::string(key), *value);
        }
    }
    // Map1, Map2, … in order, up to the first that is missing.
    for (int map = 1;; ++map) {
        const auto id = document.value(kMaps, "Map" + std::to_string(map));
        // An empty id ends the list just as a missing one does: with Map1 filled, Map2 empty and
        // Map3 filled, only Map1 is read.
        if (!id || id->empty()) {
            break;
        }
        profile.mapIds.push_back(*id);
    }
    profile.maxPing = document.value(kConsole, kMaxPing).value_or("");
    profile.spectatorCount = document.value(kConsole, kSpectatorCount).value_or("");
    profile.spectatorSwitch = document.value(kConsole, kSpectatorSwitch).value_or("");
    return profile;
}

void SaveProfile(const fs::path& programFolder, std::string_view name,
                 const ServerProfile& profile) {
    // Comes first so that a refused name throws before the folder is created or anything in it is
    // touched.
    const fs::path file = ProfileFile(programFolder, name);
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        throw FileCreateError(file, error);
    }
    platform::RemoveStaleTemporaries(file.parent_path());  // of saves that were interrupted
    if (const std::error_code written = platform::ReplaceFileBytes(file, ProfileBytes(profile))) {
        throw FileCreateError(file, written);
    }
}

ServerProfile LoadProfile(const fs::path& programFolder, std::string_view name) {
    const fs::path file = ProfileFile(programFolder, name);
    std::error_code error;
    const std::optional<std::string> bytes = platform::ReadFileBytes(file, error);
    // Only a failed read throws. A file that can be read but lacks the expected sections yields a
    // profile with empty fields.
    if (!bytes) {
        throw FileOpenError(file, error);
    }
    return ReadProfile(*bytes);
}

void DeleteProfile(const fs::path& programFolder, std::string_view name) {
    const fs::path file = ProfileFile(programFolder, name);
    if (const std::error_code removed = platform::RemoveFile(file)) {
        throw FileOpenError(file, removed);
    }
}

}  // namespace velmora::server
