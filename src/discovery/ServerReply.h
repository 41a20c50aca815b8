#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::discovery {

// What the server list shows of a server's reply to the status query. The reply holds
// NUL-terminated texts in pairs, key and value, after a five-byte header; values are known by
// their place alone: host, map, version, players, max players, (game mode), type, password flag,
// (a value not shown), port. Texts are bytes of the program's code page, as received.
struct ServerReply {
    std::string host;
    std::string map;
    std::string version;
    std::string players;
    std::string maxPlayers;
    std::string type;
    std::string password;
    std::string port;
};

// Whether the datagram answers our query: the reply type 00 and the identifier of one of the
// query's sends echoed, then at least one byte.
bool IsReplyToQuery(std::string_view datagram);

// Which send of a target the reply answers (0, 1 or 2, see QueryOfAttempt()); nothing for a
// datagram that answers no query of ours.
std::optional<int> AttemptOfReply(std::string_view datagram);

// The reply's values; a value that the datagram does not reach is empty.
ServerReply DecodeServerReply(std::string_view datagram);

}  // namespace velmora::discovery
