#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace velmora {

// Each start of a script gets a log of its own in the launcher's state folder, named after its
// kind and its time in UTC ("server-2026-12-17_14-05-09-123.log"), so that a start never empties
// the log of an earlier one that may still be writing to it; a later start in the same
// millisecond gets "_2", "_3" and so on before the extension.

// How many logs of a kind are kept: the newest, the one of the start about to be made included.
inline constexpr int kKeptLaunchLogs = 10;

// A name for the log of a start of this kind at this time, not yet taken in the folder.
std::filesystem::path NewLaunchLog(const std::filesystem::path& folder, std::string_view kind,
                                   std::chrono::system_clock::time_point time);

// Removes the oldest logs of the kind until `keep` are left; other files stay, and so does a log
// that cannot be removed (on Windows, one that a running start still writes to).
void PruneLaunchLogs(const std::filesystem::path& folder, std::string_view kind, int keep);

}  // namespace velmora
