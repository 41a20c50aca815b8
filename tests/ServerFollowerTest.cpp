/*
 * Drives a ServerFollower through simulated hours without a real process, network or waiting. The
 * fixture hands it fake clocks, a counting probe, a start function that makes fake servers and a
 * sink that records its events. Tests change the fakes between ticks, and the follower reacts when
 * pass() next ticks it, so expected times count from the tick that notices a change. Checks then
 * read the recorded events, the number of servers made and the stop requests each one received.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/ServerFollower.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;
using Kind = FollowerEvent::Kind;

// The two times are independent: pass() moves only the steady one, while the minute of the day
// stays at noon until a test sets it. A long pass() therefore never reaches a scheduled restart by
// itself.
class FakeClock : public FollowerClock {
public:
    std::chrono::steady_clock::time_point now() override { return at; }
    int minuteOfDay() override { return minute; }
    std::chrono::steady_clock::time_point at{};
    int minute = 12 * 60;
};

// Asking produces no reply. A test has to call follower.answered() itself, so silence is what
// happens by default.
class FakeProbe : public ServerProbe {
public:
    void ask() override { ++asked; }
    int asked = 0;
};

class FakeServer : public platform::StartedProcess {
public:
    std::optional<int> exitStatus() override { return status; }
    // Ending shows only through exitStatus(), so the follower learns of it at a later tick, not
    // from this call.
    void stop() override {
        ++stops;
        if (stopEnds) {
            status = 1;
        }
    }
    std::vector<std::string> stillRunning() override { return {}; }
    // Empty means still running. Tests set it directly to play a server that ends by itself.
    std::optional<int> status;
    int stops = 0;
    bool stopEnds = true;
};

class ServerFollowerTest : public ::testing::Test {
protected:
    ServerFollowerTest()
        : follower(
              clock, probe,
              [this]() -> std::shared_ptr<platform::StartedProcess> {
                  if (!canStart) {
                      return nullptr;
                  }
                  // The fixture shares ownership, so the stop count of a server can still be read
                  // after it has been replaced.
                  servers.push_back(std::make_shared<FakeServer>());
                  return servers.back();
              },
              [this](const FollowerEvent& event) { events.push_back(event); }) {}

    // Moves the clock on, a tick each second as the window's timer gives them.
    void pass(std::chrono::seconds span) {
        // One large jump would give a single tick and hide what happens in between; here every
        // second is seen.
        for (std::chrono::seconds passed{0}; passed < span; passed += 1s) {
            clock.at += 1s;
            follower.tick();
        }
    }
    std::vector<Kind> kinds() const {
        std::vector<Kind> all;
        for (const FollowerEvent& event : events) {
            all.push_back(event.kind);
        }
        return all;
    }
    // Needs at least one started server, since back() on an empty vector is undefined.
    FakeServer& latest() { return *servers.back(); }

    FakeClock clock;
    FakeProbe probe;
    bool canStart = true;
    std::vector<std::shared_ptr<FakeServer>> servers;
    std::vector<FollowerEvent> events;
    // Declared last because its constructor uses the members above; it is also destroyed first,
    // while they still exist.
    ServerFollower follower;
};

// Results are minutes since midnight, sorted and without duplicates: 17:00 gives 17 * 60 + 0 =
// 1020. Blank text is a valid empty list, whereas one bad entry or a trailing comma rejects the
// whole text with nullopt.
TEST(RestartTimesTest, TimesOfDayAreReadAsTyped) {
    const struct {
        std::string text;
        std::optional<std::vector<int>> minutes;
    } cases[] = {
        {"", std::vector<int>{}},
        {"  ", std::vector<int>{}},
        {"05:00, 17:00", std::vector<int>{300, 1020}},
        {"17:00,5:00,05:00", std::vector<int>{300, 1020}},
        {"0:00\t, 23:59", std::vector<int>{0, 1439}},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"12:5", std::nullopt},
        {"123:00", std::nullopt},
        {"05:00,", std::nullopt},
        {"05:00; 06:00", std::nullopt},
        {"five", std::nullopt},
        {"-1:00", std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ReadRestartTimes(each.text), each.minutes) << each.text;
    }
}

TEST_F(ServerFollowerTest, ACrashedServerIsStartedAgainAfterFiveSeconds) {
    follower.setSettings({true, {}});
    follower.start();
    ASSERT_EQ(servers.size(), 1u);
    pass(10s);
    latest().status = 3;
    pass(1s);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::started, Kind::ended, Kind::restartPlanned}));
    EXPECT_EQ(events[1].exitStatus, 3);
    // The count already includes the planned start: one made, the next is number 2.
    EXPECT_EQ(events[2].starts, 2);
    pass(4s);
    EXPECT_EQ(servers.size(), 1u) << "not before five seconds";
    pass(1s);
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(events.back().kind, Kind::started);
    EXPECT_EQ(events.back().starts, 2);
    EXPECT_TRUE(follower.following());
}

TEST_F(ServerFollowerTest, WithoutTheRestartAnEndIsOnlySaid) {
    follower.start();
    latest().status = 0;
    pass(60s);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::started, Kind::ended}));
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_FALSE(follower.following());
}

// Three ends within two minutes are a crash loop: no more restarts. Ends further apart are not.
TEST_F(ServerFollowerTest, ACrashLoopStopsTheRestarts) {
    follower.setSettings({true, {}});
    follower.start();
    for (int end = 0; end < 2; ++end) {
        pass(70s);
        latest().status = 1;
        pass(6s);
    }
    ASSERT_EQ(servers.size(), 3u) << "ends 76 s apart: the first has left the two minutes";
    // Ends are noticed at 71, 147 and 193 s. The first and third are 122 s apart, so a restart is
    // still allowed.
    pass(40s);
    latest().status = 1;
    pass(6s);
    EXPECT_EQ(servers.size(), 4u);
    // The next end is noticed at 209 s. Together with those at 147 and 193 s it makes three within
    // 62 s.
    pass(10s);
    latest().status = 1;
    pass(1s);
    EXPECT_EQ(events.back().kind, Kind::crashLoop);
    pass(60s);
    EXPECT_EQ(servers.size(), 4u) << "no restart after the loop";
    EXPECT_FALSE(follower.following());
}

// The server is asked every 30 seconds; an answer is said, a missing one too, and three minutes
// without one restart a hung server.
TEST_F(ServerFollowerTest, AHungServerIsStoppedAndStartedAgain) {
    follower.setSettings({true, {}});
    follower.start();
    pass(29s);
    EXPECT_EQ(probe.asked, 0);
    pass(1s);
    EXPECT_EQ(probe.asked, 1);
    follower.answered(3, 32, 12ms);
    EXPECT_EQ(events.back().kind, Kind::answered);
    EXPECT_EQ(events.back().players, 3);
    EXPECT_EQ(events.back().places, 32);
    EXPECT_EQ(events.back().roundTrip, 12ms);
    // The clock reaches 65 s: the second question went out at 60 s and has stayed unanswered for
    // five.
    pass(35s);
    EXPECT_EQ(probe.asked, 2);
    EXPECT_EQ(events.back().kind, Kind::silent);
    latest().stopEnds = false;  // a hung server ends only later
    // The last answer came at 30 s, so the limit is 210 s; this stops at 209.
    pass(144s);
    EXPECT_EQ(latest().stops, 0) << "three minutes after its last answer, not before";
    pass(1s);
    EXPECT_EQ(latest().stops, 1);
    EXPECT_EQ(events.back().kind, Kind::hung);
    pass(19s);
    EXPECT_EQ(latest().stops, 1);
    // Twenty seconds after the first stop request.
    pass(1s);
    EXPECT_EQ(latest().stops, 2) << "asked again when it does not end";
    latest().status = 137;
    pass(1s);
    EXPECT_EQ(events.back().kind, Kind::restartPlanned);
    pass(5s);
    EXPECT_EQ(servers.size(), 2u);

    // Without the restart, a silent server is only said.
    follower.setSettings({false, {}});
    pass(600s);
    EXPECT_EQ(servers.size(), 2u);
    EXPECT_EQ(latest().stops, 0);
}

// At a scheduled time the server is restarted, once no one plays on it, or after 30 minutes.
TEST_F(ServerFollowerTest, AScheduledRestartWaitsForThePlayersAndNotForever) {
    follower.setSettings({false, {5 * 60}});
    clock.minute = 4 * 60 + 59;
    follower.start();
    follower.answered(2, 32, 10ms);
    clock.minute = 5 * 60;
    // The last answer named two players, so the restart that is now due is held back.
    pass(1s);
    EXPECT_EQ(events.back().kind, Kind::waitingForPlayers);
    EXPECT_EQ(latest().stops, 0);
    pass(60s);
    follower.answered(0, 32, 10ms);
    pass(1s);
    EXPECT_EQ(latest().stops, 1);
    pass(1s);
    ASSERT_EQ(servers.size(), 2u) << "started again as soon as it has ended";
    // The planned stop is followed directly by the start, with no ended event and no five-second
    // delay.
    EXPECT_EQ(kinds().end()[-2], Kind::scheduledRestart);
    EXPECT_EQ(events.back().kind, Kind::started);

    // The next day's restart, with players that stay: 30 minutes at most.
    follower.answered(5, 32, 10ms);
    clock.minute = 4 * 60 + 58;
    pass(1s);
    // 5:00 is never seen itself: the minute goes from 298 to 301, so the follower must check the
    // span between ticks.
    clock.minute = 5 * 60 + 1;  // the time passed between two looks
    pass(1s);
    EXPECT_EQ(events.back().kind, Kind::waitingForPlayers);
    // 59 turns of 30 s make 29.5 minutes; the pass after the loop completes the 30.
    for (int turn = 0; turn < 59; ++turn) {
        pass(30s);
        follower.answered(5, 32, 10ms);
    }
    EXPECT_EQ(servers.size(), 2u);
    pass(30s);
    EXPECT_EQ(servers[1]->stops, 1) << "after 30 minutes, players or not";
    pass(1s);
    EXPECT_EQ(servers.size(), 3u);

    // Midnight between two looks.
    follower.setSettings({false, {0}});
    clock.minute = 23 * 60 + 59;
    pass(1s);
    clock.minute = 1;
    // One tick stops the server and the next starts another. The five players reported for the
    // previous server must not delay this.
    pass(2s);
    EXPECT_EQ(servers.size(), 4u);
}

TEST_F(ServerFollowerTest, StopEndsTheServerAndEveryRestart) {
    follower.setSettings({true, {5 * 60}});
    follower.start();
    follower.stop();
    EXPECT_EQ(latest().stops, 1);
    pass(1s);
    EXPECT_EQ(events.back().kind, Kind::stopped);
    EXPECT_FALSE(follower.following());
    clock.minute = 5 * 60;
    pass(600s);
    EXPECT_EQ(servers.size(), 1u);

    // Stop while a restart waits.
    follower.start();
    latest().status = 1;
    pass(1s);
    EXPECT_EQ(events.back().kind, Kind::restartPlanned);
    // No server is running here, so only the pending restart is left to cancel.
    follower.stop();
    pass(60s);
    EXPECT_EQ(servers.size(), 2u);
    EXPECT_EQ(events.back().kind, Kind::stopped);

    // A script that cannot be run is said once, and nothing follows.
    canStart = false;
    follower.start();
    EXPECT_EQ(events.back().kind, Kind::notStarted);
    pass(60s);
    EXPECT_FALSE(follower.following());
}

}  // namespace
}  // namespace velmora::server
