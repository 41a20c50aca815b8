// The country table: its bytes read only when whole and in order, lookups at every range's edges,
// and the table the build made from the location database answering as the database's own lookup
// tool does.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/BigEndian.h"
#include "discovery/CountryTable.h"
#include "discovery/ServerId.h"
#include "discovery/ServerQuery.h"

namespace velmora::discovery {
namespace {

// Only a range's first address is kept: it ends just before the next entry's start, and the last
// one runs to 255.255.255.255. The code "--" stands for no country, which a lookup gives back as
// an empty string.
struct Range {
    std::uint32_t start;
    std::string code;
};

// Lays out 8 bytes of magic, four 4-byte big-endian fields (the version first, the count last),
// then every start, then every two-letter code. Two ranges make 24 + 8 + 4 = 36 bytes. A nonzero
// `count` replaces the true number, so that a test can make the header disagree with what follows.
std::string TableBytes(const std::vector<Range>& ranges, std::uint32_t count = 0) {
    std::string bytes = "VCOUNTRY";
    AppendBigEndian(bytes, 1, 4);
    AppendBigEndian(bytes, 0, 4);
    AppendBigEndian(bytes, 1667023194, 4);
    AppendBigEndian(bytes, count != 0 ? count : static_cast<std::uint32_t>(ranges.size()), 4);
    for (const Range& range : ranges) {
        AppendBigEndian(bytes, range.start, 4);
    }
    for (const Range& range : ranges) {
        bytes += range.code;
    }
    return bytes;
}

// The parsed value is used unchecked, so `text` must be a valid dotted address.
std::uint32_t Ip(const char* text) { return *ParseIPv4(text); }

TEST(CountryTableTest, EachAddressIsInTheRangeThatBeginsAtOrBeforeIt) {
    const auto table = CountryTable::Read(TableBytes({{0, "--"},
                                                      {Ip("1.0.0.0"), "AU"},
                                                      {Ip("1.0.1.0"), "CN"},
                                                      {Ip("2.0.0.0"), "--"},
                                                      {Ip("255.255.255.255"), "ZZ"}}));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->madeAt(), 1667023194);
    const std::pair<const char*, std::string_view> cases[] = {
        {"0.0.0.0", ""},     {"0.255.255.255", ""},   {"1.0.0.0", "AU"},
        {"1.0.0.255", "AU"}, {"1.0.1.0", "CN"},       {"1.255.255.255", "CN"},
        {"2.0.0.0", ""},     {"255.255.255.254", ""}, {"255.255.255.255", "ZZ"},
    };
    for (const auto& [address, code] : cases) {
        EXPECT_EQ(table->countryOf(Ip(address)), code) << address;
    }
}

TEST(CountryTableTest, BytesThatAreNoWholeTableAreNone) {
    const std::string good = TableBytes({{0, "--"}, {Ip("1.0.0.0"), "AU"}});
    // The unspoiled bytes must read, or the refusals below would prove nothing about the changes
    // made to them.
    ASSERT_TRUE(CountryTable::Read(good));
    std::string otherVersion = good;
    // Byte 11 is the lowest byte of the big-endian version at bytes 8 to 11, so this turns 1 into
    // 2.
    otherVersion[11] = 2;
    const std::pair<const char*, std::string> cases[] = {
        {"nothing", ""},
        {"a header alone", good.substr(0, 24)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a byte too many", good + "x"},
        {"another magic", "VCOUNTRX" + good.substr(8)},
        {"another version", otherVersion},
        {"no ranges", TableBytes({})},
        {"more ranges said than given", TableBytes({{0, "--"}}, 2)},
        {"not from 0.0.0.0", TableBytes({{1, "--"}})},
        {"out of order", TableBytes({{0, "--"}, {9, "AU"}, {5, "CN"}})},
        {"twice the same start", TableBytes({{0, "--"}, {5, "AU"}, {5, "CN"}})},
        {"a code of small letters", TableBytes({{0, "au"}})},
        {"a code of digits", TableBytes({{0, "12"}})},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(CountryTable::Read(bytes)) << what;
    }
}

#if defined(VELMORA_COUNTRY_TABLE) && !defined(_WIN32)

// Gathers standard output only, unless the command redirects the rest. A pipe that can't be opened
// gives an empty string, and the exit status is dropped.
std::string OutputOf(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return output;
}

// The edges of ranges across the whole table (each range's first address and the last of the
// one before it), looked up in the carried table and by the location database's own tool.
TEST(CountryTableTest, TheCarriedTableAnswersAsTheLocationDatabasesOwnLookup) {
    if (OutputOf("command -v location").empty()) {
        GTEST_SKIP() << "the location tool is not installed";
    }
    std::ifstream file(VELMORA_COUNTRY_TABLE, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string tableBytes = bytes.str();
    const auto table = CountryTable::Read(tableBytes);
    ASSERT_TRUE(table);
    // Also keeps the step below at 250 or more, so the loop over the ranges moves on.
    ASSERT_GT(table->ranges(), 100000u);

    std::map<std::string, std::string> codeOfName;
    std::istringstream countries(OutputOf("location list-countries --show-name"));
    for (std::string line; std::getline(countries, line);) {
        // A line is a two-letter code, a separator and the name, as in "DE Germany"; anything
        // shorter has no name to map.
        if (line.size() > 3) {
            codeOfName[line.substr(3)] = line.substr(0, 2);
        }
    }
    ASSERT_GT(codeOfName.size(), 200u);

    // The tool fails on a first address that it finds nothing for when its output is no
    // terminal: the first is one it holds.
    std::vector<std::uint32_t> addresses = {Ip("1.0.0.0")};
    const std::size_t step = table->ranges() / 400;
    for (std::size_t i = 1; i < table->ranges(); i += step) {
        // The starts lie together after the 24-byte header, so that of range i is at 24 + i * 4.
        const std::uint32_t start =
            ReadBigEndian(std::string_view(tableBytes).substr(24 + i * 4), 4);
        addresses.push_back(start - 1);
        addresses.push_back(start);
    }
    addresses.push_back(0xFFFFFFFF);
    std::string command = "location lookup";
    for (const std::uint32_t address : addresses) {
        command += ' ' + DottedIPv4(address);
    }
    // Its answer: a block an address found ("ADDRESS:" then "  Country : NAME", where the
    // network has a country), or "Nothing found for ADDRESS".
    std::map<std::string, std::string> toolSays;
    std::istringstream answer(OutputOf(command + " 2>&1"));
    std::string current;
    for (std::string line; std::getline(answer, line);) {
        if (line.starts_with("Nothing found for ")) {
            toolSays[line.substr(18)] = "";
        } else if (!line.empty() && line.back() == ':' && line[0] != ' ') {
            current = line.substr(0, line.size() - 1);
            // Set empty first, so that a network without a country line compares equal to the
            // table's empty answer.
            toolSays[current] = "";
        } else if (const auto colon = line.find(": ");
                   line.starts_with("  Country") && colon != std::string::npos) {
            const std::string name = line.substr(colon + 2);
            ASSERT_TRUE(codeOfName.contains(name)) << name;
            toolSays[current] = codeOfName[name];
        }
    }
    // Repeated addresses share one entry, hence the set. An address the tool left out would
    // otherwise be added as empty by the lookup below and could pass as an agreement.
    ASSERT_EQ(toolSays.size(), std::set(addresses.begin(), addresses.end()).size());
    int countriesNamed = 0;
    for (const std::uint32_t address : addresses) {
        const std::string dotted = DottedIPv4(address);
        EXPECT_EQ(table->countryOf(address), toolSays[dotted]) << dotted;
        countriesNamed += !toolSays[dotted].empty();
    }
    // Two sides that agree only on empty answers would prove little, so many addresses must have a
    // country.
    EXPECT_GT(countriesNamed, 400);
}

#endif

}  // namespace
}  // namespace velmora::discovery
