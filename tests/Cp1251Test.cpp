#include "platform/Cp1251.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(Cp1251Test, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251Test, ConvertsCyrillicAndMarksWhatItCannotRepresent) {
    EXPECT_EQ(Cp1251ToUtf8("\xD0\xF3\xF1\xF1\xEA\xE8\xE9 \xA8\xB8"), "Русский Ёё");
    EXPECT_EQ(Utf8ToCp1251("Клиент №1"), "\xCA\xEB\xE8\xE5\xED\xF2 \xB9\x31");
    EXPECT_EQ(Utf8ToCp1251("日本"), "??");
    EXPECT_EQ(Utf8ToCp1251("a\xC3"), "a?");  // cut in the middle of a character
    EXPECT_EQ(Utf8ToCp1251("\xFF"), "?");
}

TEST(Cp1251Test, LowerCaseCoversLatinAndCyrillic) {
    EXPECT_EQ(Cp1251ToLower('A'), 'a');
    EXPECT_EQ(Cp1251ToLower('z'), 'z');
    EXPECT_EQ(Cp1251ToLower(0xC0), 0xE0);  // А
    EXPECT_EQ(Cp1251ToLower(0xDF), 0xFF);  // Я
    EXPECT_EQ(Cp1251ToLower(0xA8), 0xB8);  // Ё
    EXPECT_EQ(Cp1251ToLower('['), '[');
}

}  // namespace
}  // namespace velmora::platform
