// The server program as an admin runs it: its refusals, and, under the real Wine with the
// engine's stand-in, a server started, killed and started again, and stopped with the program on
// SIGTERM with nothing of it left running.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "RunningProcesses.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The program, started with the arguments and its output in files; its pid.
pid_t Start(const std::vector<std::string>& arguments, const fs::path& out, const fs::path& err,
            const std::vector<std::string>& environment = {}) {
    // The child becomes the program and the parent returns at once, so the caller has to reap the
    // pid, through EndOf or a waitpid of its own. If the exec fails the child exits with 127, a
    // code that no test here expects.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Done before the exec, which keeps descriptors 1 and 2 open for the program. Mode "w"
        // empties the files, so after a run they hold the output of that run alone.
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(err.c_str(), "w", stderr);
        // putenv keeps the pointer instead of copying the string, which is enough here: the
        // strings live until execv hands them over. The change is made in the child, so the test's
        // own environment stays as it was.
        for (const std::string& entry : environment) {
            ::putenv(const_cast<char*>(entry.c_str()));
        }
        std::vector<char*> argv{const_cast<char*>(VELMORA_SERVER_PROGRAM)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(VELMORA_SERVER_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Its exit code, or nothing when it did not end in time.
std::optional<int> EndOf(pid_t pid, std::chrono::seconds deadline = std::chrono::seconds(30)) {
    int status = 0;
    // WNOHANG makes each try return at once, so the deadline holds. A program that outlives it is
    // killed and then waited for, so that neither it nor a zombie is left behind. The pid must not
    // have been reaped before, or no try could match it.
    if (!Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, deadline)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }
    // Death by a signal gives nothing too, so a caller that expects a code also checks that the
    // program exited by itself.
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

// Tests call writeFolder first: it sets `game` and lays out the folder that the program is then
// pointed to with --folder.
class ServerProgramTest : public ::testing::Test {
protected:
    // A program folder with the shipped language and a game folder with the server's files.
    void writeFolder(const std::string& gameSettings, const std::string& programSettings = "") {
        fs::create_directories(folder / "program");
        for (const char* name : {"russian.lang", "log.txt"}) {
            // Overwriting lets one test call writeFolder again with other settings.
            fs::copy_file(fs::path(VELMORA_DATA_DIR) / name, folder / "program" / name,
                          fs::copy_options::overwrite_existing);
        }
        game = folder / "game";
        fs::create_directories(game / "bin" / "dedicated");
        // programSettings lands before [GameSettings], so it can add keys to [ProgSettings] or
        // bring a section of its own, and it must end with a line break because the next header
        // follows directly. gameSettings comes last and continues [GameSettings].
        folder.write(
            "program/velmora.ini",
            "[ProgSettings]\r\nLanguageFile=russian.lang\r\nGameDirectory=" + game.string() +
                "\r\nServerFolder=srv\r\nNamefsgameltx=fsgame_srv.ltx\r\n"
                "Nameuserltx=user_srv.ltx\r\nBatNameServer=server.bat\r\n"
                "BatNameClient=client.bat\r\n" +
                programSettings +
                "[GameSettings]\r\nServerName=Arena\r\nHost=127.0.0.1\r\n"
                "ClientPort=5446\r\nServerPort=5445\r\nAdminName=Admin\r\n" +
                gameSettings);
    }
    int run(const std::vector<std::string>& arguments) {
        const pid_t pid = Start(arguments, folder / "out.txt", folder / "err.txt");
        // -1 stands for a program that was killed or missed the deadline; it cannot be mistaken
        // for an exit code, which is 0 to 255.
        return EndOf(pid).value_or(-1);
    }
    std::string said() const { return ReadBytes(folder / "err.txt"); }

    TestFolder folder;
    fs::path game;
};

TEST_F(ServerProgramTest, WhatCannotBeStartedIsRefusedWithWhy) {
    // These settings name a map, so that in the cases below the arguments are what gets refused,
    // not the settings.
    writeFolder("SelectedMaps=mp_agroprom\r\n");
    const std::string programFolder = (folder / "program").string();
    const struct {
        std::vector<std::string> arguments;
        int code;
        std::string said;
    } cases[] = {
        {{"--folder", programFolder, "--profile", "Unknown"}, 2, "there is no profile \"Unknown\""},
        {{"--folder", programFolder, "--profile", "../velmora"},
         2,
         "a profile's name is a file name of the profiles folder"},
        {{"--folder", programFolder, "--bogus"}, 2, "not understood: --bogus"},
        {{"--folder"}, 2, "not understood: --folder"},
        {{"--help"}, 0, "Usage: velmora-server [--profile NAME] [--folder DIR]"},
        {{"--folder", (folder / "nowhere").string()}, 1, "no settings in"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(run(each.arguments), each.code) << each.said;
        // said() reads the error output, so the usage text is expected there as well, although
        // --help ends with 0.
        EXPECT_NE(said().find(each.said), std::string::npos) << said();
    }

    // A required field, in the language file's words.
    writeFolder("");  // no map chosen
    EXPECT_EQ(run({"--folder", programFolder}), 2);
    EXPECT_NE(said().find("Выберите хотя бы одну карту"), std::string::npos) << said();
    // The map is back, which leaves the impossible hour 25 as the reason for the refusal.
    writeFolder("SelectedMaps=mp_agroprom\r\nRestartTimes=25:00\r\n");
    EXPECT_EQ(run({"--folder", programFolder}), 2);
    EXPECT_NE(said().find("RestartTimes"), std::string::npos) << said();
    EXPECT_FALSE(fs::exists(game / "bin" / "server.bat")) << "nothing written before the checks";
}

#ifdef VELMORA_COMMAND_RECORDER
std::vector<pid_t> Engines(const std::string& tag) {
    std::vector<pid_t> found;
    for (const pid_t pid : ProcessesWith(tag)) {
        // The tag can be carried by other processes than the engine, so the name decides. The
        // kernel ends comm with a newline and cuts names to 15 characters; "xrEngine.exe" has 12
        // and stays whole.
        if (ReadProcessFile(fs::path("/proc") / std::to_string(pid) / "comm") == "xrEngine.exe\n") {
            found.push_back(pid);
        }
    }
    return found;
}

TEST_F(ServerProgramTest, AKilledServerIsStartedAgainAndSigtermStopsIt) {
    // Passed on as a line of [WineEnvironment], the tag lets Engines and KillAllWith pick out the
    // processes of this test's server.
    const std::string tag = "SERVER_PROGRAM_TEST=" + folder.path().string();
    writeFolder("SelectedMaps=mp_agroprom\r\nGameServerPort=5447\r\nRestartServer=1\r\n",
                "[WineEnvironment]\r\nLine1=\"WINEDLLOVERRIDES=mscoree,mshtml=d\"\r\nLine2=\"" +
                    tag + "\"\r\n");
    const fs::path engine = game / "bin" / "dedicated" / "xrEngine.exe";
    fs::copy_file(VELMORA_COMMAND_RECORDER, engine);
    // This server has to stay up until it is killed; the profile test below writes no such file
    // and expects its engine to end by itself.
    folder.write("game/bin/dedicated/xrEngine.exe.wait", "");
    const pid_t program =
        Start({"--folder", (folder / "program").string()}, folder / "out.txt", folder / "err.txt",
              {"WINEPREFIX=" + std::string(VELMORA_TEST_WINEPREFIX),
               "XDG_STATE_HOME=" + (folder / "state").string()});
    const auto records = [&] {
        const std::string bytes = ReadBytes(engine.string() + ".txt");
        // A start is recorded as three lines. The division drops an unfinished record: 5 newlines
        // count as 1 start, 6 as 2.
        return std::count(bytes.begin(), bytes.end(), '\n') / 3;
    };
    const auto ended = [program] {
        int status = 0;
        return ::waitpid(program, &status, WNOHANG) == program;
    };
    // A program that ends early stops the wait instead of using up the three minutes. Since that
    // also makes the wait succeed, the record is asked for once more.
    ASSERT_TRUE(Eventually([&] { return ended() || (records() >= 1 && !Engines(tag).empty()); },
                           std::chrono::minutes(3)) &&
                records() >= 1)
        << ReadBytes(folder / "out.txt") << ReadBytes(folder / "err.txt");
    EXPECT_NE(ReadBytes(engine.string() + ".txt")
                  .find("server(mp_agroprom/dm/ver=1.0/public=0/hname=Arena/"),
              std::string::npos);

    for (const pid_t pid : Engines(tag)) {
        ::kill(pid, SIGKILL);  // a crash
    }
    // The second record proves a new start; a running engine alone could still be the one just
    // killed.
    EXPECT_TRUE(Eventually([&] { return records() >= 2 && !Engines(tag).empty(); },
                           std::chrono::minutes(2)))
        << ReadBytes(folder / "out.txt");
    const std::string out = ReadBytes(folder / "out.txt");
    EXPECT_NE(out.find("\"Arena\" starting it again in 5 s (start 2)"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Arena\" started (start 2)"), std::string::npos) << out;

    ::kill(program, SIGTERM);
    // Code 0 means the program handled SIGTERM and exited; had the signal itself ended it, EndOf
    // would return nothing.
    EXPECT_EQ(EndOf(program, std::chrono::seconds(60)), 0) << ReadBytes(folder / "out.txt");
    EXPECT_TRUE(Eventually([&] { return Engines(tag).empty(); })) << "the server still runs";
    const fs::path beat = engine.string() + ".beat";
    // A size that stays the same for a second shows that nothing is still writing the file,
    // whatever the process list says.
    const auto before = fs::file_size(beat);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(fs::file_size(beat), before) << "the server still beats";
    EXPECT_NE(ReadBytes(folder / "out.txt").find("\"Arena\" stopped"), std::string::npos);
    // Comes after the checks, so that it cannot hide a server that outlived the program.
    KillAllWith(tag);
}

// A profile's values start the server, its console values in the server's user file; a server
// that ends without a restart asked ends the program with 3.
TEST_F(ServerProgramTest, AProfileStartsTheServerWithItsOwnValues) {
    writeFolder("SelectedMaps=mp_agroprom\r\nGameServerPort=5447\r\n",
                "[WineEnvironment]\r\nLine1=\"WINEDLLOVERRIDES=mscoree,mshtml=d\"\r\n");
    const fs::path engine = game / "bin" / "dedicated" / "xrEngine.exe";
    fs::copy_file(VELMORA_COMMAND_RECORDER, engine);
    // The file stands where ServerFolder and Nameuserltx point, with a value for the profile to
    // replace and a line it must leave alone.
    folder.write("game/bin/srv/user_srv.ltx", "sv_max_ping_limit 2000\r\nother 1\r\n");
    // Each value differs from the settings above: Night replaces Arena, mp_bath replaces
    // mp_agroprom, and GameMode=1 shows as tdm in the command line where the other test gets dm.
    folder.write("program/profiles/Night.ini",
                 "[GameSettings]\r\nServerName=Night\r\nGameMode=1\r\n[Maps]\r\nMap1=mp_bath\r\n"
                 "[Console]\r\nMaxPing=1234\r\n");
    const pid_t program = Start({"--folder", (folder / "program").string(), "--profile", "Night"},
                                folder / "out.txt", folder / "err.txt",
                                {"WINEPREFIX=" + std::string(VELMORA_TEST_WINEPREFIX),
                                 "XDG_STATE_HOME=" + (folder / "state").string()});
    EXPECT_EQ(EndOf(program, std::chrono::seconds(180)), 3)
        << ReadBytes(folder / "out.txt") << ReadBytes(folder / "err.txt");
    EXPECT_NE(ReadBytes(engine.string() + ".txt")
                  .find("server(mp_bath/tdm/ver=1.0/public=0/hname=Night/"),
              std::string::npos)
        << ReadBytes(engine.string() + ".txt");
    // Comparing the whole file shows that 2000 became 1234 in place and that the other line and
    // the line ends were kept.
    EXPECT_EQ(ReadBytes(game / "bin" / "srv" / "user_srv.ltx"),
              "sv_max_ping_limit 1234\r\nother 1\r\n");
    EXPECT_NE(ReadBytes(folder / "out.txt").find("\"Night\" ended with status"), std::string::npos);
}
#endif

}  // namespace
}  // namespace velmora::test
