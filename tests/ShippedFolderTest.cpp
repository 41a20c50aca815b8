/*
 * Runs one whole session on a copy of the shipped data files: start, choose the game folder, set
 * three console values, delete what was made. The window writes into a made-up game folder, and
 * listings of that folder from before and after show what the session left behind. Dialog answers
 * are queued in the fixture before the click that asks for them.
 */
#include <QListWidget>

#include <set>

#include "WindowFixture.h"
#include "app/widgets/SpinEdit.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The shipped program folder as it stands, driven through a whole session with a fake game.
class ShippedFolderTest : public WindowFixture {
protected:
    // The copy is flat: copy_file fails on a folder, so the data folder must hold plain files.
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(VELMORA_DATA_DIR)) {
            fs::copy_file(entry.path(), folder.path() / entry.path().filename());
        }
        writeGameFolder("[fs]\r\n$app_data_root$ = true | false | $fs_root$\r\n");
    }

    // Paths are relative and include folders, so two listings compare directly and an empty folder
    // left behind still shows.
    std::set<fs::path> gameFiles() const {
        std::set<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder / "game")) {
            files.insert(fs::relative(entry.path(), folder / "game"));
        }
        return files;
    }
};

TEST_F(ShippedFolderTest, ChooseTheGameSetTheConsoleValuesAndDeleteAll) {
    TForm1& w = start();
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(WithoutMnemonic(w.pgc1->tabText(0)), "Клиент");
    const auto before = gameFiles();

    dialogs.folders << QString::fromStdString((folder / "game").string());
    w.btn1->click();
    EXPECT_EQ(w.lst3->count(), 2);
    const fs::path userFile = folder / "game" / "bin" / "velmora_server" / "user_server.ltx";
    ASSERT_TRUE(fs::exists(userFile));

    w.se2->setValue(300);
    w.se3->setValue(8);
    w.chk1->click();
    // The lines stand in the order in which the controls were changed.
    EXPECT_EQ(ReadBytes(userFile),
              "sv_max_ping_limit 300\r\nmm_net_con_spectator 8\r\nmm_net_con_spectator_on on\r\n");

    dialogs.answers = {true};
    w.btn8->click();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    auto after = gameFiles();
    // erase returns how many entries it removed, so this checks that the folder is there and also
    // takes it out of the set before the comparison; a leftover file in it would still make the
    // sets differ.
    EXPECT_TRUE(after.erase(fs::path("bin") / "velmora_server"))
        << "the server folder stays, empty";
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadBytes(folder / "game" / "fsgame.ltx"),
              "[fs]\r\n$app_data_root$ = true | false | $fs_root$\r\n");
}

}  // namespace
}  // namespace velmora::test
