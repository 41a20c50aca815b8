#include "discovery/EchoBook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace velmora::discovery {
namespace {

using namespace std::chrono_literals;
using Waiters = std::vector<std::uint64_t>;

TEST(EchoBookTest, AnEchoEndsByItsReplyOrItsOwnWaitWhateverItsSequenceNumberHeldBefore) {
    EchoBook book(3000ms);
    const auto t0 = EchoBook::Clock::time_point() + 1h;
    const auto first = book.start("10.0.0.1", 1, t0);
    ASSERT_TRUE(first && first->send);
    const auto answered = book.answer(first->sequence, t0 + 42ms);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->waiters, Waiters{1});
    EXPECT_EQ(answered->milliseconds, 42);
    EXPECT_FALSE(book.answer(first->sequence, t0 + 50ms)) << "answered once";

    // Every other sequence number goes out, so that the first one's number is given again.
    for (std::uint64_t i = 0; i < 0xFFFE; ++i) {
        ASSERT_TRUE(book.start("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256),
                               100 + i, t0 + 10ms));
    }
    const auto again = book.start("10.0.0.2", 2, t0 + 2000ms);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sequence, first->sequence);
    EXPECT_FALSE(book.start("10.0.0.3", 3, t0 + 2000ms)) << "every number is out";

    // The wait of the first echo of that number ends: the echo out with it now waits on.
    const Waiters ended = book.expire(t0 + 3010ms);
    EXPECT_EQ(ended.size(), 0xFFFEu) << "the others, whose waits are over";
    EXPECT_EQ(std::count(ended.begin(), ended.end(), 2u), 0) << "cut short by an earlier wait";
    EXPECT_EQ(book.nextEnd(), t0 + 5000ms);
    const auto late = book.answer(again->sequence, t0 + 2500ms);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->waiters, Waiters{2});
    EXPECT_EQ(late->milliseconds, 500);
    EXPECT_TRUE(book.empty());
    EXPECT_FALSE(book.nextEnd());
}

// Replies can be forged from any address: however many ask, one echo at a time goes to each.
TEST(EchoBookTest, OneEchoAtATimeGoesToAnAddressAndAnswersEveryoneWhoAsked) {
    EchoBook book(3000ms);
    const auto t0 = EchoBook::Clock::time_point() + 1h;
    const auto first = book.start("192.0.2.7", 1, t0);
    const auto second = book.start("192.0.2.7", 2, t0 + 100ms);
    const auto other = book.start("192.0.2.8", 3, t0 + 100ms);
    ASSERT_TRUE(first && second && other);
    EXPECT_TRUE(first->send);
    EXPECT_FALSE(second->send) << "waits for the echo already out";
    EXPECT_EQ(second->sequence, first->sequence);
    EXPECT_TRUE(other->send);
    const Waiters ended = book.expire(t0 + 3000ms);
    EXPECT_EQ(ended, (Waiters{1, 2}));
    EXPECT_TRUE(book.start("192.0.2.7", 4, t0 + 3000ms)->send) << "a new one once it is over";

    book.cancel(other->sequence);  // could not be sent
    EXPECT_FALSE(book.answer(other->sequence, t0 + 3100ms));
    EXPECT_TRUE(book.start("192.0.2.8", 5, t0 + 3100ms)->send);
}

}  // namespace
}  // namespace velmora::discovery
