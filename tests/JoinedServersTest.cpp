// Servers shared as links and servers joined lately: a link selects its server and asks before
// anything is joined; the servers joined lately come back at the next start and have a view of
// their own.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QTest>
#include <QTreeView>

#include "WindowFixture.h"
#include "app/browser/ServerListModel.h"
#include "platform/FileAccess.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using Column = ServerListModel::Column;

class JoinedServersTest : public WindowFixture {
protected:
    void SetUp() override {
        game = writeGameFolder();
        writeJoinSettings(game);
        platform.stateFolderPath = folder / "state";
    }

    static QByteArray Reply(const QString& name, const QString& gamePort) {
        return ServerReplyBytes(
            {name, "mp_pool", "1.0", "3", "32", "dm", "dm", "0", "1", gamePort});
    }

    std::string clientLine() const {
        std::error_code error;
        return platform::ReadFileBytes(game / "bin" / "client.bat", error).value_or("");
    }

    static int SelectedRow(TForm1& w) {
        const QModelIndexList rows = w.lv1->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }

    fs::path game;
};

TEST_F(JoinedServersTest, ALinkToAListedServerSelectsItAndAsksBeforeJoining) {
    TForm1& w = start();
    Search(w);
    network.receive(Reply("Lobby", "5445"), "10.0.0.2");
    network.receive(Reply("Arena", "5445"), "10.0.0.1");
    network.receive(Reply("Arena two", "5446"), "10.0.0.1", 5447);
    w.btn9->click();  // the search stopped: what the link asks is all that is awaited

    // Refused before anything is asked or sent.
    const struct {
        QString link;
        QString said;
    } refused[] = {
        {"velmora://join/me:secret@10.0.0.1:5445",
         "Ссылка на сервер не может содержать пароль, поэтому она не открыта: "
         "velmora://join/me:secret@10.0.0.1:5445"},
        {"velmora://join/10.0.0.1:5445?password=1",
         "Ссылка на сервер не может содержать пароль, поэтому она не открыта: "
         "velmora://join/10.0.0.1:5445?password=1"},
        {"velmora://connect/10.0.0.1:5445",
         "Это не ссылка на сервер (velmora://join/АДРЕС:ПОРТ): velmora://connect/10.0.0.1:5445"},
        {"velmora://join/<b>x</b>:1",
         "Это не ссылка на сервер (velmora://join/АДРЕС:ПОРТ): velmora://join/<b>x</b>:1"},
    };
    network.sent.clear();
    for (const auto& each : refused) {
        w.openJoinLink(each.link);
        ASSERT_FALSE(dialogs.messages.isEmpty());
        EXPECT_EQ(dialogs.messages.takeLast(), each.said);
    }
    EXPECT_TRUE(network.sent.empty());
    EXPECT_TRUE(dialogs.questions.isEmpty());

    // The server of the link's game port, not the other one at its address; No joins nothing.
    w.openJoinLink("velmora://join/10.0.0.1:5446");
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions[0],
              "Подключиться к серверу «Arena two» (10.0.0.1:5446) из ссылки?");
    EXPECT_EQ(w.lv1->model()->index(SelectedRow(w), Column::Host).data().toString(), "Arena two");
    EXPECT_EQ(clientLine(), "");

    dialogs.answers = {true};
    w.openJoinLink("VELMORA://join/10.0.0.1:5445/");
    EXPECT_EQ(w.lv1->model()->index(SelectedRow(w), Column::Host).data().toString(), "Arena");
    EXPECT_NE(clientLine().find("client(10.0.0.1/name=Ivan/port=5445)"), std::string::npos)
        << clientLine();
    EXPECT_TRUE(network.sent.empty()) << "a listed server is not asked again";

    // The row's menu copies its link, which opens the same server.
    const int arena = SelectedRow(w);
    PickFromMenu(w, arena, "Копировать ссылку на сервер");
    EXPECT_EQ(QApplication::clipboard()->text(), "velmora://join/10.0.0.1:5445");
}

// A server the list does not hold is asked first, its row waiting and selected; the question
// comes once it has answered, or once it has stayed silent.
TEST_F(JoinedServersTest, ALinkToAnotherServerAsksItFirst) {
    TForm1& w = start();
    dialogs.answers = {true};
    w.openJoinLink("velmora://join/10.0.0.7:5446");
    ASSERT_FALSE(network.sent.empty());
    EXPECT_EQ(network.sent[0].to, "10.0.0.7");
    EXPECT_EQ(w.lblStatus->text(), "Опрашиваю сервер 10.0.0.7:5446 из ссылки…");
    EXPECT_GE(SelectedRow(w), 0) << "its waiting row";
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "not before it answers";

    network.receive(Reply("Far", "5446"), "10.0.0.7", network.sent[0].port);
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "not from within the reply's handling";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.questions.isEmpty(); }, 2000));
    EXPECT_EQ(dialogs.questions[0], "Подключиться к серверу «Far» (10.0.0.7:5446) из ссылки?");
    EXPECT_EQ(w.lv1->model()->index(SelectedRow(w), Column::Host).data().toString(), "Far");
    EXPECT_NE(clientLine().find("client(10.0.0.7/name=Ivan/port=5446)"), std::string::npos)
        << clientLine();

    dialogs.answers = {true};
    w.openJoinLink("velmora://join/10.0.0.8:5445");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.questions.size() == 2; }, 30000));
    EXPECT_EQ(dialogs.questions[1],
              "Сервер 10.0.0.8:5445 из ссылки не ответил. Всё равно подключиться к нему?");
    EXPECT_NE(clientLine().find("client(10.0.0.8/name=Ivan/port=5445)"), std::string::npos)
        << clientLine();
}

// The servers joined lately are kept in the state folder, come back with rows at the next start,
// are asked there as favourites are, and have a view of their own.
TEST_F(JoinedServersTest, TheServersJoinedLatelyComeBackAndHaveAViewOfTheirOwn) {
    {
        TForm1& w = start();
        Search(w);
        network.receive(Reply("Arena", "5445"), "10.0.0.1");
        network.receive(Reply("Lobby", "5445"), "10.0.0.2");
        w.lv1->setCurrentIndex(w.lv1->model()->index(0, 0));
        w.lv1->selectionModel()->select(
            w.lv1->model()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w.btnJoin->click();
        ASSERT_NE(clientLine().find("client(10.0.0.1/"), std::string::npos) << clientLine();
    }
    std::error_code error;
    const std::string kept =
        platform::ReadFileBytes(folder / "state" / "recent-servers.txt", error).value_or("");
    EXPECT_NE(kept.find("\t10.0.0.1\tArena\r\n"), std::string::npos) << kept;

    form.reset();
    network.sent.clear();
    TForm1& again = start();
    ASSERT_EQ(ShownColumn(again, Column::Host), QStringList{"Arena"}) << "waiting for its reply";
    ASSERT_FALSE(network.sent.empty());
    EXPECT_EQ(network.sent[0].to, "10.0.0.1") << "asked at the start, as a favourite is";
    network.receive(Reply("Arena", "5445"), "10.0.0.1", network.sent[0].port);
    Search(again);
    network.receive(Reply("Lobby", "5445"), "10.0.0.2");
    network.receive(Reply("Arena", "5445"), "10.0.0.1");
    EXPECT_EQ(ShownColumn(again, Column::Host).size(), 2);
    again.chkRecentOnly->setChecked(true);
    EXPECT_EQ(ShownColumn(again, Column::Host), QStringList{"Arena"});
    EXPECT_EQ(read("ProgSettings", "ShowRecentOnly"), "1");
    const QString tip = again.lv1->model()->index(0, Column::Host).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("Вы заходили сюда ")) << tip.toStdString();
    EXPECT_TRUE(MenuEntries(again, 0).contains("Добавить в избранные")) << "no favourite for it";
}

}  // namespace
}  // namespace velmora::test
