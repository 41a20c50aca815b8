#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// A UDP socket of its own, on a port the system picks, for a question sent and its answer read
// later, without waiting.
class DatagramSocket {
public:
    struct Datagram {
        std::uint32_t address = 0;  // IPv4, as its dotted text reads (10.0.0.1 is 0x0A000001)
        std::uint16_t port = 0;
        std::string bytes;
    };

    virtual ~DatagramSocket() = default;
    virtual bool send(std::uint32_t address, std::uint16_t port, std::string_view bytes) = 0;
    // The next datagram that has come, or nothing; never waits.
    virtual std::optional<Datagram> receive() = 0;
};

// Nothing when the system gives no socket.
std::unique_ptr<DatagramSocket> OpenDatagramSocket();

}  // namespace velmora::platform
