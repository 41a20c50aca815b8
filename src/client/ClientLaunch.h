#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamefiles/LaunchScript.h"

namespace velmora::client {

// A host alone, or a host, a colon and a port, as typed: split at the first colon.
struct HostAndPort {
    std::string host;
    std::optional<std::string> port;  // everything after the first colon, colons included
};
HostAndPort SplitHostAndPort(std::string_view text);

// A row of the server list as the connect button reads it.
struct ServerRow {
    bool ticked = false;
    std::string pwd;   // cell 4: "0" when the server takes no password
    std::string port;  // cell 5
    std::string ip;    // cell 7
};

// One or more decimal digits and nothing else.
bool IsPortNumber(std::string_view text);

// Where the ticked, usable rows send the client: the last of them in list order gives host and
// port, and any of them whose server takes no password drops the password. Nothing when no
// ticked row is usable.
struct RowTarget {
    std::string host;
    std::string port;
    bool dropPassword = false;
    std::size_t row = 0;  // the row that gave host and port
};
std::optional<RowTarget> TargetOfRows(const std::vector<ServerRow>& rows);

struct ClientLaunch {
    std::string host;
    std::string nickname;
    std::string password;             // empty: no password part
    std::optional<std::string> port;  // nothing: no port part
};

// The client's command line, in the program's code page.
std::string ClientCommandLine(const ClientLaunch& launch);

// The values that the command line holds as typed, each with its settings key.
std::vector<gamefiles::ScriptField> ClientCommandFields(const ClientLaunch& launch);

}  // namespace velmora::client
