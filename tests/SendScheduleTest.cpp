#include "discovery/SendSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "discovery/ServerQuery.h"

namespace velmora::discovery {
namespace {

using namespace std::chrono_literals;
using Clock = SendSchedule::Clock;
using State = SendSchedule::State;

// An hour past the clock's zero, so a default time_point cannot pass for the start of a run.
const Clock::time_point t0 = Clock::time_point() + 1h;

// The text must be a dotted address: the result is dereferenced unchecked, so a host name here
// would be undefined behaviour.
std::uint32_t Address(const std::string& dotted) { return *ParseIPv4(dotted); }

// Runs the schedule on a fake clock until it is over or `until`, a step at a time, as the
// window's timer would, and keeps every datagram with the moment it left.
struct Sends {
    struct Sent {
        Clock::time_point at;
        SendSchedule::Send send;
    };
    std::vector<Sent> sent;

    // Returns the last moment it ran, not `end`. An event exactly at `end` still runs, so
    // until(schedule, t0) sends all that is due at t0. Time never steps back: an event already
    // past is handled at `now`. The loop ends only if the schedule moves on after each due().
    Clock::time_point until(SendSchedule& schedule, Clock::time_point end,
                            Clock::time_point now = t0) {
        for (;;) {
            for (const auto& send : schedule.due(now)) {
                sent.push_back({now, send});
            }
            const auto next = schedule.nextEvent(now);
            if (!next || *next > end) {
                return now;
            }
            now = std::max(*next, now);
        }
    }
    std::vector<Sent> to(const std::string& address) const {
        std::vector<Sent> found;
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(found),
                     [&](const Sent& s) { return s.send.address == Address(address); });
        return found;
    }
};

TEST(SendScheduleTest, ASilentTargetIsAskedThreeTimesAsQstatDoesThenGivenUp) {
    SendPacer pacer;
    SendSchedule schedule({{"10.0.0.1", {5447, 5445}}, {"10.0.0.2", {5445}}}, pacer);
    Sends run;
    run.until(schedule, t0 + 1h);
    const auto sent = run.to("10.0.0.1");
    ASSERT_EQ(sent.size(), 6u) << "three sends on both ports";
    // Both ports are asked at the same moment in each round. The waits are 500 ms and then 1000
    // ms, so sends 4 and 5 are attempt 2 at t0 + 1500 ms.
    const Clock::time_point expected[] = {t0, t0, t0 + 500ms, t0 + 500ms, t0 + 1500ms, t0 + 1500ms};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].at, expected[i]) << i;
        EXPECT_EQ(sent[i].send.port, i % 2 == 0 ? 5447 : 5445) << i;
        EXPECT_EQ(sent[i].send.attempt, static_cast<int>(i / 2)) << i;
    }
    // The first round goes in the targets' order, each on its ports in order.
    EXPECT_EQ(run.sent[2].send.address, Address("10.0.0.2"));
    EXPECT_EQ(schedule.state(0), State::Silent);
    EXPECT_TRUE(schedule.finished());
    EXPECT_EQ(schedule.counts().silent, 2u);
    EXPECT_FALSE(schedule.nextEvent(t0 + 1h)) << "nothing left to do";
}

TEST(SendScheduleTest, AnAnswerOnEitherPortEndsTheSendsAndTimesTheSendItAnswers) {
    SendPacer pacer;
    SendSchedule schedule({{"10.0.0.1", {5447, 5445}}, {"10.0.0.2", {5447, 5445}}}, pacer);
    Sends run;
    run.until(schedule, t0 + 600ms);  // the first two sends to each
    ASSERT_EQ(run.to("10.0.0.1").size(), 4u);

    // The first send's answer, late: it is timed from the first send, not from the retry.
    const auto late = schedule.claim(Address("10.0.0.1"), 5445, 0, t0 + 700ms);
    EXPECT_EQ(late.targets, std::vector<std::size_t>{0});
    EXPECT_EQ(late.roundTrip, 700ms);
    // The retry's answer to the other, on its second port.
    const auto retried = schedule.claim(Address("10.0.0.2"), 5445, 1, t0 + 580ms);
    EXPECT_EQ(retried.roundTrip, 80ms);
    // An answer to a send that never left (forged): listed, but not timed.
    EXPECT_FALSE(schedule.claim(Address("10.0.0.2"), 5445, 2, t0 + 590ms).roundTrip);
    EXPECT_TRUE(schedule.claim(Address("10.9.9.9"), 5445, 0, t0 + 590ms).targets.empty());

    run.until(schedule, t0 + 1h, t0 + 700ms);
    EXPECT_EQ(run.to("10.0.0.1").size(), 4u) << "asked no more on either port";
    EXPECT_EQ(run.to("10.0.0.2").size(), 4u);
    EXPECT_EQ(schedule.state(0), State::Answered);
    EXPECT_EQ(schedule.counts().answered, 2u);
    EXPECT_TRUE(schedule.finished());
}

// Two servers of one host are two targets on two ports: a reply answers the one asked on the
// port it comes from, or both where the network does not tell the port; from a port nobody was
// asked on it answers nobody.
TEST(SendScheduleTest, AReplyAnswersTheTargetAskedOnItsPort) {
    SendPacer pacer;
    const struct {
        std::uint16_t from;
        std::vector<std::size_t> answered;
    } cases[] = {{5447, {1}}, {0, {0, 1}}, {6000, {}}};
    for (const auto& c : cases) {
        SendSchedule schedule({{"10.0.0.1", {5445}}, {"10.0.0.1", {5447}}}, pacer);
        ASSERT_EQ(schedule.due(t0).size(), 2u);
        const auto answer = schedule.claim(Address("10.0.0.1"), c.from, 0, t0 + 5ms);
        EXPECT_EQ(answer.targets, c.answered) << c.from;
        EXPECT_EQ(answer.claimed(), !c.answered.empty()) << c.from;
        EXPECT_EQ(schedule.state(0), c.from == 0 ? State::Answered : State::Waiting) << c.from;
    }
}

// A reply is taken only from whom the round asked, once it was asked, and only while the round
// waits for replies: anyone can send a datagram to the launcher's port, and each reply taken
// puts a row in the list and sends its sender an echo.
TEST(SendScheduleTest, OnlyTheAddressesAndPortsAskedMayAnswer) {
    SendPacer pacer(100);  // a slow pace: the public target is still to be asked at first
    auto targets = QueryTargets({"255.255.255.255"}, "5447", false);
    targets.push_back({"192.168.1.5", {5445}, true});
    targets.push_back({"198.51.100.7", {5445}, true});
    for (int i = 0; i < 3; ++i) {
        targets.push_back({"198.51.100." + std::to_string(10 + i), {5445}, true});
    }
    SendSchedule schedule(std::move(targets), pacer);
    ASSERT_EQ(schedule.due(t0).size(), 4u) << "the broadcast's two ports, the LAN host, one paced";
    const struct {
        const char* from;
        std::uint16_t port;
        std::chrono::milliseconds at;
        bool claimed;
        bool swept;
        const char* why;
    } cases[] = {
        {"192.168.1.5", 5445, 5ms, true, true, "asked, and on the network the broadcast swept"},
        {"192.168.1.5", 5447, 5ms, true, true, "the broadcast asked that port"},
        {"192.168.1.6", 5445, 5ms, true, true, "any server answers a broadcast"},
        {"192.168.1.6", 6000, 5ms, false, false, "no one was asked on that port"},
        {"198.51.100.7", 6000, 5ms, false, false, "asked, but not on that port"},
        {"198.51.100.8", 5445, 5ms, true, true, "taken by the broadcast's port alone"},
        {"198.51.100.12", 6000, 5ms, false, false, "not yet asked, and not on that port"},
    };
    for (const auto& c : cases) {
        const auto answer = schedule.claim(Address(c.from), c.port, 0, t0 + c.at);
        EXPECT_EQ(answer.claimed(), c.claimed) << c.from << ":" << c.port << ", " << c.why;
        EXPECT_EQ(answer.swept, c.swept) << c.from << ":" << c.port << ", " << c.why;
    }

    // Without a broadcast, a target not yet asked cannot have answered.
    SendPacer slow(1);
    SendSchedule unicast({{"198.51.100.7", {5445}}, {"198.51.100.9", {5445}}}, slow);
    ASSERT_EQ(unicast.due(t0).size(), 1u);
    EXPECT_FALSE(unicast.claim(Address("198.51.100.9"), 5445, 0, t0 + 1ms).claimed());
    EXPECT_EQ(unicast.state(1), State::Waiting);
    EXPECT_TRUE(unicast.claim(Address("198.51.100.7"), 5445, 0, t0 + 1ms).claimed());
}

TEST(SendScheduleTest, RepliesAreTakenWhileTheRoundRunsAndForAWhileAfterItsLastSend) {
    SendPacer pacer;
    SendSchedule schedule({{"10.0.0.1", {5445}}, {"10.0.0.2", {5445}}}, pacer);
    EXPECT_TRUE(schedule.acceptsReplies(t0)) << "it runs, though nothing has left yet";
    Sends run;
    const Clock::time_point over = run.until(schedule, t0 + 1h);
    ASSERT_TRUE(schedule.finished());
    const Clock::time_point lastSend = run.sent.back().at;
    EXPECT_EQ(over, lastSend + SendSchedule::kLastWait) << "given up at the end of the last wait";
    EXPECT_TRUE(schedule.acceptsReplies(lastSend + SendSchedule::kReplyWait - 1ms));
    EXPECT_TRUE(schedule.claim(Address("10.0.0.1"), 5445, 2, lastSend + 4s).claimed())
        << "a late answer still counts";
    EXPECT_FALSE(schedule.acceptsReplies(lastSend + SendSchedule::kReplyWait));
    EXPECT_FALSE(schedule.claim(Address("10.0.0.2"), 5445, 2, lastSend + 6s).claimed());
    EXPECT_EQ(schedule.state(1), State::Silent);
}

// While replies that have come wait to be read, a target may have answered already: its retry
// and its giving up wait, while first sends go on.
TEST(SendScheduleTest, HeldRetriesWaitForTheRepliesThatAreThere) {
    SendPacer pacer;
    SendSchedule schedule({{"10.0.0.1", {5445}}}, pacer);
    ASSERT_EQ(schedule.due(t0).size(), 1u);
    EXPECT_TRUE(schedule.due(t0 + 600ms, SIZE_MAX, true).empty()) << "the retry is held";
    EXPECT_EQ(schedule.nextEvent(t0 + 600ms), t0 + 600ms) << "and still due";
    schedule.claim(Address("10.0.0.1"), 5445, 0, t0 + 610ms);  // it was among them
    EXPECT_TRUE(schedule.due(t0 + 620ms).empty()) << "answered: not asked again";
    EXPECT_TRUE(schedule.finished());

    SendSchedule silent({{"10.0.0.2", {5445}}}, pacer);
    Sends run;
    run.until(silent, t0 + 1600ms);
    ASSERT_EQ(run.sent.size(), 3u);
    EXPECT_TRUE(silent.due(t0 + 10s, SIZE_MAX, true).empty());
    EXPECT_EQ(silent.state(0), State::Waiting) << "not given up while replies wait";
    silent.due(t0 + 10s);
    EXPECT_EQ(silent.state(0), State::Silent);
}

TEST(SendScheduleTest, AnAnswerAfterTheTargetWasGivenUpStillCounts) {
    SendPacer pacer;
    SendSchedule schedule({{"10.0.0.1", {5445}}, {"10.0.0.2", {5445}}}, pacer);
    Sends run;
    run.until(schedule, t0 + 1h);
    ASSERT_EQ(schedule.state(0), State::Silent);
    EXPECT_EQ(schedule.takeChanged(), (std::vector<std::size_t>{0, 1}));
    const auto answer = schedule.claim(Address("10.0.0.1"), 5445, 2, t0 + 3100ms);
    EXPECT_EQ(answer.roundTrip, 1600ms);
    EXPECT_EQ(schedule.state(0), State::Answered);
    EXPECT_EQ(schedule.takeChanged(), std::vector<std::size_t>{0});
    EXPECT_EQ(schedule.counts().answered, 1u);
    EXPECT_EQ(schedule.counts().silent, 1u);
}

TEST(SendScheduleTest, NamesAreLookedUpAFewAtATimeOnceEachAndADeadOneStopsNothing) {
    constexpr std::size_t kAtOnce = SendSchedule::kParallelLookUps;
    const auto name = [](std::size_t i) { return "server" + std::to_string(i) + ".example"; };
    SendPacer pacer;
    std::vector<ScheduledTarget> targets;
    // Two names more than may be looked up at once, so exactly two have to wait for a free place.
    for (std::size_t i = 0; i < kAtOnce + 2; ++i) {
        targets.push_back({name(i), {5445}});
    }
    targets.push_back({name(1), {5450}});  // the same name, on another port
    targets.push_back({"10.0.0.9", {5445}});
    // Taken before the list is moved into the schedule, after which its size can no longer be
    // relied on.
    const std::size_t address = targets.size() - 1;
    SendSchedule schedule(std::move(targets), pacer);
    EXPECT_EQ(schedule.state(0), State::LookingUp);

    const auto first = schedule.lookUpsToStart();
    ASSERT_EQ(first.size(), kAtOnce);
    EXPECT_EQ(first[0], name(0));
    EXPECT_TRUE(schedule.lookUpsToStart().empty()) << "as many out as may be";
    // The address goes out meanwhile.
    Sends run;
    // Only what is due at t0 goes out. The targets with names have no address yet and must not
    // hold up the one that has.
    run.until(schedule, t0);
    ASSERT_EQ(run.sent.size(), 1u);
    EXPECT_EQ(run.sent[0].send.target, address);

    schedule.resolved(name(0), std::nullopt);  // a name that does not resolve
    schedule.resolved(name(1), Address("203.0.113.1"));
    EXPECT_EQ(schedule.state(0), State::NameNotFound);
    // Two results, one of them a failure, free two places for the two names left. The second
    // target called name(1) starts no look-up of its own.
    EXPECT_EQ(schedule.lookUpsToStart(),
              (std::vector<std::string>{name(kAtOnce), name(kAtOnce + 1)}));
    run.until(schedule, t0 + 10ms, t0 + 10ms);
    const auto toOne = run.to("203.0.113.1");
    ASSERT_EQ(toOne.size(), 2u) << "both targets of the name, looked up once";
    EXPECT_EQ(toOne[0].send.port, 5445);
    EXPECT_EQ(toOne[1].send.port, 5450);
    EXPECT_EQ(schedule.counts().notFound, 1u);
    // Names still being looked up count as waiting too, so only the one that was not found is
    // missing from the sum.
    EXPECT_EQ(schedule.counts().waiting, schedule.size() - 1);
    EXPECT_FALSE(schedule.finished());
    schedule.resolved(name(0), Address("203.0.113.9"));  // not asked again: ignored
    EXPECT_EQ(schedule.state(0), State::NameNotFound);
}

// A search whose targets come as lists arrive: targets added while it runs are sent to in
// their turn, answered and counted, and the round ends only once no more are to come.
TEST(SendScheduleTest, TargetsAddedWhileHeldAreAskedAndTheRoundEndsWhenReleased) {
    SendPacer pacer;
    SendSchedule schedule({}, pacer);
    schedule.hold(true);
    EXPECT_FALSE(schedule.finished());
    Sends run;
    run.until(schedule, t0 + 10s);
    EXPECT_TRUE(run.sent.empty());
    schedule.add({{"10.0.0.1", {5445}}, {"10.0.0.2", {5445}}});
    schedule.add({{"10.0.0.3", {5447}}});
    run.until(schedule, t0 + 10s, t0 + 10s);
    EXPECT_EQ(run.sent.size(), 3u) << "each new target's first send at once";
    EXPECT_EQ(schedule.claim(Address("10.0.0.1"), 5445, 0, t0 + 10s + 50ms).targets.size(), 1u);
    run.until(schedule, t0 + 1h, t0 + 10s + 50ms);
    EXPECT_EQ(run.to("10.0.0.3").size(), 3u);
    EXPECT_EQ(run.to("10.0.0.1").size(), 1u);
    EXPECT_EQ(schedule.counts().answered, 1u);
    EXPECT_EQ(schedule.counts().silent, 2u);
    EXPECT_EQ(schedule.counts().total(), 3u);
    EXPECT_FALSE(schedule.finished()) << "more targets may still come";
    schedule.hold(false);
    EXPECT_TRUE(schedule.finished());

    // Stopping releases the hold, and nothing is added after it.
    SendSchedule stopped({}, pacer);
    stopped.hold(true);
    stopped.stop();
    EXPECT_TRUE(stopped.finished());
    stopped.add({{"10.0.0.4", {5445}}});
    EXPECT_EQ(stopped.size(), 0u);
}

TEST(SendScheduleTest, StoppingEndsSendsAndLookUps) {
    SendPacer pacer;
    SendSchedule schedule({{"10.0.0.1", {5445}}, {"a.example", {5445}}, {"b.example", {5445}}},
                          pacer);
    // Leaves both look-ups open and, with the run below, the address between its first send and
    // its retry, so the stop meets targets in either stage.
    ASSERT_EQ(schedule.lookUpsToStart().size(), 2u);
    Sends run;
    run.until(schedule, t0);
    schedule.stop();
    EXPECT_TRUE(schedule.finished());
    EXPECT_TRUE(schedule.due(t0 + 1h).empty());
    EXPECT_FALSE(schedule.nextEvent(t0 + 1h));
    schedule.resolved("a.example", Address("10.0.0.2"));
    EXPECT_TRUE(schedule.due(t0 + 1h).empty()) << "a name answered after the stop sends nothing";
    EXPECT_EQ(schedule.state(1), State::Stopped);
    // The counts have no class of their own for stopped targets: all three are added to the silent
    // ones, though state() tells them apart.
    EXPECT_EQ(schedule.counts().silent, 3u);
}

TEST(SendScheduleTest, OnlyCountedTargetsAreCountedAndARefusedSendGivesItsTargetUp) {
    SendPacer pacer;
    // The two targets made by QueryTargets stay out of the counts and the one added by hand is in
    // them, so total() is 1 of three. All three are sent to all the same.
    auto targets = QueryTargets({"255.255.255.255", "192.168.1.1"}, "5445", false);
    targets.push_back({"192.168.1.7", {5445}, true});
    SendSchedule schedule(std::move(targets), pacer);
    const auto first = schedule.due(t0);
    ASSERT_EQ(first.size(), 3u);
    // A refusal gives the target up at once instead of after the last wait. The counts do not
    // move, as this target is not counted.
    schedule.refused(first[0].target);
    EXPECT_EQ(schedule.state(0), State::Silent);
    EXPECT_EQ(schedule.counts().total(), 1u);
    EXPECT_EQ(schedule.counts().waiting, 1u);
    Sends run;
    run.until(schedule, t0 + 1h, t0);
    EXPECT_TRUE(run.to("255.255.255.255").empty()) << "refused: not sent again";
    // The first round was taken straight from due() and is not in `run`, so two of the three sends
    // remain to be seen.
    EXPECT_EQ(run.to("192.168.1.1").size(), 2u);
}

// The sends of a round to public addresses, as they leave: never more than the rate in any
// second, nor a hundredth of it in any ten milliseconds; addresses of the player's own network
// go at once beside them.
TEST(SendScheduleTest, SendsToTheInternetArePacedAndTheLocalNetworkIsNot) {
    struct Case {
        int rate;
        std::size_t targets;
        std::chrono::milliseconds firstRoundWithin;
    };
    // The time allowed follows from the rate: 1000 targets at 500 a second need about 2 s, and
    // three at 1 a second leave at 0, 1 and 2 s. Rate 0 means no pacing, so the whole round goes
    // at t0.
    for (const Case c : {Case{500, 1000, 2000ms}, Case{150, 300, 2000ms}, Case{50, 100, 2000ms},
                         Case{1, 3, 3000ms}, Case{0, 1000, 0ms}}) {
        SendPacer pacer(c.rate);
        std::vector<ScheduledTarget> targets;
        for (std::size_t i = 0; i < c.targets; ++i) {
            targets.push_back(
                {"198.51." + std::to_string(100 + i / 250) + "." + std::to_string(1 + i % 250),
                 {5445}});
            targets.push_back(
                {"192.168." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250), {5445}});
        }
        SendSchedule schedule(std::move(targets), pacer);
        Sends run;
        run.until(schedule, t0 + 1h);
        std::vector<Clock::time_point> paced, local;
        for (const auto& sent : run.sent) {
            (IsPacedAddress(sent.send.address) ? paced : local).push_back(sent.at);
        }
        ASSERT_EQ(paced.size(), c.targets * 3) << c.rate;
        ASSERT_EQ(local.size(), c.targets * 3) << c.rate;
        EXPECT_EQ(local.front(), t0) << c.rate;
        // Would fail if a local target had to queue behind the public one listed before it.
        EXPECT_EQ(std::count(local.begin(), local.end(), t0), static_cast<long>(c.targets))
            << "the whole local first round at once, rate " << c.rate;
        // The first round of the public ones.
        EXPECT_LE(paced[c.targets - 1] - t0, c.firstRoundWithin) << c.rate;
        // With rate 0 the limits below would be 0 as well, and every send would break them.
        if (c.rate == 0) {
            continue;
        }
        // Rate 500 gives 5 and rate 150 gives 2. Rounded down, rates 50 and 1 would give 0, which
        // would allow no send at all.
        const int slice = (c.rate + 99) / 100;  // a hundredth, rounded up
        for (std::size_t i = 0; i < paced.size(); ++i) {
            // Counts the sends from number i up to, but not including, the moment `span` later.
            // Without the 1ns taken off, two sends exactly a second apart would count as two in
            // one second and break rate 1. The binary search needs sorted times, which hold
            // because the fake clock never goes back.
            const auto inWindow = [&](std::chrono::milliseconds span) {
                return std::upper_bound(paced.begin(), paced.end(), paced[i] + span - 1ns) -
                       (paced.begin() + static_cast<long>(i));
            };
            ASSERT_LE(inWindow(1000ms), c.rate) << "rate " << c.rate << " at " << i;
            ASSERT_LE(inWindow(10ms), slice) << "rate " << c.rate << " at " << i;
        }
    }
}

TEST(SendScheduleTest, AddressesOfThePlayersOwnNetworkAreNotPaced) {
    for (const char* own : {"10.1.2.3", "127.0.0.1", "169.254.0.9", "172.16.0.1", "172.31.255.254",
                            "192.168.0.1", "255.255.255.255"}) {
        EXPECT_FALSE(IsPacedAddress(Address(own))) << own;
    }
    for (const char* internet : {"8.8.8.8", "172.32.0.1", "172.15.255.255", "192.169.0.1",
                                 "198.51.100.7", "11.0.0.1", "100.64.0.1"}) {
        EXPECT_TRUE(IsPacedAddress(Address(internet))) << internet;
    }
    // The first number becomes the highest byte, whatever the byte order of the machine.
    EXPECT_EQ(ParseIPv4("1.2.3.4"), 0x01020304u);
    EXPECT_EQ(ParseIPv4("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_FALSE(ParseIPv4("1.2.3"));
    EXPECT_FALSE(ParseIPv4("host.example"));
}

TEST(SendPacerTest, TheRateIsClampedAndZeroPassesEverything) {
    SendPacer pacer(-5);
    EXPECT_EQ(pacer.rate(), 0);
    // Each pass is reported as a real send would be, so this also shows that earlier sends never
    // add up to a limit at rate 0.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_TRUE(pacer.mayPass(t0));
        pacer.passed(t0);
    }
    pacer.setRate(1 << 30);
    EXPECT_EQ(pacer.rate(), SendPacer::kLargestPerSecond);
    // Rate 2 allows one send in ten milliseconds, (2 + 99) / 100 = 1, and two in a second. The
    // 10000 passes at rate 0 do not count against it; if they did, the next send would have to
    // wait a full second instead of 10 ms.
    pacer.setRate(2);
    pacer.passed(t0);
    EXPECT_EQ(pacer.nextAllowed(t0), t0 + 10ms);
    pacer.passed(t0 + 10ms);
    EXPECT_EQ(pacer.nextAllowed(t0 + 10ms), t0 + 1s) << "the second is full";
    // The send at t0 has just left the one-second window and the one at t0 + 10 ms is still in it,
    // so one of the two places is free.
    EXPECT_TRUE(pacer.mayPass(t0 + 1s));
}

}  // namespace
}  // namespace velmora::discovery
