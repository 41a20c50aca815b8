#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "discovery/SendPacer.h"
#include "discovery/ServerQuery.h"

namespace velmora::discovery {

// When each query datagram of a round leaves, as qstat sends them: every target in order on its
// ports, then again to the targets that have not answered, 0.5 s and then 1 s after the previous
// send, three sends in all; a target silent 1.5 s after its third is given up. A target that
// answered on either of its ports is not asked again on any. Names are looked up a few at a
// time, each once, and a name that does not resolve leaves the others going. Datagrams to
// addresses on the Internet pass the pacer, which the rounds of the window share; the others
// leave at once. Replies are claimed only from whom the round asked: a target's address on a port
// it was asked on, after it was asked; the limited broadcast's answers from any address on a port
// it was asked on. Time is given by the caller; nothing here sends, waits or looks up.
class SendSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    static constexpr int kSends = 3;
    // The waits after the first and after the second send.
    static constexpr std::chrono::milliseconds kRetryWaits[kSends - 1] = {
        std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    // How long an answer to the last send is waited for.
    static constexpr std::chrono::milliseconds kLastWait{1500};
    // Names looked up at once: twenty favourites by name, each answered in 0.3 s, are asked for
    // within a second.
    static constexpr int kParallelLookUps = 10;
    // How long replies are taken after the round's last send: a late answer still counts.
    static constexpr std::chrono::seconds kReplyWait{5};

    enum class State { LookingUp, Waiting, Answered, Silent, NameNotFound, Stopped };

    SendSchedule(std::vector<ScheduledTarget> targets, SendPacer& pacer);

    // The names to look up now, each once for the round and no more than a few out at a time.
    // Each is answered through resolved().
    std::vector<std::string> lookUpsToStart();
    // The name's IPv4 address (host byte order), or nothing when it does not resolve.
    void resolved(const std::string& name, std::optional<std::uint32_t> address);

    // A datagram due now: to the target's address and port, as its `attempt`-th send (0 to 2).
    struct Send {
        std::size_t target;
        std::uint32_t address;
        std::uint16_t port;
        int attempt;
    };
    // Every datagram due at `now`, in order, at most `most` of them; each counts as sent at
    // `now`. Targets whose last wait is over become silent. With `holdRetries`, only first sends
    // leave: while replies wait to be read, a target may have answered already, and neither asking
    // it again nor giving it up is due yet.
    std::vector<Send> due(TimePoint now, std::size_t most = SIZE_MAX, bool holdRetries = false);
    // A datagram that could not be sent: its target is given up.
    void refused(std::size_t target);
    // When due() has something to do next, at `now` or later; nothing while only lookups are
    // awaited, or when the round is over.
    std::optional<TimePoint> nextEvent(TimePoint now);

    // A reply from the address and port (0: the network does not tell) to the `attempt`-th send:
    // the targets at that address that were asked on that port, which count as answered from now
    // on (also those given up already), and the round trip from the send it answers when that is
    // known; `swept` when the limited broadcast was asked on that port, which any server on the
    // player's network answers from its own address. Nothing is claimed while the round takes no
    // replies.
    struct Answer {
        std::vector<std::size_t> targets;
        std::optional<std::chrono::milliseconds> roundTrip;
        bool swept = false;
        bool claimed() const { return swept || !targets.empty(); }
    };
    Answer claim(std::uint32_t from, std::uint16_t port, int attempt, TimePoint now);

    // Whether replies are taken now: while the round runs, and for the reply wait after its last
    // send.
    bool acceptsReplies(TimePoint now) const;

    // More targets, after those it has: a search whose targets come in as lists arrive.
    void add(std::vector<ScheduledTarget> targets);
    // While held, the round is not over even when every target it has is: more may come.
    void hold(bool held) { held_ = held && !stopped_; }

    // Stops sending and looking up; what has not answered yet stays as it stands.
    void stop();
    // Every target has answered, been given up or stopped, and no more are to come.
    bool finished() const;

    std::size_t size() const { return targets_.size(); }
    const ScheduledTarget& target(std::size_t index) const { return targets_[index].target; }
    State state(std::size_t index) const { return targets_[index].state; }
    // The targets whose state changed since the last call, in order.
    std::vector<std::size_t> takeChanged();

    // The counted targets, by state: answered, still to answer (looking up or waiting), silent
    // (given up) and not found.
    struct Counts {
        std::size_t answered = 0;
        std::size_t waiting = 0;
        std::size_t silent = 0;
        std::size_t notFound = 0;
        std::size_t total() const { return answered + waiting + silent + notFound; }
    };
    Counts counts() const;

private:
    struct Entry {
        ScheduledTarget target;
        State state = State::Waiting;
        std::optional<std::uint32_t> address;
        bool paced = false;
        int attempt = 0;              // the send going out next
        std::size_t port = 0;         // its port still to go
        TimePoint sent[kSends] = {};  // when each send began
        int sends = 0;                // how many sends have begun
        bool changed = false;
        bool askedOn(std::uint16_t port) const;
    };
    // A step due at a time: the next datagram of a target, or the end of its last wait.
    struct Step {
        TimePoint at;
        std::size_t target;
        bool operator>(const Step& other) const {
            return at != other.at ? at > other.at : target > other.target;
        }
    };
    using Steps = std::priority_queue<Step, std::vector<Step>, std::greater<>>;

    void setState(std::size_t index, State state);
    void ready(std::size_t index, std::uint32_t address);
    void afterSend(const Step& step, TimePoint now);
    void dropStale(Steps& steps) const;
    std::size_t* countOf(State state);

    std::vector<Entry> targets_;
    SendPacer& pacer_;
    Steps fast_;                                             // datagrams that leave at once
    Steps paced_;                                            // datagrams that pass the pacer
    Steps endings_;                                          // ends of last waits
    std::map<std::string, std::vector<std::size_t>> names_;  // names still to look up or out
    std::vector<std::string> toLookUp_;                      // in the order the names first came
    std::size_t nextLookUp_ = 0;
    std::size_t lookUpsOut_ = 0;
    std::multimap<std::uint32_t, std::size_t> byAddress_;
    std::vector<std::size_t> broadcasts_;  // targets at the limited broadcast address
    std::optional<TimePoint> lastSend_;
    std::vector<std::size_t> changed_;
    Counts counts_;
    std::size_t open_ = 0;  // targets looking up or waiting
    bool held_ = false;
    bool stopped_ = false;
};

}  // namespace velmora::discovery
