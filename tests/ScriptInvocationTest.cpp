/*
 * Checks three decisions made before a script or the game is started: how a script is named to the
 * command interpreter, whether a file is a batch script, and which locale the game gets under
 * Wine. All three work on names alone, so the tables need no files on disk and no installed
 * locales.
 */
#include "platform/ScriptInvocation.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/ScriptEncoding.h"

namespace fs = std::filesystem;

namespace velmora::platform {
namespace {

TEST(ScriptInvocationTest, TheScriptIsNamedInQuotesRelativeToItsWorkingFolder) {
    // The folder itself holds a space and an ampersand; neither reaches the value, because the
    // script is named relative to this folder.
    const fs::path bin = fs::path("R&D game") / "bin";
    struct Case {
        fs::path script;
        std::optional<std::string> value;
    };
    // Dots are resolved first, so dedicated/../s.bat becomes s.bat. The folder itself and scripts
    // outside it give no value, nor do names with a quote, a percent sign or a control character,
    // which quoting cannot hold. The literal with \x1A is split because the b after it would be
    // read as another hex digit.
    const Case cases[] = {
        {bin / "server.bat", "\"server.bat\""},
        {bin / "srv(1),;=x & y.bat", "\"srv(1),;=x & y.bat\""},
        {bin / "dedicated" / "s.cmd", "\"dedicated\\s.cmd\""},
        {bin / "." / "dedicated" / ".." / "s.bat", "\"s.bat\""},
        {bin, std::nullopt},
        {bin.parent_path() / "s.bat", std::nullopt},
        {bin / ".." / "s.bat", std::nullopt},
        {fs::path("elsewhere") / "s.bat", std::nullopt},
        {bin / "a\"b.bat", std::nullopt},
        {bin / "a%PATH%b.bat", std::nullopt},
        {bin / "a\nb.bat", std::nullopt},
        {bin / "a\x1A"
               "b.bat",
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = ScriptVariableValue(c.script, bin);
        // The value is in the platform's native characters, wide on Windows, so it goes through a
        // path to be compared as a narrow string.
        EXPECT_EQ(value ? std::optional(fs::path(*value).string()) : std::nullopt, c.value)
            << c.script;
    }
    EXPECT_EQ(ScriptVariableValue(bin / "s.bat", fs::path("R&D game") / "bin" / ""),
              fs::path("\"s.bat\"").native())
        << "a working folder with a separator at its end";
}

TEST(ScriptInvocationTest, BatchScriptsAreKnownByTheirExtensionInAnyLetterCase) {
    for (const char* name : {"a.bat", "a.BAT", "a.Cmd", "dir/a.cmd"}) {
        EXPECT_TRUE(IsBatchScript(name)) << name;
    }
    // Only the last extension counts: "a.bat.txt" is a text file, "bat" has no extension, and
    // "a.bat." ends in an empty one.
    for (const char* name : {"a.exe", "a.bat.txt", "bat", "a.chm", "a.bat."}) {
        EXPECT_FALSE(IsBatchScript(name)) << name;
    }
}

TEST(ScriptInvocationTest, WineRunsTheGameInACyrillicLocaleWhateverTheDesktopsLanguage) {
    struct Case {
        std::string own;
        std::set<std::string> installed;
        std::string chosen;
    };
    // An installed Cyrillic locale of the user's own wins. Otherwise the order of preference is
    // the function's, since it can only ask about one name at a time: with uk_UA and bg_BG
    // installed, "C" gives uk_UA.
    const Case cases[] = {
        {"ru_RU.UTF-8", {"ru_RU.UTF-8"}, "ru_RU.UTF-8"},
        {"uk_UA.UTF-8", {"uk_UA.UTF-8", "ru_RU.UTF-8"}, "uk_UA.UTF-8"},
        {"en_US.UTF-8", {"en_US.UTF-8", "ru_RU.UTF-8"}, "ru_RU.UTF-8"},
        {"C", {"uk_UA.UTF-8", "bg_BG.UTF-8"}, "uk_UA.UTF-8"},
        {"de_DE.UTF-8", {"de_DE.UTF-8", "bg_BG.UTF-8"}, "bg_BG.UTF-8"},
        {"ru_RU.UTF-8", {"be_BY.UTF-8"}, "be_BY.UTF-8"},   // the user's own is not installed
        {"en_US.UTF-8", {"en_US.UTF-8"}, "en_US.UTF-8"},   // none: nothing better to take
        {"en_US.UTF-8", {"ru_RU.KOI8-R"}, "en_US.UTF-8"},  // Wine reads its names in UTF-8
    };
    for (const auto& c : cases) {
        const auto installed = [&c](const std::string& name) {
            return c.installed.count(name) > 0;
        };
        EXPECT_EQ(LocaleForGame(c.own, installed), c.chosen) << c.own;
    }
}

}  // namespace
}  // namespace velmora::platform
