#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::discovery {

// Everything a server tells in its reply to the status query, beyond the values the server list
// shows by their place (ServerReply.h). After the five-byte header the reply holds the server's
// key and value pairs, each text ending in a NUL, closed by an empty key; then the players and
// then the teams, each as a 16-bit big-endian count, the field names (such as "player_",
// "score_", "ping_", "team_") closed by an empty name, and one value per field for each of them.
// Texts are bytes of the program's code page, as received.

// The players or the teams: the field names, and a row of values per player or team.
struct StatusTable {
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
};

struct ServerStatus {
    std::vector<std::pair<std::string, std::string>> rules;  // every key and value, in order
    StatusTable players;
    StatusTable teams;
};

// The field of the players' names ("player_"), or nothing when the reply has none.
std::optional<std::size_t> PlayerNameField(const StatusTable& players);

// The reply's sections as far as the datagram holds them whole: a cut pair, row or field list is
// left out, with everything after it; a section the reply does not have is empty.
ServerStatus DecodeServerStatus(std::string_view datagram);

}  // namespace velmora::discovery
