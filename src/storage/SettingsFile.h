#pragma once

#include <filesystem>
#include <string_view>

namespace velmora::settings {

// The settings file in the program folder and its four sections.
inline constexpr std::string_view kFileName = "velmora.ini";

inline constexpr std::string_view kProgSettings = "ProgSettings";
inline constexpr std::string_view kGameSettings = "GameSettings";
inline constexpr std::string_view kServerTabs = "ServerTabs";
inline constexpr std::string_view kLocalNetSegments = "LocalNetSegments";
// The environment entries the user adds for the game under Wine, one a key: Line1, Line2 and so
// on, each holding a line as typed.
inline constexpr std::string_view kWineEnvironment = "WineEnvironment";
// The sources of the Internet search's lists of servers, one a key: List1, List2 and so on.
inline constexpr std::string_view kServerLists = "ServerLists";
// Servers the player hid from the list: "Server1", … each "ADDRESS:GAMEPORT NAME".
inline constexpr std::string_view kHiddenServers = "HiddenServers";
// Players to follow: "Friend1", … each a name.
inline constexpr std::string_view kFriends = "Friends";

inline std::filesystem::path SettingsFilePath(const std::filesystem::path& appFolder) {
    return appFolder / kFileName;
}

}  // namespace velmora::settings
