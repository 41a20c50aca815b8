/*
 * Builds ICMP echo requests by hand, sends them over a non-blocking socket and later drains
 * whatever replies have queued up. The opener picks the socket type and passes it on as a flag,
 * which decides how received bytes are parsed and filtered. Sending keeps no record of a request,
 * so the sequence number carried in the packet is the only link between a request and its reply.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "platform/EchoSocket.h"

namespace velmora::platform {

namespace {

constexpr std::string_view kPayload = "velmora round-trip measurement.";

// Ones' complement sum over big-endian 16-bit words, inverted.
std::uint16_t Checksum(const unsigned char* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    }
    // An odd last byte counts as the high half of a word padded with zero. The packet built here
    // takes this path: 8 header bytes plus 31 of payload make 39.
    if (size % 2 != 0) {
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    }
    // One fold can carry again, hence the loop: 0x1FFFE becomes 0x10000, then 1, and the result is
    // 0xFFFE.
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

class PosixEchoSocket : public EchoSocket {
public:
    PosixEchoSocket(int fd, bool raw) : fd_(fd), raw_(raw) {
        std::random_device random;
        identifier_ = static_cast<std::uint16_t>(random());
    }
    ~PosixEchoSocket() override { ::close(fd_); }

    bool send(std::string_view address, std::uint16_t sequence) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        if (::inet_pton(AF_INET, std::string(address).c_str(), &to.sin_addr) != 1) {
            return false;
        }
        std::array<unsigned char, 8 + kPayload.size()> packet{};
        packet[0] = ICMP_ECHO;
        // A datagram socket's kernel fills in the identifier and the checksum itself.
        packet[4] = static_cast<unsigned char>(identifier_ >> 8);
        packet[5] = static_cast<unsigned char>(identifier_ & 0xFF);
        packet[6] = static_cast<unsigned char>(sequence >> 8);
        packet[7] = static_cast<unsigned char>(sequence & 0xFF);
        std::memcpy(packet.data() + 8, kPayload.data(), kPayload.size());
        // The sum has to be taken while bytes 2 and 3 are still zero, and after all other bytes
        // are set.
        const std::uint16_t sum = Checksum(packet.data(), packet.size());
        packet[2] = static_cast<unsigned char>(sum >> 8);
        packet[3] = static_cast<unsigned char>(sum & 0xFF);
        return ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(packet.size());
    }

    std::vector<std::uint16_t> takeReplies() override {
        std::vector<std::uint16_t> replies;
        std::array<unsigned char, 1500> buffer{};
        for (;;) {
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            // An empty queue ends the loop here through the non-blocking error, as does any other
            // receive error; replies gathered so far are still returned.
            if (got < 0) {
                break;
            }
            std::size_t offset = 0;
            if (raw_) {
                // A raw socket sees every ICMP message with its IP header: only our own echo
                // replies count.
                if (got < 20) {
                    continue;
                }
                // The low four bits give the IP header length in 32-bit words: 5 means the ICMP
                // header starts at byte 20.
                offset = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
            }
            if (static_cast<std::size_t>(got) < offset + 8 || buffer[offset] != ICMP_ECHOREPLY) {
                continue;
            }
            const auto identifier =
                static_cast<std::uint16_t>(buffer[offset + 4] << 8 | buffer[offset + 5]);
            // Checked for raw sockets only: on a datagram socket the kernel puts in its own
            // identifier, so a comparison with ours would drop valid replies.
            if (raw_ && identifier != identifier_) {
                continue;
            }
            replies.push_back(
                static_cast<std::uint16_t>(buffer[offset + 6] << 8 | buffer[offset + 7]));
        }
        return replies;
    }

    int readyDescriptor() const override { return fd_; }

private:
    int fd_;
    bool raw_;
    std::uint16_t identifier_ = 0;
};

}  // namespace

std::unique_ptr<EchoSocket> OpenEchoSocket(EchoSocketKind kind) {
    // Datagram is tried before raw; a specific kind skips the other pass, and Any falls through to
    // raw when the first socket cannot be opened.
    for (const bool raw : {false, true}) {
        if ((raw && kind == EchoSocketKind::Datagram) || (!raw && kind == EchoSocketKind::Raw)) {
            continue;
        }
        const int fd = ::socket(
            AF_INET, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            // Room for the replies of many servers at once: the system caps what is asked.
            const int buffer = 4 * 1024 * 1024;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
            return std::make_unique<PosixEchoSocket>(fd, raw);
        }
    }
    return nullptr;
}

}  // namespace velmora::platform
