/*
 * Builds one ServerLaunch from stored settings, going through a small reader that first settles on
 * a text, stored or default, and then converts it to a flag, number or choice. The platform
 * supplies the host name and unseals the password, and the language file turns the first selected
 * map into its id. The settings are only read, and a conversion that throws leaves the caller with
 * no launch at all.
 */
#include "server/LaunchFromSettings.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "server/MapLists.h"
#include "storage/Numbers.h"
#include "storage/StoredPassword.h"

namespace velmora::server {

namespace {

constexpr std::string_view kGameSettings = "GameSettings";
constexpr std::string_view kProgSettings = "ProgSettings";

// A field's range as the window has it; none where the field takes any number.
struct Range {
    int minimum;
    int maximum;
};

// Keeps a reference, not a copy, so the document must outlive the reader.
class Reader {
public:
    explicit Reader(const IniDocument& settings) : settings_(settings) {}

    // The design value steps in only when the document returns no value; an empty text that it
    // does return is kept.
    std::string text(std::string_view section, std::string_view key,
                     std::string_view designValue = "") const {
        return settings_.value(section, key).value_or(std::string(designValue));
    }
    // Only the exact text "1" counts as set; "01" or "true" reads as false.
    bool flag(std::string_view key, std::string_view designValue) const {
        return text(kGameSettings, key, designValue) == "1";
    }
    int number(std::string_view key, std::string_view designValue,
               std::optional<Range> range = std::nullopt) const {
        // Conversion comes before the range, so text that is no number throws even for a ranged
        // field. With 0 to 32, "50" becomes 32 and "-5" becomes 0.
        const int value = StrToInt(text(kGameSettings, key, designValue));
        return range ? std::clamp(value, range->minimum, range->maximum) : value;
    }
    // A list's choice by index: the second to the fourth item as stored, else the first.
    int choice(std::string_view key) const {
        const int index = StrToInt(text(kGameSettings, key, "0"));
        return index >= 1 && index <= 3 ? index : 0;
    }

private:
    const IniDocument& settings_;
};

}  // namespace

ServerLaunch LaunchFromSettings(const IniDocument& settings,
                                const std::filesystem::path& languageFile,
                                const std::vector<std::string>& selectedMaps,
                                platform::Platform& platform) {
    const Reader read(settings);
    ServerLaunch launch;
    launch.serverName = read.text(kGameSettings, "ServerName");
    // Tests the text rather than the key's presence, so a name stored empty is replaced by the
    // host name too.
    if (launch.serverName.empty()) {
        launch.serverName = platform.hostName();
    }
    launch.password = UnprotectPassword(platform, read.text(kGameSettings, "SrvPassword")).text;
    // The result is 0 to 3, which are exactly the values of GameMode, so a stored "7" starts a
    // deathmatch.
    launch.mode = read.choice("GameMode");
    launch.maxPlayers = read.number("MaxPlayers", "32", Range{0, 32});
    launch.host = read.text(kGameSettings, "Host");
    launch.selectedMaps = static_cast<int>(selectedMaps.size());
    // The guard is needed because front() on an empty vector is undefined. A name the language
    // file lacks gives an empty id here, not the fallback map.
    if (!selectedMaps.empty()) {
        launch.startMapId = StartMapId(languageFile, selectedMaps.front());
    }

    launch.internet = read.text(kGameSettings, "Public", "0") == "1";
    launch.weather = read.choice("StartingTime");
    launch.weatherFactor = read.text(kGameSettings, "ETimeF", "0");
    launch.spectatorTeamOnly = read.flag("SpecTeamCam", "1");
    launch.spectatorFreeFlight = read.flag("SpecFreeCam", "0");
    launch.spectatorFirstPerson = read.flag("SpecFirstPerson", "1");
    launch.spectatorThirdPerson = read.flag("SpecThirdPerson", "1");
    launch.spectatorFreeLook = read.flag("SpecFreeLook", "1");
    // The stored sense is the opposite of the field's: "0" sets noAnomalies, and a missing key or
    // any other text leaves it false.
    launch.noAnomalies = read.text(kGameSettings, "Anomalies", "1") == "0";
    launch.anomalyTime = read.number("AnomaliesTime", "3", Range{0, 180});
    // Without a range the converted number passes through as it is, negative ones included.
    launch.warmUp = read.number("WarmUpTime", "0");
    launch.pdaHunt = read.flag("PDAHunt", "1");
    launch.timeLimit = read.number("TimeLimit", "0");
    launch.fragLimit = read.number("FragLimit", "30");
    launch.damageBlock = read.number("DmgBlock", "0", Range{0, 600});
    launch.damageIndicator = read.flag("Dmbi", "0");
    launch.voting = read.flag("AllowVoting", "1");
    launch.forcedRespawn = read.number("ForcedRspwn", "0", Range{0, 3600});
    launch.autoBalance = read.flag("AutoBalance", "0");
    launch.autoSwap = read.flag("AutoSwap", "0");
    launch.teamIcons = read.flag("TeamIcons", "0");
    launch.playerNames = read.flag("PlayerNames", "1");
    // Stays text, so its decimals reach the launch exactly as stored and no conversion can throw.
    launch.friendlyFire = read.text(kGameSettings, "FriendlyDamage", "1.00");
    launch.artefactCount = read.number("ArtefactsCount", "10");
    launch.artefactStayTime = read.number("ArtefactsStayTime", "3");
    launch.artefactRespawnDelta = read.number("ArtefactsRespawnDelta", "30");
    launch.artefactReturnTime = read.number("ArtRetTime", "0", Range{0, 300});
    launch.activationReturn = read.flag("ActRet", "0");
    // The lower bound is -1, not 0 as in the other ranges, so a stored -1 survives, while -5 is
    // raised to -1.
    launch.reinforcement = read.number("ReinforcementTime", "20", Range{-1, 3600});

    // From here on there are no design values: a missing key gives an empty text. The ports stay
    // text as well, so nothing here checks that they are numbers.
    launch.serverScript = read.text(kProgSettings, "BatNameServer");
    launch.clientScript = read.text(kProgSettings, "BatNameClient");
    launch.fsgameCopy = read.text(kProgSettings, "Namefsgameltx");
    launch.userFile = read.text(kProgSettings, "Nameuserltx");
    launch.gameFolder = read.text(kProgSettings, "GameDirectory");
    launch.serverFolder = read.text(kProgSettings, "ServerFolder");
    launch.clientPort = read.text(kGameSettings, "ClientPort");
    launch.queryPort = read.text(kGameSettings, "GameServerPort");
    launch.serverPort = read.text(kGameSettings, "ServerPort");
    launch.adminName = read.text(kGameSettings, "AdminName");
    return launch;
}

}  // namespace velmora::server
