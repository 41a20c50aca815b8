#pragma once

#include <chrono>
#include <thread>

namespace velmora::test {

// Waits, with a generous deadline, until the condition holds; whether it does. For what another
// process or thread does in its own time.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace velmora::test
