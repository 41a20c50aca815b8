#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/ServerReply.h"

namespace velmora::discovery {

// What a master server or a list says of the server at an address: the query port to ask it on
// and, where a master sends them, the values it holds of the server, as its own reply would
// give them (bytes as sent).

// The value of a field by the name the master gives it; null for a field the list does not show.
const std::string* FieldOf(const ServerReply& values, std::string_view field);
std::string* FieldOf(ServerReply& values, std::string_view field);

struct ListedServer {
    std::uint32_t address = 0;  // IPv4, host byte order
    std::uint16_t queryPort = 0;
    std::optional<ServerReply> values;

    // One number for address and port, for merging lists.
    std::uint64_t key() const { return std::uint64_t{address} << 16 | queryPort; }
};

// The most servers one source gives: the first ones of a longer list.
inline constexpr std::size_t kMostServersOfASource = 65536;

// A server a list names by its host name, to be looked up.
struct NamedServer {
    std::string host;
    std::uint16_t queryPort = 0;
};

enum class ListFault {
    none,
    sourceSaid,  // the master sent an error: its text is in `faultText`
    malformed,   // what came is not such an answer (also what a wrong secret key gives)
};

// What a source's answer gave, as far as it came.
struct ServerListReading {
    std::vector<ListedServer> servers;
    std::vector<NamedServer> named;
    bool complete = false;    // the answer came to its end
    bool cut = false;         // it listed more than kMostServersOfASource; the first are kept
    std::size_t notUsed = 0;  // entries that name no usable server (no port, IPv6, port 0)
    ListFault fault = ListFault::none;
    std::string faultText;  // bytes as the source sent them

    std::size_t count() const { return servers.size() + named.size(); }
    // Takes one more entry unless the source has given its most already.
    bool hasRoom() {
        if (count() < kMostServersOfASource) {
            return true;
        }
        cut = true;
        return false;
    }
};

}  // namespace velmora::discovery
