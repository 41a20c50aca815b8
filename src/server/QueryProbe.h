#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/DatagramSocket.h"
#include "server/ServerFollower.h"

namespace velmora::server {

// The follower's probe without a window: the status query to the server's address and GameSpy
// port from a socket of its own; poll() hands the answer, when one has come from that address
// and port, to the follower.
class QueryProbe : public ServerProbe {
public:
    QueryProbe(std::uint32_t address, std::uint16_t port);
    void follow(ServerFollower& follower) { follower_ = &follower; }

    void ask() override;
    void poll();

private:
    std::unique_ptr<platform::DatagramSocket> socket_;
    std::uint32_t address_;
    std::uint16_t port_;
    ServerFollower* follower_ = nullptr;
    bool waiting_ = false;
    std::chrono::steady_clock::time_point sent_{};
};

}  // namespace velmora::server
