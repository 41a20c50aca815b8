#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::gamefiles {

// Three console commands of the server's user configuration that the options tab edits: the
// maximum ping, the spectator number and the spectator switch.
struct ConsoleLine {
    std::string_view writingMarker;  // the last line containing it is the one rewritten
    std::string_view readingMarker;  // the value follows it on the last line containing it
    std::string_view prefix;         // what the written line starts with
};

inline constexpr ConsoleLine kMaxPingLine{"sv_max_ping_limit", "sv_max_ping_limit ",
                                          "sv_max_ping_limit "};
inline constexpr ConsoleLine kSpectatorCountLine{"mm_net_con_spectator ", "mm_net_con_spectator ",
                                                 "mm_net_con_spectator "};
inline constexpr ConsoleLine kSpectatorSwitchLine{
    "mm_net_con_spectator_on ", "mm_net_con_spectator_on ", "mm_net_con_spectator_on "};

// The line's value as the file holds it.
std::string ReadConsoleValue(const std::filesystem::path& file, const ConsoleLine& line);

// Replaces the line with prefix + value. A file without the line fails with ListIndexError and
// keeps its content.
void WriteConsoleValue(const std::filesystem::path& file, const ConsoleLine& line,
                       std::string_view value);

}  // namespace velmora::gamefiles
