/*
 * Keeps a round's targets as entries that move from state to state, with three queues ordered by
 * time: unpaced datagrams, paced datagrams and ends of last waits. add() queues a target with a
 * numeric address through ready(); a named one follows when resolved() brings its address. due()
 * takes the earliest steps and afterSend() puts the entry's next one back, so a target has at most
 * one step queued. State changes go through setState(), which keeps the counts and the change list
 * in agreement. Answers and refusals leave the queued step behind, and dropStale() removes it once
 * it reaches the top.
 */
#include "discovery/SendSchedule.h"

#include <algorithm>

#include "discovery/ServerQuery.h"

namespace velmora::discovery {

namespace {

constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFF;

}  // namespace

bool SendSchedule::Entry::askedOn(std::uint16_t port) const {
    return sends > 0 && (port == 0 || std::find(target.ports.begin(), target.ports.end(), port) !=
                                          target.ports.end());
}

SendSchedule::SendSchedule(std::vector<ScheduledTarget> targets, SendPacer& pacer) : pacer_(pacer) {
    add(std::move(targets));
}

void SendSchedule::add(std::vector<ScheduledTarget> targets) {
    if (stopped_) {
        return;
    }
    // Targets are only appended, so an index handed out earlier keeps naming the same target.
    const std::size_t first = targets_.size();
    targets_.reserve(first + targets.size());
    for (auto& target : targets) {
        Entry entry;
        entry.target = std::move(target);
        // Set directly, not through setState(): there is no earlier state to count down from, and
        // the next loop raises the counts itself.
        entry.state = State::LookingUp;
        targets_.push_back(std::move(entry));
    }
    for (std::size_t index = first; index < targets_.size(); ++index) {
        Entry& entry = targets_[index];
        // Both counts go up before ready() can run, because setState() takes them down again. A
        // counted target without ports raises waiting to 1 here, then ends with waiting 0 and
        // silent 1.
        ++open_;
        if (entry.target.counted) {
            ++counts_.waiting;
        }
        if (const auto address = ParseIPv4(entry.target.host)) {
            ready(index, *address);
            continue;
        }
        auto& waiting = names_[entry.target.host];
        // An empty list means nobody waits for this name yet, so two targets on one host share a
        // single lookup.
        if (waiting.empty()) {
            toLookUp_.push_back(entry.target.host);
        }
        waiting.push_back(index);
    }
    // New targets begin as they are; what changed before is still to be told.
    std::erase_if(changed_, [first](std::size_t index) { return index >= first; });
    // The flag must go together with the list entry: a target still flagged but no longer listed
    // would never be reported again.
    for (std::size_t index = first; index < targets_.size(); ++index) {
        targets_[index].changed = false;
    }
}

std::size_t* SendSchedule::countOf(State state) {
    switch (state) {
        case State::LookingUp:
        case State::Waiting:
            return &counts_.waiting;
        case State::Answered:
            return &counts_.answered;
        case State::Silent:
        case State::Stopped:
            return &counts_.silent;
        case State::NameNotFound:
            return &counts_.notFound;
    }
    return nullptr;
}

void SendSchedule::setState(std::size_t index, State state) {
    Entry& entry = targets_[index];
    // Without this, a second reply from an answered target would report it as changed again.
    if (entry.state == state) {
        return;
    }
    const auto isOpen = [](State s) { return s == State::LookingUp || s == State::Waiting; };
    if (isOpen(entry.state) && !isOpen(state)) {
        --open_;
    } else if (!isOpen(entry.state) && isOpen(state)) {
        ++open_;
    }
    if (entry.target.counted) {
        // A silent target that answers late moves one from silent to answered, so the total stays
        // the same. open_ is untouched then, as neither state is open.
        --*countOf(entry.state);
        ++*countOf(state);
    }
    entry.state = state;
    if (!entry.changed) {
        entry.changed = true;
        changed_.push_back(index);
    }
}

// The target has its address: its first send is due at once, in the targets' order.
void SendSchedule::ready(std::size_t index, std::uint32_t address) {
    Entry& entry = targets_[index];
    entry.address = address;
    entry.paced = IsPacedAddress(address);
    // Servers answer a broadcast from their own addresses, so a search by sender would not find
    // this target. claim() goes through broadcasts_ separately.
    if (address == kLimitedBroadcast) {
        broadcasts_.push_back(index);
    } else {
        byAddress_.emplace(address, index);
    }
    setState(index, State::Waiting);
    // With no port there is nothing to send. No step is queued, so due() never reads from an empty
    // port list.
    if (entry.target.ports.empty()) {
        setState(index, State::Silent);
        return;
    }
    (entry.paced ? paced_ : fast_).push({TimePoint{}, index});
}

std::vector<std::string> SendSchedule::lookUpsToStart() {
    std::vector<std::string> names;
    // With 25 names the first call gives 10 and the next gives none until answers come; after
    // three answers it gives 3 more.
    while (!stopped_ && lookUpsOut_ < kParallelLookUps && nextLookUp_ < toLookUp_.size()) {
        names.push_back(toLookUp_[nextLookUp_++]);
        ++lookUpsOut_;
    }
    return names;
}

void SendSchedule::resolved(const std::string& name, std::optional<std::uint32_t> address) {
    const auto found = names_.find(name);
    if (found == names_.end()) {
        return;  // not asked, or answered before
    }
    // Taken out before the loop, so a second answer for the same name finds nothing and the
    // lookup's place is given back only once.
    const std::vector<std::size_t> waiting = std::move(found->second);
    names_.erase(found);
    if (lookUpsOut_ > 0) {
        --lookUpsOut_;
    }
    for (const std::size_t index : waiting) {
        if (targets_[index].state != State::LookingUp) {
            continue;  // stopped meanwhile
        }
        if (address) {
            ready(index, *address);
        } else {
            setState(index, State::NameNotFound);
        }
    }
}

void SendSchedule::dropStale(Steps& steps) const {
    // A priority queue shows only its top, so steps of targets that no longer wait stay inside
    // until they surface. Call this before reading a top.
    while (!steps.empty() && targets_[steps.top().target].state != State::Waiting) {
        steps.pop();
    }
}

std::vector<SendSchedule::Send> SendSchedule::due(TimePoint now, std::size_t most,
                                                  bool holdRetries) {
    std::vector<Send> sends;
    // First sends come before every retry in their queue: they are due from the start.
    const auto mayTake = [this, holdRetries](const Steps& steps) {
        return !holdRetries || targets_[steps.top().target].attempt == 0;
    };
    for (;;) {
        dropStale(endings_);
        // Ends of waits come before the check of `most`, so targets are given up even when no
        // further datagram may be taken.
        if (!holdRetries && !endings_.empty() && endings_.top().at <= now) {
            const std::size_t index = endings_.top().target;
            endings_.pop();
            setState(index, State::Silent);
            continue;
        }
        if (sends.size() >= most) {
            break;
        }
        dropStale(fast_);
        dropStale(paced_);
        const bool fast = !fast_.empty() && fast_.top().at <= now && mayTake(fast_);
        const bool paced =
            !paced_.empty() && paced_.top().at <= now && mayTake(paced_) && pacer_.mayPass(now);
        if (!fast && !paced) {
            break;
        }
        // The earlier step leaves first, and at equal times the smaller index. First sends all
        // carry the clock's zero time, so paced target 0 goes before unpaced target 1.
        Steps& from = fast && (!paced || paced_.top() > fast_.top()) ? fast_ : paced_;
        const Step step = from.top();
        from.pop();
        Entry& entry = targets_[step.target];
        // Counted for each datagram, so a target with two ports uses two places of the pacer.
        if (entry.paced) {
            pacer_.passed(now);
        }
        // Built before afterSend(), which moves the entry on to its next port or attempt.
        sends.push_back(
            {step.target, *entry.address, entry.target.ports[entry.port], entry.attempt});
        afterSend(step, now);
        lastSend_ = now;
    }
    return sends;
}

void SendSchedule::afterSend(const Step& step, TimePoint now) {
    Entry& entry = targets_[step.target];
    // A send's time is taken at its first port. `sends` then tells claim() how many elements of
    // sent[] are filled.
    if (entry.port == 0) {
        entry.sent[entry.attempt] = now;
        entry.sends = entry.attempt + 1;
    }
    Steps& steps = entry.paced ? paced_ : fast_;
    if (++entry.port < entry.target.ports.size()) {
        steps.push(step);  // the same send's next port comes next
        return;
    }
    entry.port = 0;
    // Sends at 0, 0.5 and 1.5 s put the end of the last wait at 3 s. Each wait counts from when
    // the previous send really left, so a delay by the pacer moves the later ones too.
    if (++entry.attempt < kSends) {
        steps.push({now + kRetryWaits[entry.attempt - 1], step.target});
    } else {
        endings_.push({now + kLastWait, step.target});
    }
}

void SendSchedule::refused(std::size_t target) {
    // A target that answered in the meantime keeps its answer.
    if (targets_[target].state == State::Waiting) {
        setState(target, State::Silent);
    }
}

std::optional<SendSchedule::TimePoint> SendSchedule::nextEvent(TimePoint now) {
    std::optional<TimePoint> next;
    const auto consider = [&next](TimePoint at) {
        if (!next || at < *next) {
            next = at;
        }
    };
    dropStale(fast_);
    dropStale(paced_);
    dropStale(endings_);
    if (!fast_.empty()) {
        consider(fast_.top().at);
    }
    if (!paced_.empty()) {
        // A paced step needs its own time to come and a place from the pacer, so the pacer is
        // asked from the later of now and the step's time.
        consider(std::max(paced_.top().at, pacer_.nextAllowed(std::max(paced_.top().at, now))));
    }
    if (!endings_.empty()) {
        consider(endings_.top().at);
    }
    // First sends lie at the clock's zero time, far in the past; the caller gets `now` for them.
    if (next && *next < now) {
        next = now;
    }
    return next;
}

bool SendSchedule::acceptsReplies(TimePoint now) const {
    // A finished round that never sent anything takes no replies.
    return !finished() || (lastSend_ && now - *lastSend_ < kReplyWait);
}

SendSchedule::Answer SendSchedule::claim(std::uint32_t from, std::uint16_t port, int attempt,
                                         TimePoint now) {
    Answer answer;
    if (!acceptsReplies(now)) {
        return answer;
    }
    // Two servers of one host are two targets on two ports: a reply answers the one asked on the
    // port it comes from, and only once it was asked.
    const auto [first, last] = byAddress_.equal_range(from);
    for (auto it = first; it != last; ++it) {
        const std::size_t index = it->second;
        Entry& entry = targets_[index];
        if (!entry.askedOn(port)) {
            continue;
        }
        answer.targets.push_back(index);
        // The attempt number comes from the caller, so it is checked against the sends begun
        // before it is used as an index.
        if (!answer.roundTrip && attempt >= 0 && attempt < entry.sends) {
            answer.roundTrip =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - entry.sent[attempt]);
        }
        setState(index, State::Answered);
    }
    // Targets whose names resolved late were stored late, so the map's order can differ from the
    // targets' order.
    std::sort(answer.targets.begin(), answer.targets.end());
    for (const std::size_t index : broadcasts_) {
        const Entry& entry = targets_[index];
        // The broadcast target itself stays waiting: other servers may still answer, and its
        // repeats go on.
        if (entry.askedOn(port)) {
            answer.swept = true;
            if (!answer.roundTrip && attempt >= 0 && attempt < entry.sends) {
                answer.roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(
                    now - entry.sent[attempt]);
            }
        }
    }
    return answer;
}

void SendSchedule::stop() {
    stopped_ = true;
    // A round left held would never count as finished.
    held_ = false;
    for (std::size_t index = 0; index < targets_.size(); ++index) {
        if (targets_[index].state == State::LookingUp || targets_[index].state == State::Waiting) {
            setState(index, State::Stopped);
        }
    }
    fast_ = {};
    paced_ = {};
    endings_ = {};
}

bool SendSchedule::finished() const { return open_ == 0 && !held_; }

std::vector<std::size_t> SendSchedule::takeChanged() {
    std::vector<std::size_t> changed;
    changed.swap(changed_);
    for (const std::size_t index : changed) {
        targets_[index].changed = false;
    }
    std::sort(changed.begin(), changed.end());
    return changed;
}

SendSchedule::Counts SendSchedule::counts() const { return counts_; }

}  // namespace velmora::discovery
