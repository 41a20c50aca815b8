#include "storage/IniFile.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::MakeReadOnly;
using test::ReadBytes;
using test::TestFolder;

TEST(IniFileTest, ReadsValuesTheWayTheProfileRoutinesDo) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini",
                                   "; a comment=not a key\r\n"
                                   "[GameSettings]\r\n"
                                   "ServerName=  My server  \r\n"
                                   "  Host = 10.0.0.1\n"
                                   "Quoted=\"  spaced  \"\r"
                                   "Single='x'\r\n"
                                   "Mismatched=\"x'\r\n"
                                   "Empty=\r\n"
                                   "Formula=a=b=c\r\n"
                                   "no equals sign here\r\n"
                                   "=orphan value\r\n"
                                   "ServerName=second wins nothing\r\n"
                                   "[ProgSettings]\r\n"
                                   "LanguageFile=\xF0\xF3\xF1\xF1\xEA\xE8\xE9.lang\r\n"
                                   "[gamesettings]\r\n"
                                   "Late=in a duplicate section\r\n");
    struct Case {
        std::string section, key, expected;
    };
    const Case cases[] = {
        {"GameSettings", "ServerName", "My server"},
        {"GAMESETTINGS", "servername", "My server"},
        {"  GameSettings ", " ServerName ", "My server"},
        {"GameSettings", "Host", "10.0.0.1"},
        {"GameSettings", "Quoted", "  spaced  "},
        {"GameSettings", "Single", "x"},
        {"GameSettings", "Mismatched", "\"x'"},
        {"GameSettings", "Empty", ""},
        {"GameSettings", "Formula", "a=b=c"},
        {"GameSettings", "no equals sign here", "<default>"},
        {"GameSettings", "; a comment", "<default>"},
        {"GameSettings", "Late", "<default>"},
        {"GameSettings", "Missing", "<default>"},
        {"ProgSettings", "LanguageFile", "\xF0\xF3\xF1\xF1\xEA\xE8\xE9.lang"},
        {"NoSuchSection", "ServerName", "<default>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IniReadString(file, c.section, c.key, "<default>"), c.expected)
            << "[" << c.section << "] " << c.key;
    }
    EXPECT_EQ(IniReadString(folder / "missing.ini", "GameSettings", "ServerName", "d"), "d");
    EXPECT_EQ(IniReadString(folder.path(), "GameSettings", "ServerName", "d"), "d");
}

TEST(IniFileTest, SectionListsSkipCommentsAndDuplicates) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini",
                                   "[ServerTabs]\r\n"
                                   ";Commented=1.2.3.4\r\n"
                                   "Alpha=10.0.0.1\r\n"
                                   "Beta = \"10.0.0.2\"\r\n"
                                   "alpha=duplicate\r\n"
                                   "[Empty]\r\n"
                                   "\r\n"
                                   "; only a comment\r\n"
                                   "[Other]\r\n"
                                   "x=1\r\n");
    Lines list = {"stale"};
    IniReadSection(file, "servertabs", list);
    EXPECT_EQ(list, (Lines{"Alpha", "Beta"}));
    IniReadSectionValues(file, "ServerTabs", list);
    EXPECT_EQ(list, (Lines{"Alpha=10.0.0.1", "Beta=10.0.0.2"}));
    IniReadSection(file, "Empty", list);
    EXPECT_TRUE(list.empty());

    EXPECT_TRUE(IniSectionExists(file, "ServerTabs"));
    EXPECT_FALSE(IniSectionExists(file, "Empty"));  // a header alone counts as absent
    EXPECT_FALSE(IniSectionExists(file, "Missing"));
    EXPECT_FALSE(IniSectionExists(folder / "missing.ini", "ServerTabs"));
}

struct WriteCase {
    const char* name;
    std::string before;
    std::string section, key, value;
    std::string after;
};

TEST(IniFileTest, WritesTouchOnlyTheLineTheyWrite) {
    using namespace std::string_literals;
    const WriteCase cases[] = {
        {"replaced where it stands, other line ends and bytes kept",
         "; keep me\n[A]\nx=1\r\nKey=old\rz=\xFF\x00\xC0\n"s, "a", "KEY", "new",
         "; keep me\n[A]\nx=1\r\nKEY=new\rz=\xFF\x00\xC0\n"s},
        {"added after the last entry of its section, before blank lines",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "New", "v",
         "[A]\r\nx=1\r\nNew=v\r\n\r\n[B]\r\ny=2\r\n"},
        {"added right after a header with no entries", "[A]\r\n[B]\r\n", "A", "k", "v",
         "[A]\r\nk=v\r\n[B]\r\n"},
        {"new section at the end with no blank line before it", "[A]\r\nx=1", "B", "k", "v",
         "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"first of duplicate keys and sections is the one written",
         "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "A", "k", "9",
         "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"},
        {"an empty value is written as an empty value", "[A]\r\nk=1\r\n", "A", "k", "",
         "[A]\r\nk=\r\n"},
        {"line breaks in a value cannot plant other keys", "[A]\r\n", "A", "k",
         "x\r\nLanguageFile=evil", "[A]\r\nk=x  LanguageFile=evil\r\n"},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        const auto file = folder.write("velmora.ini", c.before);
        IniWriteString(file, c.section, c.key, c.value);
        EXPECT_EQ(ReadBytes(file), c.after) << c.name;
    }
}

TEST(IniFileTest, WritingCreatesAMissingFileAndReadsBack) {
    TestFolder folder;
    const auto file = folder / "velmora.ini";
    IniWriteString(file, "GameSettings", "ServerName", "\xCC\xEE\xE9 \xF1\xE5\xF0\xE2\xE5\xF0");
    EXPECT_EQ(ReadBytes(file),
              "[GameSettings]\r\nServerName=\xCC\xEE\xE9 \xF1\xE5\xF0\xE2\xE5\xF0\r\n");
    IniWriteString(file, "GameSettings", "Host", "1.2.3.4");
    IniWriteString(file, "ProgSettings", "GameDirectory", "");
    EXPECT_EQ(IniReadString(file, "GameSettings", "Host", ""), "1.2.3.4");
    EXPECT_EQ(IniReadString(file, "ProgSettings", "GameDirectory", "default"), "");
}

TEST(IniFileTest, DeleteKeyRemovesOnlyItsLine) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[ServerTabs]\r\nA=1\r\nB=2\n[X]\r\nA=3\r\n");
    IniDeleteKey(file, "servertabs", "a");
    EXPECT_EQ(ReadBytes(file), "[ServerTabs]\r\nB=2\n[X]\r\nA=3\r\n");
    IniDeleteKey(file, "ServerTabs", "Missing");
    EXPECT_EQ(ReadBytes(file), "[ServerTabs]\r\nB=2\n[X]\r\nA=3\r\n");
    IniDeleteKey(folder / "missing.ini", "ServerTabs", "A");
    EXPECT_FALSE(fs::exists(folder / "missing.ini"));
}

TEST(IniFileTest, ARefusedWriteNamesTheFileAndKeepsItsContent) {
    TestFolder folder;
    const std::string content = "[GameSettings]\nServerName=old\n";
    const auto file = folder.write("velmora.ini", content);
    MakeReadOnly(file);
    try {
        IniWriteString(file, "GameSettings", "ServerName", "new");
        ADD_FAILURE() << "a read-only file was written";
    } catch (const IniWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + file.string());
    }
    EXPECT_THROW(IniDeleteKey(file, "GameSettings", "ServerName"), IniWriteError);
    EXPECT_EQ(ReadBytes(file), content);
    EXPECT_EQ(IniReadString(file, "GameSettings", "ServerName", ""), "old");

    EXPECT_THROW(IniWriteString(folder / "no-such-folder" / "velmora.ini", "A", "k", "v"),
                 IniWriteError);
}

}  // namespace
}  // namespace velmora
