#pragma once

#include <filesystem>
#include <string>

namespace velmora::platform {

// A path as the game, a Windows program, sees it, in the program's code page: unchanged on
// Windows; under Wine, "Z:" followed by the absolute path with "\" separators.
std::string WinePathText(const std::filesystem::path& path);

}  // namespace velmora::platform
