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

inline std::filesystem::path SettingsFilePath(const std::filesystem::path& appFolder) {
    return appFolder / kFileName;
}

}  // namespace velmora::settings
