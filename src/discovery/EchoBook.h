#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::discovery {

// The echo requests that wait for their replies. One at most is out to an address: a second ask
// for the same address waits for the echo already out, so that replies (which anyone can forge)
// never make the launcher send more than one echo at a time to anybody. Each echo is known by
// its sequence number and its own wait, which ends at a moment of its own: a sequence number that
// is given out again later never inherits an earlier echo's end. Time is given by the caller.
class EchoBook {
public:
    using Clock = std::chrono::steady_clock;

    explicit EchoBook(std::chrono::milliseconds wait);

    // An echo to the address for the waiter: a new one, to be sent with this sequence number,
    // or the one already out to the address (`send` false), whose answer counts for both.
    // Nothing when every sequence number is out.
    struct Started {
        bool send = false;
        std::uint16_t sequence = 0;
    };
    std::optional<Started> start(const std::string& address, std::uint64_t waiter,
                                 Clock::time_point now);

    // The echo with the sequence number could not be sent: it waits no more, and nor do its
    // waiters.
    void cancel(std::uint16_t sequence);

    // The reply with this sequence number: the echo's waiters, and its round trip in
    // milliseconds. Nothing for a reply that no echo waits for (a late one, a stranger's).
    struct Finished {
        std::vector<std::uint64_t> waiters;
        int milliseconds = 0;
    };
    std::optional<Finished> answer(std::uint16_t sequence, Clock::time_point now);

    // The waiters of every echo whose wait is over at `now`; each waited the whole wait.
    std::vector<std::uint64_t> expire(Clock::time_point now);

    // When the next wait ends; nothing when no echo waits.
    std::optional<Clock::time_point> nextEnd();

    bool empty() const { return bySequence_.empty(); }
    std::chrono::milliseconds wait() const { return wait_; }

private:
    struct Echo {
        std::string address;
        Clock::time_point sent;
        std::vector<std::uint64_t> waiters;
    };
    void forget(std::map<std::uint16_t, Echo>::iterator echo);
    void dropAnswered();

    std::chrono::milliseconds wait_;
    std::map<std::uint16_t, Echo> bySequence_;
    std::map<std::string, std::uint16_t> byAddress_;
    // The echoes in the order they went out, which is the order their waits end in; entries of
    // echoes answered meanwhile are dropped as they come to the front.
    std::deque<std::pair<Clock::time_point, std::uint16_t>> byEnd_;
    std::uint16_t next_ = 1;
};

}  // namespace velmora::discovery
