#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora::platform {

// ICMP echo requests, to measure a server's round-trip time without waiting for it: requests go
// out at once and their replies are collected when they are there. Requests are told apart by
// their sequence numbers.
class EchoSocket {
public:
    virtual ~EchoSocket() = default;

    // Sends one echo request to the IPv4 address (dotted text). False when the system refuses.
    virtual bool send(std::string_view address, std::uint16_t sequence) = 0;

    // The sequence numbers of the echo replies that arrived since the last call; never waits.
    virtual std::vector<std::uint16_t> takeReplies() = 0;

    // A descriptor that becomes readable when a reply may have arrived, or -1 when the caller
    // asks takeReplies() from time to time instead.
    virtual int readyDescriptor() const = 0;
};

enum class EchoSocketKind {
    Any,       // the first of the two below that the system allows
    Datagram,  // an unprivileged ICMP datagram socket (Linux, where ping_group_range allows it)
    Raw,       // a raw ICMP socket, for a process that may open one
};

// An echo socket of this process, or nothing when it may not open one. On Windows the system's
// echo call does the work and the kind is not looked at.
std::unique_ptr<EchoSocket> OpenEchoSocket(EchoSocketKind kind = EchoSocketKind::Any);

}  // namespace velmora::platform
