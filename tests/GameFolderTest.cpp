/*
 * Drives the launcher's main window as a user would: sets fields, clicks buttons, and checks what
 * ends up on disk, in the settings and in the list of created files. The dialogs are scripted: a
 * test queues folders and answers beforehand and afterwards reads the messages, errors, titles and
 * questions that the window produced. Start-up reads what is on disk at that moment, so settings
 * and game files have to be written before start(). ConsoleSettingsTest adds the server's user
 * configuration to the same game folder, and one test sends keys to a real QtDialogs question box.
 */
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"
#include "app/UiText.h"
#include "app/widgets/SpinEdit.h"
#include "gamefiles/GameInstallation.h"
#include "storage/IniFile.h"
#include "storage/TextFile.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// A program folder like the shipped one beside a small fake game folder.
class GameFolderTest : public WindowFixture {
protected:
    // Also called by hand to reset the settings between cases. The names written here are the ones
    // copy() and userFile() build their paths from, so they must change together.
    void SetUp() override {
        writeSettings(
            "Namefsgameltx=fsgame_srv.ltx\r\nNameuserltx=user_srv.ltx\r\nServerFolder=srv\r\n");
        game = writeGameFolder("[fs]\r\n$app_data_root$ = true | false | $fs_root$\r\nother=1\r\n");
    }

    fs::path copy() const { return game / "fsgame_srv.ltx"; }
    fs::path userFile(const char* server = "srv") const {
        return game / "bin" / server / "user_srv.ltx";
    }

    // The answer has to be queued before the click, because the click runs the whole choice and
    // takes the folder from the queue.
    void choose(const fs::path& chosen) {
        dialogs.folders << PathToUi(chosen);
        form->btn1->click();
    }

    fs::path game;
};

TEST_F(GameFolderTest, AFirstChoiceMakesRecordsAndListsBothFiles) {
    TForm1& w = start();
    choose(game);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(dialogs.browseTitles, QStringList{"Выберите папку, в которую установлена игра"});
    EXPECT_EQ(w.edt2->text(), PathToUi(game));
    EXPECT_EQ(read("ProgSettings", "GameDirectory"), game.string());

    Lines lines;
    LoadLines(copy(), lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[fs]");
    // The second line alone differs from fsgame.ltx: the old root gives way to the server folder.
    EXPECT_EQ(lines[1], gamefiles::DataRootLine(game / "bin" / "srv"));
    EXPECT_EQ(lines[2], "other=1");
    EXPECT_EQ(ReadBytes(userFile()), ReadBytes(folder / "sv_user.ltx"));
    // The copy is recorded before the user file, and lst3 shows the paths in the same order.
    EXPECT_EQ(ReadBytes(folder / "log.txt"),
              copy().string() + "\r\n" + userFile().string() + "\r\n");
    EXPECT_EQ(Items(*w.lst3), (QStringList{PathToUi(copy()), PathToUi(userFile())}));
    EXPECT_EQ(ReadBytes(game / "fsgame.ltx"),
              "[fs]\r\n$app_data_root$ = true | false | $fs_root$\r\nother=1\r\n")
        << "the game's own file is untouched";
}

// A copy name that names a file of the user's or the game's is refused, naming that file, before
// anything is written.
TEST_F(GameFolderTest, ACopyNameOfAFileTheLauncherDidNotMakeIsRefused) {
    const std::string backup = "[fs]\r\nthe user's backup\r\n";
    folder.write("game/fsgame_srv.ltx", backup);
    TForm1& w = start();
    choose(game);
    // This refusal is told as a message, not as an error, unlike that of a name that leaves its
    // folder.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("«" + PathToUi(copy()) + "»"))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(ReadBytes(copy()), backup);
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "") << "nothing recorded";
    EXPECT_EQ(w.lst3->count(), 0);
    EXPECT_FALSE(fs::exists(userFile()));
}

TEST_F(GameFolderTest, ChoosingAgainRecordsNothingNewButRepointsTheCopy) {
    TForm1& w = start();
    choose(game);
    // Index 2 is the third line. The edit shows later that the copy is kept and only its second
    // line rewritten; a copy made anew from fsgame.ltx would bring back other=1.
    ReplaceLine(copy(), "other=edited by the user", 2);
    const std::string log = ReadBytes(folder / "log.txt");
    choose(game);
    EXPECT_EQ(ReadBytes(folder / "log.txt"), log);

    w.edt15->setText("srv2");
    choose(game);
    Lines lines;
    LoadLines(copy(), lines);
    EXPECT_EQ(lines[1], gamefiles::DataRootLine(game / "bin" / "srv2"));
    EXPECT_EQ(lines[2], "other=edited by the user");
    EXPECT_TRUE(fs::exists(userFile("srv2")));
    EXPECT_TRUE(fs::exists(userFile("srv"))) << "the old server folder stays";
    // The copy is listed already, so the new server folder adds one line, that of its user file.
    EXPECT_EQ(ReadBytes(folder / "log.txt"), log + userFile("srv2").string() + "\r\n");
    EXPECT_EQ(w.lst3->count(), 3);
}

TEST_F(GameFolderTest, AFolderWithoutTheGameEmptiesTheGameFolder) {
    folder.write("engine-only/bin/xrEngine.exe", "");
    folder.write("config-only/fsgame.ltx", "[fs]\r\nx\r\n");
    struct Case {
        const char* name;
        QString chosen;  // empty: the browser is cancelled
        QString message;
    };
    // The hint about the folder above depends on the parent being the game folder itself: for
    // game/bin it is, while for game/bin/srv the parent is bin, and the message stays without the
    // hint.
    const Case cases[] = {
        {"no fsgame.ltx", PathToUi(folder / "engine-only"),
         "В выбранной папке нет файла fsgame.ltx. Выберите папку, в которую установлена игра."},
        {"no engine", PathToUi(folder / "config-only"),
         "В выбранной папке нет файла bin\\xrEngine.exe. Выберите папку, в которую установлена "
         "игра."},
        // The game's bin folder, or any folder right inside the game, is one level too deep.
        {"the game's bin", PathToUi(folder / "game" / "bin"),
         "В выбранной папке нет файла fsgame.ltx. Выберите папку, в которую установлена игра.\n"
         "Папка игры — та, что выше: " +
             PathToUi(folder / "game") + ". Выберите её."},
        {"two levels down", PathToUi(folder / "game" / "bin" / "srv"),
         "В выбранной папке нет файла fsgame.ltx. Выберите папку, в которую установлена игра."},
    };
    TForm1& w = start();
    for (const auto& c : cases) {
        // A good choice comes first in each round: it fills the field and the setting, so that
        // emptying them can be seen, and it makes bin/srv, the folder that the last case chooses.
        choose(game);
        const std::string log = ReadBytes(folder / "log.txt");
        dialogs.messages.clear();
        dialogs.folders << c.chosen;
        w.btn1->click();
        EXPECT_EQ(dialogs.messages, QStringList{c.message}) << c.name;
        EXPECT_TRUE(w.edt2->text().isEmpty()) << c.name;
        // Written empty, not removed: read gives "<absent>" for a key that was not stored, as the
        // refusal tests show.
        EXPECT_EQ(read("ProgSettings", "GameDirectory"), "") << c.name;
        // The files of the good choice stay recorded, so delete-all can still find them later.
        EXPECT_EQ(ReadBytes(folder / "log.txt"), log) << c.name;
    }
    EXPECT_FALSE(fs::exists(folder / "config-only" / "fsgame_srv.ltx"));

    // A cancelled browser changes nothing: the folder chosen before stays, unsaid.
    choose(game);
    const std::string stored = read("ProgSettings", "GameDirectory");
    dialogs.messages.clear();
    dialogs.folders << QString();
    w.btn1->click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w.edt2->text(), PathToUi(game));
    EXPECT_EQ(read("ProgSettings", "GameDirectory"), stored);
    EXPECT_TRUE(w.edt2->isReadOnly()) << "the field shows the choice; the browser makes it";
}

TEST_F(GameFolderTest, AMissingTemplateStopsAfterTheCopyIsRecorded) {
    fs::remove(folder / "sv_user.ltx");
    TForm1& w = start();
    choose(game);
    // The folder setting, the copy and its record come before the template is needed, so they
    // stay; the user file and the refreshed list would come after it.
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("sv_user.ltx")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(fs::exists(copy()));
    EXPECT_FALSE(fs::exists(userFile()));
    EXPECT_EQ(ReadBytes(folder / "log.txt"), copy().string() + "\r\n");
    EXPECT_EQ(w.lst3->count(), 0) << "the list is refreshed only at the end";
    EXPECT_EQ(read("ProgSettings", "GameDirectory"), game.string());
}

TEST_F(GameFolderTest, TheGamesOwnConfigurationIsNeverTheCopy) {
    TForm1& w = start();
    w.edt11->setText("FSGAME.ltx");
    // No folder is queued: the name alone decides, so the browser is not reached.
    w.btn1->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("fsgame.ltx"));
    EXPECT_TRUE(dialogs.browseTitles.isEmpty()) << "refused before anything is touched";
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "");
}

TEST_F(GameFolderTest, NamesThatLeaveTheirFolderAreRefusedBeforeTheBrowserOpens) {
    struct Case {
        // A function rather than the field itself, as the window does not exist yet when the table
        // is built; lambdas that capture nothing convert to this pointer.
        QLineEdit* (*edit)(TForm1&);
        QString name;
        QString field;
    };
    const Case cases[] = {
        {[](TForm1& w) { return w.edt11; }, "bin\\..\\fsgame.ltx", "«Имя файла fsgame.ltx»"},
        {[](TForm1& w) { return w.edt11; }, PathToUi(game / "fsgame.ltx"),
         "«Имя файла fsgame.ltx»"},
        {[](TForm1& w) { return w.edt15; }, "../../..", "«Имя папки для сервера»"},
        {[](TForm1& w) { return w.edt16; }, PathToUi(folder / "sv_user.ltx"),
         "«Имя файла user.ltx»"},
    };
    TForm1& w = start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Put back at the end of the round so that the next case has one bad name, not two, and
        // the error can be tied to its field.
        const QString kept = c.edit(w)->text();
        c.edit(w)->setText(c.name);
        dialogs.errors.clear();
        w.btn1->click();
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].startsWith(c.field)) << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.browseTitles.isEmpty());
        EXPECT_EQ(read("ProgSettings", "GameDirectory"), "<absent>");
        EXPECT_EQ(ReadBytes(folder / "log.txt"), "");
        c.edit(w)->setText(kept);
    }
    EXPECT_EQ(ReadBytes(game / "fsgame.ltx"),
              "[fs]\r\n$app_data_root$ = true | false | $fs_root$\r\nother=1\r\n");
}

#ifndef _WIN32
TEST_F(GameFolderTest, TheGamesOwnConfigurationReachedThroughALinkIsNeverTheCopy) {
    std::filesystem::create_symlink(game / "fsgame.ltx", game / "linked.ltx");
    TForm1& w = start();
    w.edt11->setText("linked.ltx");
    // Unlike FSGAME.ltx, this name gives nothing away until it is resolved in a game folder, so a
    // folder has to be chosen first; the refusal then comes before that folder is stored.
    choose(game);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(ReadBytes(game / "fsgame.ltx"),
              "[fs]\r\n$app_data_root$ = true | false | $fs_root$\r\nother=1\r\n");
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "");
    EXPECT_EQ(read("ProgSettings", "GameDirectory"), "<absent>");
}
#endif

TEST_F(GameFolderTest, AFolderWhosePathTheGameCannotBeGivenIsSaidSo) {
    // A name outside the code page, and (under Wine) a backslash inside a folder name, which
    // Windows reads as two folders.
    std::vector<std::string> names = {"\xE9\x81\x8A\xE6\x88\xB2"};
#ifndef _WIN32
    names.push_back("a\\b");
#endif
    for (const std::string& name : names) {
        folder.write(name + "/fsgame.ltx", "[fs]\r\nline\r\n");
        folder.write(name + "/bin/xrEngine.exe", "");
        const fs::path unusable = folder / name;
        TForm1& w = start();
        choose(unusable);
        ASSERT_EQ(dialogs.messages.size(), 1) << name;
        EXPECT_TRUE(dialogs.messages[0].contains("нельзя передать игре"))
            << dialogs.messages[0].toStdString();
        EXPECT_EQ(read("ProgSettings", "GameDirectory"), "<absent>");
        EXPECT_FALSE(fs::exists(unusable / "fsgame_srv.ltx"));
        EXPECT_TRUE(w.edt2->text().isEmpty());
        // The same dialogs object serves each window started here, so the messages must go for the
        // count of one to hold in the next round.
        dialogs.messages.clear();
    }
}

TEST_F(GameFolderTest, DeleteAllAnsweredNoChangesNothingAndYesDeletesTheRecordedFiles) {
    TForm1& w = start();
    choose(game);
    const std::string log = ReadBytes(folder / "log.txt");

    dialogs.answers = {false};
    w.btn8->click();
    EXPECT_EQ(dialogs.questions, QStringList{"Удалить все созданные файлы из папки с игрой?"});
    EXPECT_TRUE(fs::exists(copy()) && fs::exists(userFile()));
    EXPECT_EQ(ReadBytes(folder / "log.txt"), log);
    EXPECT_EQ(w.lst3->count(), 2);
    EXPECT_EQ(w.edt2->text(), PathToUi(game));

    dialogs.answers = {true};
    w.btn8->click();
    EXPECT_FALSE(fs::exists(copy()));
    EXPECT_FALSE(fs::exists(userFile()));
    EXPECT_TRUE(fs::exists(game / "fsgame.ltx"));
    EXPECT_TRUE(fs::exists(game / "bin" / "xrEngine.exe"));
    EXPECT_TRUE(fs::is_directory(game / "bin" / "srv"));
    EXPECT_EQ(fs::file_size(folder / "log.txt"), 0u);
    EXPECT_EQ(w.lst3->count(), 0);
    EXPECT_TRUE(w.edt2->text().isEmpty());
    EXPECT_EQ(read("ProgSettings", "GameDirectory"), "");

    // An empty registry still forgets the game folder.
    IniWriteString(settings(), "ProgSettings", "GameDirectory", "x");
    // The registry is empty by now, so this second yes has nothing to delete; the field and the
    // setting are filled by hand to show that they are still cleared.
    w.edt2->setText("x");
    dialogs.answers = {true};
    w.btn8->click();
    EXPECT_EQ(read("ProgSettings", "GameDirectory"), "");
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(GameFolderTest, ClosingWithDeleteOnExitAsksFirst) {
    TForm1& w = start();
    choose(game);
    w.chk10->setChecked(true);
    w.show();

    dialogs.answers = {false};
    // Answering no declines the deletion, not the closing: the window closes and the copy stays.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(fs::exists(copy()));

    // The same window object is shown and closed again. Nothing was deleted, so the registry still
    // lists the files for the second answer to remove.
    w.show();
    dialogs.answers = {true};
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(fs::exists(copy()));
    EXPECT_EQ(read("ProgSettings", "GameDirectory"), "");

    w.show();
    // A missing registry makes delete-all fail, and that failure has to reach the closing, which
    // is then refused.
    fs::remove(folder / "log.txt");
    dialogs.answers = {true};
    EXPECT_FALSE(w.close()) << "a failed delete-all keeps the window open";
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(w.isVisible());
}

TEST(QtDialogsTest, TheQuestionDefaultsToYesAndEscapeAnswersNo) {
    QtDialogs dialogs;
    const auto answerWith = [&](Qt::Key key) {
        // Queued before the call because askYesNo blocks in the box's own event loop; the timer
        // fires inside that loop, when the box is the active modal widget. The lambda returns
        // nothing, as ASSERT_NE requires.
        QTimer::singleShot(0, [key] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, key);
        });
        return dialogs.askYesNo(QStringLiteral("Delete?"));
    };
    EXPECT_FALSE(answerWith(Qt::Key_Escape));
    EXPECT_TRUE(answerWith(Qt::Key_Return));
}

class ConsoleSettingsTest : public GameFolderTest {
protected:
    // A server user configuration where start-up looks for it.
    void serverUserFile(const std::string& content) {
        // Stored directly, without the browser, so that start-up finds the game folder; the file
        // goes where the server folder and user file names in the settings point.
        IniWriteString(settings(), "ProgSettings", "GameDirectory", game.string());
        folder.write("game/bin/srv/user_srv.ltx", content);
    }
    std::string content() const { return ReadBytes(userFile()); }
};

TEST_F(ConsoleSettingsTest, StartUpReadsTheThreeLinesAndWritesBackWhatItHadToChange) {
    struct Case {
        const char* name;
        std::string file;
        int ping, spectators;
        bool on;
        std::string after;  // empty: unchanged
        std::string allowSpec;
    };
    // The ping field holds 1 to 2000. A stored 5000 shows as 2000 and the file keeps its line,
    // while 0 shows as 1 and the line is rewritten to 1. The switch needs the exact value "on", so
    // "On" and "on " leave it off; the last case has no switch line at all, which counts as off
    // without an error.
    const Case cases[] = {
        {"in range",
         "sv_max_ping_limit 150\r\nmm_net_con_spectator 5\r\nmm_net_con_spectator_on off\r\n", 150,
         5, false, "", "<absent>"},
        {"ping above the limit shows the limit and stays in the file",
         "sv_max_ping_limit 5000\r\nmm_net_con_spectator 20\r\nmm_net_con_spectator_on off\r\n",
         2000, 20, false, "", "<absent>"},
        {"ping below the limit is written back",
         "sv_max_ping_limit 0\r\nmm_net_con_spectator 20\r\nmm_net_con_spectator_on off\r\n", 1, 20,
         false, "sv_max_ping_limit 1\r\nmm_net_con_spectator 20\r\nmm_net_con_spectator_on off\r\n",
         "<absent>"},
        {"switched on",
         "sv_max_ping_limit 2000\r\nmm_net_con_spectator 20\r\nmm_net_con_spectator_on on\r\n",
         2000, 20, true, "", "1"},
        {"On in another case",
         "sv_max_ping_limit 2000\r\nmm_net_con_spectator 20\r\nmm_net_con_spectator_on On\r\n",
         2000, 20, false, "", "<absent>"},
        {"on with a blank",
         "sv_max_ping_limit 2000\r\nmm_net_con_spectator 20\r\nmm_net_con_spectator_on on \r\n",
         2000, 20, false, "", "<absent>"},
        {"later lines win",
         "sv_max_ping_limit 10\r\nmm_net_con_spectator 3\r\nsv_max_ping_limit "
         "20\r\nmm_net_con_spectator 4\r\n",
         20, 4, false, "", "<absent>"},
    };
    for (const auto& c : cases) {
        // Writes the settings afresh. Without it the "switched on" case would leave AllowSpec=1
        // behind, and the next case, which expects no such key, would fail.
        SetUp();
        serverUserFile(c.file);
        TForm1& w = start();
        EXPECT_TRUE(dialogs.errors.isEmpty())
            << c.name << ": " << dialogs.errors.join("\n").toStdString();
        EXPECT_EQ(w.se2->value(), c.ping) << c.name;
        EXPECT_EQ(w.se3->value(), c.spectators) << c.name;
        EXPECT_EQ(w.chk1->isChecked(), c.on) << c.name;
        EXPECT_EQ(w.se3->isEnabled(), c.on) << c.name;
        EXPECT_EQ(content(), c.after.empty() ? c.file : c.after) << c.name;
        EXPECT_EQ(read("GameSettings", "AllowSpec"), c.allowSpec) << c.name;
    }
}

TEST_F(ConsoleSettingsTest, WithoutTheFileStartUpShowsTheDesignValuesAndWritesNothing) {
    TForm1& w = start();
    EXPECT_EQ(w.se2->value(), 2000);
    EXPECT_EQ(w.se3->value(), 20);
    EXPECT_FALSE(w.chk1->isChecked());
    EXPECT_FALSE(w.se3->isEnabled());

    w.chk1->setChecked(true);
    EXPECT_FALSE(w.se3->isEnabled()) << "without the file the switch changes nothing else";
    EXPECT_EQ(read("GameSettings", "AllowSpec"), "<absent>");
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ConsoleSettingsTest, ANumberThatIsNotANumberStopsStartUp) {
    serverUserFile("sv_max_ping_limit fast\r\nmm_net_con_spectator 20\r\n");
    start();
    EXPECT_EQ(dialogs.errors, QStringList{"«fast» — не целое число."});
    EXPECT_EQ(form->lst3->count(), 0) << "the created files are a later step";
}

TEST_F(ConsoleSettingsTest, EachControlRewritesOnlyItsOwnLine) {
    serverUserFile(
        "sv_max_ping_limit 2000\r\nmm_net_con_spectator 20\r\nmm_net_con_spectator_on off\r\n"
        ";sv_max_ping_limit: milliseconds\r\n");
    TForm1& w = start();
    w.se2->lineEdit()->selectAll();
    // However many writes the three keystrokes cause, one line changes: the first write turns the
    // comment, the last match, into a ping line, and later ones find that same line as the last
    // match.
    QTest::keyClicks(w.se2->lineEdit(), "150");
    EXPECT_EQ(content(),
              "sv_max_ping_limit 2000\r\nmm_net_con_spectator 20\r\nmm_net_con_spectator_on off\r\n"
              "sv_max_ping_limit 150\r\n")
        << "the writer's marker has no blank, so the comment line is the last match";

    w.chk1->click();
    EXPECT_TRUE(w.se3->isEnabled());
    EXPECT_EQ(read("GameSettings", "AllowSpec"), "1");
    // Both spectator lines begin alike, yet the count's write reaches the second line and leaves
    // the switch in the third as it is.
    w.se3->setValue(7);
    EXPECT_EQ(content(),
              "sv_max_ping_limit 2000\r\nmm_net_con_spectator 7\r\nmm_net_con_spectator_on on\r\n"
              "sv_max_ping_limit 150\r\n");
    // Switching off by hand stores 0, whereas a start-up that finds the switch off in the file
    // leaves the key absent.
    w.chk1->click();
    EXPECT_FALSE(w.se3->isEnabled());
    EXPECT_EQ(read("GameSettings", "AllowSpec"), "0");

    w.se2->lineEdit()->selectAll();
    // The emptied field is still written: its minimum, 1, replaces the 150 in the same line.
    QTest::keyClick(w.se2->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(content(),
              "sv_max_ping_limit 2000\r\nmm_net_con_spectator 7\r\nmm_net_con_spectator_on off\r\n"
              "sv_max_ping_limit 1\r\n")
        << "an empty field counts as its minimum";
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ConsoleSettingsTest, AUserFileNameOutsideTheServerFolderIsRefusedAndTouchesNothing) {
    serverUserFile("sv_max_ping_limit 2000\r\nmm_net_con_spectator 20\r\n");
    const std::string template_ = ReadBytes(folder / "sv_user.ltx");
    TForm1& w = start();
    // If this absolute path were accepted, the ping write below would land in the template from
    // which new user files are made.
    w.edt16->setText(PathToUi(folder / "sv_user.ltx"));
    w.se2->setValue(150);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("«Имя файла user.ltx»"))
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains("внутри своей папки"))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(ReadBytes(folder / "sv_user.ltx"), template_);

    // Stored so, it ends the next start-up at the console values.
    dialogs.errors.clear();
    start();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(form->lst3->count(), 0) << "the created files are a later step";
    EXPECT_EQ(ReadBytes(folder / "sv_user.ltx"), template_);
}

TEST_F(ConsoleSettingsTest, ASwitchWithoutItsLineFailsWithoutWriting) {
    const std::string file = "sv_max_ping_limit 2000\r\nmm_net_con_spectator 20\r\n";
    serverUserFile(file);
    TForm1& w = start();
    // The click enables se3 and stores AllowSpec before it looks for the switch line. No line
    // holds the marker, so the index is -1, which the message shows, and the write fails with
    // those two changes kept.
    w.chk1->click();
    EXPECT_EQ(dialogs.errors,
              QStringList{"Номер строки вне файла (-1): в файле меньше строк, чем нужно."});
    EXPECT_EQ(content(), file);
    EXPECT_TRUE(w.se3->isEnabled()) << "changed before the line was looked for";
    EXPECT_EQ(read("GameSettings", "AllowSpec"), "1");
}

}  // namespace
}  // namespace velmora::test
