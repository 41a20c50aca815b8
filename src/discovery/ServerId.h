#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::discovery {

// Who a server is, whatever it calls itself: its address and the game port it reports in its
// reply (its tenth value, "hostport"), or, where it reports no port, the query port its reply came
// from. So two servers of one name on different addresses are two, one server that answers on
// both of its query ports is one, and a server that renames itself (many put their player count in
// their name) stays the same.
struct ServerId {
    std::uint32_t address = 0;  // IPv4, host byte order
    std::uint16_t gamePort = 0;

    friend bool operator==(const ServerId&, const ServerId&) = default;
    // One number for both, for hashing.
    std::uint64_t key() const { return std::uint64_t{address} << 16 | gamePort; }
};

// The server that sent a reply from the address and query port (0 where it is not known), which
// reports `reportedGamePort` as its game port.
ServerId IdOfServer(std::uint32_t address, std::uint16_t queryPort,
                    std::string_view reportedGamePort);

// The address as dotted decimal text.
std::string DottedIPv4(std::uint32_t address);

}  // namespace velmora::discovery
