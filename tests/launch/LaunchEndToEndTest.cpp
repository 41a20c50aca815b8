// The real launch, as a user runs it: the window writes the scripts, the command interpreter runs
// them, and a stand-in for the engine records the command line it receives. Built for Linux, it
// runs twice, on a desktop in English, where the launcher finds the Cyrillic locale for the game
// itself, and on one in Russian; built for Windows, it runs under Wine as a Russian Windows,
// through the shell.
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeDialogs.h"
#include "FakeNetwork.h"
#include "TestFolder.h"
#include "app/TForm1.h"
#include "app/UiText.h"
#include "platform/Cp1251.h"
#include "platform/SystemPlatform.h"
#include "platform/WinePath.h"
#include "storage/TextFile.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The stand-in for the engine, built for Windows with MinGW.
fs::path CommandRecorder() {
#ifdef _WIN32
    return fs::path(QCoreApplication::applicationDirPath().toStdWString()) / "CommandRecorder.exe";
#else
    return VELMORA_COMMAND_RECORDER;
#endif
}

struct Record {
    std::string ansi;    // the command line in the game's code page, as the engine reads it
    std::string wide;    // the same, as UTF-8
    std::string folder;  // the working folder, as UTF-8
};

// Waits for the stand-in's record beside it: Wine takes some seconds to start a new prefix.
std::optional<Record> WaitForRecord(const fs::path& engine) {
    const fs::path file = engine.string() + ".txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string bytes = ReadBytes(file);
        if (std::count(bytes.begin(), bytes.end(), '\n') >= 3) {
            const Lines lines = SplitLines(bytes);
            return Record{lines.at(0), lines.at(1), lines.at(2)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

class LaunchEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        ASSERT_NE(std::setlocale(LC_CTYPE, ""), nullptr)
            << "the test runs in the locale it is given, which the test command installs";
        fs::create_directories(folder / "program");
        for (const char* name : {"velmora.ini", "russian.lang", "sv_user.ltx", "log.txt"}) {
            fs::copy_file(fs::path(VELMORA_DATA_DIR) / name, folder / "program" / name);
        }
        // A folder name and script names that the command interpreter would split.
        game = folder / "R&D (game)";
        folder.write("R&D (game)/fsgame.ltx", "[fs]\r\nline\r\n");
        // What runs instead of the client's script if its name is cut at the comma.
        folder.write("R&D (game)/bin/a.bat", "echo wrong> wrong.txt\r\n");
        fs::create_directories(game / "bin" / "dedicated");
        for (const fs::path& engine :
             {game / "bin" / "xrEngine.exe", game / "bin" / "dedicated" / "xrEngine.exe"}) {
            fs::copy_file(CommandRecorder(), engine);
        }
        fs::current_path(folder / "program");
        // The launch logs go to the test's folder, not to the state folder of whoever runs it
        // (on Windows they go to the test's own Wine prefix).
        if (const QByteArray state = qgetenv("XDG_STATE_HOME"); !state.isNull()) {
            previousState = state;
        }
        qputenv("XDG_STATE_HOME", PathToUi(folder / "state").toLocal8Bit());
    }
    void TearDown() override {
        fs::current_path(previous);
        if (previousState) {
            qputenv("XDG_STATE_HOME", *previousState);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
    }

    // The names of the launch logs the state folder holds.
    std::vector<std::string> launchLogs() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder / "state" / "velmora", ignored)) {
            if (entry.path().extension() == ".log") {
                names.push_back(entry.path().filename().string().substr(0, 7));
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TestFolder folder{};
    fs::path game;
    fs::path previous;
    std::optional<QByteArray> previousState;
};

TEST_F(LaunchEndToEndTest, TheGameReceivesExactlyTheComposedLinesInItsBinFolder) {
    platform::SystemPlatform platform(folder / "secret.key");
    FakeDialogs dialogs;
    FakeNetwork network;
    TForm1 w(platform, dialogs, network);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

    dialogs.folders << PathToUi(game);
    w.btn1->click();
    w.edt9->setText("dedicated\\srv(1),;=x.bat");
    w.edt10->setText("a,b (1);c=d.cmd");
    w.edt1->setText("Арена");
    w.edt3->setText("p&w%PATH%^d\"q");
    w.edt4->setText("127.0.0.1");
    w.edt17->setText("Админ");
    w.lst1->setCurrentRow(0);
    w.btn4->click();
    w.btn3->click();

    w.rb9->setChecked(true);
    w.edt5->setText("127.0.0.1:5445");
    w.edt6->setText("Игрок");
    w.edt7->setText("a&b%c^d!PATH!");
    w.btn7->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();

    const std::string bin = platform::Cp1251ToUtf8(platform::WinePathText(game / "bin"));
    const auto server = WaitForRecord(game / "bin" / "dedicated" / "xrEngine.exe");
    ASSERT_TRUE(server) << "the server did not start";
    const std::string serverLine =
        "dedicated\\xrEngine.exe -nosound -i -silent_error_mode -fsltx ..\\fsgame_server.ltx "
        "-ltx user_server.ltx -start "
        "server(mp_agroprom/dm/ver=1.0/public=0/hname=\xC0\xF0\xE5\xED\xE0/"
        "maxplayers=32/psw=p&w%PATH%^d\"q/portsv=5445/portgs=5445/estime=9:00/etimef=1.0/"
        "spectrmds=30/ans=1/anslen=3/warmup=0/pdahunt=1/timelimit=0/fraglimit=30/dmgblock=0/"
        "dmbi=0/vote=1/frcrspwn=0) client(127.0.0.1/name=\xC0\xE4\xEC\xE8\xED/portcl=5447)";
    EXPECT_EQ(server->ansi, serverLine);
    EXPECT_EQ(server->wide, platform::Cp1251ToUtf8(serverLine));
    EXPECT_EQ(server->folder, bin);

    const auto client = WaitForRecord(game / "bin" / "xrEngine.exe");
    ASSERT_TRUE(client) << "the client did not start";
    const std::string clientLine =
        "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start "
        "client(127.0.0.1/name=\xC8\xE3\xF0\xEE\xEA/pwd=a&b%c^d!PATH!/port=5445)";
    EXPECT_EQ(client->ansi, clientLine);
    EXPECT_EQ(client->wide, platform::Cp1251ToUtf8(clientLine));
    EXPECT_EQ(client->folder, bin);
    EXPECT_FALSE(fs::exists(game / "bin" / "wrong.txt")) << "another script ran";
#ifndef _WIN32
    EXPECT_EQ(launchLogs(), (std::vector<std::string>{"client-", "server-"}));
#endif

    // The passwords are stored protected for this user, and the next start shows them again.
    const std::string settings = ReadBytes(folder / "program" / "velmora.ini");
    EXPECT_EQ(settings.find("p&w%PATH%"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("a&b%c^d"), std::string::npos) << settings;
    TForm1 again(platform, dialogs, network);
    EXPECT_EQ(again.edt3->text(), "p&w%PATH%^d\"q");
    EXPECT_EQ(again.edt7->text(), "a&b%c^d!PATH!");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
}

}  // namespace
}  // namespace velmora::test
