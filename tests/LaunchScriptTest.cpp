/*
 * Checks the path a launch line takes into a batch file: the script's name is checked and placed
 * in the game's bin folder, the line is escaped and put into the interpreter's code page, and the
 * result is written and recorded in a log. Text starts out as bytes of code page 1251, whatever
 * code pages the platform reports. What cannot arrive unchanged is refused with an error naming
 * the setting it came from, so the names passed along with values and paths matter. The last tests
 * cover the choice of code pages and the encoding by themselves.
 */
#include "gamefiles/LaunchScript.h"

#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "TestFolder.h"
#include "platform/FileAccess.h"
#include "platform/ScriptEncoding.h"
#include "storage/Errors.h"
#include "storage/FolderNames.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {
namespace {

using test::ReadBytes;
using test::TestFolder;

TEST(LaunchScriptTest, TheInterpretersCharactersAreEscapedSoThatTheyPassUnchanged) {
    struct Case {
        std::string text;
        // Empty when the text is refused, because no escape would carry it through a single batch
        // line.
        std::optional<std::string> escaped;
    };
    // A percent sign is doubled, as a batch file would otherwise expand %PATH%; the other special
    // characters get a caret. The literal is split after \x1A because "b" is a hex digit and would
    // be read as part of the escape, and the text with a NUL is given its length so that it does
    // not end there.
    const Case cases[] = {
        {"plain text/name=x", "plain text/name=x"},
        {"100%", "100%%"},
        {"%PATH%", "%%PATH%%"},
        {"a&b|c<d>e^f", "a^&b^|c^<d^>e^^f"},
        {"say \"hi\"", "say ^\"hi^\""},
        {"p&%^", "p^&%%^^"},
        {"(x) !y", "(x) !y"},  // not special outside blocks and with delayed expansion off
        {"\xC0\xF0\xE5\xED\xE0", "\xC0\xF0\xE5\xED\xE0"},
        {"a\tb", "a\tb"},
        {"two\r\nlines", std::nullopt},
        {"a\nb", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"a\x1A"
         "b",
         std::nullopt},  // Ctrl-Z ends a batch line
        {"a\x01", std::nullopt},
        {"\x1B[0m", std::nullopt},
        {"a\x7F", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeForInterpreter(c.text), c.escaped) << c.text;
    }
}

TEST(LaunchScriptTest, AScriptNameIsABatchFileInBinThatTheInterpreterCanBeGivenWhole) {
    const fs::path game = "game";
    // The interpreter would split these at blanks , ; = ( ) & when they stood on its command
    // line; they are handed to it in quotes instead.
    for (const char* name :
         {"server.bat", "my server.bat", "srv(1).bat", "srv,1.bat", "start=srv.bat", "srv;old.bat",
          "xrEngine,-nosound.bat", "R&D.bat", "a^b.bat", "UPPER.BAT", "client.Cmd",
          "dedicated\\s(1).bat", "dedicated/s.bat", "\xCA\xEB\xE8\xE5\xED\xF2.bat"}) {
        EXPECT_EQ(ScriptPath(game, name, "BatNameServer"),
                  PathInFolder(game / "bin", name, "BatNameServer"))
            << name;
    }
    // The folder itself comes back without an error here; it is WriteScript that fails when it is
    // given a folder to write.
    EXPECT_EQ(ScriptPath(game, "", "BatNameServer"), game / "bin") << "no name: the folder";
    for (const char* name :
         {"a|b.bat", "a>b.bat", "a<b.bat", "%x%.bat", "\"a\".bat", "a!b.bat", "a*.bat", "a?.bat",
          "a\tb.bat", "a\x1A.bat", "a\x7F.bat",
          // not a batch file: the engine, or what Windows would take for another name
          "xrEngine.exe", "dedicated\\xrEngine.exe", "s.bat.", "s.bat ", "s.txt", "bat",
          "dedicated\\"}) {
        // EXPECT_THROW would not give access to the exception, and the setting it names is checked
        // too. ADD_FAILURE does not end the test, so the remaining names are still tried.
        try {
            ScriptPath(game, name, "BatNameClient");
            ADD_FAILURE() << name << " was taken";
        } catch (const ScriptNameError& error) {
            EXPECT_EQ(error.setting(), "BatNameClient") << name;
        }
    }
    // These end in .bat and hold no refused character, so it is only their place outside bin that
    // is refused, with an error type of its own.
    for (const char* name : {"..\\x.bat", "/tmp/x.bat", "C:\\x.bat"}) {
        EXPECT_THROW(ScriptPath(game, name, "BatNameClient"), NameOutsideFolderError) << name;
    }
}

TEST(LaunchScriptTest, TheLineIsWrittenInTheInterpretersCodePageAndRefusedFieldsAreNamed) {
    test::FakePlatform russian;  // ANSI 1251, OEM 866
    // "Арена" in 1251, then in 866; the "&" behind its caret.
    EXPECT_EQ(ScriptLine("x /hname=\xC0\xF0\xE5\xED\xE0/psw=a&b",
                         {{"ServerName", "\xC0\xF0\xE5\xED\xE0"}, {"SrvPassword", "a&b"}}, russian),
              "x /hname=\x80\xE0\xA5\xAD\xA0/psw=a^&b");

    test::FakePlatform english;
    english.codePages = {1252, 437};
    EXPECT_EQ(ScriptLine("x/hname=Arena%", {{"ServerName", "Arena%"}}, english), "x/hname=Arena%%");
    try {
        // Host comes first and is fine, so the error has to name the field whose own value cannot
        // pass, not simply the first in the list.
        ScriptLine("x/hname=\xC0", {{"Host", "h"}, {"ServerName", "\xC0"}}, english);
        ADD_FAILURE() << "Cyrillic went to a game that reads code page 1252";
    } catch (const UnpassableTextError& error) {
        EXPECT_EQ(error.setting(), "ServerName");
    }
    try {
        ScriptLine("x", {{"AdminName", "a\nb"}}, russian);
        ADD_FAILURE() << "a line break went into the script";
    } catch (const UnpassableTextError& error) {
        EXPECT_EQ(error.setting(), "AdminName");
    }
    // "«" is in 1251 but not in 866.
    EXPECT_THROW(ScriptLine("x\xAB", {{"ServerName", "\xAB"}}, russian), UnpassableTextError);

    const std::string longest(kInterpreterLineLimit, 'x');
    EXPECT_EQ(ScriptLine(longest, {}, russian), longest);
    // Also exactly as long as the limit before escaping, but the doubled percent sign makes it one
    // character too long: the length that counts is that of the escaped line.
    EXPECT_THROW(ScriptLine(longest.substr(1) + "%", {}, russian), Error);
}

TEST(LaunchScriptTest, ARefusedCharacterIsNamedWithItsFieldAndWhyItCannotPass) {
    test::FakePlatform russian;  // ANSI 1251, OEM 866
    test::FakePlatform english;
    english.codePages = {1252, 437};
    constexpr const char* kNoCodePage = "cannot be passed to the game";
    const char* const advice = test::FakePlatform::kCyrillicAdvice;
    struct Case {
        test::FakePlatform* platform;
        std::string text;
        std::string named;  // how the message names the character
        const char* why;
    };
    // A control character is named by its code, a printable one by itself and its Unicode number,
    // and a byte that 1251 leaves unassigned by its value. In the first "«" case the letter before
    // it passes, so the message must name the character that fails. 0xC0 is named as the Cyrillic
    // letter even for the English platform, since the text is read as 1251 there too.
    const Case cases[] = {
        {&russian,
         "a\x1A"
         "b",
         "the control character 0x1A", "end or split the script's line"},
        {&russian, "\x01", "the control character 0x01", "end or split the script's line"},
        {&russian, "a\x7F", "the control character 0x7F", "end or split the script's line"},
        {&russian, "\xC0\xAB\xBB", "\"«\" (U+00AB)", kNoCodePage},
        {&russian, "\x97", "\"—\" (U+2014)", kNoCodePage},
        {&russian, "\x88", "\"€\" (U+20AC)", kNoCodePage},
        {&russian, "\x98", "the byte 0x98", kNoCodePage},
        // Without a Cyrillic code page: Cyrillic would pass in one, "«" in none.
        {&english, "Ok \xC0", "\"А\" (U+0410)", advice},
        {&english, "\xAB", "\"«\" (U+00AB)", kNoCodePage},
    };
    for (const auto& c : cases) {
        try {
            ScriptLine("x" + c.text, {{"Host", "h"}, {"ServerName", c.text}}, *c.platform);
            ADD_FAILURE() << c.named << " went into the script";
        } catch (const UnpassableTextError& error) {
            const std::string text = error.what();
            EXPECT_EQ(error.setting(), "ServerName") << text;
            EXPECT_NE(text.find("ServerName"), std::string::npos) << text;
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
            EXPECT_NE(text.find(c.why), std::string::npos) << text;
            EXPECT_EQ(text.find("LANG="), std::string::npos) << "no advice it cannot act on";
        }
    }
}

TEST(LaunchScriptTest, TheScriptIsOneLineThatOnlyItsOwnerMayRead) {
    TestFolder folder;
    // Longer than the new line, so that a file not emptied before writing would show a leftover
    // tail.
    const auto script =
        folder.write("game/bin/server.bat", "an older, longer script\r\nline 2\r\n");
    const auto log = folder.write("log.txt", "");
    WriteScript(folder / "game", script, "dedicated\\xrEngine.exe -i", "BatNameServer", log);
    EXPECT_EQ(ReadBytes(script), "dedicated\\xrEngine.exe -i\r\n");
    EXPECT_EQ(ReadBytes(log), platform::TextFromPath(script) + "\r\n") << "and recorded";
#ifndef _WIN32
    // The line can hold a server password, so nobody else may read it. The mode is checked on a
    // script that replaced an existing file and, below, on a new one.
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const auto fresh = folder / "game" / "bin" / "client.bat";
    WriteScript(folder / "game", fresh, "x", "BatNameClient", log);
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
    EXPECT_THROW(WriteScript(folder / "game", folder / "game" / "bin", "x", "BatNameClient", log),
                 FileCreateError);
    // The line break is part of the search because the folder's path is also the beginning of the
    // scripts' paths recorded in the log; without it, those would match.
    EXPECT_EQ(ReadBytes(log).find(platform::TextFromPath(folder / "game" / "bin") + "\r\n"),
              std::string::npos)
        << "a name that is a folder's is not recorded either";

    // A name that comes to an existing program is refused before anything is written.
    const std::string engine = "MZ\x90 the engine";
    // The name passes as a batch file, so only the content, which begins with the "MZ" mark of
    // Windows programs, can give it away.
    const auto program = folder.write("game/bin/dedicated/run.bat", engine);
    try {
        WriteScript(folder / "game", program, "x", "BatNameServer", log);
        ADD_FAILURE() << "a program was overwritten";
    } catch (const ScriptNameError& error) {
        EXPECT_EQ(error.setting(), "BatNameServer");
    }
    EXPECT_EQ(ReadBytes(program), engine);
}

TEST(ScriptEncodingTest, WineTakesItsCodePagesFromTheCharacterLocale) {
    struct Case {
        std::string locale;
        bool available;
        unsigned ansi, oem;
    };
    // The language has to match whole: "ru" alone is enough, but "rus_RU" is not Russian. A
    // Russian locale that is not available counts for nothing and gives 1252 and 437.
    const Case cases[] = {
        {"ru_RU.UTF-8", true, 1251, 866}, {"uk_UA.UTF-8", true, 1251, 866},
        {"be_BY.UTF-8", true, 1251, 866}, {"bg_BG", true, 1251, 866},
        {"ru", true, 1251, 866},          {"ru_RU.UTF-8", false, 1252, 437},
        {"en_US.UTF-8", true, 1252, 437}, {"C", true, 1252, 437},
        {"C.UTF-8", true, 1252, 437},     {"rus_RU", true, 1252, 437},
    };
    for (const auto& c : cases) {
        const platform::CodePages pages = platform::WineCodePages(c.locale, c.available);
        EXPECT_EQ(pages.ansi, c.ansi) << c.locale;
        EXPECT_EQ(pages.oem, c.oem) << c.locale;
    }
}

// The pages are given as ANSI, then OEM. The script is written in the OEM page and the game reads
// its text in the ANSI one, so a character has to exist in both; otherwise nothing is returned,
// rather than a lookalike or a question mark.
TEST(ScriptEncodingTest, OnlyTextThatReachesTheGameUnchangedIsEncoded) {
    using platform::EncodeForInterpreter;
    const std::string arena = "\xC0\xF0\xE5\xED\xE0";
    EXPECT_EQ(EncodeForInterpreter("plain", {1252, 437}), "plain");
    // Letters from 0xC0 to 0xEF move down by 0x40 and those from 0xF0 by 0x10: C0 becomes 80, F0
    // becomes E0 and E5 becomes A5.
    EXPECT_EQ(EncodeForInterpreter(arena, {1251, 866}), "\x80\xE0\xA5\xAD\xA0");
    // These three lie outside the run of letters from 0xC0 to 0xFF, so no fixed shift covers them.
    EXPECT_EQ(EncodeForInterpreter("\xA8\xB8\xB9", {1251, 866}), "\xF0\xF1\xFC");  // Ёё№
    EXPECT_EQ(EncodeForInterpreter(arena, {1251, 1251}), arena);
    // 65001 is UTF-8, where each Cyrillic letter takes two bytes: the first, U+0410, becomes D0
    // 90.
    EXPECT_EQ(EncodeForInterpreter(arena, {1251, 65001}),
              "\xD0\x90\xD1\x80\xD0\xB5\xD0\xBD\xD0\xB0");
    EXPECT_EQ(EncodeForInterpreter(arena, {1252, 437}), std::nullopt);
    // A Cyrillic ANSI page is not enough by itself: with 855 as the OEM page the same word is
    // refused.
    EXPECT_EQ(EncodeForInterpreter(arena, {1251, 855}), std::nullopt);
    EXPECT_EQ(EncodeForInterpreter("\xAB\xBB", {1251, 866}), std::nullopt);  // «»
    EXPECT_EQ(EncodeForInterpreter("\x98", {1251, 866}), std::nullopt);      // unassigned in 1251
}

}  // namespace
}  // namespace velmora::gamefiles
