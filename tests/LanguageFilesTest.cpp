/*
 * Tests how language files are read, first on small files written into a temporary folder and then
 * on the two shipped ones. Captions are found by line number, so PositionedText and the table
 * kLanguageLines are checked before anything that depends on them. The list functions work on a
 * folder's .lang entries and on the LanguageFile setting in velmora.ini. Where the order of
 * entries matters, the expected value comes from a directory listing made by the test itself,
 * because that order is not fixed.
 */
#include "i18n/LanguageFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TestFolder.h"
#include "i18n/LanguageLines.h"
#include "i18n/Messages.h"
#include "platform/Cp1251.h"
#include "storage/Errors.h"
#include "storage/IniFile.h"

namespace fs = std::filesystem;

namespace velmora::i18n {
namespace {

using test::ReadBytes;
using test::TestFolder;

TEST(LanguageFilesTest, APositionedTextIsWhatFollowsItsMarker) {
    const Lines lines = {
        "[LanguageData]",
        "LangID=Test",
        "FormCaption=Title",
        "  xx TabClient=after other characters",
        "TabServer=a = b",
        "tabOptions=wrong case",
        "TabSettings=trailing blanks  ",
        "no marker at all",
        "TabClient=TabClient=twice",
    };
    struct Case {
        int line;
        std::string key, text;
    };
    const Case cases[] = {
        {2, "FormCaption", "Title"},
        {3, "TabClient", "after other characters"},
        {4, "TabServer", "a = b"},
        {5, "TabOptions", ""},
        {6, "TabSettings", "trailing blanks  "},
        {7, "ClientGroupCaption", ""},
        {8, "TabClient", "TabClient=twice"},
        {2, "TabClient", ""},  // a line is searched for the key of its position only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PositionedText(lines, c.line, c.key), c.text) << c.line << " " << c.key;
    }
    // The list has the indexes 0 to 8, so 9 is the first one past its end. A missing line raises
    // an error, while a line without its marker only gives an empty text.
    try {
        PositionedText(lines, 9, "ClientLabelHost");
        FAIL() << "a missing line was read";
    } catch (const ListIndexError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (9)");
    }
}

TEST(LanguageFilesTest, TheLineTableCoversEveryPositionOnce) {
    std::set<std::string_view> keys;
    int controls = 0;
    int messages[kMessageCount] = {};
    for (std::size_t i = 0; i < kLanguageLines.size(); ++i) {
        const auto& entry = kLanguageLines[i];
        // Entry i must stand for line kFirstPositionedLine + i. An entry inserted, dropped or
        // swapped shifts the numbers and fails here.
        EXPECT_EQ(entry.line, kFirstPositionedLine + static_cast<int>(i));
        EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
        if (entry.target == LineTarget::Control) {
            ++controls;
        } else if (entry.target == LineTarget::Message) {
            // Counts the lines that fill each message. Two lines for one message, or a message
            // without a line, leave a count other than 1.
            ++messages[entry.index];
        }
    }
    EXPECT_EQ(controls, 84);
    EXPECT_TRUE(
        std::all_of(std::begin(messages), std::end(messages), [](int n) { return n == 1; }));
}

// GoogleTest builds a new fixture object for each test, so the files that these helpers write do
// not carry over to the next test.
class LanguageListTest : public ::testing::Test {
protected:
    void language(const std::string& file, const std::string& name) {
        folder.write(file, "[LanguageData]\r\nLangID=" + name + "\r\n");
    }
    void current(const std::string& file) {
        folder.write("velmora.ini", "[ProgSettings]\r\nLanguageFile=" + file + "\r\n");
    }
    // The matching entries in the order the directory listing gives them.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            // The size check comes first because a name shorter than five characters would make
            // the unsigned subtraction wrap and substr throw. A file called just ".lang" is left
            // out as well.
            if (name.size() > 5 && name.substr(name.size() - 5) == ".lang") {
                names.push_back(name);
            }
        }
        return names;
    }
    TestFolder folder;
};

TEST_F(LanguageListTest, ListsEveryMatchingEntryInListingOrderAfterWhatTheListHeld) {
    language("russian.lang", "\xD0\xF3\xF1\xF1\xEA\xE8\xE9");
    language("english.lang", "English");
    language("english2.lang", "English");
    folder.write("nameless.lang", "[LanguageData]\r\nOther=1\r\n");
    folder.write(".hidden.lang", "[LanguageData]\r\nLangID=Hidden\r\n");
    fs::create_directory(folder / "folder.lang");
    folder.write("readme.txt", "[LanguageData]\r\nLangID=Not a language\r\n");

    Lines names = {"kept"};
    ListLanguages(folder.path(), kLanguagePattern, names);

    Lines expected = {"kept"};
    for (const auto& file : listing()) {
        // Entries without a LangID, the directory among them, are expected as empty names and not
        // skipped, so the list keeps one name for each matching entry.
        expected.push_back(IniReadString(folder / file, "LanguageData", "LangID", ""));
    }
    EXPECT_EQ(names, expected);
    // "kept" and six entries: two named English, one Russian, one hidden, the nameless file and
    // the directory. The .txt file does not match the pattern.
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(std::count(names.begin(), names.end(), ""), 2) << "no LangID, and the folder";
    EXPECT_EQ(std::count(names.begin(), names.end(), "English"), 2);
}

TEST_F(LanguageListTest, AGivenNameLeadsToTheLastFileThatCarriesIt) {
    language("a.lang", "English");
    language("b.lang", "English");
    language("c.lang", "english");
    // Either a.lang or b.lang can come last in the listing, so the expected file is worked out
    // here. c.lang is passed over because its name differs in letter case.
    std::string lastEnglish;
    for (const auto& file : listing()) {
        if (file != "c.lang") {
            lastEnglish = file;
        }
    }
    std::string found;
    FindLanguageFile(folder.path(), kLanguagePattern, "English", found);
    EXPECT_EQ(found, lastEnglish);
    FindLanguageFile(folder.path(), kLanguagePattern, "english", found);
    EXPECT_EQ(found, "c.lang") << "names differ in letter case";

    // Without a match the output argument keeps its value, so a caller has to set it beforehand to
    // be able to tell that nothing was found.
    std::string untouched = "as it was";
    FindLanguageFile(folder.path(), kLanguagePattern, "Deutsch", untouched);
    EXPECT_EQ(untouched, "as it was");
}

TEST_F(LanguageListTest, TheCurrentLanguageIsTheLastEntryWithItsName) {
    language("a.lang", "English");
    const Lines names = {"English", "\xD0\xF3\xF1\xF1\xEA\xE8\xE9", "English", "", "english"};
    current("a.lang");
    // The stored file a.lang gives the name "English", which stands at 0 and 2; the later one
    // counts.
    EXPECT_EQ(CurrentLanguageIndex(folder.path(), names), 2);
    current("missing.lang");
    EXPECT_EQ(CurrentLanguageIndex(folder.path(), names), 3) << "a missing file reads as no name";
    // With no stored file the name is empty too, and a list without an empty entry gives -1.
    folder.write("velmora.ini", "");
    EXPECT_EQ(CurrentLanguageIndex(folder.path(), Lines{"English"}), -1);
}

#ifndef _WIN32
// A file name that is not valid UTF-8 could decode to another name; the program neither lists
// nor picks it, so that it never reads a file outside its folder through it.
TEST(LanguageFilesTest, NamesTheCodePageCannotWriteAreNotLanguagesAndNoneLeavesTheFolder) {
    TestFolder folder;
    const fs::path program = folder / "program";
    // This file lies one level above the program folder, just where the decoded odd name would
    // lead. Following that name would bring "Outside" into the results.
    folder.write("x.lang", "[LanguageData]\r\nLangID=Outside\r\n");
    // "../x.lang", with the dots and the slash in overlong form
    folder.write("program/\xC0\xAE\xC0\xAE\xC0\xAFx.lang", "[LanguageData]\r\nLangID=Odd\r\n");
    folder.write("program/english.lang", "[LanguageData]\r\nLangID=English\r\n");

    Lines names;
    ListLanguages(program, kLanguagePattern, names);
    EXPECT_EQ(names, Lines{"English"});
    std::string found;
    FindLanguageFile(program, kLanguagePattern, "Outside", found);
    FindLanguageFile(program, kLanguagePattern, "Odd", found);
    EXPECT_EQ(found, "");

    // The first two names lead to a file that exists, so the error comes from the name itself and
    // not from a failed read. The backslash form is refused although it is no separator on this
    // platform.
    for (const char* name : {"../x.lang", "..\\x.lang", "/tmp/x.lang"}) {
        folder.write("program/velmora.ini", std::string("[ProgSettings]\r\nLanguageFile=") + name);
        EXPECT_THROW(CurrentLanguageFile(program), NameOutsideFolderError) << name;
    }
}
#endif

// The shipped language files are read here as they are.
class ShippedLanguageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedLanguageTest, HasEveryLineInItsPlaceAndTheMapsBothWays) {
    const fs::path file = fs::path(VELMORA_DATA_DIR) / GetParam();
    const std::string bytes = ReadBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    // A byte that the code page does not assign would not survive the way to UTF-8 and back.
    EXPECT_EQ(platform::Utf8ToCp1251(platform::Cp1251ToUtf8(bytes)), bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "line ends are CR LF";
        }
    }
    const Lines lines = SplitLines(bytes);
    // An ASSERT, so that a file that is too short ends the test before the lines are indexed.
    ASSERT_GE(lines.size(), 112u);
    EXPECT_EQ(lines[0], "[LanguageData]");
    EXPECT_EQ(lines[1].rfind("LangID=", 0), 0u);
    for (const auto& entry : kLanguageLines) {
        const std::string& line = lines[static_cast<std::size_t>(entry.line)];
        // Stricter than PositionedText, which takes the marker anywhere: in the shipped files it
        // must start the line.
        EXPECT_EQ(line.rfind(std::string(entry.key) + "=", 0), 0u) << entry.line << ": " << line;
        EXPECT_FALSE(PositionedText(lines, entry.line, entry.key).empty()) << entry.key;
    }

    const std::vector<std::string> maps = {
        "mp_agroprom",   "mp_atp",  "mp_bath",     "mp_darkvalley", "mp_factory", "mp_lost_village",
        "mp_military_1", "mp_pool", "mp_railroad", "mp_rostok",     "mp_workshop"};
    Lines ids;
    Lines names;
    IniReadSection(file, kMapNameDB, ids);
    IniReadSection(file, kMapNameLang, names);
    // Compares the order as well as the set of ids, so the section must list the maps as above.
    EXPECT_EQ(ids, Lines(maps.begin(), maps.end()));
    ASSERT_EQ(names.size(), maps.size()) << "display names are unique";
    for (const auto& name : names) {
        // Goes from display name to id in one section and from id to name in the other. Ending at
        // the starting name shows that the two sections agree.
        const std::string id = IniReadString(file, kMapNameLang, name, "");
        EXPECT_EQ(IniReadString(file, kMapNameDB, id, ""), name) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLanguageTest,
                         ::testing::Values("russian.lang", "english.lang"));

}  // namespace
}  // namespace velmora::i18n
