/*
 * Feeds whole texts to ParseEnvironmentLines and compares both halves of the result, the accepted
 * entries and the refused lines, with a table of expectations. A second test asks
 * IsKeptEnvironmentName and EnvironmentEntryProblem about single names, so the KeptName refusals
 * of the table are also checked for one entry at a time. The tests share no state, and a failed
 * check prints the input that caused it.
 */
#include "platform/EnvironmentLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::platform {
namespace {

using Problem = EnvironmentLineProblem;

TEST(EnvironmentLinesTest, EachLineIsTakenOrRefusedWithItsReason) {
    struct Case {
        // A std::string holds the zero byte inside one of the cases; a plain C string would end at
        // "A=x".
        std::string text;
        std::vector<std::string> entries;
        std::vector<RefusedEnvironmentLine> refused;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"DXVK_HUD=1", {"DXVK_HUD=1"}, {}},
        {"A=1\nB=2\n", {"A=1", "B=2"}, {}},
        {"A=1\r\nB=2\r\n", {"A=1", "B=2"}, {}},
        {"\n  \r\n\t\nA=1\n\n", {"A=1"}, {}},
        {"  A=1 2  \t", {"A=1 2"}, {}},
        {"A=", {"A="}, {}},
        {"A= x", {"A= x"}, {}},
        {"OPTS=a=b==c", {"OPTS=a=b==c"}, {}},
        {"_=x\n_a9=y\nz=\xD0\xB0", {"_=x", "_a9=y", "z=\xD0\xB0"}, {}},
        {"A=1\nB=2\nA=3", {"B=2", "A=3"}, {}},
        {"WINEDEBUG=+relay\nLC_ALL=ru_RU.UTF-8", {"WINEDEBUG=+relay", "LC_ALL=ru_RU.UTF-8"}, {}},
        {"DXVK_HUD", {}, {{1, "DXVK_HUD", Problem::NoEqualsSign}}},
        {"=1", {}, {{1, "=1", Problem::BadName}}},
        {"9A=1", {}, {{1, "9A=1", Problem::BadName}}},
        {"A B=1", {}, {{1, "A B=1", Problem::BadName}}},
        {"A =1", {}, {{1, "A =1", Problem::BadName}}},
        {"A-B=1", {}, {{1, "A-B=1", Problem::BadName}}},
        {"export A=1", {}, {{1, "export A=1", Problem::BadName}}},
        {"# A=1", {}, {{1, "# A=1", Problem::BadName}}},
        {"\xC3\x84=1", {}, {{1, "\xC3\x84=1", Problem::BadName}}},
        {"WINEPREFIX=/home/u/.wine", {}, {{1, "WINEPREFIX=/home/u/.wine", Problem::KeptName}}},
        {"VELMORA_SCRIPT=x.bat", {}, {{1, "VELMORA_SCRIPT=x.bat", Problem::KeptName}}},
        {"VELMORA_RUN=1", {}, {{1, "VELMORA_RUN=1", Problem::KeptName}}},
        {"wineprefix=x\nVELMORA=1", {"wineprefix=x", "VELMORA=1"}, {}},
        {std::string("A=x\0y", 5), {}, {{1, std::string("A=x\0y", 5), Problem::BadValue}}},
        {"A=1\r\n\r\nbad\r\n  B C=2 \r\nD=4",
         {"A=1", "D=4"},
         {{3, "bad", Problem::NoEqualsSign}, {4, "B C=2", Problem::BadName}}},
    };
    for (const auto& c : cases) {
        const EnvironmentLines lines = ParseEnvironmentLines(c.text);
        EXPECT_EQ(lines.entries, c.entries) << c.text;
        EXPECT_EQ(lines.refused, c.refused) << c.text;
    }
}

TEST(EnvironmentLinesTest, TheLauncherKeepsWinePrefixAndItsOwnVariables) {
    for (const char* name :
         {"WINEPREFIX", "VELMORA_SCRIPT", "VELMORA_LOG", "VELMORA_RUN", "VELMORA_"}) {
        EXPECT_TRUE(IsKeptEnvironmentName(name)) << name;
        EXPECT_EQ(EnvironmentEntryProblem(std::string(name) + "=x"), Problem::KeptName) << name;
    }
    // Near misses: WINEPREFIX must match as a whole, VELMORA needs its underscore, and case
    // counts.
    for (const char* name : {"WINEDEBUG", "WINEPREFIX_X", "VELMORA", "velmora_run", "LANG"}) {
        EXPECT_FALSE(IsKeptEnvironmentName(name)) << name;
        EXPECT_EQ(EnvironmentEntryProblem(std::string(name) + "=x"), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace velmora::platform
