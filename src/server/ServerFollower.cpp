/*
 * Keeps a dedicated server running with a state machine that advances when its owner calls tick().
 * launch() enters running; from there a tick notices an exit, sends queries, and decides on a stop
 * because of silence or the schedule. Stopping takes two steps: stopFor() records the reason and
 * asks the process to end, and a later tick sees the exit status and lets ended() choose between
 * idle, an immediate launch and a delayed one. Answers arrive separately through answered(), which
 * refreshes the times and the player count that the next tick judges by.
 */
#include "server/ServerFollower.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace velmora::server {

namespace {

constexpr int kMinutesOfADay = 24 * 60;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Takes one or two digits, a colon and exactly two digits: "7:05" gives 7 * 60 + 5 = 425, while
// "7:5" and "24:00" give nothing. The digits are checked first because from_chars would accept a
// minus sign and stop quietly at a stray character.
std::optional<int> ReadTime(std::string_view part) {
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || part.size() != colon + 3) {
        return std::nullopt;
    }
    const std::string_view hours = part.substr(0, colon);
    const std::string_view minutes = part.substr(colon + 1);
    if (!std::all_of(hours.begin(), hours.end(), IsDigit) ||
        !std::all_of(minutes.begin(), minutes.end(), IsDigit)) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    std::from_chars(hours.data(), hours.data() + hours.size(), hour);
    std::from_chars(minutes.data(), minutes.data() + minutes.size(), minute);
    if (hour > 23 || minute > 59) {
        return std::nullopt;
    }
    return hour * 60 + minute;
}

}  // namespace

std::optional<std::vector<int>> ReadRestartTimes(std::string_view text) {
    std::vector<int> times;
    if (Trimmed(text).empty()) {
        return times;
    }
    std::size_t at = 0;
    // The bound includes text.size() so that a trailing comma is refused: for "05:00," the second
    // round starts at 6, reads an empty part and returns nothing. Without that comma, at becomes
    // size + 1 and the loop ends.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::optional<int> time = ReadTime(Trimmed(text.substr(at, comma - at)));
        if (!time) {
            return std::nullopt;
        }
        times.push_back(*time);
        at = comma + 1;
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

ServerFollower::ServerFollower(FollowerClock& clock, ServerProbe& probe, Starter starter, Told told)
    : clock_(clock), probe_(probe), starter_(std::move(starter)), told_(std::move(told)) {}

void ServerFollower::setSettings(FollowerSettings settings) { settings_ = std::move(settings); }

void ServerFollower::start() {
    // A start by hand forgets earlier ends, so old crashes do not count towards the crash loop
    // limit.
    ends_.clear();
    starts_ = 0;
    waitingSince_.reset();
    launch();
}

void ServerFollower::launch() {
    process_ = starter_();
    ++starts_;
    if (!process_) {
        state_ = State::idle;
        tell(FollowerEvent::Kind::notStarted);
        return;
    }
    const auto now = clock_.now();
    state_ = State::running;
    // A server that is still starting has not answered yet: it has until kHungAfter from now.
    lastAnswer_ = now;
    nextQuery_ = now + kQueryInterval;
    askedAt_.reset();
    players_ = 0;
    // The schedule counts from this minute, so a restart time that passed while no server ran does
    // not trigger a restart now.
    lastMinute_ = clock_.minuteOfDay();
    waitingSince_.reset();
    tell(FollowerEvent::Kind::started);
}

void ServerFollower::stop() {
    switch (state_) {
        case State::idle:
            return;
        case State::waitingToRestart:
            state_ = State::idle;
            tell(FollowerEvent::Kind::stopped);
            return;
        case State::running:
        case State::stopping:
            stopFor(StopFor::player);
            return;
    }
}

// Only asks the process to end; process_ stays set until tick() sees its exit status. A player's
// Stop during a hung or scheduled stop overwrites the reason here, and ended() then goes idle
// instead of starting again.
void ServerFollower::stopFor(StopFor reason) {
    stopFor_ = reason;
    state_ = State::stopping;
    stopAskedAt_ = clock_.now();
    process_->stop();
}

void ServerFollower::tick() {
    const auto now = clock_.now();
    if (state_ == State::idle) {
        return;
    }
    if (state_ == State::waitingToRestart) {
        if (now >= restartAt_) {
            launch();
        }
        return;
    }
    // Looked at before everything else, so that a process that has already ended is neither
    // queried nor asked to stop.
    if (const std::optional<int> status = process_->exitStatus()) {
        ended(*status);
        return;
    }
    if (state_ == State::stopping) {
        if (now - stopAskedAt_ >= kStopWait) {
            stopAskedAt_ = now;
            process_->stop();  // something kept it from ending: asked again
        }
        return;
    }
    // Must come before the next query, which overwrites askedAt_. Resetting it reports the silence
    // once per query; lastAnswer_ stays as it is, so the time towards kHungAfter keeps growing.
    if (askedAt_ && now - *askedAt_ >= kAnswerWait) {
        askedAt_.reset();
        tell(FollowerEvent::Kind::silent);
    }
    if (now >= nextQuery_) {
        probe_.ask();
        askedAt_ = now;
        nextQuery_ = now + kQueryInterval;
    }
    if (settings_.restartWhenItStops && now - lastAnswer_ >= kHungAfter) {
        stopFor(StopFor::hung);
        tell(FollowerEvent::Kind::hung);
        return;
    }
    // scheduledTimePassed() stands first because it also moves lastMinute_ on. Behind
    // waitingSince_ it would be skipped during a wait, and the next look would cover that whole
    // stretch again.
    if (scheduledTimePassed() && !waitingSince_) {
        waitingSince_ = now;
        if (players_ > 0) {
            tell(FollowerEvent::Kind::waitingForPlayers);
        }
    }
    // With nobody playing in the latest answer this holds in the same tick that set waitingSince_.
    // Otherwise it holds once an answer reports 0 players or the longest wait is over.
    if (waitingSince_ && (players_ == 0 || now - *waitingSince_ >= kLongestWaitForPlayers)) {
        waitingSince_.reset();
        stopFor(StopFor::schedule);
        tell(FollowerEvent::Kind::scheduledRestart);
    }
}

// Whether one of the restart times has come since the last look, the day's turn included.
bool ServerFollower::scheduledTimePassed() {
    const int minute = clock_.minuteOfDay();
    const int last = lastMinute_.value_or(minute);
    lastMinute_ = minute;
    if (minute == last) {
        return false;
    }
    // Both distances are taken forward from the last look, modulo a day. From 23:59 (1439) to
    // 00:01 (1) the span is 2, and a restart time of 00:00 lies 1 after, so it has come. A
    // distance of 0 is left out because the previous look already covered that minute.
    const int span = (minute - last + kMinutesOfADay) % kMinutesOfADay;
    return std::any_of(settings_.restartTimes.begin(), settings_.restartTimes.end(), [&](int time) {
        const int after = (time - last + kMinutesOfADay) % kMinutesOfADay;
        return after > 0 && after <= span;
    });
}

// The state is settled before anything is told: what is told may run the caller's event loop,
// and with it the next tick.
void ServerFollower::ended(int status) {
    const bool asked = state_ == State::stopping;
    process_.reset();
    if (asked && stopFor_ == StopFor::player) {
        state_ = State::idle;
        tell(FollowerEvent::Kind::stopped);
        return;
    }
    if (asked && stopFor_ == StopFor::schedule) {
        launch();  // at once: the restart was planned
        return;
    }
    FollowerEvent endEvent{FollowerEvent::Kind::ended};
    endEvent.starts = starts_;
    endEvent.exitStatus = status;
    std::optional<FollowerEvent> next;
    if (!settings_.restartWhenItStops) {
        state_ = State::idle;
    } else {
        const auto now = clock_.now();
        // Ends older than kCrashLoopSpan drop out first, so only recent ones count: ends at 0, 50
        // and 110 seconds make three and stop the restarts, while with ends at 0, 70 and 140 the
        // first has dropped out and two remain.
        ends_.push_back(now);
        while (!ends_.empty() && now - ends_.front() > kCrashLoopSpan) {
            ends_.pop_front();
        }
        if (static_cast<int>(ends_.size()) >= kCrashLoopEnds) {
            ends_.clear();
            state_ = State::idle;
            next = FollowerEvent{FollowerEvent::Kind::crashLoop};
        } else {
            state_ = State::waitingToRestart;
            restartAt_ = now + kRestartDelay;
            next = FollowerEvent{FollowerEvent::Kind::restartPlanned};
            next->starts = starts_ + 1;
        }
    }
    if (!told_) {
        return;
    }
    if (!asked) {
        told_(endEvent);  // a hung server's end was told as hung
    }
    if (next) {
        if (next->kind == FollowerEvent::Kind::crashLoop) {
            next->starts = starts_;
        }
        told_(*next);
    }
}

void ServerFollower::answered(int players, int places, std::chrono::milliseconds roundTrip) {
    // An answer that arrives while the server is stopping or waiting to restart must not refresh
    // the figures of the next run.
    if (state_ != State::running) {
        return;
    }
    askedAt_.reset();
    lastAnswer_ = clock_.now();
    players_ = players;
    FollowerEvent event{FollowerEvent::Kind::answered};
    event.starts = starts_;
    event.players = players;
    event.places = places;
    event.roundTrip = roundTrip;
    if (told_) {
        told_(event);
    }
}

void ServerFollower::tell(FollowerEvent::Kind kind) {
    FollowerEvent event{kind};
    event.starts = starts_;
    event.players = players_;
    if (told_) {
        told_(event);
    }
}

}  // namespace velmora::server
