// Lists of servers from the web or a file, the lines naming the sources, and what a source may
// list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/ListAddressRule.h"
#include "discovery/ListCache.h"
#include "discovery/PlainServerList.h"
#include "discovery/ServerId.h"
#include "discovery/ServerListSource.h"
#include "discovery/ServerQuery.h"

using namespace velmora::discovery;

namespace {

// Puts a reading into one list of "host:port" text, numeric addresses first and names behind them.
// An expected list therefore has its names last, wherever they stood in the source.
std::vector<std::string> Listed(const ServerListReading& reading) {
    std::vector<std::string> entries;
    for (const ListedServer& server : reading.servers) {
        entries.push_back(DottedIPv4(server.address) + ":" + std::to_string(server.queryPort));
    }
    for (const NamedServer& server : reading.named) {
        entries.push_back(server.host + ":" + std::to_string(server.queryPort));
    }
    return entries;
}

using Entries = std::vector<std::string>;

}  // namespace

TEST(PlainServerListTest, ATextListGivesItsAddressesAndNamesAndCountsTheRest) {
    // Each line tries one rule. The byte order mark must not spoil the first line, either line
    // ending will do, spaces around an entry are dropped, and a # makes the rest of its line a
    // comment.
    const std::string text =
        "\xEF\xBB\xBF# servers of the league\r\n"
        "198.51.100.7:5445\r\n"
        "\r\n"
        "   203.0.113.9:5447   # the cup's\n"
        "arena.example.org:5445\n"
        "198.51.100.8\n"        // no port
        "[2001:db8::1]:5445\n"  // IPv6
        "2001:db8::1\n"         // IPv6 without brackets
        "198.51.100.9:0\n"      // no such port
        "198.51.100.9:65536\n"
        "198.51.100.300:5445\n"  // no address
        "bad name!:5445\n"
        "#198.51.100.10:5445\n"
        "198.51.100.11:5445";  // the last line without its end
    const ServerListReading reading = ReadPlainServerList(text, true);
    EXPECT_EQ(Listed(reading), (Entries{"198.51.100.7:5445", "203.0.113.9:5447",
                                        "198.51.100.11:5445", "arena.example.org:5445"}));
    // The seven are the line without a port, the two IPv6 lines, ports 0 and 65536, the address
    // with 300 in it and the name with a space. Blank lines and comments are not counted, as they
    // name no server.
    EXPECT_EQ(reading.notUsed, 7u);
    EXPECT_TRUE(reading.complete);
    EXPECT_EQ(reading.fault, ListFault::none);

    // Cut short: the entries before the cut; the last line may not be whole.
    const ServerListReading cut = ReadPlainServerList("198.51.100.7:5445\n198.51.100.8:54", false);
    EXPECT_EQ(Listed(cut), (Entries{"198.51.100.7:5445"}));
    EXPECT_FALSE(cut.complete);
}

TEST(PlainServerListTest, AJsonListGivesItsServersWhateverElseItsObjectsHold) {
    // The third object has both ports, and queryPort goes before port, even written as a string.
    // The nested array and the escaped quotes in the first have to be stepped over correctly, or
    // the objects behind it would be lost.
    const std::string json = R"(  [
        {"ip": "198.51.100.7", "queryPort": 5445, "name": "Arena \"1\"", "tags": [1, {"a": []}]},
        {"port": 5446, "ip": "203.0.113.9"},
        {"ip": "198.51.100.8", "port": 1, "queryPort": "5447"},
        {"ip": "198.51.100.9"},
        {"ip": 3325256713, "port": 5445},
        {"ip": "arena.example.org", "port": 5445},
        {"ip": "198.51.100.10", "port": 70000},
        "198.51.100.11:5445",
        {}
    ] )";
    const ServerListReading reading = ReadPlainServerList(json, true);
    EXPECT_EQ(Listed(reading),
              (Entries{"198.51.100.7:5445", "203.0.113.9:5446", "198.51.100.8:5447"}));
    // Six entries give nothing: no port, an address written as a number, a host name, port 70000,
    // a bare string and an empty object. Unlike the text list, this form takes no names, though
    // the rest of the list is still read.
    EXPECT_EQ(reading.notUsed, 6u);
    EXPECT_TRUE(reading.complete);
    EXPECT_EQ(reading.fault, ListFault::none);

    struct Case {
        std::string body;
        // whole is what the transfer reported and complete is what the reader found. They differ
        // when the body stops before its closing bracket although the transfer said it was whole.
        bool whole;
        Entries entries;
        bool complete;
        ListFault fault;
    };
    // A body that merely stops is incomplete but has no fault. Wrong text within it or behind it,
    // such as a missing comma, is malformed. In both cases the entries read before that point are
    // kept. The 100000 nested brackets must end as a fault too, and not use up the stack.
    const std::vector<Case> cases = {
        {"[]", true, {}, true, ListFault::none},
        {"\xEF\xBB\xBF[{\"ip\":\"198.51.100.7\",\"port\":5445}]",
         true,
         {"198.51.100.7:5445"},
         true,
         ListFault::none},
        // Cut in the second entry, whether the transfer said so or the body just stops.
        {R"([{"ip":"198.51.100.7","port":5445},{"ip":"198.5)",
         false,
         {"198.51.100.7:5445"},
         false,
         ListFault::none},
        {R"([{"ip":"198.51.100.7","port":5445},{"ip":"198.5)",
         true,
         {"198.51.100.7:5445"},
         false,
         ListFault::none},
        // Cut right after a whole entry.
        {R"([{"ip":"198.51.100.7","port":5445})",
         true,
         {"198.51.100.7:5445"},
         false,
         ListFault::none},
        {R"([{"ip":"198.51.100.7","port":5445} {"ip":"198.51.100.8","port":5445}])",
         true,
         {"198.51.100.7:5445"},
         false,
         ListFault::malformed},
        {R"([{"ip":"198.51.100.7","port":5445}] trailing)",
         true,
         {"198.51.100.7:5445"},
         false,
         ListFault::malformed},
        {"[" + std::string(100000, '[') + std::string(100000, ']') + "]",
         true,
         {},
         false,
         ListFault::malformed},
        {"[{\"ip\":\"198.51.100.7\n\",\"port\":5445}]", true, {}, false, ListFault::malformed},
    };
    for (const Case& test : cases) {
        // Only the start of the body goes into the trace, as the nested one is 200002 characters
        // long.
        SCOPED_TRACE(test.body.substr(0, 60));
        const ServerListReading result = ReadPlainServerList(test.body, test.whole);
        EXPECT_EQ(Listed(result), test.entries);
        EXPECT_EQ(result.complete, test.complete);
        EXPECT_EQ(result.fault, test.fault);
    }
}

TEST(PlainServerListTest, AListOfMoreThanItsMostGivesTheFirst) {
    std::string text;
    for (int i = 0; i < 70000; ++i) {
        text += DottedIPv4(0xC6120000u + static_cast<std::uint32_t>(i)) + ":5445\n";
    }
    const ServerListReading reading = ReadPlainServerList(text, true);
    EXPECT_TRUE(reading.cut);
    ASSERT_EQ(reading.servers.size(), kMostServersOfASource);
    // With consecutive addresses the last one kept tells that the first ones were taken, in order
    // and without a gap: it is the start plus the most, less one.
    EXPECT_EQ(reading.servers.back().address, 0xC6120000u + kMostServersOfASource - 1);
}

TEST(ListAddressRuleTest, WhatASourceMayListDependsOnWhereItIs) {
    struct Case {
        const char* address;
        bool fromPublic;
        bool fromPrivate;
        bool fromThisMachine;
    };
    const std::vector<Case> cases = {
        {"198.51.100.7", true, true, true},  // documentation ranges count as public
        {"203.0.113.255", true, true, true},     {"192.0.2.1", true, true, true},
        {"8.8.8.8", true, true, true},           {"1.0.0.0", true, true, true},
        {"223.255.255.255", true, true, true},   {"9.255.255.255", true, true, true},
        {"10.0.0.1", false, true, true},         {"10.255.255.255", false, true, true},
        {"11.0.0.0", true, true, true},          {"172.15.255.255", true, true, true},
        {"172.16.0.0", false, true, true},       {"172.31.255.255", false, true, true},
        {"172.32.0.0", true, true, true},        {"192.168.0.1", false, true, true},
        {"192.169.0.1", true, true, true},       {"127.0.0.1", false, false, true},
        {"127.255.255.254", false, false, true}, {"169.254.1.1", false, false, false},
        {"224.0.0.1", false, false, false},      {"239.255.255.255", false, false, false},
        {"0.0.0.0", false, false, false},        {"0.255.255.255", false, false, false},
        {"240.0.0.1", false, false, false},      {"255.255.255.255", false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.address);
        const std::uint32_t address = *ParseIPv4(test.address);
        EXPECT_EQ(MayList(SourcePlace::publicNetwork, address), test.fromPublic);
        EXPECT_EQ(MayList(SourcePlace::privateNetwork, address), test.fromPrivate);
        EXPECT_EQ(MayList(SourcePlace::thisMachine, address), test.fromThisMachine);
    }
    // The place comes from the source's own address by the same ranges, and is what MayList then
    // takes as its first argument.
    EXPECT_EQ(PlaceOfSource(*ParseIPv4("127.0.0.1")), SourcePlace::thisMachine);
    EXPECT_EQ(PlaceOfSource(*ParseIPv4("192.168.1.2")), SourcePlace::privateNetwork);
    EXPECT_EQ(PlaceOfSource(*ParseIPv4("198.51.100.1")), SourcePlace::publicNetwork);
}

TEST(ServerListSourceTest, EachKindOfLineIsReadAndAFaultyOneSaysWhy) {
    // std::get throws if the line was read as another kind of source, so a wrong kind fails the
    // test at once instead of comparing empty values.
    const auto master = [](std::string_view line) {
        const SourceLineReading reading = ReadServerListSource(line);
        EXPECT_EQ(reading.fault, SourceLineFault::none) << line;
        return std::get<MasterSource>(reading.source);
    };
    // Neither a port nor from is given, so the port is the usual one of the protocol, 28910 here
    // and 28900 for gamespy1 below, and the querying game is the game itself.
    const MasterSource browsing = master("gamespy2://master.example.org/xray?key=Xy7kP2");
    EXPECT_EQ(browsing.protocol, MasterSource::Protocol::browsing);
    EXPECT_EQ(browsing.host, "master.example.org");
    EXPECT_EQ(browsing.port, 28910);
    EXPECT_EQ(browsing.game, "xray");
    EXPECT_EQ(browsing.queryingGame, "xray");
    EXPECT_EQ(browsing.secretKey, "Xy7kP2");
    const MasterSource other = master("gamespy2://198.51.100.1:29000/xray?from=gmtest&key=HA6zkS");
    EXPECT_EQ(other.port, 29000);
    EXPECT_EQ(other.queryingGame, "gmtest");
    EXPECT_EQ(other.secretKey, "HA6zkS");
    // The options have to be split at & before %26 is decoded. The other way round, this key would
    // end after "a" and "b" would be taken for an option of its own.
    const MasterSource older = master("gamespy1://master.example.org/xray?key=a%26b");
    EXPECT_EQ(older.protocol, MasterSource::Protocol::older);
    EXPECT_EQ(older.port, 28900);
    EXPECT_EQ(older.secretKey, "a&b");

    EXPECT_EQ(std::get<WebSource>(ReadServerListSource("https://example.org/list.json").source).url,
              "https://example.org/list.json");
    // Percent signs are decoded in a file: address, and the slash before a drive letter is
    // dropped. Plain paths are kept as typed, and the "C:" in front of one must not be read as the
    // kind of source.
    EXPECT_EQ(std::get<FileSource>(ReadServerListSource("file:///srv/lists/a%20b.txt").source).path,
              "/srv/lists/a b.txt");
    EXPECT_EQ(std::get<FileSource>(ReadServerListSource("file:///C:/lists/a.txt").source).path,
              "C:/lists/a.txt");
    EXPECT_EQ(std::get<FileSource>(ReadServerListSource("C:\\lists\\a.txt").source).path,
              "C:\\lists\\a.txt");
    EXPECT_EQ(std::get<FileSource>(ReadServerListSource("/srv/lists/a.txt").source).path,
              "/srv/lists/a.txt");

    // One fault a line, from the kind at the front to the options at the end. A colon without a
    // port is an error and does not mean the usual port, and from is an option of gamespy2 alone.
    // A file: address with a host is refused, since only files of this machine can be read.
    const std::vector<std::pair<const char*, SourceLineFault>> faults = {
        {"ftp://example.org/list.txt", SourceLineFault::unknownKind},
        {"gamespy3://example.org/xray?key=k", SourceLineFault::unknownKind},
        {"gamespy2:///xray?key=k", SourceLineFault::noHost},
        {"gamespy2://bad host/xray?key=k", SourceLineFault::noHost},
        {"gamespy2://example.org:0/xray?key=k", SourceLineFault::badPort},
        {"gamespy2://example.org:65536/xray?key=k", SourceLineFault::badPort},
        {"gamespy2://example.org:/xray?key=k", SourceLineFault::badPort},
        {"gamespy2://example.org/?key=k", SourceLineFault::noGame},
        {"gamespy2://example.org", SourceLineFault::noGame},
        {"gamespy2://example.org/xray", SourceLineFault::noKey},
        {"gamespy2://example.org/xray?key=", SourceLineFault::noKey},
        {"gamespy1://example.org/xray?key=k&from=other", SourceLineFault::unknownOption},
        {"gamespy2://example.org/xray?key=k&filter=x", SourceLineFault::unknownOption},
        {"http://", SourceLineFault::noHost},
        {"file://otherhost/list.txt", SourceLineFault::noHost},
    };
    for (const auto& [line, fault] : faults) {
        EXPECT_EQ(ReadServerListSource(line).fault, fault) << line;
    }
    // The name is the host with its port, the usual one filled in, and leaves out the game and the
    // key.
    EXPECT_EQ(NameOfSource(ReadServerListSource("gamespy1://m.example.org/xray?key=k").source),
              "m.example.org:28900");
}

TEST(ListCacheTest, ALastWholeListComesBackWithItsTimeAndPlace) {
    ServerListReading reading =
        ReadPlainServerList("198.51.100.7:5445\n10.0.0.5:5446\narena.example.org:5447\n", true);
    for (const SourcePlace place :
         {SourcePlace::publicNetwork, SourcePlace::privateNetwork, SourcePlace::thisMachine}) {
        const auto cached = ReadCachedList(CachedListBytes(reading, place, 1767420300));
        ASSERT_TRUE(cached);
        EXPECT_EQ(cached->place, place);
        EXPECT_EQ(cached->savedAt, 1767420300);
        EXPECT_EQ(Listed(cached->reading), Listed(reading));
    }
    const std::string bytes = CachedListBytes(reading, SourcePlace::publicNetwork, 1767420300);
    // What is no such file gives nothing, and a place it does not know is none.
    for (const std::string& other :
         {std::string("198.51.100.7:5445\n"), std::string(), bytes.substr(0, bytes.find("saved")),
          std::string(bytes).replace(bytes.find("public"), 6, "nowhere"),
          std::string(bytes).replace(bytes.find("1767420300"), 10, "soon")}) {
        EXPECT_FALSE(ReadCachedList(other)) << other;
    }
    // One file a source, the same for the same line.
    EXPECT_EQ(ListCacheFile("lists", "gamespy2://a/b?key=c"),
              ListCacheFile("lists", "gamespy2://a/b?key=c"));
    EXPECT_NE(ListCacheFile("lists", "gamespy2://a/b?key=c"),
              ListCacheFile("lists", "gamespy2://a/b?key=d"));
}
