// winsock2.h comes before windows.h, and the ICMP declarations after both.
#include <winsock2.h>

#include <windows.h>

#include <ws2tcpip.h>

#include <ipexport.h>

#include <icmpapi.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/EchoSocket.h"

namespace velmora::platform {

namespace {

constexpr char kPayload[] = "velmora round-trip measurement.";
constexpr DWORD kWaitMilliseconds = 3000;

// The system's echo call waits for its reply, so each request waits on a thread of its own and
// leaves its sequence number for the caller to collect.
class WindowsEchoSocket : public EchoSocket {
public:
    explicit WindowsEchoSocket(HANDLE handle) : handle_(handle) {}
    ~WindowsEchoSocket() override {
        for (auto& thread : threads_) {
            thread.join();
        }
        IcmpCloseHandle(handle_);
    }

    bool send(std::string_view address, std::uint16_t sequence) override {
        IN_ADDR to{};
        if (InetPtonA(AF_INET, std::string(address).c_str(), &to) != 1) {
            return false;
        }
        threads_.emplace_back([this, to, sequence] {
            char reply[sizeof(ICMP_ECHO_REPLY) + sizeof kPayload + 8] = {};
            const DWORD count =
                IcmpSendEcho(handle_, to.S_un.S_addr, const_cast<char*>(kPayload), sizeof kPayload,
                             nullptr, reply, sizeof reply, kWaitMilliseconds);
            if (count > 0 && reinterpret_cast<ICMP_ECHO_REPLY*>(reply)->Status == IP_SUCCESS) {
                std::lock_guard<std::mutex> lock(mutex_);
                replies_.push_back(sequence);
            }
        });
        return true;
    }

    std::vector<std::uint16_t> takeReplies() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(replies_, {});
    }

    int readyDescriptor() const override { return -1; }

private:
    HANDLE handle_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::vector<std::uint16_t> replies_;
};

}  // namespace

std::unique_ptr<EchoSocket> OpenEchoSocket(EchoSocketKind /*kind*/) {
    HANDLE handle = IcmpCreateFile();
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::make_unique<WindowsEchoSocket>(handle);
}

}  // namespace velmora::platform
