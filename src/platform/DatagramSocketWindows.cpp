#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/DatagramSocket.h"

namespace velmora::platform {

namespace {

constexpr int kLargest = 65536;

class WindowsDatagramSocket : public DatagramSocket {
public:
    explicit WindowsDatagramSocket(SOCKET handle) : handle_(handle) {}
    ~WindowsDatagramSocket() override {
        ::closesocket(handle_);
        ::WSACleanup();
    }

    bool send(std::uint32_t address, std::uint16_t port, std::string_view bytes) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(address);
        return ::sendto(handle_, bytes.data(), static_cast<int>(bytes.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<int>(bytes.size());
    }

    std::optional<Datagram> receive() override {
        std::string buffer(kLargest, '\0');
        sockaddr_in from{};
        int size = sizeof from;
        const int got = ::recvfrom(handle_, buffer.data(), kLargest, 0,
                                   reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0 || from.sin_family != AF_INET) {
            return std::nullopt;  // WSAEWOULDBLOCK among them: nothing has come
        }
        buffer.resize(static_cast<std::size_t>(got));
        return Datagram{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), std::move(buffer)};
    }

private:
    SOCKET handle_;
};

}  // namespace

std::unique_ptr<DatagramSocket> OpenDatagramSocket() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return nullptr;
    }
    const SOCKET handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle == INVALID_SOCKET) {
        ::WSACleanup();
        return nullptr;
    }
    u_long nonBlocking = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::ioctlsocket(handle, FIONBIO, &nonBlocking) != 0 ||
        ::bind(handle, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        ::closesocket(handle);
        ::WSACleanup();
        return nullptr;
    }
    return std::make_unique<WindowsDatagramSocket>(handle);
}

}  // namespace velmora::platform
