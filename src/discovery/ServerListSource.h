#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::discovery {

// Where a list of Internet servers comes from, as the user writes it, one a line:
//   gamespy2://HOST[:PORT]/GAME?key=SECRET[&from=OTHER]  server browsing, version 2 (port 28910)
//   gamespy1://HOST[:PORT]/GAME?key=SECRET               the older master list (port 28900)
//   http://…, https://…                                   a list on the web
//   file:///…, or a plain path                            a list in a file
// GAME is the game whose servers are listed and, without `from`, also the querying game whose
// secret key SECRET is.

struct MasterSource {
    enum class Protocol { browsing, older } protocol = Protocol::browsing;
    std::string host;
    std::uint16_t port = 0;
    std::string game;
    std::string queryingGame;
    std::string secretKey;
};

struct WebSource {
    std::string url;
};

struct FileSource {
    std::string path;  // as written (a file:// address decoded), bytes
};

using ServerListSource = std::variant<MasterSource, WebSource, FileSource>;

inline constexpr std::uint16_t kBrowsingMasterPort = 28910;
inline constexpr std::uint16_t kOlderMasterPort = 28900;

// Why a line is not used.
enum class SourceLineFault {
    none,
    unknownKind,    // an address of another kind
    noHost,         // no host, or not a host name or an IPv4 address
    badPort,        // not a number of 1 to 65535
    noGame,         // no game after the host
    noKey,          // no `key=`
    unknownOption,  // a `?` option neither `key` nor (version 2 only) `from`
};

struct SourceLineReading {
    ServerListSource source;
    SourceLineFault fault = SourceLineFault::none;
};

SourceLineReading ReadServerListSource(std::string_view line);

// A name for the source in what the window says of it: the host and port of a master, the web
// address as written, the file's path.
std::string NameOfSource(const ServerListSource& source);

}  // namespace velmora::discovery
