/*
 * Checks the list of recently joined servers, both as file text and in memory. RecentServersBytes
 * writes the list, ReadRecentServers reads it back and WithJoined returns it with one more join. A
 * record is a line of time, address and name split by tabs, so a tab or line break inside a field
 * must not reach the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/RecentServers.h"

namespace velmora {
namespace {

// A name is the server's bytes (here code page 1251), kept as they came.
const std::string kArena = "\xC0\xF0\xE5\xED\xE0";  // "Арена"

TEST(RecentServersTest, TheFileReadsBackAndPassesOverWhatIsNoLine) {
    const std::vector<RecentServer> servers = {{1798970000, "10.0.0.9", kArena},
                                               {1798960000, "play.example.org:5500", "Big one"},
                                               {0, "10.0.0.1", ""}};
    EXPECT_EQ(ReadRecentServers(RecentServersBytes(servers)), servers);

    // Only the first and last lines hold a whole number and a usable address; lines ending in a
    // bare \n are read too.
    const std::string mixed = "1798970000\t10.0.0.9\t" + kArena +
                              "\r\n"
                              "garbage\r\n"
                              "12x\t10.0.0.2\tbad time\n"
                              "5\t\tno address\n"
                              "5\twith space\tbad address\n"
                              "-7\t10.0.0.3\tbefore 1970 is still a time\n";
    const std::vector<RecentServer> read = ReadRecentServers(mixed);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], servers[0]);
    EXPECT_EQ(read[1].address, "10.0.0.3");
}

TEST(RecentServersTest, AJoinComesFirstOnceAndTheOldestGoBeyondFifty) {
    // Joins 0 to 59 leave 59 down to 10, newest first.
    std::vector<RecentServer> servers;
    for (int joined = 0; joined < 60; ++joined) {
        servers = WithJoined(servers, {joined, "10.0.0." + std::to_string(joined), "s"});
    }
    ASSERT_EQ(servers.size(), kRecentServers);
    EXPECT_EQ(servers.front().address, "10.0.0.59");
    EXPECT_EQ(servers.back().address, "10.0.0.10");

    servers = WithJoined(servers, {100, "10.0.0.30", "again\tand\r\nagain"});
    ASSERT_EQ(servers.size(), kRecentServers) << "the same server once";
    EXPECT_EQ(servers.front(), (RecentServer{100, "10.0.0.30", "again and  again"}));
    EXPECT_EQ(ReadRecentServers(RecentServersBytes(servers)), servers);
    EXPECT_EQ(WithJoined(servers, {1, "bad\naddress", "x"}), servers) << "no line made of it";

    std::string many;
    for (int line = 0; line < 70; ++line) {
        many += std::to_string(line) + "\t10.1.0." + std::to_string(line) + "\tx\r\n";
    }
    EXPECT_EQ(ReadRecentServers(many).size(), kRecentServers);
}

}  // namespace
}  // namespace velmora
