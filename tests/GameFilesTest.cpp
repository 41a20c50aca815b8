/*
 * Pins the rules for the launcher's own files inside a game folder: which names are refused, what
 * goes into the files, and how the registry log.txt tracks them. The tests build small games in a
 * TestFolder, call the gamefiles functions directly and compare bytes on disk. Much hangs on the
 * registry: making a file records its path, an existing copy is reused only if its path is listed,
 * and delete-all works from those lines and then empties the registry. The last test, compiled
 * only where _WIN32 is not defined, cuts such actions off step by step and checks that files and
 * registry still agree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "KillAtStep.h"
#include "TestFolder.h"
#include "gamefiles/ConsoleSettings.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/GameInstallation.h"
#include "gamefiles/LaunchScript.h"
#include "gamefiles/ServerFiles.h"
#include "platform/FileAccess.h"
#include "platform/WinePath.h"
#include "server/MapLists.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {
namespace {

using test::ReadBytes;
using test::TestFolder;

TEST(GameFilesTest, TheDataRootLinePointsAtTheServerFolderAsTheGameSeesIt) {
    // The fixed part is 41 characters long: the 15 of the name, 9 blanks and the 17 of "= true |
    // false | ". What follows is the folder, with a backslash added at its end.
    const std::string line = DataRootLine("/games/G/bin/server");
    EXPECT_EQ(line.substr(0, 41), "$app_data_root$         = true | false | ");
#ifdef _WIN32
    EXPECT_EQ(line.substr(41), "/games/G/bin/server\\");
#else
    // Under Wine drive Z: stands for the root folder, so the path gains the drive and its slashes
    // turn into backslashes.
    EXPECT_EQ(line.substr(41), "Z:\\games\\G\\bin\\server\\");
    // An empty path is the current folder, as for the system's calls, not an error.
    EXPECT_EQ(platform::WinePathText(""), platform::WinePathText(fs::current_path()));
#endif
}

TEST(GameFilesTest, OnlyANameOfTheGamesOwnConfigurationIsRefused) {
    // Windows drops blanks and dots from the end of a file name and ignores letter case, so each
    // of these would open the game's own file.
    for (const char* name : {"fsgame.ltx", "FSGAME.LTX", "FsGame.Ltx", "fsgame.ltx ", "fsgame.ltx.",
                             ".\\fsgame.ltx", "./fsgame.ltx"}) {
        EXPECT_TRUE(IsGameConfigName(name)) << name;
    }
    // The two names with a folder before fsgame.ltx mean a file elsewhere, and this check has
    // nothing but the text to go by.
    for (const char* name : {"fsgame_server.ltx", "fsgame.ltx.bak", "", "..\\fsgame.ltx",
                             "sub\\fsgame.ltx", "fsgame.lt"}) {
        EXPECT_FALSE(IsGameConfigName(name)) << name;
    }
}

TEST(GameFilesTest, ACopyThatResolvesToTheGamesOwnConfigurationIsRefused) {
    TestFolder folder;
    const auto game = folder / "game";
    folder.write("game/fsgame.ltx", "[fs]\r\nline 1\r\n");
    folder.write("game/bin/xrEngine.exe", "");
    std::vector<std::string> same = {"fsgame.ltx", ".\\FSGAME.LTX"};
    std::vector<std::string> other = {"fsgame_server.ltx", "bin/fsgame.ltx"};
#ifndef _WIN32
    // The link "up" leads back to the game folder, so bin/up/fsgame.ltx is game/fsgame.ltx under
    // another name. The name has to be resolved on disk to see that; its text gives nothing away.
    fs::create_directory_symlink(game, game / "bin" / "up");
    fs::create_symlink(game / "fsgame.ltx", game / "linked.ltx");
    same.insert(same.end(), {"linked.ltx", "bin/up/fsgame.ltx", "bin\\up\\FsGame.ltx"});
    other.push_back("bin/up/other.ltx");
#endif
    for (const auto& name : same) {
        EXPECT_TRUE(IsGameConfigCopy(game, name)) << name;
    }
    for (const auto& name : other) {
        EXPECT_FALSE(IsGameConfigCopy(game, name)) << name;
    }
    // Names that leave the game folder are refused before they are resolved at all.
    EXPECT_THROW(IsGameConfigCopy(game, "bin/../fsgame.ltx"), NameOutsideFolderError);
    // An absolute path counts as leaving the folder, even though this one leads straight to a file
    // inside it.
    EXPECT_THROW(IsGameConfigCopy(game, (game / "fsgame.ltx").string()), NameOutsideFolderError);

    folder.write("log.txt", "");
    folder.write("sv_user.ltx", "sv_max_ping_limit 2000\r\n");
    // The second line of the copy is rewritten in place, so a name accepted here would change the
    // game's configuration. FSGAME.LTX is refused even on a disk where it would be a separate
    // file.
    EXPECT_THROW(PrepareServerFiles(game, {"FSGAME.LTX", "srv", "user.ltx"}, folder / "sv_user.ltx",
                                    folder / "log.txt"),
                 Error);
    EXPECT_EQ(ReadBytes(game / "fsgame.ltx"), "[fs]\r\nline 1\r\n");
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "") << "nothing recorded";
}

// The copy's second line is rewritten and the copy is deleted with the created files: only a copy
// that the launcher made may be one. An existing program (the engine itself, say), a backup of the
// user's or a file of the game's is refused, named, and left as it was, and nothing is recorded.
TEST(GameFilesTest, AnExistingFileThatTheLauncherDidNotMakeIsNeverTheCopy) {
    TestFolder folder;
    const auto game = folder / "game";
    folder.write("game/fsgame.ltx", "[fs]\r\nline 1\r\n");
    folder.write("game/old copy.ltx", "[fs]\r\nold root\r\n");
    folder.write("sv_user.ltx", "template\r\n");
    struct Case {
        const char* name;  // as the setting holds it
        const char* file;  // below the game folder
        // The program samples contain zero bytes, so they are built with an explicit length; from
        // the bare literal a std::string would end at the first zero byte, before the second line
        // that a rewrite would change.
        std::string content;
        const char* refusal;
    };
    const Case cases[] = {
        {"bin\\xrEngine.exe", "bin/xrEngine.exe",
         std::string("MZ\x90\0\3\0\0\0\r\nsecond line\r\n", 18), "existing program"},
        {"bin/tool", "bin/tool", std::string("\177ELF\2\1\1\0\r\nsecond line\r\n", 21),
         "existing program"},
        {"fsgame_old.ltx", "fsgame_old.ltx", "[fs]\r\nthe user's backup\r\n", "did not make"},
        {"gamedata\\configs\\system.ltx", "gamedata/configs/system.ltx",
         "[system]\r\nthe game's own\r\n", "did not make"},
    };
    // A registry line that merely holds a name is not the name.
    const std::string registry = platform::TextFromPath(game / "fsgame_old.ltx") + ".bak\r\n";
    // The whole line has to equal the path: this one is the path of fsgame_old.ltx with .bak after
    // it, so a search for the path within the line would pass the user's backup off as the
    // launcher's.
    folder.write("log.txt", registry);
    for (const Case& c : cases) {
        folder.write("game/" + std::string(c.file), c.content);
        try {
            PrepareServerFiles(game, {c.name, "srv", "user.ltx"}, folder / "sv_user.ltx",
                               folder / "log.txt");
            ADD_FAILURE() << c.name;
        } catch (const Error& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(c.refusal), std::string::npos) << what;
            // Taken from file, not from name: with backslashes in it, name is a single component
            // for fs::path outside Windows.
            EXPECT_NE(what.find(fs::path(c.file).filename().string()), std::string::npos) << what;
        }
        EXPECT_EQ(ReadBytes(game / c.file), c.content) << c.name;
    }
    EXPECT_EQ(ReadBytes(folder / "log.txt"), registry) << "nothing recorded";
    EXPECT_FALSE(fs::exists(game / "bin" / "srv")) << "nothing made";

    // A copy that the launcher made (it is in the registry) is reused, and a new one is made,
    // recorded and then reused.
    folder.write("log.txt", platform::TextFromPath(game / "old copy.ltx") + "\r\n");
    // The first is listed and gets its "old root" line replaced. The second does not exist, so the
    // first pass makes and records it, and the repeat succeeds only because the path is now in the
    // registry.
    for (const char* name : {"old copy.ltx", "fsgame_srv.ltx", "fsgame_srv.ltx"}) {
        PrepareServerFiles(game, {name, "srv", "user.ltx"}, folder / "sv_user.ltx",
                           folder / "log.txt");
        EXPECT_EQ(ReadBytes(game / name), "[fs]\r\n" + DataRootLine(game / "bin" / "srv") + "\r\n");
    }
}

TEST(GameFilesTest, ServerFileNamesThatLeaveTheirFolderAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        ServerFileNames names;
        std::string setting;
    };
    TestFolder folder;
    const std::string outside = (folder / "sv_user.ltx").string();
    // Each case spoils one name, and error.setting() must give the key of that very setting. The
    // third aims the user file at the template, so the check of sv_user.ltx below also shows that
    // the template was not overwritten. A drive path such as C:\server is refused on other systems
    // too, though it could be an ordinary file name there.
    const Case cases[] = {
        {{"..\\fsgame_server.ltx", "srv", "user.ltx"}, "Namefsgameltx"},
        {{"copy.ltx", "..\\..\\elsewhere", "user.ltx"}, "ServerFolder"},
        {{"copy.ltx", "srv", outside}, "Nameuserltx"},
        {{"copy.ltx", "C:\\server", "user.ltx"}, "ServerFolder"},
    };
    folder.write("game/fsgame.ltx", "[fs]\r\nline 1\r\n");
    folder.write("log.txt", "");
    folder.write("sv_user.ltx", "template\r\n");
    for (const auto& c : cases) {
        try {
            CheckServerFileNames(c.names);
            ADD_FAILURE() << c.setting;
        } catch (const NameOutsideFolderError& error) {
            EXPECT_EQ(error.setting(), c.setting);
        }
        // PrepareServerFiles has to check for itself; it must not rely on a caller having run
        // CheckServerFileNames.
        EXPECT_THROW(PrepareServerFiles(folder / "game", c.names, folder / "sv_user.ltx",
                                        folder / "log.txt"),
                     NameOutsideFolderError);
        EXPECT_EQ(ReadBytes(folder / "log.txt"), "");
        EXPECT_EQ(ReadBytes(folder / "sv_user.ltx"), "template\r\n");
    }
    EXPECT_FALSE(fs::exists(folder / "game" / "bin"));
}

TEST(GameFilesTest, OnlyAFolderTheGameCanBeGivenIsAccepted) {
    // Both are valid folder names. What differs is whether the game's code page has the letters:
    // it has the Cyrillic ones but not the Chinese.
    EXPECT_TRUE(CanBeGivenToTheGame(fs::path(u8"/games/Игра/G")));
    EXPECT_FALSE(CanBeGivenToTheGame(fs::path(u8"/games/遊戲")));
#ifndef _WIN32
    // The backslash is an ordinary character in this name, but the game would take it for a
    // separator and look for a folder b inside a.
    EXPECT_FALSE(CanBeGivenToTheGame("/games/a\\b"));
    EXPECT_FALSE(CanBeGivenToTheGame("/games/\xFF"));  // not valid in the system's encoding
#endif
}

TEST(GameFilesTest, RecordingAddsAPathOnlyWhenNoLineContainsIt) {
    TestFolder folder;
    const auto log = folder.write("log.txt", "");
    // The order matters. With the .bak path listed first, user.ltx is found within that line and
    // gets none of its own; the other way round, the line of user.ltx does not contain the .bak
    // path, and both would be listed.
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
    // An empty folder, which fs::remove would delete if it were called on it, so its survival
    // shows that folders are told apart from files first.
    fs::create_directories(folder / "game" / "server");
    // The middle line is a folder and the last names a file that does not exist; neither may stop
    // the run before the registry is emptied.
    const auto log =
        folder.write("log.txt", listed.string() + "\r\n" + (folder / "game" / "server").string() +
                                    "\r\n" + (folder / "game" / "gone.ltx").string() + "\r\n");
    DeleteCreatedFiles(log, folder / "game");
    EXPECT_FALSE(fs::exists(listed));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::is_directory(folder / "game" / "server")) << "folders are never deleted";
    // Emptied, not deleted: without the file, recording and the next delete-all fail with
    // FileOpenError.
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), 0u);
}

TEST(GameFilesTest, DeleteAllKeepsAListedFileMarkedReadOnly) {
    TestFolder folder;
    const auto readOnly = folder.write("game/a.bat", "x");
    test::MakeReadOnly(readOnly);
    const auto log = folder.write("log.txt", readOnly.string() + "\r\n");
    DeleteCreatedFiles(log, folder / "game");
    // On POSIX systems removing a file needs write permission for its folder, not for the file, so
    // the mark has to be looked at for the file to survive.
    EXPECT_TRUE(fs::exists(readOnly));
    EXPECT_EQ(fs::file_size(log), 0u) << "its line goes all the same";
}

TEST(GameFilesTest, DeleteAllWithoutTheRegistryDeletesNothing) {
    TestFolder folder;
    const auto file = folder.write("game/a.bat", "x");
    EXPECT_THROW(DeleteCreatedFiles(folder / "log.txt", folder / "game"), FileOpenError);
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
    // The next line begins with the same word, so the marker must tell "mm_net_con_spectator 12"
    // from "mm_net_con_spectator_on on"; otherwise the later line would win and give "on".
    EXPECT_EQ(ReadConsoleValue(file, kSpectatorCountLine), "12");
    EXPECT_EQ(ReadConsoleValue(file, kSpectatorSwitchLine), "on");

    // The last line that holds the marker is replaced whole. Here that is the fifth, so the
    // comment becomes "sv_max_ping_limit 150" while 500 and 300 stay.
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

#ifndef _WIN32
namespace velmora::gamefiles {
namespace {

// Each way the launcher makes or removes its files in the game folder, killed at every step of
// its changes to files in turn: whatever step it ends at, each of its files there is whole and
// recorded, or not there; doing it again finishes the work, and delete-all then leaves nothing
// of the launcher's, but for what an interrupted write left, which goes once it is stale.
TEST(GameFilesTest, AKillAtAnyStepLeavesNoFileOfTheLaunchersUnrecorded) {
    struct Case {
        const char* name;
        std::function<void(const TestFolder&)> prepare;
        std::function<void(const TestFolder&)> act;
        // The launcher's files that the action makes, with what each holds whole, or removes
        // (nothing: the file must be gone or whole as it was, and recorded while it is there).
        std::function<std::vector<std::pair<std::string, std::optional<std::string>>>(
            const TestFolder&)>
            files;
    };
    const ServerFileNames names{"fsgame_srv.ltx", "srv", "user_srv.ltx"};
    const auto gameFolder = [](const TestFolder& f) {
        f.write("game/fsgame.ltx", "[fs]\r\n$app_data_root$ = true | false | game\\\r\nend\r\n");
        f.write("game/bin/xrEngine.exe", "MZ engine");
        f.write("sv_user.ltx", "sv_max_ping_limit 300\r\n");
        f.write("lang.lang", "[MapNameLang]\r\nA=mp_a\r\nB=mp_b\r\n");
        f.write("log.txt", "");
    };
    const auto rotation = [](const TestFolder& f, Lines maps) {
        server::SaveRotationMaps(f / "game", "srv", maps, f / "lang.lang", f / "log.txt");
    };
    const std::string twoMaps = "sv_addmap mp_a/ver=1.0\r\nsv_addmap mp_b/ver=1.0\r\n";
    const Case cases[] = {
        {"choosing the game folder", gameFolder,
         [&](const TestFolder& f) {
             PrepareServerFiles(f / "game", names, f / "sv_user.ltx", f / "log.txt");
         },
         [](const TestFolder& f) {
             const std::string copy =
                 "[fs]\r\n" + DataRootLine(ServerFolderPath(f / "game", "srv")) + "\r\nend\r\n";
             return std::vector<std::pair<std::string, std::optional<std::string>>>{
                 {"game/fsgame_srv.ltx", copy},
                 {"game/bin/srv/user_srv.ltx", "sv_max_ping_limit 300\r\n"}};
         }},
        {"a new script", gameFolder,
         [](const TestFolder& f) {
             WriteScript(f / "game", f / "game" / "bin" / "client.bat", "xrEngine.exe -start",
                         "BatNameClient", f / "log.txt");
         },
         [](const TestFolder&) {
             return std::vector<std::pair<std::string, std::optional<std::string>>>{
                 {"game/bin/client.bat", "xrEngine.exe -start\r\n"}};
         }},
        {"a new rotation list", gameFolder,
         [&](const TestFolder& f) {
             rotation(f, {"A", "B"});
         },
         [&](const TestFolder&) {
             return std::vector<std::pair<std::string, std::optional<std::string>>>{
                 {"game/bin/srv/maprot_list.ltx", twoMaps}};
         }},
        {"a rotation list of one map, which goes",
         [&](const TestFolder& f) {
             // The two-map list must exist first, made here without any kill: saving a single map
             // then removes the file.
             gameFolder(f);
             rotation(f, {"A", "B"});
         },
         [&](const TestFolder& f) { rotation(f, {"A"}); },
         [&](const TestFolder&) {
             return std::vector<std::pair<std::string, std::optional<std::string>>>{
                 {"game/bin/srv/maprot_list.ltx", std::nullopt}};
         }},
    };
    for (const auto& c : cases) {
        int killedAt = 0;
        // There is no upper limit: step grows until the action finishes before it is reached, and
        // that complete run ends the loop after passing the same checks.
        for (int step = 1;; ++step) {
            TestFolder folder;
            c.prepare(folder);
            const test::StepRun run = test::RunKilledAtStep(step, [&] { c.act(folder); });
            ASSERT_NE(run, test::StepRun::failed) << c.name << ", step " << step;
            const bool killed = run == test::StepRun::killed;
            const auto files = c.files(folder);
            for (const auto& [name, whole] : files) {
                const fs::path file = folder / name;
                if (fs::exists(file)) {
                    // This fixes the order of writes. A new path has to be recorded before its
                    // file appears, and when a file is removed its line may go only afterwards;
                    // the other way round, some step would leave a file with no line, which
                    // delete-all could not find.
                    EXPECT_TRUE(IsCreatedFile(folder / "log.txt", file))
                        << c.name << ", killed at step " << step << ": " << name
                        << " is there unrecorded";
                    if (whole) {
                        EXPECT_EQ(ReadBytes(file), *whole) << c.name << ", step " << step;
                    }
                }
            }
            if (!killed) {
                break;
            }
            killedAt = step;
            // Again, without a kill, after a while: the work is done, what the killed write left
            // beside the files is stale and goes, and delete-all takes the rest away.
            for (const auto& entry : fs::recursive_directory_iterator(folder / "game")) {
                // Leftovers of an interrupted write are known by the .vlm- prefix. Their time is
                // set back an hour so that the repeated action counts them as stale and clears
                // them; delete-all goes by the registry's lines.
                if (entry.path().filename().string().starts_with(".vlm-")) {
                    fs::last_write_time(entry.path(),
                                        fs::file_time_type::clock::now() - std::chrono::hours(1));
                }
            }
            c.act(folder);
            for (const auto& [name, whole] : files) {
                // A file with an expected content must be there now; nullopt means that the
                // finished action has removed it.
                EXPECT_EQ(fs::exists(folder / name), whole.has_value())
                    << c.name << ", after step " << step;
            }
            DeleteCreatedFiles(folder / "log.txt", folder / "game");
            std::set<std::string> left;
            for (const auto& entry : fs::recursive_directory_iterator(folder / "game")) {
                if (entry.is_regular_file()) {
                    left.insert(entry.path().lexically_relative(folder.path()).string());
                }
            }
            EXPECT_EQ(left, (std::set<std::string>{"game/fsgame.ltx", "game/bin/xrEngine.exe"}))
                << c.name << ", after step " << step;
        }
        // Without this, a kill that did not fire would let the loop end at its first step with
        // each check passed.
        EXPECT_GE(killedAt, 3) << c.name << ": killed at every one of its steps";
    }
}

}  // namespace
}  // namespace velmora::gamefiles
#endif
