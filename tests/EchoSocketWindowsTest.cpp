// The system's echo call on Windows, under Wine in the test command: thousands of echoes take
// one thread, each ends when its reply comes, and closing the socket waits for none of them.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/EchoSocket.h"

namespace velmora::platform {
namespace {

// The toolhelp thread snapshot covers the whole system, whatever process id is passed, so each
// entry's owner is compared with this process.
int ThreadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand, and the count would then be 0.
    entry.dwSize = sizeof entry;
    int threads = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        threads += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(snapshot);
    return threads;
}

TEST(EchoSocketWindowsTest, ThousandsOfEchoesTakeOneThreadAndEachGetsItsReply) {
    constexpr std::uint16_t kEchoes = 2000;
    auto socket = OpenEchoSocket();
    ASSERT_TRUE(socket);
    ASSERT_TRUE(socket->send("127.0.0.1", 1));
    std::vector<std::uint16_t> replies;
    // Replies pile up over the calls, so count is the running total and not the number of new
    // ones. After 20 seconds it returns without failing; the assertions that follow notice what is
    // missing.
    const auto collect = [&](std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (replies.size() < count && std::chrono::steady_clock::now() < end) {
            for (const auto sequence : socket->takeReplies()) {
                replies.push_back(sequence);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    collect(1);
    ASSERT_EQ(replies, std::vector<std::uint16_t>{1}) << "the first echo's reply";
    // Counted once the first echo has returned, so a thread that it started and that still runs
    // belongs to the baseline.
    const int threads = ThreadsOfThisProcess();

    int most = threads;
    for (std::uint16_t sequence = 2; sequence <= kEchoes + 1; ++sequence) {
        ASSERT_TRUE(socket->send("127.0.0." + std::to_string(1 + sequence % 200), sequence))
            << sequence;
        if (sequence % 100 == 0) {
            most = std::max(most, ThreadsOfThisProcess());
        }
    }
    collect(kEchoes + 1);
    most = std::max(most, ThreadsOfThisProcess());
    // Replies may arrive in any order. Sorted, they must be exactly 1 to 2001, so a lost or
    // doubled one shows.
    std::sort(replies.begin(), replies.end());
    ASSERT_EQ(replies.size(), std::size_t{kEchoes} + 1);
    for (std::uint16_t i = 0; i < replies.size(); ++i) {
        ASSERT_EQ(replies[i], i + 1);
    }
    EXPECT_LE(most, threads + 1) << "no thread of its own for an echo";
    EXPECT_FALSE(socket->send("not an address", 9));

    // Echoes still out do not hold the socket's closing.
    for (std::uint16_t sequence = 1; sequence <= 100; ++sequence) {
        socket->send("127.0.0.1", sequence);
    }
    // The clock starts after the sends, so only the closing is timed.
    const auto closing = std::chrono::steady_clock::now();
    socket.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace velmora::platform
