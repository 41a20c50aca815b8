/*
 * Measures a game server's round trip with one status query at a time and passes player counts to
 * the follower. ask() empties the socket, sends the query and notes the moment; poll(), called
 * afterwards, picks the matching reply out of what has arrived. The waiting_ flag links the two:
 * without an open query, incoming datagrams are read and dropped.
 */
#include "server/QueryProbe.h"

#include "discovery/ServerQuery.h"
#include "discovery/ServerReply.h"
#include "storage/Numbers.h"

namespace velmora::server {

QueryProbe::QueryProbe(std::uint32_t address, std::uint16_t port)
    : socket_(platform::OpenDatagramSocket()), address_(address), port_(port) {}

void QueryProbe::ask() {
    if (!socket_) {
        return;  // no answer can come: the follower says the server is silent
    }
    while (socket_->receive()) {
        // What came late is no answer to this query.
    }
    waiting_ = socket_->send(address_, port_, discovery::QueryOfAttempt(0));
    sent_ = std::chrono::steady_clock::now();
}

void QueryProbe::poll() {
    if (!socket_) {
        return;
    }
    while (const auto datagram = socket_->receive()) {
        if (!waiting_ || datagram->address != address_ || datagram->port != port_ ||
            datagram->bytes.size() > discovery::kLargestDatagram ||
            discovery::AttemptOfReply(datagram->bytes) != 0) {
            continue;  // not the answer to our query
        }
        // Cleared before the reply is handed on, so a duplicate datagram fails the check above and
        // is not counted twice.
        waiting_ = false;
        const discovery::ServerReply reply = discovery::DecodeServerReply(datagram->bytes);
        const auto number = [](const std::string& text) {
            return IsPortText(text) ? StrToInt(text) : 0;
        };
        if (follower_) {
            follower_->answered(number(reply.players), number(reply.maxPlayers),
                                std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - sent_));
        }
    }
}

}  // namespace velmora::server
