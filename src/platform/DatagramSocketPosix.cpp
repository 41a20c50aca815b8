/*
 * Opens a non-blocking IPv4 UDP socket and wraps its descriptor in an object that closes it when
 * destroyed. Addresses and ports are in host byte order for callers and are converted to and from
 * network order at each system call.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/DatagramSocket.h"

namespace velmora::platform {

namespace {

// Above the 65507 bytes a UDP datagram over IPv4 can carry, so recvfrom cuts none short.
constexpr std::size_t kLargest = 65536;

class PosixDatagramSocket : public DatagramSocket {
public:
    explicit PosixDatagramSocket(int descriptor) : descriptor_(descriptor) {}
    ~PosixDatagramSocket() override { ::close(descriptor_); }

    bool send(std::uint32_t address, std::uint16_t port, std::string_view bytes) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(address);
        // True means that the system took the whole datagram, not that it arrived.
        return ::sendto(descriptor_, bytes.data(), bytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(bytes.size());
    }

    std::optional<Datagram> receive() override {
        std::string buffer(kLargest, '\0');
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t got = ::recvfrom(descriptor_, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &size);
        // An empty queue and a failed call both give -1 and so read as nothing. A datagram of 0
        // bytes is still returned, with empty bytes.
        if (got < 0 || from.sin_family != AF_INET) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(got));
        return Datagram{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), std::move(buffer)};
    }

private:
    int descriptor_;
};

}  // namespace

std::unique_ptr<DatagramSocket> OpenDatagramSocket() {
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return nullptr;
    }
    // The port stays 0 from the initialisation, which makes bind pick a free one.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<PosixDatagramSocket>(descriptor);
}

}  // namespace velmora::platform
