// A server's reply as the server list reads it: every value comes from inside the datagram, holds
// no NUL, and a reply built from values gives them back.
#include <string>

#include "FuzzSupport.h"
#include "discovery/ServerReply.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::discovery;
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    const ServerReply reply = DecodeServerReply(datagram);
    std::size_t total = 0;
    for (const std::string* value :
         {&reply.host, &reply.map, &reply.version, &reply.players, &reply.maxPlayers, &reply.type,
          &reply.password, &reply.port}) {
        Check(value->find('\0') == std::string::npos);
        Check(value->empty() || datagram.find(*value) != std::string::npos);
        total += value->size();
    }
    Check(total <= (size > 5 ? size - 5 : 0));
    Check(IsReplyToQuery(datagram) ==
          (size > 5 && datagram.compare(0, 5, std::string("\0\xFB\xD8\x07\x01", 5)) == 0));

    // The bytes after the header as the ten values of a reply: each comes back in its place.
    std::string values = datagram.substr(0, 40);
    std::erase(values, '\0');
    std::string built("\0\xFB\xD8\x07\x01", 5);
    for (int i = 0; i < 10; ++i) {
        built += "k" + std::to_string(i) + '\0' + values + std::to_string(i) + '\0';
    }
    const ServerReply decoded = DecodeServerReply(built);
    Check(decoded.host == values + "0" && decoded.map == values + "1" &&
          decoded.type == values + "6" && decoded.password == values + "7" &&
          decoded.port == values + "9");
    return 0;
}
