// winsock2.h comes before windows.h, and the ICMP declarations after both.
#include <winsock2.h>

#include <windows.h>

#include <ws2tcpip.h>

#include <ipexport.h>

#include <icmpapi.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/EchoSocket.h"

namespace velmora::platform {

namespace {

constexpr char kPayload[] = "velmora round-trip measurement.";
constexpr DWORD kWaitMilliseconds = 3000;
// Echoes out at once, beyond which a send is refused: each holds a reply buffer and a request
// of the system's until its reply comes or its wait ends.
constexpr std::size_t kLargestOutstanding = 4096;

// What the echoes share with the one thread that sends them and takes their replies: it
// outlives the socket while echoes are still out, so that closing the window never waits for
// them.
struct EchoState {
    HANDLE icmp = INVALID_HANDLE_VALUE;
    HANDLE wake = nullptr;  // set when a request is queued, or the socket closes
    std::mutex mutex;
    std::deque<std::pair<IPAddr, std::uint16_t>> queued;
    std::vector<std::uint16_t> replies;
    std::size_t outstanding = 0;  // queued or out
    bool closing = false;

    ~EchoState() {
        if (icmp != INVALID_HANDLE_VALUE) {
            IcmpCloseHandle(icmp);
        }
        if (wake) {
            CloseHandle(wake);
        }
    }
};

// One echo out: the system writes its reply here and calls back on the sending thread.
struct EchoOut {
    std::shared_ptr<EchoState> state;
    std::uint16_t sequence = 0;
    char reply[sizeof(ICMP_ECHO_REPLY) + sizeof kPayload + 8] = {};
};

void NTAPI EchoDone(void* context, void* /*status*/, unsigned long /*reserved*/) {
    std::unique_ptr<EchoOut> echo(static_cast<EchoOut*>(context));
    const bool answered =
        IcmpParseReplies(echo->reply, sizeof echo->reply) > 0 &&
        reinterpret_cast<const ICMP_ECHO_REPLY*>(echo->reply)->Status == IP_SUCCESS;
    const std::lock_guard<std::mutex> lock(echo->state->mutex);
    if (answered) {
        echo->state->replies.push_back(echo->sequence);
    }
    --echo->state->outstanding;
}

// The sending thread: the system's echo call answers through a callback on the thread that made
// it, whenever that thread waits alertably, so one thread serves every echo.
void SendEchoes(const std::shared_ptr<EchoState>& state) {
    for (;;) {
        WaitForSingleObjectEx(state->wake, INFINITE, TRUE);
        std::deque<std::pair<IPAddr, std::uint16_t>> requests;
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            requests.swap(state->queued);
            if (state->closing && state->outstanding == requests.size()) {
                return;  // nothing is out any more
            }
        }
        for (const auto& [to, sequence] : requests) {
            auto echo = std::make_unique<EchoOut>();
            echo->state = state;
            echo->sequence = sequence;
            const DWORD sent =
                IcmpSendEcho2(state->icmp, nullptr, reinterpret_cast<FARPROC>(&EchoDone),
                              echo.get(), to, const_cast<char*>(kPayload), sizeof kPayload, nullptr,
                              echo->reply, sizeof echo->reply, kWaitMilliseconds);
            if (sent == 0 && GetLastError() != ERROR_IO_PENDING) {
                const std::lock_guard<std::mutex> lock(state->mutex);
                --state->outstanding;  // refused: it waits for nothing
            } else {
                echo.release();  // the callback takes it back
            }
        }
        // The next wait ends with a request, or with the callbacks of echoes that are over.
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (state->closing && state->outstanding == 0) {
            return;
        }
    }
}

class WindowsEchoSocket : public EchoSocket {
public:
    explicit WindowsEchoSocket(std::shared_ptr<EchoState> state) : state_(std::move(state)) {
        std::thread(SendEchoes, state_).detach();
    }
    ~WindowsEchoSocket() override {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->closing = true;
        SetEvent(state_->wake);
    }

    bool send(std::string_view address, std::uint16_t sequence) override {
        IN_ADDR to{};
        if (InetPtonA(AF_INET, std::string(address).c_str(), &to) != 1) {
            return false;
        }
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->outstanding >= kLargestOutstanding) {
            return false;
        }
        ++state_->outstanding;
        state_->queued.emplace_back(to.S_un.S_addr, sequence);
        SetEvent(state_->wake);
        return true;
    }

    std::vector<std::uint16_t> takeReplies() override {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return std::exchange(state_->replies, {});
    }

    int readyDescriptor() const override { return -1; }

private:
    std::shared_ptr<EchoState> state_;
};

}  // namespace

std::unique_ptr<EchoSocket> OpenEchoSocket(EchoSocketKind /*kind*/) {
    auto state = std::make_shared<EchoState>();
    state->icmp = IcmpCreateFile();
    state->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (state->icmp == INVALID_HANDLE_VALUE || !state->wake) {
        return nullptr;
    }
    return std::make_unique<WindowsEchoSocket>(std::move(state));
}

}  // namespace velmora::platform
