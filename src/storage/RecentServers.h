#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The servers the player joined lately, the latest first, as the launcher keeps them in its
// state folder: one line each, "SECONDS<TAB>ADDRESS<TAB>NAME", the time of the join in seconds
// since 1970 (UTC), the address as a favourite's (host, optionally ":" and the query port), the
// name bytes as the server sent them.
struct RecentServer {
    std::int64_t joinedAt = 0;
    std::string address;
    std::string name;

    bool operator==(const RecentServer&) const = default;
};

constexpr std::size_t kRecentServers = 50;

std::string RecentServersBytes(const std::vector<RecentServer>& servers);

// What the file holds; lines that are no such line are passed over, and no more than
// kRecentServers are read.
std::vector<RecentServer> ReadRecentServers(std::string_view bytes);

// The list after a join of the server: it comes first, an earlier line of its address goes,
// and the oldest beyond kRecentServers go. Tabs and line breaks in a name become spaces.
std::vector<RecentServer> WithJoined(std::vector<RecentServer> servers, RecentServer joined);

}  // namespace velmora
