/*
 * Fixes which texts count as numbers. StrToInt takes signed 32-bit decimal integers and throws
 * ConvertError for the rest, while the port and factor checks only answer yes or no and accept
 * neither signs nor spaces.
 */
#include "storage/Numbers.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "storage/Errors.h"

namespace velmora {
namespace {

TEST(NumbersTest, ReadsDecimalIntegersOnly) {
    // A leading zero does not mean octal: "05445" is 5445. The smallest value is written as a
    // subtraction because 2147483648 does not fit a 32-bit int literal.
    const std::pair<const char*, std::int32_t> good[] = {
        {"0", 0},
        {"32", 32},
        {"-1", -1},
        {"+7", 7},
        {"05445", 5445},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, value] : good) {
        EXPECT_EQ(StrToInt(text), value) << text;
    }
    // 2147483648 is one past the largest value and must fail, not wrap. The byte \xB9 is negative
    // where char is signed, which a digit test has to withstand.
    for (const char* bad : {"", " ", "-", "+", "1.5", "12a", " 12", "12 ", "$10", "0x10",
                            "2147483648", "+-1", "\xB9"}) {
        EXPECT_THROW(StrToInt(bad), ConvertError) << bad;
    }
}

TEST(NumbersTest, TheErrorQuotesTheText) {
    try {
        StrToInt("abc");
        // Reached only when nothing was thrown; without it a silent success would pass the test.
        FAIL();
    } catch (const ConvertError& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
}

TEST(NumberTextTest, PortsAreOneToFiveDigitsUpTo65535) {
    // Length and value both count: "00080" has five digits and passes, "65536" has five but is too
    // large.
    const std::pair<std::string_view, bool> cases[] = {
        {"5445", true},   {"0", true},       {"65535", true},  {"00080", true},  {"", false},
        {"65536", false}, {"099999", false}, {"abc", false},   {"54 45", false}, {" 5445", false},
        {"-1", false},    {"+80", false},    {"5445x", false}, {"1.5", false},
    };
    for (const auto& [text, port] : cases) {
        EXPECT_EQ(IsPortText(text), port) << text;
    }
}

TEST(NumberTextTest, FactorsAreDigitsWithAtMostOnePoint) {
    // The point may stand first or last, but at least one digit is needed, so "." alone fails.
    const std::pair<std::string_view, bool> cases[] = {
        {"1.0", true}, {"1", true},    {"0.5", true},   {".5", true},   {"2.", true},
        {"", false},   {".", false},   {"fast", false}, {"1,5", false}, {"1.2.3", false},
        {"-1", false}, {"1e3", false}, {" 1", false},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(IsDecimalText(text), number) << text;
    }
}

}  // namespace
}  // namespace velmora
