/*
 * Checks server discovery from the choice of targets to the decoding of replies, then the settings
 * keys of favourites and segments and the parsing of typed targets. A search yields target texts,
 * each of which becomes a host with its query ports, and a datagram is matched to a send by the
 * identifier it echoes. Texts and Reply build the datagrams; NUL bytes are data in them, so
 * literals holding one carry the s suffix, without which the string would end at the first NUL.
 * The last test is built on Windows alone and sends a real echo to the loopback address.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "discovery/ServerQuery.h"
#include "discovery/ServerReply.h"
#include "discovery/ServerStatus.h"
#include "discovery/SettingsKeys.h"
#include "platform/EchoSocket.h"
#include "storage/Errors.h"

namespace velmora::discovery {
namespace {

using namespace std::string_literals;

// Each text followed by its NUL.
std::string Texts(std::initializer_list<std::string> texts) {
    std::string bytes;
    for (const auto& text : texts) {
        bytes += text + '\0';
    }
    return bytes;
}

// A reply as a server sends it: the type byte, the echoed identifier, then key and value pairs.
std::string Reply(std::initializer_list<std::string> values) {
    // Keys are paired with values by position. From the eleventh value on, min() holds the index
    // at 10, so further values share the key "extra" instead of reading past the array.
    static const char* const kKeys[] = {"hostname",   "mapname",  "gamever",  "numplayers",
                                        "maxplayers", "gamemode", "gametype", "password",
                                        "dedicated",  "hostport", "extra"};
    std::string bytes = "\x00\xFB\xD8\x07\x01"s;
    std::size_t i = 0;
    for (const auto& value : values) {
        bytes += std::string(kKeys[std::min<std::size_t>(i++, 10)]) + '\0' + value + '\0';
    }
    return bytes;
}

TEST(DiscoveryTest, RepliesAreDecodedByPlaceAndNothingIsReadOutsideTheDatagram) {
    struct Case {
        const char* name;
        std::string datagram;
        ServerReply reply;
    };
    // The player section follows the tenth value directly, and decoding must not let it disturb
    // the eight fields. The reply structure has no field for "dedicated", and one for the two game
    // type values, so the last two fields come from the eighth and tenth values.
    const std::string full =
        Reply({"Arena", "mp_pool", "1.0", "3", "32", "ah", "ah", "1", "1", "5445"}) +
        "\x00\x02player_\x00\x00Ivan\x00"s;
    // A value counts only when its closing NUL is present. The second case ends after "mp_", and
    // the map comes out empty rather than as that fragment.
    const Case cases[] = {
        {"a full reply, with the player section after it",
         full,
         {"Arena", "mp_pool", "1.0", "3", "32", "ah", "1", "5445"}},
        {"cut inside a value",
         full.substr(0, full.find("mp_pool") + 3),
         {"Arena", "", "", "", "", "", "", ""}},
        {"fewer than ten values: the rest is empty, not another server's",
         Reply({"Beta", "mp_bath", "1.0", "1", "16"}),
         {"Beta", "mp_bath", "1.0", "1", "16", "", "", ""}},
        {"no NUL at all", "\x00\xFB\xD8\x07\x01hostname"s, {}},
        {"Cyrillic bytes of the host name pass unchanged",
         Reply({"\xC0\xF0\xE5\xED\xE0", "m", "v", "1", "2", "dm", "dm", "0", "1", "5447"}),
         {"\xC0\xF0\xE5\xED\xE0", "m", "v", "1", "2", "dm", "0", "5447"}},
        {"the header alone", "\x00\xFB\xD8\x07\x01"s, {}},
    };
    for (const auto& c : cases) {
        const ServerReply reply = DecodeServerReply(c.datagram);
        EXPECT_EQ(reply.host, c.reply.host) << c.name;
        EXPECT_EQ(reply.map, c.reply.map) << c.name;
        EXPECT_EQ(reply.version, c.reply.version) << c.name;
        EXPECT_EQ(reply.players, c.reply.players) << c.name;
        EXPECT_EQ(reply.maxPlayers, c.reply.maxPlayers) << c.name;
        EXPECT_EQ(reply.type, c.reply.type) << c.name;
        EXPECT_EQ(reply.password, c.reply.password) << c.name;
        EXPECT_EQ(reply.port, c.reply.port) << c.name;
    }
}

TEST(DiscoveryTest, OnlyAnAnswerToOneOfOurSendsIsAReplyAndTellsWhichSend) {
    // Attempts count from 0, and the identifier ending in 01, which Reply writes, belongs to the
    // first send.
    EXPECT_EQ(AttemptOfReply(Reply({"Arena"})), 0);
    EXPECT_EQ(QueryOfAttempt(0), kServerQuery) << "the first send is the classic query";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string query = QueryOfAttempt(attempt);
        // The size is asserted first because substr(7) throws on a shorter string. The two
        // comparisons below leave index 6, the last byte of the identifier, as the one place where
        // sends may differ.
        ASSERT_EQ(query.size(), kServerQuery.size());
        EXPECT_EQ(query.substr(0, 6), kServerQuery.substr(0, 6));
        EXPECT_EQ(query.substr(7), kServerQuery.substr(7));
        // A server echoes the identifier of the query it answers.
        const std::string reply = "\x00"s + query.substr(3, 4) + "x";
        // The "x" matters: it makes six bytes, while a datagram of the five header bytes alone is
        // not accepted as a reply.
        EXPECT_EQ(AttemptOfReply(reply), attempt);
        EXPECT_TRUE(IsReplyToQuery(reply));
    }
    for (const std::string& datagram : {
             "\x00\xFB\xD8\x07\x01"s,              // five bytes
             ""s, "\x00"s,                         // fewer
             "\x01\xFB\xD8\x07\x01hostname\x00"s,  // another reply type
             "\x00\xFB\xD8\x07\x04hostname\x00"s,  // an identifier of no send of ours
             "\x00\xFB\xD8\x07\x00hostname\x00"s, "\x00\xFB\xD9\x07\x01hostname\x00"s,
             std::string(kServerQuery),  // a query, as a broadcast brings back
         }) {
        // The size is printed instead of the datagram, whose NUL and control bytes would be
        // unreadable in the output.
        EXPECT_FALSE(IsReplyToQuery(datagram)) << datagram.size();
        // This tests for an absent value, not for zero: an optional holding attempt 0 is true.
        EXPECT_FALSE(AttemptOfReply(datagram)) << datagram.size();
    }
}

TEST(DiscoveryTest, EachTargetIsQueriedOnTheGameSpyPortAndThenOn5445) {
    using Ports = std::vector<std::uint16_t>;
    const Lines targets = {"10.0.0.1", "server.lan"};
    const auto two = QueryTargets(targets, "5447");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].host, "10.0.0.1");
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(two[0].ports, (Ports{5447, 5445}));
    EXPECT_EQ(two[1].host, "server.lan");
    EXPECT_EQ(two[1].ports, (Ports{5447, 5445}));
    EXPECT_TRUE(two[1].counted);
    EXPECT_FALSE(QueryTargets(targets, "5447", false)[0].counted);
    // When the given port is 5445 already, the list holds it once, so the target is not asked
    // twice on the same port.
    EXPECT_EQ(QueryTargets(targets, "5445")[0].ports, Ports{5445});
    EXPECT_EQ(QueryTargets(targets, "05445")[0].ports, Ports{5445}) << "the comparison is numeric";
    // Text that is no number raises ConvertError, while a number outside the port range, such as
    // 70000, is expected as Error. The port is judged only when there is a target to use it, as
    // the empty list shows.
    EXPECT_THROW(QueryTargets(targets, ""), ConvertError);
    EXPECT_THROW(QueryTargets(targets, "port"), ConvertError);
    EXPECT_THROW(QueryTargets(targets, "70000"), Error);
    EXPECT_TRUE(QueryTargets({}, "port").empty()) << "no target, nothing to fail";
    EXPECT_EQ(QueryPortNumber("5445"), 5445);
    EXPECT_THROW(QueryPortNumber("70000"), Error);
    EXPECT_THROW(QueryPortNumber("-1"), Error);

    // A target with a port of its own is asked on that port alone, and never looked up as a name.
    const auto own = QueryTargets({"1.2.3.4:5450", "server.lan"}, "5447");
    // The port 5450 in the text replaces both usual ports, 5447 and 5445, for that target; its
    // neighbour is unaffected.
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].host, "1.2.3.4");
    EXPECT_EQ(own[0].ports, Ports{5450});
    EXPECT_EQ(own[1].host, "server.lan");
}

TEST(DiscoveryTest, ASearchGoesToTheAddressOrTheWholeNetworkAndThenToTheFavourites) {
    // The arguments are the by-address choice, the typed address, the segments and the favourites.
    // With the choice on, the segments are ignored; with it off, the typed address is.
    const Lines byAddress = TargetsOfSearch({true, "server.lan", {"10.0.0.x"}, {"1.2.3.4"}});
    EXPECT_EQ(byAddress, (Lines{"server.lan", "1.2.3.4"}));

    const Lines network =
        TargetsOfSearch({false, "ignored", {"192.168.1.x", "10.0.0.0"}, {"1.2.3.4", "5.6.7.8"}});
    // The order is the broadcast at 0, the first segment at 1 to 254, the second at 255 to 508 and
    // the favourites from 509, 511 targets in all. Addresses ending in 0 and 255 are left out of
    // each segment.
    ASSERT_EQ(network.size(), 1u + 254 + 254 + 2);
    EXPECT_EQ(network[0], "255.255.255.255");
    EXPECT_EQ(network[1], "192.168.1.1");
    EXPECT_EQ(network[254], "192.168.1.254");
    EXPECT_EQ(network[255], "10.0.0.1") << "whatever the last character is";
    EXPECT_EQ(network[509], "1.2.3.4");
    EXPECT_EQ(TargetsOfSearch({false, "", {}, {}}), Lines{"255.255.255.255"});
    // Equal segments are not merged: ten of them give 1 + 10 * 254 = 2541 targets.
    EXPECT_EQ(QueryTargets(TargetsOfSearch({false, "", Lines(10, "127.0.0.x"), {}}), "5447").size(),
              2541u);
}

TEST(DiscoveryTest, TheRulesPlayersAndTeamsOfAReplyAreDecodedAsFarAsTheyAreWhole) {
    // The sections after the values: an empty key, then the players and the teams, each with its
    // 16-bit count, its field names closed by an empty one, and its rows.
    const std::string values = Reply({"Arena", "mp_pool", "1.0", "2", "32"});
    // The count has its high byte first, so 00 02 announces two rows of three fields. The empty
    // text closes the field names, and the rows follow without any separator of their own.
    const std::string players = "\x00\x02"s + Texts({"player_", "score_", "ping_", "", "Ivan", "12",
                                                     "40", "\xC8\xE3\xEE", "-1", "3000"});
    const std::string teams =
        "\x00\x02"s + Texts({"team_t", "score_t", "", "Red", "3", "Blue", "5"});
    const std::string whole = values + '\0' + players + teams;
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::string datagram;
        std::size_t rules;
        Rows players, teams;
    };
    const Rows allPlayers = {{"Ivan", "12", "40"}, {"\xC8\xE3\xEE", "-1", "3000"}};
    const Rows allTeams = {{"Red", "3"}, {"Blue", "5"}};
    // Only whole rows survive a cut. Dropping three bytes leaves "30" of "3000" without its NUL,
    // so the second player vanishes entirely and Ivan stays. A count is an upper limit, not a
    // promise: 9 with two rows sent gives two. With no field names even a count of 65535 yields no
    // rows, and the teams are still read from the right place.
    const Case cases[] = {
        {"a whole reply", whole, 5, allPlayers, allTeams},
        {"no sections after the values", values + '\0', 5, {}, {}},
        {"no empty key either", values, 5, {}, {}},
        {"cut inside a value", values.substr(0, values.size() - 2), 4, {}, {}},
        {"cut inside the second player",
         values + '\0' + players.substr(0, players.size() - 3),
         5,
         {{"Ivan", "12", "40"}},
         {}},
        {"cut inside the teams' count", values + '\0' + players + "\x00"s, 5, allPlayers, {}},
        {"a count larger than the rows sent",
         values + '\0' + "\x00\x09"s + players.substr(2),
         5,
         allPlayers,
         {}},
        {"fields without rows",
         values + '\0' + "\x00\x00player_\x00\x00"s + teams,
         5,
         {},
         allTeams},
        {"a count without fields", values + '\0' + "\xFF\xFF\x00"s + teams, 5, {}, allTeams},
        {"the header alone", "\x00\xFB\xD8\x07\x01"s, 0, {}, {}},
    };
    for (const auto& c : cases) {
        // The same decoder must return normally for the damaged datagrams, giving empty tables
        // where a section is missing.
        const ServerStatus status = DecodeServerStatus(c.datagram);
        EXPECT_EQ(status.rules.size(), c.rules) << c.name;
        EXPECT_EQ(status.players.rows, c.players) << c.name;
        EXPECT_EQ(status.teams.rows, c.teams) << c.name;
    }
    const ServerStatus status = DecodeServerStatus(whole);
    // Rules keep the order of the datagram, so front and back are the first and last pairs sent.
    EXPECT_EQ(status.rules.front(), (std::pair<std::string, std::string>{"hostname", "Arena"}));
    EXPECT_EQ(status.rules.back(), (std::pair<std::string, std::string>{"maxplayers", "32"}));
    EXPECT_EQ(status.players.fields, (std::vector<std::string>{"player_", "score_", "ping_"}));
    EXPECT_EQ(status.teams.fields, (std::vector<std::string>{"team_t", "score_t"}));
}

TEST(DiscoveryTest, DistinctNamesGetKeysThatDifferInMoreThanLetterCase) {
    struct Case {
        std::string name, key;
    };
    // A name with capitals gets "~" and their byte positions, counted from 0: in "Arena [RU]" they
    // are 0, 7 and 8. A name that an INI key could not hold as it stands, or that contains "~",
    // becomes "~" and the hex of its bytes, so "a=b" gives 61 3D 62. Hex tells letter case apart
    // by value: "A~0" starts with 41, "a~0" with 61.
    const Case cases[] = {
        {"arena", "arena"},
        {"Arena", "Arena~0"},
        {"ARENA", "ARENA~0.1.2.3.4"},
        {"Arena [RU]", "Arena [RU]~0.7.8"},
        {"\xE0\xF0\xE5\xED\xE0", "\xE0\xF0\xE5\xED\xE0"},            // арена
        {"\xC0\xF0\xE5\xED\xE0", "\xC0\xF0\xE5\xED\xE0~0"},          // Арена
        {"\xC0\xD0\xC5\xCD\xC0", "\xC0\xD0\xC5\xCD\xC0~0.1.2.3.4"},  // АРЕНА
        {"\xA8\xEB\xEA\xE0", "\xA8\xEB\xEA\xE0~0"},                  // Ёлка
        {"", "~"},
        {"a=b", "~613D62"},
        {"[x]", "~5B785D"},
        {";x", "~3B78"},
        {"a\r\nb", "~610D0A62"},
        {" x", "~2078"},
        {"x ", "~7820"},
        {"~41", "~7E3431"},  // a plain "~" name never meets an encoded one
        {"A~0", "~417E30"},  // nor one with capitals
        {"a~0", "~617E30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsKeyOfName(c.name), c.key) << c.name;
        // The key must be reversible, since the name is recovered from it alone.
        EXPECT_EQ(NameOfSettingsKey(c.key), c.name) << "the name back from its key";
    }
    // "~4" has half a byte, "~ZZ" is not hex and "Arena~" lists no positions, so none of them is
    // decoded.
    for (const char* older : {"Arena", "a~b", "~4", "~ZZ", "Arena~"}) {
        EXPECT_EQ(NameOfSettingsKey(older), older) << "a key of no known form shows as it is";
    }
    EXPECT_EQ(SegmentKey("192.168.1.x"), "Segm_192.168.1.x");
    // Positions are counted in the segment's text, not in the whole key: X is at 10 there, and the
    // capital S of the prefix is not listed.
    EXPECT_EQ(SegmentKey("192.168.1.X"), "Segm_192.168.1.X~10");
    EXPECT_EQ(SegmentKey("10.0=0.x"), "Segm_~31302E303D302E78");
}

// Servers that report the same name keep a favourite each: the key holds the address too, and
// the name comes back from it, from a key of today's form and from an earlier version's alike.
TEST(DiscoveryTest, AFavouritesKeyHoldsItsNameAndItsAddress) {
    struct Case {
        std::string name, address, key;
    };
    // The part before "@" is the key of the name, and the address after it is put in lower case.
    // When name and address are equal, the address is not added a second time.
    const Case cases[] = {
        {"Twin", "10.0.0.1", "Twin~0@10.0.0.1"},
        {"Twin", "10.0.0.2", "Twin~0@10.0.0.2"},
        {"twin", "Game.Example.org", "twin@game.example.org"},
        {"a@10.0.0.1", "10.0.0.1", "a@10.0.0.1@10.0.0.1"},
        {"a=b", "10.0.0.1", "~613D62@10.0.0.1"},
        {"10.0.0.9", "10.0.0.9", "10.0.0.9"},  // typed: the address alone
        {"10.0.0.9:5447", "10.0.0.9:5447", "10.0.0.9:5447"},
        {"Game.org", "Game.org", "Game.org~0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FavouriteKey(c.name, c.address), c.key) << c.name;
        EXPECT_EQ(NameOfFavouriteKey(c.key, c.address), c.name) << c.key;
        EXPECT_FALSE(TodaysFavouriteKey(c.key)) << "taken for an earlier version's: " << c.key;
    }
    EXPECT_EQ(NameOfFavouriteKey("Alpha~0", "10.0.0.1"), "Alpha") << "an earlier version's";
    EXPECT_EQ(NameOfFavouriteKey("Alpha", "10.0.0.1"), "Alpha");
    EXPECT_EQ(NameOfFavouriteKey("Twin~0@10.0.0.1", "10.0.0.2"), "Twin~0@10.0.0.1")
        << "another address: a key of no known form shows as it is";
}

TEST(DiscoveryTest, ATypedTargetIsAHostNameOrAnAddressWithAPortOfItsOwn) {
    struct Case {
        const char* text;
        std::optional<std::string> host, port;
    };
    const Case valid[] = {
        {"1.2.3.4", "1.2.3.4", std::nullopt},
        {"1.2.3.4:5445", "1.2.3.4", "5445"},
        {"game.example.org", "game.example.org", std::nullopt},
        {"my_server-2.lan:65535", "my_server-2.lan", "65535"},
        {"localhost", "localhost", std::nullopt},
    };
    for (const auto& c : valid) {
        // The assertion guards the dereferences that follow, since a refused text gives no target.
        const auto target = ParseQueryTarget(c.text);
        ASSERT_TRUE(target) << c.text;
        EXPECT_EQ(target->host, c.host) << c.text;
        EXPECT_EQ(target->port, c.port) << c.text;
    }
    for (const char* text : {"", "1.2.3.4:", "1.2.3.4:0", "1.2.3.4:65536", "1.2.3.4:54a",
                             "1.2.3.4:5445:1", "1.2.3.999", "1.2.3", "-bad.org", "bad-.org", "a..b",
                             "a.b.", "two words", "сервер.рф", ":5445", "a/b"}) {
        EXPECT_FALSE(ParseQueryTarget(text)) << text;
    }
    // DNS limits a label to 63 characters, so these two calls stand on either side of that limit.
    EXPECT_FALSE(IsHostName(std::string(64, 'a'))) << "a label of 64";
    EXPECT_TRUE(IsHostName(std::string(63, 'a') + ".org"));
}

TEST(DiscoveryTest, KeysThatEarlierVersionsGaveNamesWithCapitalsGetTodaysForm) {
    struct Case {
        std::string stored;
        std::optional<std::string> favourite, segment;
    };
    // An absent result means the stored key needs no change. "Segm_192.168.1.X" gives different
    // results because a favourite counts the prefix, putting S at 0 and X at 15, while a segment
    // counts after it and finds X at 10.
    const Case cases[] = {
        {"Arena", "Arena~0", std::nullopt},
        {"\xC0\xF0\xE5\xED\xE0", "\xC0\xF0\xE5\xED\xE0~0", std::nullopt},
        {"arena", std::nullopt, std::nullopt},
        {"Arena~0", std::nullopt, std::nullopt},  // today's form already
        {"~417265", std::nullopt, std::nullopt},
        {"Segm_192.168.1.x", "Segm_192.168.1.x~0", std::nullopt},
        {"Segm_192.168.1.X", "Segm_192.168.1.X~0.15", "Segm_192.168.1.X~10"},
        {"Old", "Old~0", std::nullopt},  // not a segment's key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TodaysFavouriteKey(c.stored), c.favourite) << c.stored;
        EXPECT_EQ(TodaysSegmentKey(c.stored), c.segment) << c.stored;
    }
}

#ifdef _WIN32
// The system's echo call, as Wine gives it, answering from this machine's loopback.
TEST(EchoSocketTest, TheSystemsEchoCallGetsItsReply) {
    auto socket = platform::OpenEchoSocket();
    ASSERT_TRUE(socket);
    // With -1 there is no descriptor to wait on, so the replies are fetched by polling below.
    EXPECT_EQ(socket->readyDescriptor(), -1);
    ASSERT_TRUE(socket->send("127.0.0.1", 5));
    std::vector<std::uint16_t> replies;
    // Polls every 100 ms for up to 4 seconds and stops at the first reply, so a quick answer does
    // not cost the full wait.
    for (int round = 0; round < 40 && replies.empty(); ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        replies = socket->takeReplies();
    }
    // The reply carries the number 5 given to send, which ties an echo to its request.
    EXPECT_EQ(replies, std::vector<std::uint16_t>{5});
    EXPECT_FALSE(socket->send("not an address", 6));
}
#endif

}  // namespace
}  // namespace velmora::discovery
