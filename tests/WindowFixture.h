#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QListWidget>

#include "FakeDialogs.h"
#include "FakeNetwork.h"
#include "FakePlatform.h"
#include "TestFolder.h"
#include "app/TForm1.h"
#include "app/widgets/Mnemonics.h"

namespace velmora::test {

// The texts of a list box's entries, in order.
QStringList Items(const QListWidget& list);

// Types the text into the widget one character at a time, as a keyboard would; unlike
// QTest::keyClicks it also takes characters outside Latin-1.
void TypeText(QWidget* widget, const QString& text);

// A server in the window's server list, as its reply from `ip` lists it; its row in the list.
struct TestServer {
    QString host;
    QString pwd = "0";
    QString port = "5445";
    QString ip = "10.0.0.1";
    QString players = "1";
    QString maxPlayers = "32";
    QString map = "map";
    quint16 queryPort = 0;  // the port its reply came from; 0: one the network did not tell
};
int AddServer(TForm1& window, const TestServer& server);
inline int AddServer(TForm1& window, const char* host) {
    return AddServer(window, TestServer{QString::fromUtf8(host)});
}

// Ticks the server's row, as a click on its box does.
void Tick(TForm1& window, int server);

// Opens the menu of the row that the view shows at this place and picks the entry with this text.
void PickFromMenu(TForm1& window, int viewRow, const QString& entry);

// The entries of the menu of the row that the view shows at this place.
QStringList MenuEntries(TForm1& window, int viewRow);

// A new search from the search button: one still running is stopped first, as a player does
// with a second click.
void Search(TForm1& window);

// A column of the server list as the view shows it, from the top.
QStringList ShownColumn(TForm1& window, int column);

// A program folder in a temporary folder, made current while the window starts in it.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder.path());
    }
    ~WindowFixture() override {
        form.reset();
        std::filesystem::current_path(previous_);
    }

    std::filesystem::path settings() const { return folder / "velmora.ini"; }

    // A program folder like the shipped one: a settings file naming the Russian language file,
    // which is copied beside it with the server template, and an empty list of created files.
    void writeSettings(const std::string& body) {
        copyShipped("russian.lang");
        copyShipped("sv_user.ltx");
        folder.write("log.txt", "");
        folder.write("velmora.ini", "[ProgSettings]\r\nLanguageFile=russian.lang\r\n" + body);
    }

    // A small game folder, "game", with the game's configuration and its engine; its path.
    std::filesystem::path writeGameFolder(const std::string& fsgame = "[fs]\r\nline\r\n") {
        folder.write("game/fsgame.ltx", fsgame);
        folder.write("game/bin/xrEngine.exe", "");
        return folder / "game";
    }

    // Removed first: MinGW's library takes any two files for the same one when asked to
    // overwrite, since Windows gives them no inode numbers.
    void copyShipped(const char* name) {
        std::filesystem::remove(folder / name);
        std::filesystem::copy_file(std::filesystem::path(VELMORA_DATA_DIR) / name, folder / name);
    }

    // The settings of a game folder ready to start a server and join one: names of the server's
    // files and scripts, ports and the admin's name; `gameSettings` go to section GameSettings.
    void writeLaunchSettings(const std::filesystem::path& game,
                             const std::string& gameSettings = "") {
        writeSettings("GameDirectory=" + game.string() +
                      "\r\nServerFolder=srv\r\nNamefsgameltx=fsgame_srv.ltx\r\n"
                      "Nameuserltx=user_srv.ltx\r\nBatNameServer=server.bat\r\n"
                      "BatNameClient=client.bat\r\n[GameSettings]\r\nClientPort=5446\r\n"
                      "ServerPort=5445\r\nGameServerPort=5447\r\nAdminName=Admin\r\n"
                      "ETimeF=1.0\r\n" +
                      gameSettings);
    }

    // The settings of a player who joins from the list: the game folder, the client's script
    // and name.
    void writeJoinSettings(const std::filesystem::path& game) {
        writeSettings("GameDirectory=" + game.string() +
                      "\r\nBatNameClient=client.bat\r\nUseFoundResults=1\r\n"
                      "[GameSettings]\r\nClientName=Ivan\r\nGameServerPort=5447\r\n");
    }

    TForm1& start() {
        form = std::make_unique<TForm1>(platform, dialogs, network);
        return *form;
    }

    std::string read(const char* section, const char* key) const;

    TestFolder folder;
    FakePlatform platform;
    FakeDialogs dialogs;
    FakeNetwork network;
    std::unique_ptr<TForm1> form;

private:
    std::filesystem::path previous_;
};

}  // namespace velmora::test
