#include <gtest/gtest.h>

#include "TestFolder.h"
#include "gamefiles/ConsoleSettings.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/GameInstallation.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {
namespace {

using test::ReadBytes;
using test::TestFolder;

TEST(GameFilesTest, TheDataRootLinePointsAtTheServerFolderAsTheGameSeesIt) {
    const std::string line = DataRootLine("/games/G/bin/server");
    EXPECT_EQ(line.substr(0, 41), "$app_data_root$         = true | false | ");
#ifdef _WIN32
    EXPECT_EQ(line.substr(41), "/games/G/bin/server\\");
#else
    EXPECT_EQ(line.substr(41), "Z:\\games\\G\\bin\\server\\");
#endif
}

TEST(GameFilesTest, OnlyANameOfTheGamesOwnConfigurationIsRefused) {
    for (const char* name : {"fsgame.ltx", "FSGAME.LTX", "FsGame.Ltx", "fsgame.ltx ", "fsgame.ltx.",
                             ".\\fsgame.ltx", "./fsgame.ltx"}) {
        EXPECT_TRUE(IsGameConfigName(name)) << name;
    }
    for (const char* name : {"fsgame_server.ltx", "fsgame.ltx.bak", "", "..\\fsgame.ltx",
                             "sub\\fsgame.ltx", "fsgame.lt"}) {
        EXPECT_FALSE(IsGameConfigName(name)) << name;
    }
}

TEST(GameFilesTest, RecordingAddsAPathOnlyWhenNoLineContainsIt) {
    TestFolder folder;
    const auto log = folder.write("log.txt", "");
    RecordCreatedFile(log, "/g/bin/server/user.ltx.bak");
    RecordCreatedFile(log, "/g/bin/server/user.ltx");  // a leading part of a listed path
    RecordCreatedFile(log, "/g/fsgame_server.ltx");
    RecordCreatedFile(log, "/g/fsgame_server.ltx");  // listed already
    RecordCreatedFile(log, "/G/fsgame_server.ltx");  // another letter case is another path
    EXPECT_EQ(ReadBytes(log),
              "/g/bin/server/user.ltx.bak\r\n/g/fsgame_server.ltx\r\n/G/fsgame_server.ltx\r\n");

    ForgetCreatedFile(log, "/g/fsgame_server.ltx");
    EXPECT_EQ(ReadBytes(log), "/g/bin/server/user.ltx.bak\r\n/G/fsgame_server.ltx\r\n");
    ForgetCreatedFile(log, "/not/listed");
    EXPECT_EQ(ReadBytes(log), "/g/bin/server/user.ltx.bak\r\n/G/fsgame_server.ltx\r\n");

    EXPECT_THROW(RecordCreatedFile(folder / "missing.txt", "/x"), FileOpenError);
    EXPECT_FALSE(fs::exists(folder / "missing.txt"));
}

TEST(GameFilesTest, DeleteAllRemovesListedFilesOnlyAndEmptiesTheRegistry) {
    TestFolder folder;
    const auto listed = folder.write("game/a.bat", "x");
    const auto kept = folder.write("game/fsgame.ltx", "game's own");
    fs::create_directories(folder / "game" / "server");
    const auto log =
        folder.write("log.txt", listed.string() + "\r\n" + (folder / "game" / "server").string() +
                                    "\r\n" + (folder / "game" / "gone.ltx").string() + "\r\n");
    DeleteCreatedFiles(log);
    EXPECT_FALSE(fs::exists(listed));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::is_directory(folder / "game" / "server")) << "folders are never deleted";
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), 0u);
}

TEST(GameFilesTest, DeleteAllWithoutTheRegistryDeletesNothing) {
    TestFolder folder;
    const auto file = folder.write("game/a.bat", "x");
    EXPECT_THROW(DeleteCreatedFiles(folder / "log.txt"), FileOpenError);
    EXPECT_TRUE(fs::exists(file));
}

TEST(GameFilesTest, ConsoleLinesAreFoundByTheirMarkers) {
    TestFolder folder;
    const auto file = folder.write("user.ltx",
                                   "sv_max_ping_limit 500\r\n"
                                   "mm_net_con_spectator 12\r\n"
                                   "mm_net_con_spectator_on on\r\n"
                                   "sv_max_ping_limit 300\r\n"
                                   ";sv_max_ping_limit: the ping in ms\r\n");
    EXPECT_EQ(ReadConsoleValue(file, kMaxPingLine), "300") << "the comment lacks the blank";
    EXPECT_EQ(ReadConsoleValue(file, kSpectatorCountLine), "12");
    EXPECT_EQ(ReadConsoleValue(file, kSpectatorSwitchLine), "on");

    WriteConsoleValue(file, kMaxPingLine, "150");  // the writer's marker has no blank
    WriteConsoleValue(file, kSpectatorCountLine, "7");
    EXPECT_EQ(ReadBytes(file),
              "sv_max_ping_limit 500\r\n"
              "mm_net_con_spectator 7\r\n"
              "mm_net_con_spectator_on on\r\n"
              "sv_max_ping_limit 300\r\n"
              "sv_max_ping_limit 150\r\n");

    const std::string withoutSwitch = "sv_max_ping_limit 1\n";
    const auto bare = folder.write("bare.ltx", withoutSwitch);
    EXPECT_THROW(WriteConsoleValue(bare, kSpectatorSwitchLine, "on"), ListIndexError);
    EXPECT_EQ(ReadBytes(bare), withoutSwitch);
}

}  // namespace
}  // namespace velmora::gamefiles
