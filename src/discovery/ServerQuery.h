#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ClientLaunch.h"
#include "storage/TextFile.h"

namespace velmora::discovery {

// The status request of the GameSpy query protocol, version 2: the request marker FE FD, type 0,
// the request identifier FB D8 07 01, and FF FF FF for all server, player and team values.
inline constexpr std::string_view kServerQuery{"\xFE\xFD\x00\xFB\xD8\x07\x01\xFF\xFF\xFF", 10};

// The query of the `attempt`-th send to a target (0, 1 or 2): the status request with the
// attempt in the last byte of its identifier (01, 02, 03), which the reply echoes, so that a
// round trip is measured from the send that was answered.
std::string QueryOfAttempt(int attempt);

// The local port every query leaves from and every reply comes back to.
inline constexpr std::uint16_t kEndpointPort = 5446;

// The port every target is also queried on.
inline constexpr std::string_view kDefaultQueryPort = "5445";

// Replies longer than this are dropped unread.
inline constexpr std::size_t kLargestDatagram = 8192;

inline constexpr std::string_view kBroadcastAddress = "255.255.255.255";

// Four decimal numbers of 0 to 255, of one to three digits each, separated by dots.
bool IsDottedIPv4(std::string_view text);

// The address of a dotted IPv4 text, in host byte order; nothing for any other text.
std::optional<std::uint32_t> ParseIPv4(std::string_view text);

// A host name as the resolver takes it: labels of letters, digits, "-" and "_" of up to 63
// characters, none starting or ending with "-", joined by dots, 253 characters at most. A name of
// digits and dots alone is none: it is an address, valid or not.
bool IsHostName(std::string_view text);

// A target as a player types it, read as the Connect button reads a typed address: a host name or
// a dotted IPv4 address, optionally followed by ":" and a port of 1 to 65535, on which alone it is
// then queried. Nothing when the text is neither.
std::optional<client::HostAndPort> ParseQueryTarget(std::string_view text);

// The port of a query as a number. A text that is not a decimal integer raises ConvertError, one
// outside 0 to 65535 raises Error.
std::uint16_t QueryPortNumber(std::string_view port);

// The targets of one segment line of a network search: the line without its last character,
// followed by 1 to 254.
Lines SegmentTargets(std::string_view segment);

// One target of a round of queries: an address or a name, the ports it is asked on in order,
// and whether it counts among the servers the round reports on (a favourite, a typed address)
// or is only swept (the broadcast, the hosts of a LAN segment).
struct ScheduledTarget {
    std::string host;
    std::vector<std::uint16_t> ports;
    bool counted = true;
};

// Every target as the schedule of a round takes it: its host and its ports, the GameSpy port
// first and 5445 second, unless the GameSpy port is 5445 (as a number); a target given with ":"
// and a port is queried on that port alone. With targets, a GameSpy port that is not a decimal
// integer raises ConvertError, one outside 0 to 65535 Error, before anything is sent. `counted`
// marks every target.
std::vector<ScheduledTarget> QueryTargets(const Lines& targets, std::string_view gameSpyPort,
                                          bool counted = true);

// The targets of a search: the typed address (address search), or the broadcast address and
// every host of every segment (network search); then the favourites.
struct SearchTargets {
    bool byAddress = false;
    std::string address;
    Lines segments;
    Lines favourites;
};
Lines TargetsOfSearch(const SearchTargets& search);

}  // namespace velmora::discovery
