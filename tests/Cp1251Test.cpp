/*
 * Checks the conversion between Windows-1251 and UTF-8 in both directions, and lower-casing of
 * single bytes. What cannot be converted to Windows-1251 becomes "?", and the cases fix how many
 * marks each input gives.
 */
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(Cp1251Test, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // The counter is an int because an unsigned char could never reach 256. Byte 0x98 has no
    // character in the code page, yet it must survive too.
    for (int byte = 1; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251Test, ConvertsCyrillicAndMarksWhatItCannotRepresent) {
    EXPECT_EQ(Cp1251ToUtf8("\xD0\xF3\xF1\xF1\xEA\xE8\xE9 \xA8\xB8"), "Русский Ёё");
    // The final "1" is written \x31 because "\xB91" would be read as one hex escape.
    EXPECT_EQ(Utf8ToCp1251("Клиент №1"), "\xCA\xEB\xE8\xE5\xED\xF2 \xB9\x31");
    EXPECT_EQ(Utf8ToCp1251("日本"), "??");
}

TEST(Cp1251Test, MalformedUtf8NeverTurnsIntoOtherCharactersNorSwallowsAValidByte) {
    struct Case {
        const char* name;
        std::string utf8, cp1251;
    };
    // A valid start of a cut sequence gives one mark: E2 82 before "A" is "?A". In E0 80 AF the 80
    // cannot follow E0, so each byte gets its own.
    const Case cases[] = {
        {"overlong '/' of two bytes", "..\xC0\xAF", "..??"},
        {"overlong '/' of three bytes", "\xE0\x80\xAF", "???"},
        {"overlong '.' of four bytes", "\xF0\x80\x80\xAE", "????"},
        {"a cut four-byte sequence keeps the byte after it", "\xF0\x19", "?\x19"},
        {"a cut three-byte sequence is one mark",
         "\xE2\x82"
         "A",
         "?A"},
        {"cut at the end", "a\xC3", "a?"},
        {"cut before a Cyrillic letter", "\xC3\xD0\x9A", "?\xCA"},
        {"a surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"bytes that never start a sequence", "\xFF\xC1\x80", "???"},
        {"well-formed but outside the code page", "\xC3\xA9\xF0\x9F\x98\x80", "??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.name;
    }
}

TEST(Cp1251Test, LowerCaseCoversLatinAndCyrillic) {
    EXPECT_EQ(Cp1251ToLower('A'), 'a');
    EXPECT_EQ(Cp1251ToLower('z'), 'z');
    EXPECT_EQ(Cp1251ToLower(0xC0), 0xE0);  // А
    EXPECT_EQ(Cp1251ToLower(0xDF), 0xFF);  // Я
    EXPECT_EQ(Cp1251ToLower(0xA8), 0xB8);  // Ё
    // '[' comes right after 'Z', so this guards the end of the Latin range.
    EXPECT_EQ(Cp1251ToLower('['), '[');
}

}  // namespace
}  // namespace velmora::platform
