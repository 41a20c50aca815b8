/*
 * Recognises replies to the status query and picks the server list's values out of them by
 * counting NULs. AttemptOfReply() checks the header and tells which send was answered;
 * DecodeServerReply() skips the header unchecked, so a caller that needs to know the datagram is a
 * reply asks first.
 */
#include "discovery/ServerReply.h"

#include "discovery/ServerQuery.h"

namespace velmora::discovery {

namespace {

constexpr std::size_t kHeaderSize = 5;

// The value that ends at each even NUL, by the NUL's number; the others are not shown.
std::string* ValueEndingAt(ServerReply& reply, int nul) {
    switch (nul) {
        case 2:
            return &reply.host;
        case 4:
            return &reply.map;
        case 6:
            return &reply.version;
        case 8:
            return &reply.players;
        case 10:
            return &reply.maxPlayers;
        case 14:
            return &reply.type;
        case 16:
            return &reply.password;
        case 20:
            return &reply.port;
        default:
            return nullptr;
    }
}

}  // namespace

std::optional<int> AttemptOfReply(std::string_view datagram) {
    // Only three identifier bytes are compared, because the fourth carries the attempt: 01 gives 0
    // and 03 gives 2.
    if (datagram.size() <= kHeaderSize || datagram[0] != '\0' ||
        datagram.substr(1, 3) != kServerQuery.substr(3, 3)) {
        return std::nullopt;
    }
    const int attempt = static_cast<unsigned char>(datagram[4]) - 1;
    if (attempt < 0 || attempt > 2) {
        return std::nullopt;
    }
    return attempt;
}

bool IsReplyToQuery(std::string_view datagram) { return AttemptOfReply(datagram).has_value(); }

ServerReply DecodeServerReply(std::string_view datagram) {
    ServerReply reply;
    if (datagram.size() <= kHeaderSize) {
        return reply;
    }
    std::string token;
    int nuls = 0;
    // Text after the last NUL is never stored, so a value cut off by the datagram's end stays
    // empty.
    for (std::size_t i = kHeaderSize; i < datagram.size() && nuls < 20; ++i) {
        if (datagram[i] != '\0') {
            token += datagram[i];
            continue;
        }
        ++nuls;
        if (std::string* value = ValueEndingAt(reply, nuls)) {
            *value = std::move(token);
        }
        // This drops keys and unused values, and gives a moved-from string a known state again.
        token.clear();
    }
    return reply;
}

}  // namespace velmora::discovery
