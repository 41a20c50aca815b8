/*
 * Checks the steps that lead from a typed address or a list of server rows to the game's command
 * line: splitting host from port, judging addresses and ports, choosing a row and building the
 * text. An absent port (nullopt) and an empty one ("") are different values in the split and in
 * the command line, and the cases hold them apart. Each test loops over its own table or list of
 * inputs and shares no state with the others.
 */
#include "client/ClientLaunch.h"

#include <gtest/gtest.h>

#include "discovery/ServerQuery.h"

namespace velmora::client {
namespace {

TEST(ClientLaunchTest, HostAndPortSplitAtTheFirstColon) {
    struct Case {
        std::string typed, host;
        std::optional<std::string> port;
    };
    // Whatever follows the first colon is kept whole and unjudged, so "a:b:c" gives the port
    // "b:c". "host:" gives an empty port, while text without a colon gives none. Spaces are not
    // trimmed.
    const Case cases[] = {
        {"192.168.0.10:5445", "192.168.0.10", "5445"},
        {"server.example", "server.example", std::nullopt},
        {"host:", "host", ""},
        {"a:b:c", "a", "b:c"},
        {":5445", "", "5445"},
        {"  ", "  ", std::nullopt},
    };
    for (const auto& c : cases) {
        const HostAndPort split = SplitHostAndPort(c.typed);
        EXPECT_EQ(split.host, c.host) << c.typed;
        EXPECT_EQ(split.port, c.port) << c.typed;
    }
}

TEST(ClientLaunchTest, OnlyDottedNumericAddressesAndDigitPortsMakeARowUsable) {
    for (const char* address : {"192.168.0.10", "0.0.0.0", "255.255.255.255", "10.0.0.001"}) {
        EXPECT_TRUE(discovery::IsDottedIPv4(address)) << address;
    }
    for (const char* address : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.4.",
                                "a.b.c.d", "1.2.3.-4", "1234.1.1.1", " 1.2.3.4", "::1"}) {
        EXPECT_FALSE(discovery::IsDottedIPv4(address)) << address;
    }
    // Digits alone decide here, so "0" and leading zeros pass, though ParseQueryTarget refuses
    // port 0.
    for (const char* port : {"0", "5445", "0099"}) {
        EXPECT_TRUE(IsPortNumber(port)) << port;
    }
    for (const char* port : {"", "54 45", "+5445", "5445a", "-1"}) {
        EXPECT_FALSE(IsPortNumber(port)) << port;
    }
}

TEST(ClientLaunchTest, TheLastUsableTickedRowGivesHostAndPortAndAnyFreeServerDropsThePassword) {
    struct Case {
        const char* name;
        std::vector<ServerRow> rows;
        std::optional<std::string> host, port;
        bool dropPassword;
    };
    const Case cases[] = {
        {"nothing ticked", {{false, "1", "5445", "10.0.0.1"}}, std::nullopt, std::nullopt, false},
        {"ticked rows that are not usable",
         {{true, "1", "54a5", "10.0.0.1"}, {true, "1", "5445", "server.lan"}},
         std::nullopt,
         std::nullopt,
         false},
        {"the last usable one wins",
         {{true, "1", "5445", "10.0.0.1"},
          {true, "1", "5446", "10.0.0.2"},
          {false, "1", "1", "10.0.0.3"}},
         "10.0.0.2",
         "5446",
         false},
        {"a free server among them drops the password",
         {{true, "0", "5445", "10.0.0.1"}, {true, "1", "5446", "10.0.0.2"}},
         "10.0.0.2",
         "5446",
         true},
        {"only exactly 0 means free",
         {{true, "", "5445", "10.0.0.1"}, {true, "00", "5446", "10.0.0.2"}},
         "10.0.0.2",
         "5446",
         false},
        {"an unusable free row drops nothing",
         {{true, "0", "x", "10.0.0.1"}, {true, "1", "5446", "10.0.0.2"}},
         "10.0.0.2",
         "5446",
         false},
    };
    for (const auto& c : cases) {
        const auto target = TargetOfRows(c.rows);
        // Stops the test on a mismatch, so the dereferences below meet a filled host. A case that
        // sets host must set port as well.
        ASSERT_EQ(target.has_value(), c.host.has_value()) << c.name;
        if (target) {
            EXPECT_EQ(target->host, *c.host) << c.name;
            EXPECT_EQ(target->port, *c.port) << c.name;
            EXPECT_EQ(target->dropPassword, c.dropPassword) << c.name;
        }
    }
}

TEST(ClientLaunchTest, TheCommandLineHasItsPartsOnlyWhenTheyHaveValues) {
    struct Case {
        ClientLaunch launch;
        std::string line;
    };
    const std::string start =
        "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start client(";
    EXPECT_EQ(start.size(), 69u);
    // An empty password leaves out "/pwd=", but an empty port still writes "/port="; only nullopt
    // leaves that part out.
    const Case cases[] = {
        {{"192.168.0.10", "Ivan", "", "5445"}, start + "192.168.0.10/name=Ivan/port=5445)"},
        {{"h", "n", "p&w", std::nullopt}, start + "h/name=n/pwd=p&w)"},
        {{"h", "n", "", ""}, start + "h/name=n/port=)"},
        {{"a", "n", "", "b:c"}, start + "a/name=n/port=b:c)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClientCommandLine(c.launch), c.line);
    }
}

}  // namespace
}  // namespace velmora::client
