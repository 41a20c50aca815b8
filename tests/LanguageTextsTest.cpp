/*
 * Tests LanguageTexts, which finds texts by key within the [Texts] section instead of by line
 * number. FromLines reads the section once, and find then gives the text or nothing, so an empty
 * text and a missing key stay apart. A backslash followed by n in the file becomes a line break.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "i18n/LanguageTexts.h"
#include "storage/TextFile.h"

namespace velmora::i18n {
namespace {

TEST(LanguageTextsTest, TextsAreFoundByTheirMarkersInTheirSectionOnly) {
    const Lines lines = {
        "[LanguageData]",
        "Stop=not this one: another section",
        "[texts]",  // the section's name in any letter case
        "Stop=Стоп",
        " Unit = с",  // blanks around the key go, those of the text stay
        "Equals=a=b",
        "Empty=",
        "Broken=line one\\nline two",
        "Stop=a later line of the same key",
        "; Comment=no",
        "no marker here",
        "=no key",
        "[MapNameDB]",
        "Far=not this one either",
    };
    const LanguageTexts texts = LanguageTexts::FromLines(lines);
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Stop", "Стоп"},
        {"Unit", " с"},
        {"Equals", "a=b"},
        {"Empty", ""},
        {"Broken", "line one\nline two"},
        {"; Comment", std::nullopt},
        {"Comment", std::nullopt},
        {"Far", std::nullopt},
        {"stop", std::nullopt},  // keys are found as written
    };
    for (const auto& [key, text] : cases) {
        EXPECT_EQ(texts.find(key), text) << key;
    }
    // Stop, Unit, Equals, Empty and Broken. The second Stop line adds nothing, because the first
    // one of a key counts.
    EXPECT_EQ(texts.size(), 5U);
}

// "[Text]" is one letter short of the section's name, so its lines are not taken.
TEST(LanguageTextsTest, AFileWithoutTheSectionHasNoTexts) {
    EXPECT_EQ(LanguageTexts::FromLines({"[LanguageData]", "Stop=x", "[Text]", "Stop=y"}).size(),
              0U);
    EXPECT_EQ(LanguageTexts::FromLines({}).find("Stop"), std::nullopt);
}

}  // namespace
}  // namespace velmora::i18n
