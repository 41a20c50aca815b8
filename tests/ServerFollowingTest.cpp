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

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class ServerFollowingTest : public WindowFixture {
protected:
    void SetUp() override {
        const fs::path game = writeGameFolder();
        writeSettings("GameDirectory=" + game.string() +
                      "\r\nServerFolder=srv\r\nNamefsgameltx=fsgame_srv.ltx\r\n"
                      "Nameuserltx=user_srv.ltx\r\nBatNameServer=server.bat\r\n"
                      "BatNameClient=client.bat\r\n[GameSettings]\r\nClientPort=5446\r\n"
                      "ServerPort=5445\r\nGameServerPort=5447\r\nAdminName=Admin\r\n"
                      "ETimeF=1.0\r\n");
    }

    // Create, with one map chosen.
    void create(TForm1& w) {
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
    const std::shared_ptr<FakePlatform::Process> first = platform.lastProcess;
    ASSERT_TRUE(first);

    first->status = 1;  // a crash
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lblLaunchStatus->text().contains("запускаю снова через 5 с (запуск 2)"); },
        2000))
        << w.lblLaunchStatus->text().toStdString();
    EXPECT_TRUE(w.lblLaunchStatus->text().startsWith("Сервер «Арена» остановился в "));
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "no question about its log while it restarts";
    EXPECT_TRUE(w.btnStopServer->isVisible()) << "Stop calls the restart off";
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.lastProcess != first; }, 7000));
    EXPECT_TRUE(w.lblLaunchStatus->text().startsWith("Сервер «Арена» запущен снова в "))
        << w.lblLaunchStatus->text().toStdString();
    EXPECT_TRUE(w.lblLaunchStatus->text().endsWith("(запуск 2)."));
    EXPECT_EQ(platform.logs.size(), 2u) << "a log of its own for each start";

    const std::shared_ptr<FakePlatform::Process> second = platform.lastProcess;
    dialogs.answers = {true};
    w.btnStopServer->click();
    EXPECT_EQ(second->stops, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lblLaunchStatus->text().startsWith("Сервер «Арена» остановлен в "); }, 3000))
        << w.lblLaunchStatus->text().toStdString();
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
    first->status = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lblLaunchStatus->text().startsWith("Сервер «Арена» завершил работу в "); },
        2000))
        << w.lblLaunchStatus->text().toStdString();
    QTest::qWait(6000);
    EXPECT_EQ(platform.lastProcess, first);
}

TEST_F(ServerFollowingTest, TheRestartTimesAreCheckedAsTyped) {
    TForm1& w = start();
    w.edtRestartTimes->setText("5:00, 17:00");
    EXPECT_EQ(read("GameSettings", "RestartTimes"), "5:00, 17:00");
    const QColor plain = w.edtRestartTimes->palette().color(QPalette::Base);
    w.edtRestartTimes->setText("25:00");
    EXPECT_NE(w.edtRestartTimes->palette().color(QPalette::Base), plain) << "marked";
    EXPECT_EQ(w.edtRestartTimes->toolTip(),
              "Время перезапуска — часы и минуты через запятую, например 05:00, 17:00");
    EXPECT_EQ(read("GameSettings", "RestartTimes"), "25:00") << "kept as typed, to be mended";
    w.edtRestartTimes->setText("");
    EXPECT_EQ(w.edtRestartTimes->palette().color(QPalette::Base), plain);

    form.reset();
    writeSettings("[GameSettings]\r\nRestartServer=1\r\nRestartTimes=04:30\r\n");
    TForm1& again = start();
    EXPECT_TRUE(again.chkRestartServer->isChecked());
    EXPECT_EQ(again.edtRestartTimes->text(), "04:30");
}

// The server is asked as a player's browser asks it, on its GameSpy port; the status row says
// what it answers. A reply from another port is no answer.
TEST_F(ServerFollowingTest, TheStatusRowSaysWhatTheServerAnswers) {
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.lblServerAnswers->isHidden(); }, 40000));
    EXPECT_EQ(asked, 1) << "once in 30 seconds";
    EXPECT_TRUE(w.lblServerAnswers->text().startsWith("Сервер отвечает: 3 из 32 игроков, "))
        << w.lblServerAnswers->text().toStdString();
}

}  // namespace
}  // namespace velmora::test
