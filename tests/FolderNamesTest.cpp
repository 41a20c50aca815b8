/*
 * Tests the check that keeps a name from the settings inside its base folder, and the joining of
 * such a name to that folder. The same names go through both functions, so the yes-or-no answer
 * and the throwing one cannot drift apart.
 */
#include "storage/FolderNames.h"

#include <gtest/gtest.h>

#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

TEST(FolderNamesTest, NamesThatWouldLeaveTheirFolderAreRefused) {
    using namespace std::string_literals;
    // The element type is std::string so that the name with a zero byte arrives whole; as a plain
    // C string it would end at "ok" and be accepted. A ".." part is refused even where the result
    // would still lie inside, as in "a\..".
    for (const std::string& name : std::initializer_list<std::string>{
             "..", "..\\fsgame.ltx", "bin/../../fsgame.ltx", "bin\\..\\..\\x", "a\\..",
             "...\\x",                // Windows reads "..." as ".."
             ".. \\x",                // and ".. " too
             "\\x",                   // the root of the drive
             "/etc/x",                // an absolute path
             "\\\\server\\share\\x",  // a network share
             "C:\\Games\\x", "C:x", "c:", "name.ltx:stream",
             "ok\0/../.."s,  // a zero byte would end the name early
         }) {
        EXPECT_FALSE(StaysInFolder(name)) << name;
        try {
            PathInFolder("/base", name, "Nameuserltx");
            ADD_FAILURE() << "accepted " << name;
        } catch (const NameOutsideFolderError& error) {
            EXPECT_EQ(error.setting(), "Nameuserltx");
            EXPECT_NE(std::string(error.what()).find("(Nameuserltx)"), std::string::npos);
        }
    }
}

TEST(FolderNamesTest, NamesInsideTheirFolderAreJoinedPartByPart) {
    struct Case {
        std::string name;
        fs::path expected;
    };
    const fs::path base = fs::path("base");
    // Paths compare part by part, so a trailing separator or an empty name must leave no empty
    // last part behind: "" gives exactly "base". The last name is in Windows-1251 bytes, one for
    // each letter, and has to come out as Unicode.
    const Case cases[] = {
        {"user.ltx", base / "user.ltx"},
        {"", base},
        {"server\\user.ltx", base / "server" / "user.ltx"},  // the game's separator
        {"server/user.ltx", base / "server" / "user.ltx"},
        {".\\user.ltx", base / "user.ltx"},
        {"server\\\\user.ltx\\", base / "server" / "user.ltx"},
        {"..user.ltx", base / "..user.ltx"},  // dots inside a name are only dots
        {"a..b", base / "a..b"},
        {"\xF1\xE5\xF0\xE2\xE5\xF0", base / fs::path(u8"сервер")},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(StaysInFolder(c.name)) << c.name;
        EXPECT_EQ(PathInFolder(base, c.name, "ServerFolder"), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace velmora
