/*
 * Covers what the main window does at start-up: it reads the settings file, fills its controls row
 * by row and stores what changed. Most tests write a settings file, call start() and then look at
 * the controls, the recorded dialogs and the file's bytes. Dialogs and the platform are fakes held
 * by the fixture, so their records outlive a window and have to be cleared, or counted from a
 * baseline, when one test starts several. The rows run in a fixed order, which the failure tests
 * use to tell which controls were filled before the stop and which were not reached.
 */
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <map>

#include "WindowFixture.h"
#include "app/widgets/SpinEdit.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::test {
namespace {

using StartupTest = WindowFixture;

// Every key with a value that differs from the control's design value and from its default.
const std::string kEveryKey =
    "GameDirectory=C:\\Games\\G\r\n"
    "BatNameServer=srv.bat\r\n"
    "BatNameClient=cl.bat\r\n"
    "IsFoundByIP=1\r\n"
    "UseFoundResults=0\r\n"
    "Namefsgameltx=fsgame_srv.ltx\r\n"
    "Nameuserltx=user_srv.ltx\r\n"
    "ServerFolder=server\r\n"
    "SrvPasswordFromClient=" +
    FakePlatform::Protected("client pass") +
    "\r\n"
    "IsDelServerFiles=1\r\n"
    "[GameSettings]\r\n"
    "ServerName=\xCC\xEE\xE9 \xF1\xE5\xF0\xE2\xE5\xF0\r\n"
    "Host=192.0.2.7\r\n"
    "MaxPlayers=16\r\n"
    "SrvPassword=" +
    FakePlatform::Protected("server pass") +
    "\r\n"
    "HostClient=192.0.2.8:5445\r\n"
    "ClientName=Stalker\r\n"
    "GameMode=2\r\n"
    "StartingTime=3\r\n"
    "ServerPort=5447\r\n"
    "ClientPort=5448\r\n"
    "GameServerPort=5445\r\n"
    "AdminName=admin\r\n"
    "ETimeF=2.5\r\n"
    "FriendlyDamage=0.35\r\n"
    "Public=1\r\n"
    "SpecTeamCam=1\r\n"
    "SpecFreeCam=1\r\n"
    "SpecFirstPerson=0\r\n"
    "SpecThirdPerson=0\r\n"
    "SpecFreeLook=0\r\n"
    "Anomalies=1\r\n"
    "PDAHunt=0\r\n"
    "Dmbi=0\r\n"
    "AllowVoting=1\r\n"
    "AutoBalance=1\r\n"
    "AutoSwap=1\r\n"
    "TeamIcons=1\r\n"
    "PlayerNames=1\r\n"
    "ActRet=1\r\n"
    "ForcedRspwn=10\r\n"
    "ReinforcementTime=-1\r\n"
    "DmgBlock=5\r\n"
    "ArtRetTime=60\r\n"
    "FragLimit=25\r\n"
    "TimeLimit=15\r\n"
    "ArtefactsStayTime=4\r\n"
    "ArtefactsCount=7\r\n"
    "ArtefactsRespawnDelta=12\r\n"
    "WarmUpTime=20\r\n"
    "AnomaliesTime=9\r\n";

// Full round trip: each stored value must reach its control, and the stores that filling sets off
// must leave the file as it was, byte for byte.
TEST_F(StartupTest, FillsEveryControlAndWritesTheSameValuesBack) {
    writeSettings(kEveryKey);
    const std::string before = ReadBytes(settings());
    TForm1& w = start();

    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

    // HostClient fills two fields, edt5 and edt18, so its address appears twice in this table.
    const std::pair<QLineEdit*, QString> edits[] = {
        {w.edt2, "C:\\Games\\G"},    {w.edt9, "srv.bat"},         {w.edt10, "cl.bat"},
        {w.edt1, "Мой сервер"},      {w.edt4, "192.0.2.7"},       {w.edt3, "server pass"},
        {w.edt5, "192.0.2.8:5445"},  {w.edt18, "192.0.2.8:5445"}, {w.edt6, "Stalker"},
        {w.edt11, "fsgame_srv.ltx"}, {w.edt16, "user_srv.ltx"},   {w.edt12, "5447"},
        {w.edt13, "5448"},           {w.edt14, "5445"},           {w.edt15, "server"},
        {w.edt7, "client pass"},     {w.edt17, "admin"},          {w.edt8, "2.5"},
    };
    for (const auto& [edit, text] : edits) {
        EXPECT_EQ(edit->text(), text) << edit->objectName().toStdString();
    }
    const std::pair<SpinEdit*, int> spins[] = {
        {w.se1, 16},  {w.se4, 10}, {w.se5, -1}, {w.se6, 5},   {w.se7, 60},  {w.se9, 25},
        {w.se10, 15}, {w.se11, 4}, {w.se12, 7}, {w.se13, 12}, {w.se15, 20}, {w.se16, 9},
    };
    for (const auto& [spin, value] : spins) {
        EXPECT_EQ(spin->value(), value) << spin->objectName().toStdString();
    }
    // Radio buttons are listed with their partners, so a choice that leaves both or neither of a
    // pair checked is caught.
    const std::pair<QAbstractButton*, bool> checks[] = {
        {w.rb6, true},    {w.rb7, false},   {w.rb8, false},   {w.rb9, true},   {w.rb1, false},
        {w.rb2, true},    {w.chk10, true},  {w.chk11, true},  {w.chk12, true}, {w.chk13, false},
        {w.chk14, false}, {w.chk15, false}, {w.chk16, false}, {w.chk5, false}, {w.chk3, false},
        {w.chk2, true},   {w.chk6, true},   {w.chk7, true},   {w.chk8, true},  {w.chk9, true},
        {w.chk4, true},
    };
    for (const auto& [button, checked] : checks) {
        EXPECT_EQ(button->isChecked(), checked) << button->objectName().toStdString();
    }
    // The stored number is the item's index, counted from 0: GameMode=2 selects the third item.
    EXPECT_EQ(w.cbb1->currentIndex(), 2);
    EXPECT_EQ(w.cbb2->currentIndex(), 3);
    // This box is compared by its text, as the stored value is a factor and not an index.
    EXPECT_EQ(w.cbb3->currentText(), "0.35");

    // Enabled states: address search, parameters mode, anomalies on, spectators off.
    EXPECT_TRUE(w.edt18->isEnabled());
    EXPECT_FALSE(w.lst4->isEnabled());
    EXPECT_FALSE(w.edt19->isEnabled());
    EXPECT_FALSE(w.btn10->isEnabled());
    EXPECT_FALSE(w.btn11->isEnabled());
    EXPECT_TRUE(w.edt5->isEnabled());
    EXPECT_FALSE(w.btn9->isEnabled());
    EXPECT_TRUE(w.se16->isEnabled());
    EXPECT_FALSE(w.se3->isEnabled());
    EXPECT_EQ(w.pgc1->currentIndex(), 0);

    // The comparison covers the sealed passwords too: sealing one again would change its bytes
    // even though the password is the same.
    EXPECT_EQ(ReadBytes(settings()), before) << "start-up writes every value back unchanged";
}

// A default that equals the control's design value changes nothing and so leaves no line. That is
// why MaxPlayers, Host and GameMode are missing from the expected file although their rows ran.
TEST_F(StartupTest, AbsentKeysAreWrittenInRowOrderWhereTheDefaultDiffersFromTheDesign) {
    writeSettings("");
    TForm1& w = start();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    // With no ServerName stored, the field takes the computer's name, which the fixture fixes as
    // test-host.
    EXPECT_EQ(w.edt1->text(), "test-host");
    EXPECT_EQ(ReadBytes(settings()),
              "[ProgSettings]\r\n"
              "LanguageFile=russian.lang\r\n"
              "IsFoundByIP=0\r\n"
              "UseFoundResults=1\r\n"
              "[GameSettings]\r\n"
              "ServerName=test-host\r\n"
              "ETimeF=0\r\n"
              "SpecTeamCam=1\r\n"
              "Anomalies=1\r\n"
              "Dmbi=0\r\n"
              "AllowVoting=1\r\n"
              "PlayerNames=1\r\n"
              "ReinforcementTime=20\r\n"
              "ArtRetTime=0\r\n"
              "FragLimit=30\r\n"
              "ArtefactsStayTime=3\r\n"
              "ArtefactsCount=10\r\n"
              "ArtefactsRespawnDelta=30\r\n");
    // The design states the defaults leave: search-results mode, network search.
    EXPECT_TRUE(w.rb7->isChecked());
    EXPECT_TRUE(w.rb8->isChecked());
    EXPECT_FALSE(w.edt18->isEnabled());
    EXPECT_TRUE(w.lst4->isEnabled());
    EXPECT_TRUE(w.btn9->isEnabled());
    EXPECT_FALSE(w.edt5->isEnabled());
    // chk16 is unchecked while se16 can be used, with Anomalies=1 in the file.
    EXPECT_FALSE(w.chk16->isChecked());
    EXPECT_TRUE(w.se16->isEnabled());
}

// Without a settings file no row runs, yet the window stays usable with its built-in texts, and a
// later change by the user still has to be stored.
TEST_F(StartupTest, WithoutSettingsFileItStopsWithTheDesignWindowAndTheFirstChangeMakesTheFile) {
    TForm1& w = start();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("velmora.ini"));
    EXPECT_EQ(WithoutMnemonic(w.pgc1->tabText(0)), "Клиент");
    EXPECT_EQ(w.cbb1->count(), 4);
    EXPECT_EQ(w.cbb1->itemText(0), "Все против всех");
    // The box is still empty because start-up stopped before filling it.
    EXPECT_EQ(w.cbb4->count(), 0);
    EXPECT_TRUE(w.edt1->text().isEmpty()) << "no host name without start-up";
    EXPECT_FALSE(std::filesystem::exists(settings()));

    // Setting the text is enough to store it. The new file gets just the section and key of this
    // change, not the values of the other controls.
    w.edt17->setText("boss");
    EXPECT_EQ(ReadBytes(settings()), "[GameSettings]\r\nAdminName=boss\r\n");
}

// An absent key, an empty one and one naming a missing file all stop start-up. The first two give
// an empty file name, so their message ends in the blank that comes before the name.
TEST_F(StartupTest, AMissingLanguageFileStopsBeforeAnySetting) {
    struct Case {
        std::string languageLine;
        QString messageEnd;
    };
    const Case cases[] = {
        {"", " "},
        {"LanguageFile=\r\n", " "},
        {"LanguageFile=gone.lang\r\n", " gone.lang"},
    };
    for (const auto& c : cases) {
        // The file is written directly because writeSettings puts in a language line of its own.
        folder.write("velmora.ini",
                     "[ProgSettings]\r\n" + c.languageLine +
                         "GameDirectory=C:\\G\r\n[GameSettings]\r\nServerName=x\r\n");
        // The dialogs belong to the fixture, so the previous case's message would still be
        // counted.
        dialogs.messages.clear();
        TForm1& w = start();
        ASSERT_EQ(dialogs.messages.size(), 1) << c.languageLine;
        EXPECT_TRUE(dialogs.messages[0].endsWith(c.messageEnd))
            << dialogs.messages[0].toStdString();
        // GameDirectory and ServerName are both in the file, so empty fields show that their rows
        // did not run.
        EXPECT_TRUE(w.edt2->text().isEmpty());
        EXPECT_TRUE(w.edt1->text().isEmpty());
        EXPECT_TRUE(dialogs.errors.isEmpty());
    }
}

// Start-up gives one error and stops at the bad row. What the rows before it filled in stays, and
// the rows after it are not reached.
TEST_F(StartupTest, AValueThatIsNotANumberStopsStartUpAtItsRow) {
    struct Case {
        std::string line;
        QString error;
        // The controls do not exist until start() has made the window, so a case holds functions
        // that fetch them from it.
        QLineEdit* (*filledBefore)(TForm1&);
        QLineEdit* (*notFilledAfter)(TForm1&);
    };
    // A key that is present but empty counts as a bad number, unlike an absent key, which takes
    // its default. The last case names no later field to check.
    const Case cases[] = {
        {"MaxPlayers=abc", "«abc» — не целое число.", [](TForm1& w) { return w.edt4; },
         [](TForm1& w) { return w.edt6; }},
        {"GameMode=", "«» — не целое число.", [](TForm1& w) { return w.edt6; },
         [](TForm1& w) { return w.edt11; }},
        {"ReinforcementTime=1.5", "«1.5» — не целое число.", [](TForm1& w) { return w.edt17; },
         nullptr},
    };
    for (const auto& c : cases) {
        writeSettings(
            "Namefsgameltx=f\r\n[GameSettings]\r\nHost=h\r\nClientName=c\r\nAdminName=a\r\n" +
            c.line + "\r\n");
        dialogs.errors.clear();
        TForm1& w = start();
        ASSERT_EQ(dialogs.errors.size(), 1) << c.line;
        EXPECT_EQ(dialogs.errors[0], c.error);
        // Host, ClientName and AdminName are stored in each case, so whether their fields are
        // filled depends on where start-up stopped.
        EXPECT_FALSE(c.filledBefore(w)->text().isEmpty()) << c.line;
        if (c.notFilledAfter) {
            EXPECT_TRUE(c.notFilledAfter(w)->text().isEmpty()) << c.line;
        }
    }
}

// A number beyond a field's limits is no error: the field shows the nearest limit and start-up
// goes on, unlike text that is not a number.
TEST_F(StartupTest, NumbersOutsideARangeAreShownClamped) {
    writeSettings(
        "[GameSettings]\r\nMaxPlayers=99\r\nAnomaliesTime=-5\r\nDmgBlock=601\r\n"
        "FragLimit=-3000\r\n");
    TForm1& w = start();
    EXPECT_EQ(w.se1->value(), 32);
    EXPECT_EQ(w.se16->value(), 0);
    EXPECT_EQ(w.se6->value(), 600);
    EXPECT_EQ(w.se9->value(), -3000) << "a spin edit without limits takes any number";
    // A clamped value is stored once it differs from what the field showed before.
    EXPECT_EQ(read("GameSettings", "MaxPlayers"), "99");
    // -5 becomes 0 and 601 becomes 600, which changes those fields and so stores the new number.
    // MaxPlayers=99 becomes 32, which its field showed already, so nothing is stored and 99 stays
    // in the file.
    EXPECT_EQ(read("GameSettings", "AnomaliesTime"), "0");
    EXPECT_EQ(read("GameSettings", "DmgBlock"), "600");
}

// Selecting an item from a stored value must not store it again. Otherwise an index with no item,
// shown as the first one, would be overwritten with 0 in the file.
TEST_F(StartupTest, StoredChoicesSelectTheirItemWithoutRunningTheHandler) {
    struct Case {
        std::string mode, weather;
        int modeIndex, weatherIndex;
    };
    // The last two cases lie outside the lists on either side: 7 is past the four game modes, and
    // -1 and -9 are below the first item.
    const Case cases[] = {{"3", "1", 3, 1}, {"0", "2", 0, 2}, {"-1", "4", 0, 0}, {"7", "-9", 0, 0}};
    for (const auto& c : cases) {
        writeSettings("[GameSettings]\r\nGameMode=" + c.mode + "\r\nStartingTime=" + c.weather +
                      "\r\n");
        TForm1& w = start();
        EXPECT_EQ(w.cbb1->currentIndex(), c.modeIndex) << c.mode;
        EXPECT_EQ(w.cbb2->currentIndex(), c.weatherIndex) << c.weather;
        // The file keeps even -1 and 7, though the box shows item 0.
        EXPECT_EQ(read("GameSettings", "GameMode"), c.mode);
        EXPECT_EQ(read("GameSettings", "StartingTime"), c.weather);
    }
}

TEST_F(StartupTest, ARefusedWriteEndsStartUpWithTheFileName) {
    // The absent name has to be filled in and stored, which gives start-up something to write into
    // the read-only file. Host is present so that its empty field later proves the stop.
    writeSettings("[GameSettings]\r\nHost=h\r\nClientName=c\r\n");  // ServerName absent
    MakeReadOnly(settings());
    const std::string before = ReadBytes(settings());
    TForm1& w = start();
    ASSERT_EQ(dialogs.errors.size(), 1);
    // The message joins the file's full path with the system's own text for the error code.
    EXPECT_EQ(
        dialogs.errors[0],
        QString::fromStdString("Не удаётся записать в " + settings().string() + ". " +
                               std::make_error_code(std::errc::permission_denied).message() + "."));
    // The control changes first and the store follows, so a refused store does not take the shown
    // text back.
    EXPECT_EQ(w.edt1->text(), "test-host") << "the control keeps its new value";
    EXPECT_TRUE(w.edt4->text().isEmpty()) << "rows after the failing one do not run";
    EXPECT_EQ(ReadBytes(settings()), before);
}

TEST_F(StartupTest, AHandlerThatFailsEndsItsRowAtOnce) {
    // The settings file turns read-only while row 9 tells that its password cannot be read, so
    // that row 10 fails first: the address it also copies into the address search is not copied
    // once its store failed. (Its line is written back without the blanks, so the store has
    // something to write.)
    writeSettings(
        "[GameSettings]\r\nSrvPassword={protected}from-another-machine\r\n"
        "HostClient = 192.0.2.8:5445\r\nClientName=c\r\n");
    // The hook runs while the message about the unreadable password is up, which places the change
    // of permissions between two rows.
    dialogs.whileMessageShows = [this] { MakeReadOnly(settings()); };
    TForm1& w = start();
    // Comparing the whole list also shows that no later row added an error of its own.
    EXPECT_EQ(dialogs.errors,
              QStringList{QString::fromStdString(
                  "Не удаётся записать в " + settings().string() + ". " +
                  std::make_error_code(std::errc::permission_denied).message() + ".")});
    EXPECT_EQ(w.edt5->text(), "192.0.2.8:5445");
    EXPECT_TRUE(w.edt18->text().isEmpty()) << "the rest of the row did not run";
    EXPECT_TRUE(w.edt6->text().isEmpty()) << "nor did the rows after it";
}

// The lengths go past 32767, the default limit of a QLineEdit, and the host also goes past 65535,
// so a control left at its default or a 16-bit length would cut a value short.
TEST_F(StartupTest, StoredValuesOfAnyLengthComeBackWhole) {
    const std::string name(40000, 'n');
    const std::string host(70000, 'h');
    const std::string factor(33000, '1');
    writeSettings("BatNameServer=" + name + "\r\n[GameSettings]\r\nHostClient=" + host +
                  "\r\nFriendlyDamage=" + factor + "\r\n");
    const std::string before = ReadBytes(settings());
    TForm1& w = start();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(w.edt9->text().size(), 40000);
    EXPECT_EQ(w.edt5->text().size(), 70000);
    // The copy into the second address field must be whole as well, so that field needs the raised
    // limit too.
    EXPECT_EQ(w.edt18->text().size(), 70000);
    EXPECT_EQ(w.cbb3->currentText().size(), 33000);
    EXPECT_EQ(read("ProgSettings", "BatNameServer"), name);
    EXPECT_EQ(read("GameSettings", "HostClient"), host);
    EXPECT_EQ(read("GameSettings", "FriendlyDamage"), factor);

    // The cursor goes to the end so that the key adds to the text instead of landing inside it.
    w.edt9->end(false);
    QTest::keyClick(w.edt9, Qt::Key_X);
    EXPECT_EQ(read("ProgSettings", "BatNameServer"), name + "x") << "typing goes on past 32767";
}

TEST_F(StartupTest, ASettingsFileThatCannotBeReadIsSaidSo) {
    // A folder at the settings file's path exists but cannot be read as a file, which is a
    // different case from a missing file.
    std::filesystem::create_directory(settings());
    // With a language file in place, a complaint about the language would name the wrong cause.
    copyShipped("russian.lang");
    TForm1& w = start();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("cannot be read"))
        << dialogs.messages[0].toStdString();
    EXPECT_FALSE(dialogs.messages[0].contains("language")) << dialogs.messages[0].toStdString();
    EXPECT_EQ(w.cbb4->count(), 0) << "start-up ended there";
}

#ifndef _WIN32
// Opening a named pipe for reading normally blocks until something opens it for writing, and
// nothing here does. Start-up therefore has to refuse the log by its file type instead of waiting
// on it.
TEST_F(StartupTest, ALogThatIsNotAFileEndsStartUpInsteadOfWaitingForIt) {
    writeSettings("");
    // mkfifo fails when its path already exists, so any log left by the set-up goes first.
    std::filesystem::remove(folder / "log.txt");
    ASSERT_EQ(::mkfifo((folder / "log.txt").c_str(), 0644), 0);
    ::alarm(60);  // a regression hangs; end it instead of the whole run
    TForm1& w = start();
    ::alarm(0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("log.txt")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].endsWith("log.txt». Это не обычный файл."))
        << "the launcher's own reason in the window's language: "
        << dialogs.errors[0].toStdString();
    // The refused log adds nothing to the list.
    EXPECT_EQ(w.lst3->count(), 0);
}

TEST_F(StartupTest, AFolderThatHasGoneSaysSoAndLeavesNothingToWorkOn) {
    const auto gone = folder / "gone";
    std::filesystem::create_directory(gone);
    // The process enters the folder before it is removed, as a removed folder can no longer be
    // entered. POSIX systems allow removing a folder that is in use this way, hence the platform
    // condition.
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    TForm1& w = start();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("no longer exists"))
        << dialogs.messages[0].toStdString();
    // With no folder to resolve files against, the window must report that it has none, and it
    // adds no error for each file it cannot find.
    EXPECT_FALSE(w.hasAppFolder());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}
#endif

TEST_F(StartupTest, AKeyFileRefusedForItsPermissionsIsNamedWithTheRemedy) {
    // A sealed password in the file makes start-up ask for the key; without one the refusal would
    // not come up here.
    writeSettings("[GameSettings]\r\nSrvPassword=" + FakePlatform::Protected("pass") + "\r\n");
    platform.refusedKeyFile = "/home/user/.config/velmora/secret.key";
    TForm1& w = start();
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The remedy is a command to paste, so the path stands in quotes and a blank in it would not
    // split it.
    EXPECT_TRUE(dialogs.messages[0].contains("chmod 600 \"/home/user/.config/velmora/secret.key\""))
        << dialogs.messages[0].toStdString();
    // A refused key file can be put right on this machine, so it must not be reported like a
    // password sealed on another one.
    EXPECT_FALSE(dialogs.messages[0].contains("another computer"));
    EXPECT_TRUE(w.edt3->text().isEmpty());
}

// A refused key file stores no password: said in a box once, in the status line after that, in
// the window's language. A key file that an interrupted run left empty, which protecting a
// password replaces, is said once for what it is.
TEST_F(StartupTest, AKeyFileThatCannotServeIsSaidOnceForWhatItIs) {
    writeSettings("");
    TForm1& w = start();
    platform.refusedKeyFile = "/home/user/.config/velmora/secret.key";
    // Each change of the text tries to store the password, so two changes meet the refusal twice:
    // the first brings the box and the second leaves just the status line.
    w.edt3->setText("a");
    w.edt3->setText("ab");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Сохранённые пароли не прочитаны")) << "in Russian";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "no error box at every keystroke";
    EXPECT_EQ(w.lblStatus->text(),
              "Пароль не сохранён: файл ключа /home/user/.config/velmora/secret.key не "
              "используется.");
    // read gives this marker for a key that is not in the file, which differs from an empty stored
    // value.
    EXPECT_EQ(read("GameSettings", "SrvPassword"), "<absent>") << "never stored in the clear";

    // The refusal has to be lifted first, or protecting the password would stop there and not come
    // to the replaced key file.
    platform.refusedKeyFile.reset();
    platform.replacedKeyFile = "/home/user/.config/velmora/secret.key";
    w.edt3->setText("abc");
    ASSERT_EQ(dialogs.messages.size(), 2);
    // The count went from one to two: a replaced key file gets a message of its own even after the
    // refusal was told.
    EXPECT_TRUE(dialogs.messages[1].contains("был пуст или обрезан"))
        << dialogs.messages[1].toStdString();
    // The password is stored sealed this time, so the replacement does not stand in the way of
    // saving.
    EXPECT_EQ(FakePlatform::Plain(read("GameSettings", "SrvPassword")), "abc");
    w.edt3->setText("abcd");
    EXPECT_EQ(dialogs.messages.size(), 2) << "said once";
}

TEST_F(StartupTest, TheWindowTitleIsTheLanguagesCaptionAlone) {
    writeSettings("");
    TForm1& w = start();
    EXPECT_EQ(w.windowTitle(), "Velmora v.1.0");
    // The desktop adds an application's display name to its window titles; none is set, so the
    // display name is only the application's name and follows it.
    const QString name = QCoreApplication::applicationName();
    // Qt gives the application's name as display name while none is set, so a changed name that
    // shows through proves that no display name was set.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
    // The name is shared by the whole process, so it goes back before later tests run. The check
    // above does not leave the test when it fails, so this line is still reached.
    QCoreApplication::setApplicationName(name);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Velmora");
}

// A password that cannot be unsealed leaves its field empty and start-up goes on, unlike a bad
// number, which ends it.
TEST_F(StartupTest, PasswordsAreReadProtectedOrPlainAndAnUnreadableOneIsReportedOnce) {
    writeSettings(
        "SrvPasswordFromClient={protected}from-another-machine\r\n"
        "[GameSettings]\r\nSrvPassword={protected}also-foreign\r\nHost=h\r\n");
    TForm1& w = start();
    // Both stored passwords are unreadable, yet there is one message, as the cause is the same.
    EXPECT_EQ(dialogs.messages.size(), 1) << "told once, for both passwords";
    EXPECT_TRUE(w.edt3->text().isEmpty());
    EXPECT_TRUE(w.edt7->text().isEmpty());
    EXPECT_EQ(w.edt4->text(), "h") << "start-up goes on";
    // Showing an empty field must not store an empty password, or going back to the machine that
    // sealed it would no longer help.
    EXPECT_EQ(read("GameSettings", "SrvPassword"), "{protected}also-foreign")
        << "the stored value stays until a new password is typed";

    // Typing a new password does replace the unreadable one.
    w.edt3->setText("new");
    EXPECT_EQ(FakePlatform::Plain(read("GameSettings", "SrvPassword")), "new");
}

// A stored value without the {protected} mark is taken as the password itself and sealed during
// the same start, so the plain text does not stay in the file.
TEST_F(StartupTest, AnOldPlainPasswordIsShownAndStoredProtected) {
    writeSettings("SrvPasswordFromClient=\xEF\xE0\xF0\xEE\xEB\xFC\r\n");
    TForm1& w = start();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w.edt7->text(), "пароль");
    // What was sealed is the password in code page 1251, the six bytes from the file, and not the
    // window's UTF-16 text or UTF-8.
    EXPECT_EQ(FakePlatform::Plain(read("ProgSettings", "SrvPasswordFromClient")),
              "\xEF\xE0\xF0\xEE\xEB\xFC");
}

// Sealing takes a fresh nonce each time: showing a stored password must not seal it again, or
// every start would rewrite the settings file, and fail on one the user made read-only.
TEST_F(StartupTest, StoredPasswordsAreNotSealedAgainAtStartUp) {
    writeSettings("");
    // Typing both passwords seals them and makes the file that the later starts read. form is the
    // fixture's hold on the window start() returned, so both lines act on the same window.
    start().edt3->setText("server pass");
    form->edt7->setText("client pass");
    // Destroying the window ends the run, so the next start() has nothing but the file to go by.
    form.reset();
    const std::string before = ReadBytes(settings());
    for (int run = 0; run < 3; ++run) {
        TForm1& w = start();
        EXPECT_EQ(w.edt3->text(), "server pass");
        EXPECT_EQ(w.edt7->text(), "client pass");
        // Equal bytes are enough to show that nothing was sealed again, as a fresh nonce would
        // have changed them.
        EXPECT_EQ(ReadBytes(settings()), before) << "start " << run;
        form.reset();
    }
    MakeReadOnly(settings());
    // The count already includes the sealing from when the passwords were typed, so it is compared
    // with this value and not with zero.
    const int sealings = platform.sealings;
    // On a read-only file an attempted write would show as an error, which byte comparison alone
    // would miss.
    start();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(platform.sealings, sealings) << "nothing sealed at start-up";
}

TEST_F(StartupTest, AStartThatChangesNothingLeavesEveryFileAsItWas) {
    namespace fs = std::filesystem;
    // The shipped program folder: the first start stores what it filled in (the computer's name).
    for (const char* name : {"velmora.ini", "russian.lang", "english.lang", "sv_user.ltx"}) {
        copyShipped(name);
    }
    folder.write("log.txt", "");
    // This first start may write; the later one is the start being measured.
    start();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    form.reset();

    // A day-old time makes any write visible, even one that puts the same bytes back or comes
    // within one tick of the file system's clock.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        fs::last_write_time(entry.path(), longAgo);
    }
    // Each file's bytes and time, as read back: a file system may keep a time more coarsely than
    // it was set.
    const auto snapshot = [&] {
        std::map<fs::path, std::pair<std::string, fs::file_time_type>> files;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            files[entry.path()] = {ReadBytes(entry.path()), fs::last_write_time(entry.path())};
        }
        return files;
    };
    // The snapshot is taken after the times are set back, so it holds the old times as the file
    // system kept them.
    const auto before = snapshot();
    start();
    const auto after = snapshot();
    for (const auto& [path, was] : before) {
        const auto now = after.find(path);
        if (now == after.end()) {
            ADD_FAILURE() << path << " was removed";
            // Without this the lines below would read through the end iterator.
            continue;
        }
        EXPECT_EQ(now->second.first, was.first) << path << " was rewritten";
        EXPECT_TRUE(now->second.second == was.second) << path << " was touched";
    }
    // The first loop finds files that were removed or changed; a file that was added shows up just
    // in this direction.
    for (const auto& [path, now] : after) {
        EXPECT_TRUE(before.count(path)) << path << " was made";
    }
}

TEST_F(StartupTest, ClosingWritesNothing) {
    writeSettings(kEveryKey);
    start();
    // Read after start-up, so that anything start-up wrote is not blamed on closing.
    const std::string before = ReadBytes(settings());
    form->close();
    EXPECT_EQ(ReadBytes(settings()), before);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// What writes interrupted in an earlier run left beside the settings and in the server's folder
// goes at the next start; a write that may be going on now, by another launcher, is left alone.
TEST_F(StartupTest, StaleTemporariesOfAnInterruptedRunGoAtTheNextStart) {
    // The game folder and ServerFolder together lead to bin/srv below it, where the second
    // leftover lies; start-up can find that place just from these two settings.
    const std::filesystem::path game = writeGameFolder();
    writeSettings("GameDirectory=" + game.string() + "\r\nServerFolder=srv\r\n");
    // One hour counts as stale here, while the file written last keeps its present time.
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The braces make an initializer_list of the written paths, whose elements stay valid to the
    // end of the test. One leftover is 4 MiB and the other a few bytes, so removal does not depend
    // on size.
    const auto stale = {folder.write(".vlm-0123abcd-89abcdef.tmp", std::string(4 << 20, 'x')),
                        folder.write("game/bin/srv/.vlm-0123abcd-01234567.tmp", "user file")};
    for (const auto& file : stale) {
        std::filesystem::last_write_time(file, hourAgo);
    }
    // This one lies in the same folder as the first leftover and has the same form of name, so its
    // age is what must save it.
    const auto fresh = folder.write(".vlm-0123abcd-fedcba98.tmp", "being written");
    // The cleaning is part of start-up itself; nothing else is called for it.
    start();
    for (const auto& file : stale) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
    EXPECT_TRUE(std::filesystem::exists(fresh));
}

}  // namespace
}  // namespace velmora::test
