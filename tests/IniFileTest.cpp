/*
 * Checks how ini keys are read, listed, written and deleted, often by comparing the whole file's
 * bytes after a call. A typical test puts known text into its own TestFolder, passes the path to
 * the Ini functions and looks at the result or at ReadBytes, so a stray change to a neighbouring
 * line shows up too. Names and values go through the calls as single-byte Cyrillic code page
 * strings, whatever the file's encoding. Two things outlast a single call: an IniFileSnapshot,
 * until its scope ends, and the file step hook, until it is cleared.
 */
#include "storage/IniFile.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::MakeReadOnly;
using test::ReadBytes;
using test::TestFolder;

TEST(IniFileTest, ReadsValuesTheWayTheProfileRoutinesDo) {
    TestFolder folder;
    // The line ends are mixed on purpose of the test: CR LF, a lone LF after Host and a lone CR
    // after Quoted each end a line.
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
    // Blanks around names and values are dropped, then one matching pair of quotes, so the blanks
    // inside Quoted survive while Mismatched keeps both its marks. A line splits at its first
    // equals sign, which gives Formula the value a=b=c. The first of equal keys wins, and so does
    // the first of equal sections: Late stands under a second [gamesettings] and is not found.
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
    // A folder in place of the file reads like a missing file: the default comes back and nothing
    // is thrown.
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
    // The old entry shows that a listing replaces what the list held instead of adding to it.
    Lines list = {"stale"};
    IniReadSection(file, "servertabs", list);
    // The later alpha equals Alpha without regard to case, so the first spelling stays and the
    // other is left out.
    EXPECT_EQ(list, (Lines{"Alpha", "Beta"}));
    IniReadSectionValues(file, "ServerTabs", list);
    // Entries are rebuilt from the parsed key and value: the blanks around the equals sign and the
    // quotes in Beta's line are gone.
    EXPECT_EQ(list, (Lines{"Alpha=10.0.0.1", "Beta=10.0.0.2"}));
    IniReadSection(file, "Empty", list);
    EXPECT_TRUE(list.empty());

    EXPECT_TRUE(IniSectionExists(file, "ServerTabs"));
    EXPECT_FALSE(IniSectionExists(file, "Empty"));  // a header alone counts as absent
    EXPECT_FALSE(IniSectionExists(file, "Missing"));
    EXPECT_FALSE(IniSectionExists(folder / "missing.ini", "ServerTabs"));
}

// One write and the complete file content around it; name is printed when the contents differ.
struct WriteCase {
    const char* name;
    std::string before;
    std::string section, key, value;
    std::string after;
};

TEST(IniFileTest, WritesTouchOnlyTheLineTheyWrite) {
    using namespace std::string_literals;
    // The first case needs the s suffix on its texts: they hold a zero byte, at which a plain
    // literal would end when turned into a string. There the header keeps its spelling while the
    // key takes the caller's, and the lone CR after it stays. In the last case CR and LF each
    // become one blank, hence two blanks before LanguageFile.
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
        // A new folder for each case, so no case sees the file another one left.
        TestFolder folder;
        const auto file = folder.write("velmora.ini", c.before);
        IniWriteString(file, c.section, c.key, c.value);
        EXPECT_EQ(ReadBytes(file), c.after) << c.name;
    }
}

TEST(IniFileTest, WritingCreatesAMissingFileAndReadsBack) {
    TestFolder folder;
    // This only forms the path; the first write has to create the file, header included.
    const auto file = folder / "velmora.ini";
    IniWriteString(file, "GameSettings", "ServerName", "\xCC\xEE\xE9 \xF1\xE5\xF0\xE2\xE5\xF0");
    EXPECT_EQ(ReadBytes(file),
              "[GameSettings]\r\nServerName=\xCC\xEE\xE9 \xF1\xE5\xF0\xE2\xE5\xF0\r\n");
    IniWriteString(file, "GameSettings", "Host", "1.2.3.4");
    IniWriteString(file, "ProgSettings", "GameDirectory", "");
    EXPECT_EQ(IniReadString(file, "GameSettings", "Host", ""), "1.2.3.4");
    // A key that is present with an empty value gives the empty string, not the default. The
    // default stands for absence.
    EXPECT_EQ(IniReadString(file, "ProgSettings", "GameDirectory", "default"), "");
}

// Within a snapshot the file is read once: what else changes it meanwhile is not seen, what the
// calls themselves write is, and is in the file as well. Outside it, each call reads the file.
TEST(IniFileTest, ASnapshotReadsTheFileOnceAndFollowsItsOwnWrites) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[A]\r\nk=1\r\nm=2\r\n");
    {
        // The snapshot must stay a named object: it works until the closing brace, and a temporary
        // would end at the semicolon.
        const IniFileSnapshot snapshot(file);
        EXPECT_EQ(IniReadString(file, "A", "k", ""), "1");
        folder.write("velmora.ini", "[A]\r\nk=changed behind its back\r\n");
        EXPECT_EQ(IniReadString(file, "A", "k", ""), "1") << "read once";
        // This write starts from the remembered k=1 and m=2, adds n=3 and saves the result, so the
        // text put into the file two steps earlier is overwritten.
        IniWriteString(file, "A", "n", "3");
        EXPECT_EQ(IniReadString(file, "A", "n", ""), "3");
        Lines keys;
        IniReadSection(file, "A", keys);
        EXPECT_EQ(keys, (Lines{"k", "m", "n"}));
        EXPECT_EQ(ReadBytes(file), "[A]\r\nk=1\r\nm=2\r\nn=3\r\n")
            << "the write is the file's, made from what the snapshot read";
        // A deletion has to reach the snapshot as well, or the next read would still find m.
        IniDeleteKey(file, "A", "m");
        EXPECT_EQ(IniReadString(file, "A", "m", "gone"), "gone");
        // Another file is read as it is.
        const auto other = folder.write("other.ini", "[B]\r\nx=1\r\n");
        EXPECT_EQ(IniReadString(other, "B", "x", ""), "1");
        folder.write("other.ini", "[B]\r\nx=2\r\n");
        // A snapshot covers the one path it was made for; the changed x is seen at once, although
        // the snapshot of the first file is still open.
        EXPECT_EQ(IniReadString(other, "B", "x", ""), "2");
    }
    // With the snapshot gone, a change made from outside is read again.
    folder.write("velmora.ini", "[A]\r\nk=after\r\n");
    EXPECT_EQ(IniReadString(file, "A", "k", ""), "after");
}

// A value the file already holds is not written again: the file is not touched at all.
TEST(IniFileTest, AValueTheFileHoldsIsNotWrittenAgain) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[A]\r\nk=1\r\nlast=2");
    // Static, so the hook's lambda can count without capturing anything. It keeps its value if the
    // test is run again in the same process, hence the reset below.
    static int steps = 0;
    steps = 0;
    platform::SetFileStepHook([] { ++steps; });
    IniWriteString(file, "a", "k", "1");  // the section named in another case
    IniWriteStrings(file, "A", {{"k", "1"}});
    EXPECT_EQ(steps, 0);
    // The value is equal here too, but the file ends right after last=2, so this call does write,
    // to complete the line.
    IniWriteString(file, "A", "last", "2");
    EXPECT_GT(steps, 0) << "a last line without its line end gets one";
    // The hook is cleared before the test returns, so later tests do not go on counting into
    // steps.
    platform::SetFileStepHook(nullptr);
    EXPECT_EQ(ReadBytes(file), "[A]\r\nk=1\r\nlast=2\r\n");
    EXPECT_THROW(IniWriteString(file, "A", "=", "1"), IniNameError) << "names are still checked";
}

// A section of a hundred thousand keys, duplicates in other letter cases among them, lists each
// once, the first of them.
TEST(IniFileTest, ALargeSectionListsEachKeyOnce) {
    TestFolder folder;
    std::string text = "[MapNameDB]\r\n";
    for (int i = 0; i < 100000; ++i) {
        text += "mp_map_" + std::to_string(i) + "=Map " + std::to_string(i) + "\r\n";
    }
    // Two of these three lines are duplicates: MP_MAP_7 repeats mp_map_7, and byte E0 is the small
    // letter of C0. Only C0 is new, which makes 100000 + 1 entries.
    text += "MP_MAP_7=a duplicate\r\n\xC0=upper\r\n\xE0=lower\r\n";
    const auto file = folder.write("english.lang", text);
    Lines values;
    IniReadSectionValues(file, "MapNameDB", values);
    // An assertion that stops the test, since the lines after it index into the list and take its
    // last element.
    ASSERT_EQ(values.size(), 100001u);
    EXPECT_EQ(values[7], "mp_map_7=Map 7");
    EXPECT_EQ(values.back(), "\xC0=upper") << "Cyrillic letters compare without their case";
}

TEST(IniFileTest, DeleteKeyRemovesOnlyItsLine) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[ServerTabs]\r\nA=1\r\nB=2\n[X]\r\nA=3\r\n");
    // The line goes together with its own line end. B keeps its lone LF, and the A in section X
    // stays, because the search ends with the named section.
    IniDeleteKey(file, "servertabs", "a");
    EXPECT_EQ(ReadBytes(file), "[ServerTabs]\r\nB=2\n[X]\r\nA=3\r\n");
    IniDeleteKey(file, "ServerTabs", "Missing");
    EXPECT_EQ(ReadBytes(file), "[ServerTabs]\r\nB=2\n[X]\r\nA=3\r\n");
    // Deleting from a missing file does nothing and must not create it, unlike a write.
    IniDeleteKey(folder / "missing.ini", "ServerTabs", "A");
    EXPECT_FALSE(fs::exists(folder / "missing.ini"));
}

TEST(IniFileTest, ARefusedWriteNamesTheFileAndKeepsItsContent) {
    TestFolder folder;
    const std::string content = "[GameSettings]\nServerName=old\n";
    const auto file = folder.write("velmora.ini", content);
    MakeReadOnly(file);
    // Caught by hand rather than with EXPECT_THROW, because both the message and the file carried
    // by the exception are examined.
    try {
        IniWriteString(file, "GameSettings", "ServerName", "new");
        ADD_FAILURE() << "a read-only file was written";
    } catch (const IniWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unable to write to " + file.string() + ". " +
                      std::make_error_code(std::errc::permission_denied).message() + ".")
            << "with the system's reason";
        EXPECT_EQ(error.file(), file);
    }
    // Deleting rewrites the file as well, so it is refused in the same way, and the old value is
    // still there to read.
    EXPECT_THROW(IniDeleteKey(file, "GameSettings", "ServerName"), IniWriteError);
    EXPECT_EQ(ReadBytes(file), content);
    EXPECT_EQ(IniReadString(file, "GameSettings", "ServerName", ""), "old");

    // A write creates a missing file, but a missing folder makes it fail.
    EXPECT_THROW(IniWriteString(folder / "no-such-folder" / "velmora.ini", "A", "k", "v"),
                 IniWriteError);
}

TEST(IniFileTest, AFileThatCannotBeReadIsNeitherWrittenNorDeletedFrom) {
    TestFolder folder;
    const auto notAFile = folder / "velmora.ini";
    // A folder under the file's name exists but cannot be read as a file. Reads answer that with
    // the default; a write must throw, since treating unread content as empty would replace it.
    fs::create_directory(notAFile);
    EXPECT_THROW(IniDeleteKey(notAFile, "A", "k"), IniWriteError);
    EXPECT_THROW(IniWriteString(notAFile, "A", "k", "v"), IniWriteError);
    EXPECT_TRUE(fs::is_directory(notAFile));
}

TEST(IniFileTest, NamesThatWouldReadBackAsSomethingElseAreRefused) {
    struct Case {
        std::string section, key;
    };
    // A key of blanks is refused like an empty one, because names lose their outer blanks, and for
    // the same reason " [x" would read back as a header. The key with the zero byte is given its
    // length, 3; without it the string would end at "a", a name that is allowed.
    const Case cases[] = {
        {"A", "Host=evil"},       // would plant the key Host
        {"A", "[ProgSettings]"},  // would start a section
        {"A", " [x"},
        {"A", ";x"},
        {"A", ""},
        {"A", "   "},
        {"A", "a\rb"},
        {"A", "a\nb"},
        {"A", std::string("a\0b", 3)},
        {"Game]Settings", "k"},  // would read as the section "Game"
        {"A\r\n[B", "k"},
    };
    TestFolder folder;
    const std::string content = "[A]\r\nk=1\r\n";
    const auto file = folder.write("velmora.ini", content);
    for (const auto& c : cases) {
        EXPECT_THROW(IniWriteString(file, c.section, c.key, "v"), IniNameError)
            << "[" << c.section << "] " << c.key;
        // Compared after each case, so a refusal has to come before anything reaches the file.
        EXPECT_EQ(ReadBytes(file), content);
    }
    // The name is checked before the file is created, so a refused write leaves no empty file
    // behind.
    EXPECT_THROW(IniWriteString(folder / "new.ini", "A", "a=b", "v"), IniNameError);
    EXPECT_FALSE(fs::exists(folder / "new.ini"));

    // What can stand: "=" and "]" in values, "[" and ";" inside a key, blanks around names.
    IniWriteString(file, "A", " k;x[1] ", "a=b]c");
    EXPECT_EQ(IniReadString(file, "A", "k;x[1]", ""), "a=b]c");
}

// A text editor's "Unicode" and "UTF-8 with mark" files, as the system's profile routines read
// and write them: in their own encoding, with characters outside the code page as '?'.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    // The byte order mark comes first, in the same order as the units after it. U+0440 becomes 40
    // 04 in little-endian and 04 40 in big-endian. Units are copied one by one, so an unpaired
    // surrogate passes through unchanged.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Utf8Bytes(std::u16string_view text) {
    std::string bytes = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A high surrogate counts as half of a pair only if a low one follows; the bound is tested
        // before the next unit is read.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The increment also steps over the low surrogate. For U+1F600 the units are D83D and
            // DE00: 10000 + F400 + 200 gives 1F600, written as F0 9F 98 80.
            const char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
            bytes += static_cast<char>(0xF0 | (cp >> 18));
            bytes += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (unit < 0x80) {
            bytes += static_cast<char>(unit);
        } else if (unit < 0x800) {
            // Cyrillic letters take this branch: U+0440 becomes D1 80.
            bytes += static_cast<char>(0xC0 | (unit >> 6));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            // An unpaired surrogate ends up here as well: D800 becomes ED A0 80. Strict UTF-8 does
            // not allow that, but it gives the test a line whose bytes have to survive untouched.
            bytes += static_cast<char>(0xE0 | (unit >> 12));
            bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return bytes;
}

TEST(IniFileTest, AUnicodeFileIsReadAndWrittenInItsOwnEncoding) {
    // The comment holds an unpaired surrogate and a character beyond the basic plane: lines that
    // are not written keep their units.
    const std::u16string before =
        u";\xD800 \U0001F600\r\n[ProgSettings]\r\nLanguageFile=\u0440\u0443\u0441.lang\r\n"
        u"[GameSettings]\r\nServerName=\u65E5\u672C\r\nhost=old\r\n";
    // Differs from before in two places: host=old is replaced where it stands, with the caller's
    // spelling Host, and a new section with one key is added at the end.
    const std::u16string after =
        u";\xD800 \U0001F600\r\n[ProgSettings]\r\nLanguageFile=\u0440\u0443\u0441.lang\r\n"
        u"[GameSettings]\r\nServerName=\u65E5\u672C\r\nHost=\u0425\u043E\u0441\u0442\r\n"
        u"[\u0421\u0435\u0440\u0432\u0435\u0440\u044B]\r\n\u0410=1\r\n";
    struct Case {
        const char* name;
        std::string before, after;
    };
    const Case cases[] = {
        {"UTF-16, little-endian", Utf16Bytes(before, false), Utf16Bytes(after, false)},
        {"UTF-16, big-endian", Utf16Bytes(before, true), Utf16Bytes(after, true)},
        {"UTF-8 with its mark", Utf8Bytes(before), Utf8Bytes(after)},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        const auto file = folder.write("velmora.ini", c.before);
        EXPECT_EQ(IniReadString(file, "progsettings", "LanguageFile", ""), "\xF0\xF3\xF1.lang")
            << c.name;
        // Each of the two characters is outside the code page and reads as one question mark. The
        // expected file still holds the characters themselves, so that loss must not be written
        // back.
        EXPECT_EQ(IniReadString(file, "GameSettings", "ServerName", ""), "??") << c.name;
        // The four code page bytes are stored as U+0425, U+043E, U+0441 and U+0442 in the file's
        // encoding, and read back below as the same bytes.
        IniWriteString(file, "GameSettings", "Host", "\xD5\xEE\xF1\xF2");
        IniWriteString(file, "\xD1\xE5\xF0\xE2\xE5\xF0\xFB", "\xC0", "1");
        EXPECT_EQ(ReadBytes(file), c.after) << c.name;
        Lines keys;
        IniReadSection(file, "\xF1\xE5\xF0\xE2\xE5\xF0\xFB", keys);  // another letter case
        EXPECT_EQ(keys, Lines{"\xC0"}) << c.name;
        // The key can be deleted although its value has no code page form, and Host next to it
        // stays.
        IniDeleteKey(file, "GameSettings", "ServerName");
        EXPECT_EQ(IniReadString(file, "GameSettings", "ServerName", "gone"), "gone") << c.name;
        EXPECT_EQ(IniReadString(file, "GameSettings", "Host", ""), "\xD5\xEE\xF1\xF2") << c.name;
    }
}

#ifdef _WIN32
// The system's own routines and ours read each other's writes, in both encodings.
TEST(IniFileTest, TheSystemsProfileRoutinesAndOursAgree) {
    for (const bool unicode : {false, true}) {
        TestFolder folder;
        const auto file = folder.write(
            "velmora.ini", unicode ? Utf16Bytes(u"[A]\r\nk=1\r\n", false) : "[A]\r\nk=1\r\n");
        // Kept in a variable because the system calls take a pointer into it.
        const std::string name = file.string();
        IniWriteString(file, "A", "ours", "written by us");
        // The system writes after our write, so reading "ours" back below also shows that its
        // write kept our line.
        ASSERT_TRUE(
            WritePrivateProfileStringA("B", "theirs", "written by the system", name.c_str()));
        char value[256] = {};
        GetPrivateProfileStringA("A", "ours", "", value, sizeof value, name.c_str());
        EXPECT_STREQ(value, "written by us") << unicode;
        EXPECT_EQ(IniReadString(file, "B", "theirs", ""), "written by the system") << unicode;
        EXPECT_EQ(IniReadString(file, "A", "k", ""), "1") << unicode;
        // The file starts with the UTF-16 mark exactly when it was created with one: neither
        // writer changed the encoding.
        EXPECT_EQ(ReadBytes(file).substr(0, 2) == "\xFF\xFE", unicode);
    }
}
#endif

}  // namespace
}  // namespace velmora
