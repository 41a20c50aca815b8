#include "storage/Numbers.h"

#include <gtest/gtest.h>

#include "storage/Errors.h"

namespace velmora {
namespace {

TEST(NumbersTest, ReadsDecimalIntegersOnly) {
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
    for (const char* bad : {"", " ", "-", "+", "1.5", "12a", " 12", "12 ", "$10", "0x10",
                            "2147483648", "+-1", "\xB9"}) {
        EXPECT_THROW(StrToInt(bad), ConvertError) << bad;
    }
}

TEST(NumbersTest, TheErrorQuotesTheText) {
    try {
        StrToInt("abc");
        FAIL();
    } catch (const ConvertError& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
}

}  // namespace
}  // namespace velmora
