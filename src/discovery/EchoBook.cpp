/*
 * Keeps the echoes in flight in a map by sequence number, with an index by address and a queue by
 * send time beside it. start() adds to all three; an answer, a cancel or the end of the wait goes
 * through forget(), which clears both maps and leaves the queue to be tidied later. The caller's
 * times must not go back, since the queue is in order only because entries are appended.
 */
#include "discovery/EchoBook.h"

#include <algorithm>

namespace velmora::discovery {

EchoBook::EchoBook(std::chrono::milliseconds wait) : wait_(wait) {}

std::optional<EchoBook::Started> EchoBook::start(const std::string& address, std::uint64_t waiter,
                                                 Clock::time_point now) {
    if (const auto out = byAddress_.find(address); out != byAddress_.end()) {
        bySequence_.at(out->second).waiters.push_back(waiter);
        return Started{false, out->second};
    }
    // All 65535 numbers other than 0 are out: the search below would never end.
    if (bySequence_.size() >= 0xFFFF) {
        return std::nullopt;
    }
    // Sequence numbers go round, never through 0, and one still out is not given again.
    while (next_ == 0 || bySequence_.count(next_) > 0) {
        ++next_;
    }
    const std::uint16_t sequence = next_++;
    bySequence_.emplace(sequence, Echo{address, now, {waiter}});
    byAddress_.emplace(address, sequence);
    byEnd_.emplace_back(now, sequence);
    return Started{true, sequence};
}

void EchoBook::forget(std::map<std::uint16_t, Echo>::iterator echo) {
    // The address goes first: it is read from the echo that the next line destroys.
    byAddress_.erase(echo->second.address);
    bySequence_.erase(echo);
}

void EchoBook::cancel(std::uint16_t sequence) {
    if (const auto echo = bySequence_.find(sequence); echo != bySequence_.end()) {
        forget(echo);
    }
}

std::optional<EchoBook::Finished> EchoBook::answer(std::uint16_t sequence, Clock::time_point now) {
    const auto echo = bySequence_.find(sequence);
    if (echo == bySequence_.end()) {
        return std::nullopt;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - echo->second.sent);
    // The waiters are moved out before the echo goes. With a wait of 3000, an answer after 3400 ms
    // counts as 3000.
    Finished finished{std::move(echo->second.waiters), static_cast<int>(std::clamp<std::int64_t>(
                                                           elapsed.count(), 0, wait_.count()))};
    forget(echo);
    return finished;
}

void EchoBook::dropAnswered() {
    while (!byEnd_.empty()) {
        const auto echo = bySequence_.find(byEnd_.front().second);
        // The send time tells this echo from a later one given the same number.
        if (echo != bySequence_.end() && echo->second.sent == byEnd_.front().first) {
            return;
        }
        byEnd_.pop_front();
    }
}

std::vector<std::uint64_t> EchoBook::expire(Clock::time_point now) {
    std::vector<std::uint64_t> waiters;
    // Tidying before each test leaves a live echo at the front, so the find below succeeds.
    for (dropAnswered(); !byEnd_.empty() && now >= byEnd_.front().first + wait_; dropAnswered()) {
        const auto echo = bySequence_.find(byEnd_.front().second);
        waiters.insert(waiters.end(), echo->second.waiters.begin(), echo->second.waiters.end());
        forget(echo);
        byEnd_.pop_front();
    }
    return waiters;
}

std::optional<EchoBook::Clock::time_point> EchoBook::nextEnd() {
    dropAnswered();
    if (byEnd_.empty()) {
        return std::nullopt;
    }
    return byEnd_.front().first + wait_;
}

}  // namespace velmora::discovery
