/*
 * Limits a stream of datagrams by remembering when each recent one left. nextAllowed() works out
 * the wait from those times without booking anything, so the sender must call passed() for each
 * datagram that leaves. The times given to passed() must not go back: the searches here need the
 * list sorted.
 */
#include "discovery/SendPacer.h"

#include <algorithm>

namespace velmora::discovery {

namespace {

constexpr std::chrono::seconds kSecond{1};
constexpr std::chrono::milliseconds kSlice{10};

}  // namespace

SendPacer::SendPacer(int perSecond) { setRate(perSecond); }

void SendPacer::setRate(int perSecond) { perSecond_ = std::clamp(perSecond, 0, kLargestPerSecond); }

// A hundredth rounded up, and at least one: 500 gives 5, 250 gives 3, 20 gives 1.
int SendPacer::burst() const { return std::max(1, (perSecond_ + 99) / 100); }

void SendPacer::forgetBefore(Clock::time_point now) {
    while (!lastSecond_.empty() && lastSecond_.front() + kSecond <= now) {
        lastSecond_.pop_front();
    }
}

SendPacer::Clock::time_point SendPacer::nextAllowed(Clock::time_point now) {
    if (perSecond_ == 0) {
        return now;
    }
    forgetBefore(now);
    Clock::time_point allowed = now;
    const auto count = static_cast<int>(lastSecond_.size());
    if (count >= perSecond_) {
        // The second is full until enough of its datagrams are a second old.
        allowed =
            std::max(allowed, lastSecond_[static_cast<std::size_t>(count - perSecond_)] + kSecond);
    }
    // A datagram exactly ten milliseconds old no longer counts.
    const int inSlice = static_cast<int>(
        lastSecond_.end() - std::upper_bound(lastSecond_.begin(), lastSecond_.end(), now - kSlice));
    if (inSlice >= burst()) {
        allowed = std::max(
            allowed, lastSecond_[lastSecond_.size() - static_cast<std::size_t>(burst())] + kSlice);
    }
    return allowed;
}

void SendPacer::passed(Clock::time_point now) {
    // Without a rate nothing is ever removed from the list, so nothing is added.
    if (perSecond_ != 0) {
        lastSecond_.push_back(now);
    }
}

bool IsPacedAddress(std::uint32_t address) {
    const auto in = [address](std::uint32_t network, int bits) {
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (address & mask) == network;
    };
    const bool own = in(0x0A000000, 8)          // 10.0.0.0/8
                     || in(0x7F000000, 8)       // loopback
                     || in(0xA9FE0000, 16)      // link-local
                     || in(0xAC100000, 12)      // 172.16.0.0/12
                     || in(0xC0A80000, 16)      // 192.168.0.0/16
                     || address == 0xFFFFFFFF;  // the limited broadcast
    return !own;
}

}  // namespace velmora::discovery
