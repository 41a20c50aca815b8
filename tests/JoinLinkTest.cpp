/*
 * Checks ReadJoinLink against two tables, one of links it must accept and one of texts it must
 * refuse. The reading is a variant of JoinLink and JoinLinkRefusal, so a case first asserts which
 * alternative is held and then compares its value. Accepted links also go through JoinLinkOf and
 * back, which ties the writing of links to their reading.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/JoinLink.h"

namespace velmora::client {
namespace {

TEST(JoinLinkTest, AServerLinkGivesItsHostAndPort) {
    const struct {
        std::string text;
        JoinLink link;
    } cases[] = {
        {"velmora://join/10.0.0.9:5445", {"10.0.0.9", 5445}},
        {"VELMORA://Join/Arena.Example.org:5446/", {"arena.example.org", 5446}},
        {"velmora://join/localhost:1", {"localhost", 1}},
        {"velmora://join/255.255.255.255:65535", {"255.255.255.255", 65535}},
        {"velmora://join/x-1.example:5445", {"x-1.example", 5445}},
        {"velmora://join/my_host:5445", {"my_host", 5445}},
    };
    for (const auto& each : cases) {
        const JoinLinkReading read = ReadJoinLink(each.text);
        // Must stop the test on failure, as std::get below throws when the variant holds the other
        // alternative.
        ASSERT_TRUE(std::holds_alternative<JoinLink>(read)) << each.text;
        EXPECT_EQ(std::get<JoinLink>(read), each.link) << each.text;
        // Built from the expected host and port, not from the text, so a link written in another
        // case still compares equal.
        EXPECT_EQ(ReadJoinLink(JoinLinkOf(each.link.host, each.link.port)), read) << each.text;
    }
}

// A password sign outranks other faults: "?password=secret" gives carriesPassword, while "?name=x"
// is merely notALink.
TEST(JoinLinkTest, ALinkWithAnythingButItsServerIsRefused) {
    // Numeric hosts need four parts up to 255, and the 64-letter name is one past the DNS label
    // limit of 63.
    const struct {
        std::string text;
        JoinLinkRefusal why;
    } cases[] = {
        {"velmora://join/user:secret@10.0.0.9:5445", JoinLinkRefusal::carriesPassword},
        {"velmora://join/10.0.0.9:5445?password=secret", JoinLinkRefusal::carriesPassword},
        {"velmora://join/10.0.0.9:5445/?PSW=1", JoinLinkRefusal::carriesPassword},
        {"velmora://join/10.0.0.9:5445#pwd", JoinLinkRefusal::carriesPassword},
        {"velmora://@evil/join/10.0.0.9:5445", JoinLinkRefusal::carriesPassword},
        {"velmora://join/10.0.0.9:5445?name=x", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0.9", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0.9:", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0.9:0", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0.9:05445", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0.9:65536", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0.9:+5445", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0.256:5445", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0:5445", JoinLinkRefusal::notALink},
        {"velmora://join/[::1]:5445", JoinLinkRefusal::notALink},
        {"velmora://join/-bad.example:5445", JoinLinkRefusal::notALink},
        {"velmora://join/a..b:5445", JoinLinkRefusal::notALink},
        {"velmora://join/a b:5445", JoinLinkRefusal::notALink},
        {"velmora://join/a%2fb:5445", JoinLinkRefusal::notALink},
        {"velmora://join/" + std::string(64, 'a') + ":5445", JoinLinkRefusal::notALink},
        {"velmora://join/10.0.0.9:5445/extra", JoinLinkRefusal::notALink},
        {"velmora://join//10.0.0.9:5445", JoinLinkRefusal::notALink},
        {"velmora://start/10.0.0.9:5445", JoinLinkRefusal::notALink},
        {"velmora:join/10.0.0.9:5445", JoinLinkRefusal::notALink},
        {"http://join/10.0.0.9:5445", JoinLinkRefusal::notALink},
        {"--platform", JoinLinkRefusal::notALink},
        {"", JoinLinkRefusal::notALink},
    };
    for (const auto& each : cases) {
        const JoinLinkReading read = ReadJoinLink(each.text);
        ASSERT_TRUE(std::holds_alternative<JoinLinkRefusal>(read)) << each.text;
        // Tells the two reasons apart, which the check above does not.
        EXPECT_EQ(std::get<JoinLinkRefusal>(read), each.why) << each.text;
    }
}

}  // namespace
}  // namespace velmora::client
