// The two master protocols as bytes: the secrets against published vectors, and each exchange
// fed a master's answer in pieces of every size, cut short, refused and garbled.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "FakeMasterAnswers.h"
#include "discovery/BrowsingMasterExchange.h"
#include "discovery/MasterCipher.h"
#include "discovery/OlderMasterExchange.h"

using namespace velmora::discovery;
using velmora::testing::BrowsingAnswerOptions;
using velmora::testing::BrowsingMasterAnswer;
using velmora::testing::BrowsingRequest;
using velmora::testing::OlderMasterList;
using velmora::testing::ReadBrowsingRequest;

namespace {

// A space goes in before a byte when text already stands, so the result has none at either end and
// an empty input gives an empty string. The cast to unsigned char matters where char is signed: a
// byte such as 0xe6 would otherwise shift to a negative index into kDigits.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += kDigits[static_cast<unsigned char>(c) >> 4];
        text += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

// Takes ints because values above 127, such as 0xc0, would be a narrowing error in a braced list
// of signed chars. Zeros are kept, which a plain string literal would end at.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// Both ends are included and just the first character of each argument counts, so neither may be
// empty. "0" to "H" is 0x30 to 0x48, which makes 25 bytes. The last byte must lie below the
// largest char, or the loop's condition would hold for good.
std::string ByteRun(std::string_view from, std::string_view to) {
    std::string bytes;
    for (char c = from[0]; c <= to[0]; ++c)
        bytes += c;
    return bytes;
}

// Fixed, so that the keys derived from it are the same in each run; the expected key and cipher
// bytes below hold for this value alone.
constexpr BrowsingKey kClientChallenge{1, 2, 3, 4, 5, 6, 7, 8};

std::vector<ListedServer> Servers(int count, std::uint16_t port = 5445) {
    std::vector<ListedServer> servers;
    for (int i = 0; i < count; ++i) {
        servers.push_back({0xC6336400u + static_cast<std::uint32_t>(i % 256) +
                               (static_cast<std::uint32_t>(i / 256) << 16),
                           static_cast<std::uint16_t>(port + i / 256), std::nullopt});
    }
    return servers;
}

// Servers as Servers() gives them, each with the values a master sends of it: its number in its
// name, and the number of players of its own.
std::vector<ListedServer> ServersWithValues(int count, const std::string& maxPlayers) {
    std::vector<ListedServer> servers = Servers(count);
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // The values are given by position, in the order in which the exchange asks for its
        // fields: hostname, mapname, gamever, numplayers, maxplayers, gametype, password,
        // hostport. The player count stays within 0 to 31.
        servers[i].values = ServerReply{"Arena " + std::to_string(i),
                                        "mp_pool",
                                        "1.0006",
                                        std::to_string(i % 32),
                                        maxPlayers,
                                        "deathmatch",
                                        "0",
                                        "5445"};
    }
    return servers;
}

// Feeds the answer in pieces of `piece` bytes; gives what the exchange read.
template <typename Exchange>
const ServerListReading& Feed(Exchange& exchange, std::string_view answer, std::size_t piece,
                              bool close = true) {
    // The last piece may be shorter, since substr stops at the end of the answer. A piece of 0
    // would never move on. The loop also stops once the exchange has finished, so bytes after its
    // end are not fed.
    for (std::size_t at = 0; at < answer.size() && !exchange.finished(); at += piece) {
        exchange.received(answer.substr(at, piece));
    }
    // Tests pass false for close to prove that the exchange finished from the bytes alone, not
    // because the connection ended.
    if (close)
        exchange.closed();
    return exchange.reading();
}

}  // namespace

TEST(MasterCipherTest, TheSecretsAgreeWithThePublishedVectors) {
    // The challenge comes first and the secret key second. Six bytes of challenge give eight
    // characters. The first result is met again in the older master's exchange below, which uses
    // the same challenge and key.
    EXPECT_EQ(MasterValidate("QWERTY", "Xy7kP2"), "SHRZpllC");
    EXPECT_EQ(MasterValidate("abcdef", "secret"), "3d2PbS+G");

    const std::string serverChallenge = ByteRun("0", "H");  // 30 31 … 48, 25 bytes
    // The vectors below hold for a challenge of just this length, so the test stops here if the
    // run came out otherwise.
    ASSERT_EQ(serverChallenge.size(), 25u);
    const BrowsingKey key = MakeBrowsingKey(kClientChallenge, serverChallenge, "Xy7kP2");
    EXPECT_EQ(Hex(std::string(key.begin(), key.end())), "48 06 7f 43 44 35 36 47");

    std::string zeros(16, '\0');
    // The cipher works in place and its state moves on with the bytes, so each vector starts from
    // a new BrowsingCipher made from the same key.
    BrowsingCipher(key).encrypt(zeros.data(), zeros.size());
    EXPECT_EQ(Hex(zeros), "7c 65 b9 8e 4b 3f e3 e5 6f 0b 8d 4f 11 ad 79 eb");
    std::string plain = Bytes({0xc0, 0x00, 0x02, 0x7b, 0x1e, 0x4d});
    BrowsingCipher(key).encrypt(plain.data(), plain.size());
    // The first bytes show a plain XOR: 0x7c from the zeros above, with 0xc0, gives 0xbc. The
    // second plain byte is 0 in both vectors, yet it gives 65 there and 12 here, so the stream
    // depends on the bytes that went before.
    EXPECT_EQ(Hex(plain), "bc 12 8d a7 db 72");

    // Deciphering is the same stream however the bytes are cut.
    std::string cipher = Bytes({0x7c, 0x65, 0xb9, 0x8e, 0x4b, 0x3f, 0xe3, 0xe5});
    // One object has to serve both calls, because the second piece goes on from the state the
    // first one left. The eight bytes are the start of the enciphered zeros above, so zeros must
    // come back.
    BrowsingCipher pieces(key);
    pieces.decrypt(cipher.data(), 3);
    pieces.decrypt(cipher.data() + 3, 5);
    EXPECT_EQ(cipher, std::string(8, '\0'));
}

TEST(MasterCipherTest, ABrowsingAnswersHeaderIsReadByItsLengths) {
    // The header of the published vector: backend flags 00 80, then 00 … 07, then the challenge.
    BrowsingRequest request;
    request.clientChallenge = kClientChallenge;
    request.fields = std::string(BrowsingMasterExchange::kFields);
    BrowsingAnswerOptions options;
    options.secretKey = "Xy7kP2";
    options.serverChallenge = ByteRun("0", "H");
    const std::string answer = BrowsingMasterAnswer(request, {}, options);
    // Each length is sent XORed with a constant: 10 ^ 0xEC is e6 and 25 ^ 0xEA is f3. One length
    // byte, 10 backend bytes, another length byte and 25 challenge bytes make the 37 compared
    // here.
    EXPECT_EQ(Hex(answer.substr(0, 37)),
              "e6 00 80 00 01 02 03 04 05 06 07 f3 " + Hex(ByteRun("0", "H")));
    // One master sends L1 = 10 and L2 = 25 (above); another 2 and 8: both are read.
    for (const auto& [backend, challenge] :
         {std::pair{Bytes({0, 0x80, 0, 1, 2, 3, 4, 5, 6, 7}), ByteRun("0", "H")},
          std::pair{Bytes({0, 0}), std::string("ABCDEFGH")}}) {
        options.backend = backend;
        options.serverChallenge = challenge;
        // Fed a byte at a time, so the lengths arrive well before the bytes they count. The
        // server's challenge is also part of the key: a wrong length would spoil the deciphering
        // of the list as well.
        BrowsingMasterExchange exchange("xray", "xray", "Xy7kP2", kClientChallenge);
        const ServerListReading& reading =
            Feed(exchange, BrowsingMasterAnswer(request, Servers(3), options), 1);
        EXPECT_TRUE(reading.complete);
        EXPECT_EQ(reading.servers.size(), 3u);
    }
}

TEST(OlderMasterTest, TheChallengeIsAnsweredAndTheCompressedListRead) {
    const std::vector<ListedServer> servers = Servers(300);
    // Greetings as masters send them: with and without the closing `\final\`, and in pieces.
    for (const std::string& greeting : {std::string("\\basic\\\\secure\\QWERTY"),
                                        std::string("\\basic\\\\secure\\QWERTY\\final\\")}) {
        // Five does not divide the six bytes of an entry, so the cuts fall at changing places
        // within the entries. 4096 holds the greeting, and then the whole list of 300 entries, in
        // one read.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            SCOPED_TRACE(greeting + " in pieces of " + std::to_string(piece));
            OlderMasterExchange exchange("xray", "Xy7kP2");
            // The client has nothing to send first, because its reply depends on the challenge in
            // the master's greeting.
            EXPECT_EQ(exchange.opening(), "");
            std::string answer;
            for (std::size_t at = 0; at < greeting.size(); at += piece) {
                // What received() returns is to be sent to the master. Adding up the returns of
                // all pieces shows that the reply comes out whole and just once, and before any
                // byte of the list has been fed.
                answer += exchange.received(std::string_view(greeting).substr(at, piece));
            }
            EXPECT_EQ(answer,
                      "\\gamename\\xray\\enctype\\0\\validate\\SHRZpllC\\final\\"
                      "\\list\\cmp\\gamename\\xray\\final\\");
            const ServerListReading& reading = Feed(exchange, OlderMasterList(servers), piece);
            EXPECT_TRUE(reading.complete);
            EXPECT_EQ(reading.fault, ListFault::none);
            ASSERT_EQ(reading.servers.size(), servers.size());
            EXPECT_EQ(reading.servers[299].address, servers[299].address);
            EXPECT_EQ(reading.servers[299].queryPort, servers[299].queryPort);
        }
    }
}

TEST(OlderMasterTest, ErrorsCutListsAndEntriesWithoutAPortAreSaidForWhatTheyAre) {
    struct Case {
        const char* name;
        std::string list;
        bool complete;
        std::size_t servers;
        ListFault fault;
        std::string text;
        std::size_t notUsed;
    };
    // An entry takes six bytes, four of address and two of port. Nine bytes therefore hold one
    // whole entry and half of the next, while twelve hold both entries but nothing of the end
    // mark.
    const std::string two = OlderMasterList(Servers(2));
    const std::vector<Case> cases = {
        {"a failed validation", "\\fatal\\1\\error\\Validation failed\\final\\", false, 0,
         ListFault::sourceSaid, "Validation failed", 0},
        {"an error without its end", "\\error\\busy", false, 0, ListFault::sourceSaid, "busy", 0},
        {"cut in an entry", two.substr(0, 9), false, 1, ListFault::none, "", 0},
        {"cut before its end mark", two.substr(0, 12), false, 2, ListFault::none, "", 0},
        {"an empty list", "\\final\\", true, 0, ListFault::none, "", 0},
        {"a port of 0", Bytes({203, 0, 113, 5, 0, 0}) + two, true, 2, ListFault::none, "", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        OlderMasterExchange exchange("xray", "Xy7kP2");
        // The backslash after QWERTY ends the challenge, so what each case feeds next is the list
        // itself. A greeting without it is the subject of the next test.
        exchange.received("\\basic\\\\secure\\QWERTY\\");
        const ServerListReading& reading = Feed(exchange, test.list, 3);
        EXPECT_EQ(reading.complete, test.complete);
        EXPECT_EQ(reading.servers.size(), test.servers);
        // A list that was cut short is no fault: the servers read so far are kept and complete
        // stays false. Callers need both values to tell a cut list from a refusal, where the fault
        // is sourceSaid and the master's own words are in faultText.
        EXPECT_EQ(reading.fault, test.fault);
        EXPECT_EQ(reading.faultText, test.text);
        EXPECT_EQ(reading.notUsed, test.notUsed);
    }
    // Refused at once, or answered with something that is no master's greeting.
    OlderMasterExchange refused("xray", "k");
    refused.received("\\fatal\\\\error\\Unknown game\\final\\");
    // An error in place of the greeting finishes the exchange without a call to closed().
    EXPECT_TRUE(refused.finished());
    EXPECT_EQ(refused.reading().faultText, "Unknown game");
    OlderMasterExchange web("xray", "k");
    web.received("HTTP/1.1 400 Bad Request\r\n");
    EXPECT_TRUE(web.finished());
    EXPECT_EQ(web.reading().fault, ListFault::malformed);
}

// A greeting whose challenge no "\" ends, in a read of its own: what follows tells whether a
// "\final\" closed the greeting or was an empty list.
TEST(OlderMasterTest, AGreetingWithoutItsEndIsToldFromAnEmptyList) {
    const std::string two = OlderMasterList(Servers(2));
    struct Case {
        const char* name;
        // Each string is one call to received(), as the place where the reads part is what these
        // cases are about.
        std::vector<std::string> reads;
        bool complete;
        std::size_t servers;
    };
    // After the bare challenge, "\final\" can mean two things. Entries or a second "\final\" after
    // it make it the greeting's end; a close makes it an empty list. The exchange can't settle
    // this when it reads the mark, so it must wait for what follows.
    const std::vector<Case> cases = {
        {"the greeting's end, then the list",
         {"\\basic\\\\secure\\QWERTY", "\\final\\", two},
         true,
         2},
        {"the greeting's end and the list at once",
         {"\\basic\\\\secure\\QWERTY", "\\final\\" + two},
         true,
         2},
        {"an empty list, then the close", {"\\basic\\\\secure\\QWERTY", "\\final\\"}, true, 0},
        {"the greeting's end, an empty list",
         {"\\basic\\\\secure\\QWERTY", "\\final\\", "\\final\\"},
         true,
         0},
        {"the list alone", {"\\basic\\\\secure\\QWERTY", two}, true, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        OlderMasterExchange exchange("xray", "Xy7kP2");
        for (const std::string& read : test.reads) {
            exchange.received(read);
        }
        // For the case of an empty list and then the close, this call is what decides the meaning
        // of the "\final\" read before it.
        exchange.closed();
        EXPECT_EQ(exchange.reading().complete, test.complete);
        EXPECT_EQ(exchange.reading().servers.size(), test.servers);
    }
    // A master's error text is kept to what a status line can hold.
    OlderMasterExchange chatty("xray", "k");
    chatty.received("\\fatal\\\\error\\" + std::string(100000, 'x') + "\\final\\");
    // The text of 100000 characters is shortened to its limit of 256, not refused.
    EXPECT_EQ(chatty.reading().faultText.size(), 256u);
}

TEST(OlderMasterTest, AListOfMoreThanItsMostGivesTheFirst) {
    OlderMasterExchange exchange("xray", "Xy7kP2");
    exchange.received("\\basic\\\\secure\\QWERTY\\final\\");
    const std::vector<ListedServer> servers = Servers(70000);
    // The list is 420000 bytes of entries. 65536 is not a multiple of six, so entries lie across
    // the ends of the reads at this size too.
    const ServerListReading& reading = Feed(exchange, OlderMasterList(servers), 65536);
    EXPECT_TRUE(reading.complete);
    // Both flags are set together: complete says that the list's end was reached, cut says that
    // servers beyond the limit were left out.
    EXPECT_TRUE(reading.cut);
    ASSERT_EQ(reading.servers.size(), kMostServersOfASource);
    // The last server kept is the one just below the limit, so the list keeps the master's order
    // and drops from its end.
    EXPECT_EQ(reading.servers.back().key(), servers[kMostServersOfASource - 1].key());
}

TEST(BrowsingMasterTest, TheRequestAsksForTheListsValuesOfEveryServer) {
    // The two game names differ here so that the checks below would notice if they were swapped in
    // the request.
    BrowsingMasterExchange exchange("xray", "other", "Xy7kP2", kClientChallenge);
    const std::string request = exchange.opening();
    ASSERT_GE(request.size(), 2u);
    // The first two bytes hold the request's length, high byte first, and the length counts those
    // two bytes as well. The casts keep a byte above 127 from being widened as a negative number.
    EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(request[0]) << 8 |
                                       static_cast<unsigned char>(request[1])),
              request.size());
    EXPECT_EQ(Hex(request.substr(2, 7)), "00 01 03 00 00 00 00");
    const auto read = ReadBrowsingRequest(request);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->game, "xray");
    EXPECT_EQ(read->queryingGame, "other");
    EXPECT_EQ(read->clientChallenge, kClientChallenge);
    EXPECT_EQ(read->filter, "");
    EXPECT_EQ(read->fields,
              "\\hostname\\mapname\\gamever\\numplayers\\maxplayers\\gametype\\password\\hostport");
    EXPECT_EQ(read->options, 1u);
}

TEST(BrowsingMasterTest, ServersTheirPortsAndValuesAreReadInPiecesOfAnySize) {
    // The request comes from an exchange made with the same client challenge as those fed below.
    // The answer is enciphered with a key that depends on that challenge, so the two must agree.
    BrowsingRequest request = *ReadBrowsingRequest(
        BrowsingMasterExchange("xray", "xray", "Xy7kP2", kClientChallenge).opening());
    // 600 servers cover three ports, 5445 to 5447, so the answer holds entries with the default
    // port as well as entries that must carry their own.
    const std::vector<ListedServer> servers = ServersWithValues(600, "32");
    BrowsingAnswerOptions options;
    options.secretKey = "Xy7kP2";
    options.popular = {"mp_pool", "deathmatch"};
    const std::string answer = BrowsingMasterAnswer(request, servers, options);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, answer.size()}) {
        SCOPED_TRACE(piece);
        BrowsingMasterExchange exchange("xray", "xray", "Xy7kP2", kClientChallenge);
        // The connection is left open, so the exchange has to notice the end of the list by
        // itself.
        const ServerListReading& reading = Feed(exchange, answer, piece, false);
        EXPECT_TRUE(exchange.finished()) << "the end mark ends the answer";
        EXPECT_TRUE(reading.complete);
        ASSERT_EQ(reading.servers.size(), servers.size());
        // The default query port where the entry gives none, else its own.
        EXPECT_EQ(reading.servers[0].queryPort, 5445);
        // 599 / 256 is 2, which makes the port 5445 + 2.
        EXPECT_EQ(reading.servers[599].queryPort, 5447);
        ASSERT_TRUE(reading.servers[599].values);
        EXPECT_EQ(reading.servers[599].values->host, "Arena 599");
        EXPECT_EQ(reading.servers[599].values->map, "mp_pool");  // a popular value
        EXPECT_EQ(reading.servers[599].values->players, std::to_string(599 % 32));
        EXPECT_EQ(reading.servers[599].values->type, "deathmatch");
    }
}

// Masters type the counts as numbers and send each entry's private address and port, its ICMP
// address and its rules beside what was asked: those are passed over, and every server is read.
TEST(BrowsingMasterTest, NumberFieldsAndThePartsOfAnEntryNotAskedForAreRead) {
    BrowsingRequest request = *ReadBrowsingRequest(
        BrowsingMasterExchange("xray", "xray", "Xy7kP2", kClientChallenge).opening());
    // A maximum of 300 does not fit in a byte, while the player counts, 31 at most, do. The answer
    // thus needs number fields of both widths.
    const std::vector<ListedServer> servers = ServersWithValues(300, "300");
    BrowsingAnswerOptions options;
    options.secretKey = "Xy7kP2";
    options.numbersAsNumbers = true;
    options.everyPart = true;
    BrowsingMasterExchange exchange("xray", "xray", "Xy7kP2", kClientChallenge);
    const ServerListReading& reading =
        Feed(exchange, BrowsingMasterAnswer(request, servers, options), 3);
    EXPECT_TRUE(reading.complete);
    ASSERT_EQ(reading.servers.size(), servers.size());
    // If a part were passed over by the wrong number of bytes, the entries after it would be read
    // from the wrong place. The last server shows that this did not add up over 300 entries.
    for (const std::size_t i : {std::size_t{0}, std::size_t{299}}) {
        ASSERT_TRUE(reading.servers[i].values);
        EXPECT_EQ(reading.servers[i].address, servers[i].address);
        EXPECT_EQ(reading.servers[i].values->host, "Arena " + std::to_string(i));
        EXPECT_EQ(reading.servers[i].values->players, std::to_string(i % 32));  // a byte
        EXPECT_EQ(reading.servers[i].values->maxPlayers, "300");                // a short
    }
}

// Bodies that a wrong key, a broken master or a hostile one may send: none is taken for a list,
// and none is held on to while it grows.
TEST(BrowsingMasterTest, ABodyThatIsNoListIsSaidForWhatItIs) {
    // A header with two backend bytes and a challenge of eight, whose lengths go out as 2 ^ 0xEC =
    // 0xEE and 8 ^ 0xEA = 0xE2. The backend bytes need their explicit length because the first is
    // zero.
    const auto header = [] {
        std::string bytes;
        bytes += static_cast<char>(2 ^ 0xEC);
        bytes += std::string("\x00\x80", 2);
        bytes += static_cast<char>(8 ^ 0xEA);
        bytes += "ABCDEFGH";
        return bytes;
    };
    // The bodies are enciphered with the key the exchange will derive, so they decipher as written
    // and it is their layout that gets refused. The challenge here must stay the same as the one
    // in header().
    const auto enciphered = [](std::string body) {
        BrowsingCipher(MakeBrowsingKey(kClientChallenge, "ABCDEFGH", "Xy7kP2"))
            .encrypt(body.data(), body.size());
        return body;
    };
    const std::string preamble = std::string("\x7F\x00\x00\x01\x15\x45", 6);
    struct Case {
        const char* name;
        std::string body;
    };
    // Strings with zeros in them are built with an explicit length. Names stand in literals of
    // their own, since a hex escape takes in all hex digits after it: the c of "country" would
    // become part of the \x00. The two cases that never end run to 70000 bytes without the zero
    // that would close the name or value.
    const std::vector<Case> cases = {
        {"no fields", preamble + std::string("\x00\x00", 2) + std::string(5000, '\x01')},
        {"a field not asked for",
         preamble + std::string("\x01\x00", 2) + "country" + std::string("\x00\x00", 2)},
        {"a field of no known type",
         preamble + std::string("\x01\x07", 2) + "hostname" + std::string("\x00\x00", 2)},
        {"a preamble that never ends",
         preamble + std::string("\x01\x00", 2) + std::string(70000, 'h')},
        {"an entry that never ends",
         preamble + std::string("\x01\x00", 2) + "hostname" + std::string("\x00\x00", 2) +
             std::string("\x40\xC6\x33\x64\x07\xFF", 6) + std::string(70000, 'n')},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        BrowsingMasterExchange exchange("xray", "xray", "Xy7kP2", kClientChallenge);
        // The master is not closed here, so an exchange that merely kept gathering bytes would
        // fail the check of finished().
        const ServerListReading& reading =
            Feed(exchange, header() + enciphered(test.body), 4096, false);
        EXPECT_TRUE(exchange.finished()) << "given up before the master closes";
        EXPECT_EQ(reading.fault, ListFault::malformed);
        EXPECT_TRUE(reading.servers.empty());
    }
}

TEST(BrowsingMasterTest, AWrongKeyACutAnswerAndAnAnswerWithoutValuesAreToldApart) {
    BrowsingRequest request = *ReadBrowsingRequest(
        BrowsingMasterExchange("xray", "xray", "Xy7kP2", kClientChallenge).opening());
    BrowsingAnswerOptions options;
    options.secretKey = "Xy7kP2";
    // All 40 servers have the default port and no values, so an entry is at its shortest; the
    // count after the cut below relies on this.
    const std::vector<ListedServer> servers = Servers(40);
    const std::string answer = BrowsingMasterAnswer(request, servers, options);

    // Another game's key: the body deciphers to garbage, found in its field list.
    for (const char* wrong : {"Xy7kP3", "abcdef", "a"}) {
        // One key differs in its last letter, one in all its letters and one in its length.
        // Nothing in the answer says that the key is wrong, so the reading shows it as malformed.
        BrowsingMasterExchange exchange("xray", "xray", wrong, kClientChallenge);
        const ServerListReading& reading = Feed(exchange, answer, 5);
        EXPECT_EQ(reading.fault, ListFault::malformed) << wrong;
        EXPECT_FALSE(reading.complete);
    }
    // Cut short: the entries before the cut.
    BrowsingMasterExchange cut("xray", "xray", "Xy7kP2", kClientChallenge);
    const ServerListReading& partial = Feed(cut, answer.substr(0, answer.size() - 30), 5);
    EXPECT_FALSE(partial.complete);
    EXPECT_EQ(partial.fault, ListFault::none);
    // The 30 bytes taken away cost the end mark and the last five entries. The 35 before them are
    // kept, as in a cut list of the older protocol.
    EXPECT_EQ(partial.servers.size(), 40u - 5u);  // five-byte entries, and the end mark
    // Closed after the header alone.
    BrowsingMasterExchange header("xray", "xray", "Xy7kP2", kClientChallenge);
    // A close before the field list has been read is a fault, unlike the close among the entries
    // above, which leaves a usable part of the list.
    EXPECT_EQ(Feed(header, answer.substr(0, 20), 5).fault, ListFault::malformed);
    // Entries without values, and a list that goes on past its most.
    options.withValues = false;
    BrowsingMasterExchange long_("xray", "xray", "Xy7kP2", kClientChallenge);
    const ServerListReading& many =
        Feed(long_, BrowsingMasterAnswer(request, Servers(70000), options), 4096);
    EXPECT_TRUE(many.complete);
    EXPECT_TRUE(many.cut);
    EXPECT_EQ(many.servers.size(), kMostServersOfASource);
    // A server sent without values has an empty optional, not a reply with blank texts, so callers
    // must test values before they read it.
    EXPECT_FALSE(many.servers[0].values);
}
