#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace velmora::server {

// The times of day at which a running server is restarted, as typed: "HH:MM" (or "H:MM"), 00:00
// to 23:59, separated by commas and blanks, such as "05:00, 17:00". Minutes since midnight, in
// order and each once; an empty text has none. Nothing when a part is no such time.
std::optional<std::vector<int>> ReadRestartTimes(std::string_view text);

// Where the follower reads the time: a steady clock for the waits, and the local time of day for
// the schedule. Tests pass one they move by hand.
class FollowerClock {
public:
    virtual ~FollowerClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Minutes since the local midnight, 0 to 1439.
    virtual int minuteOfDay() = 0;
};

// Asks the server with the status query on its GameSpy port, as a player's browser would; the
// answer, if one comes, is handed to ServerFollower::answered.
class ServerProbe {
public:
    virtual ~ServerProbe() = default;
    virtual void ask() = 0;
};

struct FollowerSettings {
    bool restartWhenItStops = false;  // after a crash, and when it stops answering
    std::vector<int> restartTimes;    // minutes of the day
};

// What the follower has to say, for the window's status line or the server program's log.
struct FollowerEvent {
    enum class Kind {
        started,            // a start (`starts` counts them, the first is 1)
        notStarted,         // the script could not be run: nothing more happens
        ended,              // ended without a Stop (`exitStatus`)
        restartPlanned,     // started again after kRestartDelay (`starts` is the coming one)
        crashLoop,          // ended kCrashLoopEnds times within kCrashLoopSpan: no more restarts
        answered,           // `players` of `places`, in `roundTrip`
        silent,             // did not answer the latest query
        hung,               // no answer for kHungAfter: stopped to be started again
        waitingForPlayers,  // a scheduled restart waits while `players` play
        scheduledRestart,   // stopped for a restart at a scheduled time
        stopped,            // the Stop asked for has ended it
    };
    Kind kind;
    int starts = 0;
    int exitStatus = 0;
    int players = 0;
    int places = 0;
    std::chrono::milliseconds roundTrip{0};
};

// Follows a dedicated server that the launcher started: whether it runs, whether it answers, and
// when it is to be started again, after a crash, when it hangs, or at the scheduled times. It
// does nothing by itself: whoever holds it calls tick() every second or so, and answered() with
// each answer the probe brings.
class ServerFollower {
public:
    static constexpr std::chrono::seconds kRestartDelay{5};
    static constexpr int kCrashLoopEnds = 3;
    static constexpr std::chrono::seconds kCrashLoopSpan{120};
    static constexpr std::chrono::seconds kQueryInterval{30};
    static constexpr std::chrono::seconds kAnswerWait{5};
    static constexpr std::chrono::seconds kHungAfter{180};
    static constexpr std::chrono::minutes kLongestWaitForPlayers{30};
    // How long a stop that the follower asked for may take before it is asked again.
    static constexpr std::chrono::seconds kStopWait{20};

    // Runs the server's script once; nothing when it could not be run.
    using Starter = std::function<std::shared_ptr<platform::StartedProcess>()>;
    using Told = std::function<void(const FollowerEvent&)>;

    ServerFollower(FollowerClock& clock, ServerProbe& probe, Starter starter, Told told);

    void setSettings(FollowerSettings settings);
    const FollowerSettings& settings() const { return settings_; }

    // The first start; one that runs is followed no more (the caller has stopped it).
    void start();
    // The player's Stop, or the end of the program: no restart follows.
    void stop();
    void tick();
    void answered(int players, int places, std::chrono::milliseconds roundTrip);

    // Whether a server runs or is about to be started again.
    bool following() const { return state_ != State::idle; }
    const std::shared_ptr<platform::StartedProcess>& process() const { return process_; }
    int starts() const { return starts_; }

private:
    enum class State { idle, running, stopping, waitingToRestart };
    enum class StopFor { player, hung, schedule };

    void launch();
    void ended(int status);
    void stopFor(StopFor reason);
    bool scheduledTimePassed();
    void tell(FollowerEvent::Kind kind);

    FollowerClock& clock_;
    ServerProbe& probe_;
    Starter starter_;
    Told told_;
    FollowerSettings settings_;

    State state_ = State::idle;
    StopFor stopFor_ = StopFor::player;
    std::shared_ptr<platform::StartedProcess> process_;
    int starts_ = 0;
    std::deque<std::chrono::steady_clock::time_point> ends_;  // unasked ends, latest last
    std::chrono::steady_clock::time_point restartAt_{};
    std::chrono::steady_clock::time_point stopAskedAt_{};
    std::chrono::steady_clock::time_point nextQuery_{};
    std::optional<std::chrono::steady_clock::time_point> askedAt_;  // a query awaits its answer
    std::chrono::steady_clock::time_point lastAnswer_{};
    int players_ = 0;  // in the latest answer
    std::optional<int> lastMinute_;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;  // a scheduled restart
};

}  // namespace velmora::server
