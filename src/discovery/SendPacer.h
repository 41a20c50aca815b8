#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace velmora::discovery {

// How fast queries may leave for addresses on the Internet: a home router's flood guard and its
// NAT table take a steady stream, not a burst of a thousand datagrams. At most `perSecond` in
// any second, and at most a hundredth of that (rounded up) in any ten milliseconds, so that
// they leave evenly through the second. Zero lets everything through at once. Time is given by
// the caller.
class SendPacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kDefaultPerSecond = 500;
    // The largest rate that means anything: a faster one is no rate at all.
    static constexpr int kLargestPerSecond = 100000;

    explicit SendPacer(int perSecond = kDefaultPerSecond);

    // A rate below zero counts as zero, one above the largest as the largest.
    void setRate(int perSecond);
    int rate() const { return perSecond_; }

    // The first moment, `now` or later, at which one more datagram may leave.
    Clock::time_point nextAllowed(Clock::time_point now);
    bool mayPass(Clock::time_point now) { return nextAllowed(now) <= now; }
    // One datagram left at `now`.
    void passed(Clock::time_point now);

private:
    void forgetBefore(Clock::time_point now);
    int burst() const;

    int perSecond_;
    std::deque<Clock::time_point> lastSecond_;  // when each datagram of the last second left
};

// Whether queries to this IPv4 address (host byte order) are paced: an address on the Internet.
// The private ranges, loopback, link-local addresses and the limited broadcast are on the
// player's own network, which takes a burst.
bool IsPacedAddress(std::uint32_t address);

}  // namespace velmora::discovery
