#pragma once

#include <string_view>

#include "discovery/ListedServer.h"

namespace velmora::discovery {

// A list of servers from a web address or a file, told apart by its first byte that is not
// blank: `[` begins a JSON array of objects holding "ip" and "queryPort" (or "port"); anything
// else is text, one `IPv4:port` or `name:port` a line. In the text, a UTF-8 byte-order mark,
// blank lines, lines starting with `#` and the rest of a line after ` #` are skipped; a line
// without a port, an IPv6 one or one that is no address is counted as not used.
//
// `whole`: the body came to its end. A body cut short gives the entries before the cut (a last
// line without its line end is not taken) and is not complete.
ServerListReading ReadPlainServerList(std::string_view body, bool whole);

}  // namespace velmora::discovery
