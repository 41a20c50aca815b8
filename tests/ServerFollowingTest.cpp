// The server the window starts, followed: started again when it stops, asked whether it answers,
// and its restart times checked as typed.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

#include "WindowFixture.h"
#include "app/UiText.h"
#include "gamefiles/LaunchScript.h"
#include "i18n/LanguageFiles.h"
#include "server/LaunchFromSettings.h"
#include "storage/IniDocument.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Starts each test from a game folder and launch settings on disk, but leaves the call of start()
// to the test, so a test can rewrite the settings or replace the window first. No server program
// runs: the platform hands out fake processes, and a test ends one by setting its status.
class ServerFollowingTest : public WindowFixture {
protected:
    void SetUp() override {
        game = writeGameFolder();
        writeLaunchSettings(game);
    }

    fs::path game;

    // Create, with one map chosen.
    void create(TForm1& w) {
        // btn4 adds the map selected in lst1 to the rotation and btn3 starts the server, so the
        // row has to be selected before the one click and the map added before the other.
        w.edt1->setText("Арена");
        w.lst1->setCurrentRow(0);
        w.btn4->click();
        w.btn3->click();
    }
};

TEST_F(ServerFollowingTest, AServerThatStopsIsStartedAgainUntilStopIsPressed) {
    TForm1& w = start();
    w.show();
    w.edt4->setText("127.0.0.1");
    EXPECT_FALSE(w.chkRestartServer->isChecked()) << "off by default";
    w.chkRestartServer->setChecked(true);
    EXPECT_EQ(read("GameSettings", "RestartServer"), "1");
    create(w);
    // The pointer is held, not just compared. While it lives, no later process can get the same
    // address, so a change of lastProcess surely means another start.
    const std::shared_ptr<FakePlatform::Process> first = platform.lastProcess;
    ASSERT_TRUE(first);

    // Nothing tells the window of the end. It has to notice the changed status by itself while
    // qWaitFor runs the event loop, within two seconds. The first start counts as launch 1, so the
    // restart it announces is launch 2.
    first->status = 1;  // a crash
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lblLaunchStatus->text().contains("запускаю снова через 5 с (запуск 2)"); },
        2000))
        << w.lblLaunchStatus->text().toStdString();
    EXPECT_TRUE(w.lblLaunchStatus->text().startsWith("Сервер «Арена» остановился в "));
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "no question about its log while it restarts";
    EXPECT_TRUE(w.btnStopServer->isVisible()) << "Stop calls the restart off";
    // The announced delay is 5 s, so 7 s leaves two to spare. A restart that came at once would
    // have missed the waiting text checked above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.lastProcess != first; }, 7000));
    EXPECT_TRUE(w.lblLaunchStatus->text().startsWith("Сервер «Арена» запущен снова в "))
        << w.lblLaunchStatus->text().toStdString();
    EXPECT_TRUE(w.lblLaunchStatus->text().endsWith("(запуск 2)."));
    EXPECT_EQ(platform.logs.size(), 2u) << "a log of its own for each start";

    const std::shared_ptr<FakePlatform::Process> second = platform.lastProcess;
    // The answer is set before the click because the stop is counted by the time click() returns,
    // so a question asked on the way must find its answer ready.
    dialogs.answers = {true};
    w.btnStopServer->click();
    EXPECT_EQ(second->stops, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lblLaunchStatus->text().startsWith("Сервер «Арена» остановлен в "); }, 3000))
        << w.lblLaunchStatus->text().toStdString();
    // Six seconds outlast the 5 s restart delay, so a restart still scheduled after Stop would
    // show as a new process by now.
    QTest::qWait(6000);
    EXPECT_EQ(platform.lastProcess, second) << "no restart after Stop";
    EXPECT_FALSE(w.btnStopServer->isVisible());
}

// Without the box, an end is said as before, and nothing is started again.
TEST_F(ServerFollowingTest, WithoutTheBoxAServerThatStopsStaysStopped) {
    TForm1& w = start();
    w.edt4->setText("127.0.0.1");
    create(w);
    const std::shared_ptr<FakePlatform::Process> first = platform.lastProcess;
    ASSERT_TRUE(first);
    // Status 0 is an ordinary end, where the test above used 1. With the box off the text says
    // that the server finished, and names no launch to come.
    first->status = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lblLaunchStatus->text().startsWith("Сервер «Арена» завершил работу в "); },
        2000))
        << w.lblLaunchStatus->text().toStdString();
    // Longer than the 5 s delay of a restart, as a shorter wait would pass even if one were
    // pending.
    QTest::qWait(6000);
    EXPECT_EQ(platform.lastProcess, first);
}

TEST_F(ServerFollowingTest, TheRestartTimesAreCheckedAsTyped) {
    TForm1& w = start();
    w.edtRestartTimes->setText("5:00, 17:00");
    EXPECT_EQ(read("GameSettings", "RestartTimes"), "5:00, 17:00");
    // The colour is taken while the field holds valid times and later ones are compared with it,
    // so the test depends on no theme's colours. An empty field has to come back to it too, as
    // having no restart times is allowed.
    const QColor plain = w.edtRestartTimes->palette().color(QPalette::Base);
    w.edtRestartTimes->setText("25:00");
    EXPECT_NE(w.edtRestartTimes->palette().color(QPalette::Base), plain) << "marked";
    EXPECT_EQ(w.edtRestartTimes->toolTip(),
              "Время перезапуска — часы и минуты через запятую, например 05:00, 17:00");
    EXPECT_EQ(read("GameSettings", "RestartTimes"), "25:00") << "kept as typed, to be mended";
    w.edtRestartTimes->setText("");
    EXPECT_EQ(w.edtRestartTimes->palette().color(QPalette::Base), plain);

    // The old window is destroyed before the file is written, so what the next one shows can only
    // come from the file. From here on w refers to a window that is gone and must not be used.
    form.reset();
    writeSettings("[GameSettings]\r\nRestartServer=1\r\nRestartTimes=04:30\r\n");
    TForm1& again = start();
    EXPECT_TRUE(again.chkRestartServer->isChecked());
    EXPECT_EQ(again.edtRestartTimes->text(), "04:30");
}

// The server is asked as a player's browser asks it, on its GameSpy port; the status row says
// what it answers. A reply from another port is no answer.
TEST_F(ServerFollowingTest, TheStatusRowSaysWhatTheServerAnswers) {
    // Port 0 lets the system pick a free port for each socket. The server's is then typed into
    // edt14 before the start, and so the window's query reaches this socket.
    QUdpSocket server;
    ASSERT_TRUE(server.bind(QHostAddress::LocalHost, 0));
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    int asked = 0;
    QObject::connect(&server, &QUdpSocket::readyRead, [&] {
        while (server.hasPendingDatagrams()) {
            const QNetworkDatagram query = server.receiveDatagram();
            ++asked;
            // The stranger's comes first, and is passed over.
            const QByteArray reply = ServerReplyBytes(
                {"Арена", "mp_pool", "1.0", "3", "32", "dm", "dm", "0", "1", "5445"});
            // The stranger claims 31 players of 32 and the server 3 of 32, so the text of the row
            // shows whose reply was taken. Both write to the address and port the query came from,
            // and only the sender's port differs.
            stranger.writeDatagram(ServerReplyBytes({"Fake", "x", "1", "31", "32"}),
                                   query.senderAddress(), query.senderPort());
            server.writeDatagram(reply, query.senderAddress(), query.senderPort());
        }
    });
    TForm1& w = start();
    w.edt4->setText("127.0.0.1");
    w.edt14->setText(QString::number(server.localPort()));
    create(w);
    ASSERT_TRUE(platform.lastProcess);
    EXPECT_TRUE(w.lblServerAnswers->isHidden());
    // The row stays hidden until a first answer, and the server is asked once in 30 s, so the wait
    // has to be longer than one such interval. It must also end before a second query, or asked
    // would be 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.lblServerAnswers->isHidden(); }, 40000));
    EXPECT_EQ(asked, 1) << "once in 30 seconds";
    EXPECT_TRUE(w.lblServerAnswers->text().startsWith("Сервер отвечает: 3 из 32 игроков, "))
        << w.lblServerAnswers->text().toStdString();
}

// A profile keeps the server and options tabs' values under a name; choosing it brings them back
// and stores them as the handlers do, the rotation list included.
TEST_F(ServerFollowingTest, AProfileKeepsTheServerSettingsAndBringsThemBack) {
    TForm1& w = start();
    ASSERT_EQ(w.cbProfile->count(), 1);
    EXPECT_EQ(w.cbProfile->itemText(0), "(текущие настройки)");
    EXPECT_FALSE(w.btnProfileDelete->isEnabled());
    w.edt1->setText("Арена");
    w.cbb1->setCurrentIndex(1);
    // Qt emits activated only when a user picks an item, not on setCurrentIndex. The test emits it
    // by hand, since otherwise the handler that stores the choice would not run.
    emit w.cbb1->activated(1);
    w.se1->setValue(16);
    for (const int map : {0, 2}) {
        w.lst1->setCurrentRow(map);
        w.btn4->click();
    }
    w.chkRestartServer->setChecked(true);

    dialogs.texts = {QString("Ночь")};
    w.btnProfileSaveAs->click();
    ASSERT_EQ(dialogs.textQuestions, QStringList{"Имя профиля сервера:"});
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    const fs::path file = folder.path() / "profiles" / fs::path(u8"Ночь.ini");
    ASSERT_TRUE(fs::exists(file));
    const std::string saved = ReadBytes(file);
    // The file holds the name in Windows-1251, one byte a letter: C0 F0 E5 ED E0 is «Арена». The
    // profile's own file name is Unicode, hence the u8 path above.
    EXPECT_NE(saved.find("ServerName=\xC0\xF0\xE5\xED\xE0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Map1=mp_agroprom\r\nMap2=mp_bath\r\n"), std::string::npos) << saved;
    EXPECT_EQ(w.cbProfile->currentText(), "Ночь");
    EXPECT_TRUE(w.btnProfileDelete->isEnabled());
    EXPECT_EQ(w.lblStatus->text(), "Профиль «Ночь» сохранён.");

    // Other values, then the profile again.
    w.edt1->setText("Другой");
    w.cbb1->setCurrentIndex(0);
    emit w.cbb1->activated(0);
    w.lst2->setCurrentRow(0);
    w.btn2->click();
    w.chkRestartServer->setChecked(false);
    // Saving left the profile chosen already, so the test goes to the current settings at index 0
    // first and then back to index 1, as a user would who picks the profile again.
    w.cbProfile->setCurrentIndex(0);
    emit w.cbProfile->activated(0);
    w.cbProfile->setCurrentIndex(1);
    emit w.cbProfile->activated(1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(w.edt1->text(), "Арена");
    EXPECT_EQ(w.cbb1->currentIndex(), 1);
    EXPECT_EQ(w.se1->value(), 16);
    EXPECT_TRUE(w.chkRestartServer->isChecked());
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Агропром", "Баня"}));
    EXPECT_EQ(read("GameSettings", "ServerName"), "\xC0\xF0\xE5\xED\xE0");
    EXPECT_EQ(read("GameSettings", "GameMode"), "1");
    EXPECT_EQ(read("GameSettings", "RestartServer"), "1");
    // Loading must write the rotation file as well as fill the list, or the server would go on
    // with the maps of the values set in between.
    EXPECT_EQ(ReadBytes(game / "bin" / "srv" / "maprot_list.ltx"),
              "sv_addmap mp_agroprom/ver=1.0\r\nsv_addmap mp_bath/ver=1.0\r\n");
    EXPECT_EQ(w.lblStatus->text(), "Загружен профиль «Ночь».");

    // Names that leave the folder are refused; an existing one is replaced only when asked.
    dialogs.texts = {QString("../Ночь")};
    w.btnProfileSaveAs->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("«../Ночь» не годится как имя профиля"));
    EXPECT_FALSE(fs::exists(folder.path() / fs::path(u8"Ночь.ini")));
    w.edt1->setText("Изменён");
    dialogs.texts = {QString("Ночь")};
    // No answer is queued here, and the fake dialogs then answer No. The name typed as «Изменён»
    // must therefore not reach the file, which is compared byte for byte with its first saving.
    w.btnProfileSaveAs->click();  // answered No
    EXPECT_EQ(dialogs.questions.last(), "Профиль «Ночь» уже есть. Заменить его?");
    EXPECT_EQ(ReadBytes(file), saved);

    // Kept across a start; deleted after a question.
    form.reset();
    TForm1& again = start();
    EXPECT_EQ(again.cbProfile->currentText(), "Ночь");
    dialogs.answers = {true};
    again.btnProfileDelete->click();
    EXPECT_EQ(dialogs.questions.last(), "Удалить профиль «Ночь»?");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(again.cbProfile->count(), 1);
    EXPECT_EQ(again.cbProfile->currentIndex(), 0);
}

// The server program composes its line from the settings file as Create does from the window:
// the same script line for the same stored values, numbers out of range and choices that are
// none among them.
TEST_F(ServerFollowingTest, TheStoredSettingsComposeTheLineCreateWrites) {
    // The text ends inside [GameSettings], so the values of each case, added behind it, land in
    // that section.
    const std::string common = "GameDirectory=" + game.string() +
                               "\r\nServerFolder=srv\r\nNamefsgameltx=fsgame_srv.ltx\r\n"
                               "Nameuserltx=user_srv.ltx\r\nBatNameServer=server.bat\r\n"
                               "BatNameClient=client.bat\r\n[GameSettings]\r\nClientPort=5446\r\n"
                               "ServerPort=5445\r\nGameServerPort=5447\r\nAdminName=Admin\r\n"
                               "Host=10.0.0.5\r\n";
    // No corrected value is written down here. A MaxPlayers of 99 or -3 may come out as whatever
    // the window makes of it, as long as the stored settings give the same. A new limit in one of
    // the two ways alone fails this test.
    const std::string cases[] = {
        "",  // every value as designed; the computer's name for the server's
        "ServerName=\xC0\xF0\xE5\xED\xE0\r\nGameMode=3\r\nMaxPlayers=99\r\nPublic=1\r\n"
        "StartingTime=2\r\nETimeF=2.5\r\nAnomalies=0\r\nAnomaliesTime=500\r\n"
        "ReinforcementTime=-5\r\nFriendlyDamage=0.37\r\nSpecFreeCam=1\r\nArtRetTime=301\r\n"
        "ActRet=1\r\nAutoBalance=1\r\nSrvPassword=plain\r\n",
        "GameMode=7\r\nStartingTime=-1\r\nMaxPlayers=-3\r\nFragLimit=99999\r\n"
        "DmgBlock=9999\r\nForcedRspwn=5000\r\nAnomalies=1\r\nAnomaliesTime=7\r\n",
    };
    for (const std::string& values : cases) {
        form.reset();
        writeSettings(common + values);
        TForm1& w = start();
        // Row 2 goes in before row 0, so the rotation is not in the order of the map list and a
        // line that sorted its maps would differ.
        for (const int map : {2, 0}) {
            w.lst1->setCurrentRow(map);
            w.btn4->click();
        }
        w.btn3->click();
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
        std::string written = ReadBytes(game / "bin" / "server.bat");
        ASSERT_TRUE(written.ends_with("\r\n"));
        // The script ends its line with CR LF and ScriptLine returns the line alone, so the two
        // bytes are taken off before comparing.
        written.resize(written.size() - 2);

        std::vector<std::string> maps;
        // The maps are passed by the names the window shows, such as «Баня» for mp_bath. This is
        // why the language file goes along with them.
        for (int row = 0; row < w.lst2->count(); ++row) {
            maps.push_back(FromUi(w.lst2->item(row)->text()));
        }
        const server::ServerLaunch stored =
            server::LaunchFromSettings(IniDocument(ReadBytes(settings())),
                                       i18n::CurrentLanguageFile(folder.path()), maps, platform);
        EXPECT_EQ(gamefiles::ScriptLine(server::ServerCommandLine(stored),
                                        server::ServerCommandFields(stored), platform),
                  written)
            << values;
        // Marks this round's server as ended, so the next window does not begin beside one that
        // still runs.
        platform.lastProcess->status = 0;
    }
}

}  // namespace
}  // namespace velmora::test
