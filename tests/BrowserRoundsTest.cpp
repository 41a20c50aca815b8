// The browser over a network that loses queries and servers that do not answer: retries,
// favourites that stay in the list and say why, the status line of a search, the whole list
// refreshed in place, watching a full server, and looking for a player.
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <string>

#include "WindowFixture.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "discovery/ServerQuery.h"
#include "storage/IniFile.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;
using Column = ServerListModel::Column;
using namespace std::string_literals;

int Rows(TForm1& w) { return w.lv1->model()->rowCount(); }

// The reply as an answer to the `attempt`-th send of a query.
QByteArray Answering(QByteArray reply, int attempt) {
    reply[4] = static_cast<char>(1 + attempt);
    return reply;
}

// A reply with a players' section of these names.
QByteArray WithPlayers(const QString& host, const std::vector<std::string>& names) {
    std::string players = "\0\0"s + static_cast<char>(names.size()) + "player_\0score_\0\0"s;
    for (const auto& name : names) {
        players += name + '\0' + "1\0"s;
    }
    return ServerReplyBytes({host, "mp_pool", "1.0", QString::number(names.size()), "32"}) +
           QByteArray::fromStdString(players);
}

class BrowserRoundsTest : public WindowFixture {
protected:
    // The view's row of the server with this host name, or -1.
    int shownRow(TForm1& w, const QString& host) {
        return static_cast<int>(ShownColumn(w, Column::Host).indexOf(host));
    }
    QString cell(TForm1& w, const QString& host, int column, int role = Qt::DisplayRole) {
        const int row = shownRow(w, host);
        return row < 0 ? QStringLiteral("<no row>")
                       : w.lv1->model()->index(row, column).data(role).toString();
    }
    bool dimmed(TForm1& w, const QString& host) {
        return w.lv1->model()
            ->index(shownRow(w, host), Column::Host)
            .data(Qt::ForegroundRole)
            .isValid();
    }
    int sentTo(const QString& address) const {
        return static_cast<int>(std::count_if(network.sent.begin(), network.sent.end(),
                                              [&](const auto& s) { return s.to == address; }));
    }
};

// Favourites have their rows from the start; the silent ones and the dead name stay in the list
// and say why; the others are listed as they answer. Joining a silent one asks first.
TEST_F(BrowserRoundsTest, FavouritesStayInTheListAndSayWhyTheyAreSilent) {
    const fs::path game = writeGameFolder();
    writeSettings("GameDirectory=" + game.string() +
                  "\r\nBatNameClient=client.bat\r\n[GameSettings]\r\nClientName=Ivan\r\n"
                  "GameServerPort=5445\r\n[ServerTabs]\r\nAlpha=10.0.0.1\r\nBeta=10.0.0.2\r\n"
                  "Dead=dead.invalid\r\nGamma=10.0.0.3\r\n");
    TForm1& w = start();
    ASSERT_EQ(ShownColumn(w, Column::Host), (QStringList{"Alpha", "Beta", "Dead", "Gamma"}));
    EXPECT_EQ(cell(w, "Beta", Column::Map), "ждём ответа…");
    EXPECT_EQ(sentTo("10.0.0.3"), 1) << "the favourite after the name is not held up";

    network.answerLookUps();  // the name does not resolve
    EXPECT_EQ(cell(w, "Dead", Column::Map), "имя не найдено");
    EXPECT_TRUE(w.lblStatus->text().contains("dead.invalid")) << w.lblStatus->text().toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "a favourite's name is no error box";

    const int toAlpha = sentTo("10.0.0.1");
    network.receive(ServerReplyBytes({"Alpha", "mp_pool", "1.0", "3", "32"}), "10.0.0.1");
    network.receive(ServerReplyBytes({"Gamma renamed", "mp_bath", "1.0", "1", "8"}), "10.0.0.3");
    EXPECT_EQ(cell(w, "Alpha", Column::Map), "mp_pool");
    EXPECT_EQ(shownRow(w, "Gamma"), -1) << "its row became the server's, under its new name";
    EXPECT_EQ(cell(w, "Gamma renamed", Column::Address), "10.0.0.3");

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return cell(w, "Beta", Column::Map) == "нет ответа"; }, 5000));
    EXPECT_EQ(sentTo("10.0.0.2"), 3) << "asked three times";
    EXPECT_EQ(sentTo("10.0.0.1"), toAlpha) << "not asked again once it answered";
    EXPECT_TRUE(dimmed(w, "Beta"));
    EXPECT_FALSE(dimmed(w, "Alpha"));
    EXPECT_EQ(Rows(w), 4);
    QTest::qWait(150);
    EXPECT_TRUE(w.lblStatus->text().startsWith("Серверов: 2 за "))
        << w.lblStatus->text().toStdString();
    EXPECT_TRUE(w.lblStatus->text().endsWith("не ответили: 1; имя не найдено"))
        << w.lblStatus->text().toStdString();

    // A new search empties the list; a favourite that answered before and is silent now says
    // when it last answered.
    Search(w);
    EXPECT_EQ(cell(w, "Alpha", Column::Map), "ждём ответа…");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cell(w, "Alpha", Column::Map).startsWith("нет ответа, последний ответ в "); },
        5000))
        << cell(w, "Alpha", Column::Map).toStdString();
    EXPECT_EQ(cell(w, "Beta", Column::Map), "нет ответа") << "never answered";

    // Such rows sort and filter like the others.
    w.edtServerFilter->setText("Bet");
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Beta"});
    w.edtServerFilter->clear();

    dialogs.answers = {false};
    PickFromMenu(w, shownRow(w, "Beta"), "Подключиться");
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].contains("не ответил")) << dialogs.questions[0].toStdString();
    EXPECT_FALSE(fs::exists(game / "bin" / "client.bat")) << "not joined";
    dialogs.answers = {true};
    PickFromMenu(w, shownRow(w, "Beta"), "Подключиться");
    EXPECT_NE(ReadBytes(game / "bin" / "client.bat").find("client(10.0.0.2/name=Ivan)"),
              std::string::npos);
}

// A query lost on the way is sent again, with the send's number in its identifier; the answer to
// the retry lists the server, and where no echo comes back its ping is the query's round trip.
TEST_F(BrowserRoundsTest, ARetriedQueryListsTheServerAndItsPingFallsBackToTheRoundTrip) {
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=10.0.0.5\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    Search(w);
    ASSERT_EQ(network.sent.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return network.sent.size() >= 2; }, 2000));
    EXPECT_EQ(network.sent[1].bytes.toStdString(), discovery::QueryOfAttempt(1));
    network.receive(Answering(ServerReplyBytes({"Late", "mp_pool", "1.0", "3", "32"}), 1),
                    "10.0.0.5");
    ASSERT_EQ(Rows(w), 1);
    network.answerEchoes(3000);  // the echo's wait ended without a reply
    const QString ping = cell(w, "Late", Column::Ping);
    ASSERT_TRUE(ping.startsWith("~")) << ping.toStdString();
    bool number = false;
    const int milliseconds = ping.mid(1).toInt(&number);
    EXPECT_TRUE(number && milliseconds < 500) << ping.toStdString() << ": timed from the retry";
    EXPECT_EQ(w.lv1->model()->index(0, Column::Ping).data(ServerListModel::SortRole).toLongLong(),
              milliseconds);
    QTest::qWait(1200);
    EXPECT_EQ(network.sent.size(), 2u) << "answered: no third send";
}

// The status line follows a search, and the search button stops it.
TEST_F(BrowserRoundsTest, TheStatusLineFollowsASearchAndTheButtonStopsIt) {
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=10.0.0.5\r\nGameServerPort=5445\r\n"
        "[ServerTabs]\r\nA=10.0.0.1\r\nB=10.0.0.2\r\nC=10.0.0.3\r\n");
    TForm1& w = start();
    const QString search = "Поиск";
    EXPECT_EQ(WithoutMnemonic(w.btn9->text()), "Стоп") << "the favourites are asked at start-up";
    Search(w);
    EXPECT_EQ(WithoutMnemonic(w.btn9->text()), "Стоп");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lblStatus->text() == "Поиск: ответили 0 из 4, ждём 4"; }, 1000))
        << w.lblStatus->text().toStdString();
    network.receive(ServerReplyBytes({"A", "m", "v", "1", "2"}), "10.0.0.1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lblStatus->text() == "Поиск: ответили 1 из 4, ждём 3"; }, 1000))
        << w.lblStatus->text().toStdString();

    w.btn9->click();
    EXPECT_EQ(WithoutMnemonic(w.btn9->text()), search);
    EXPECT_TRUE(w.lblStatus->text().endsWith("(поиск остановлен)"))
        << w.lblStatus->text().toStdString();
    EXPECT_TRUE(w.lblStatus->text().contains("не ответили: 3"))
        << w.lblStatus->text().toStdString();
    const std::size_t sent = network.sent.size();
    QTest::qWait(700);
    EXPECT_EQ(network.sent.size(), sent) << "no retry after the stop";
}

// The whole list refreshed now and then: rows are updated in place, the selection stays, and a
// server that stops answering is dimmed until it answers again.
TEST_F(BrowserRoundsTest, TheTimedRefreshOfTheListKeepsItsRowsAndDimsTheSilentOnes) {
    writeSettings("IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    Search(w);
    network.receive(ServerReplyBytes({"Alpha", "mp_pool", "1.0", "3", "32"}), "10.0.0.1");
    network.receive(ServerReplyBytes({"Bravo", "mp_bath", "1.0", "3", "32"}), "10.0.0.2");
    w.lv1->setCurrentIndex(w.lv1->model()->index(shownRow(w, "Bravo"), 0));
    // The refresh set once the search is over: set before, its turn could fall a moment after
    // the search's end and start the next round before the end was seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WithoutMnemonic(w.btn9->text()) != "Стоп"; }, 6000));
    w.seListRefresh->setValue(1);
    EXPECT_EQ(read("ProgSettings", "ListRefreshSeconds"), "1");

    // The next round: only Alpha answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WithoutMnemonic(w.btn9->text()) == "Стоп"; }, 3000));
    network.receive(ServerReplyBytes({"Alpha", "mp_lost", "1.0", "4", "32"}), "10.0.0.1");
    EXPECT_EQ(cell(w, "Alpha", Column::Map), "mp_lost") << "updated in place";
    ASSERT_TRUE(QTest::qWaitFor([&] { return dimmed(w, "Bravo"); }, 6000));
    EXPECT_FALSE(dimmed(w, "Alpha"));
    EXPECT_EQ(Rows(w), 2) << "never emptied";
    EXPECT_EQ(w.serverList().server(w.serverView().sourceRow(w.lv1->currentIndex().row())).host,
              "Bravo")
        << "the selection stays";

    network.receive(ServerReplyBytes({"Bravo", "mp_bath", "1.0", "3", "32"}), "10.0.0.2");
    EXPECT_FALSE(dimmed(w, "Bravo")) << "answering again";
    w.seListRefresh->setValue(0);
}

// The error box runs the event loop. Left open while the whole list refreshes itself, the
// rounds it replaces must not go from under the code that found the error, and the refreshes
// say the dead name in the status line, not in a box every second.
TEST_F(BrowserRoundsTest, AnErrorBoxLeftOpenWhileTheListRefreshesItself) {
    writeSettings(
        "IsFoundByIP=1\r\nListRefreshSeconds=1\r\n[GameSettings]\r\n"
        "HostClient=nowhere.invalid\r\nGameServerPort=5445\r\n[ServerTabs]\r\n"
        "A=10.0.0.1\r\n");
    TForm1& w = start();
    std::size_t sentWhileOpen = 0;
    dialogs.whileErrorShows = [&] {
        dialogs.whileErrorShows = nullptr;
        const std::size_t before = network.sent.size();
        // Long enough for the search to end and the timer to start two more.
        for (int i = 0; i < 60; ++i) {
            QTest::qWait(100);
            network.answerLookUps();
        }
        sentWhileOpen = network.sent.size() - before;
    };
    Search(w);
    network.answerLookUps();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.errors.isEmpty(); }, 1000));
    EXPECT_GT(sentWhileOpen, 4u) << "the list went on refreshing itself";
    EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join("\n").toStdString();
    // Whichever moment of a refresh this is: the name itself, a round under way, or a round's
    // end, which counts the name it did not find.
    EXPECT_TRUE(w.lblStatus->text().contains("nowhere.invalid") ||
                w.lblStatus->text().startsWith("Поиск") ||
                w.lblStatus->text().endsWith("; имя не найдено"))
        << w.lblStatus->text().toStdString();
    w.seListRefresh->setValue(0);
}

// A full server is watched: when a place frees the player is told on the desktop and in the
// status line, and joined when asked for; the status line stops every watch.
TEST_F(BrowserRoundsTest, AWatchedFullServerTellsWhenAPlaceFreesAndJoinsWhenAsked) {
    const fs::path game = writeGameFolder();
    writeSettings("GameDirectory=" + game.string() +
                  "\r\nBatNameClient=client.bat\r\nUseFoundResults=1\r\n[GameSettings]\r\n"
                  "ClientName=Ivan\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    Search(w);
    const auto reply = [](int players) {
        return ServerReplyBytes({"Full", "mp_pool", "1.0", QString::number(players), "32", "dm",
                                 "dm", "0", "1", "5445"});
    };
    network.receive(reply(31), "10.0.0.1");
    EXPECT_FALSE(MenuEntries(w, 0).contains("Сообщить, когда освободится место"))
        << "a server with a free slot has none to wait for";
    network.receive(reply(32), "10.0.0.1");
    w.btn9->click();  // stopped: the watch's own queries are what is awaited now
    network.sent.clear();
    const QModelIndex players = w.lv1->model()->index(0, Column::Players);
    EXPECT_FALSE(players.data(Qt::DecorationRole).isValid());
    PickFromMenu(w, 0, "Сообщить, когда освободится место");
    EXPECT_EQ(network.sent.size(), 1u) << "asked at once";
    EXPECT_FALSE(w.btnStopWatching->isHidden());
    EXPECT_EQ(WithoutMnemonic(w.btnStopWatching->text()), "Не следить (1)");
    EXPECT_EQ(w.lblStatus->text(),
              "Слежу за сервером «Full»: скажу, когда на нём освободится место.");
    EXPECT_FALSE(players.data(Qt::DecorationRole).value<QIcon>().isNull()) << "marked as watched";
    EXPECT_TRUE(players.data(Qt::ToolTipRole).toString().startsWith("Слежу, когда освободится"));

    network.receive(reply(32), "10.0.0.1");
    EXPECT_TRUE(dialogs.notifications.isEmpty()) << "still full";
    network.receive(reply(31), "10.0.0.1");
    EXPECT_EQ(dialogs.notifications, QStringList{"На сервере «Full» освободилось место."});
    EXPECT_EQ(w.lblStatus->text(), "На сервере «Full» освободилось место.");
    EXPECT_EQ(w.browser().watchCount(), 0u);
    EXPECT_TRUE(w.btnStopWatching->isHidden());
    EXPECT_FALSE(fs::exists(game / "bin" / "client.bat")) << "told, not joined";
    // The notification's Join joins the server as it is listed when clicked.
    ASSERT_EQ(dialogs.notificationActions.size(), 1u);
    ASSERT_TRUE(dialogs.notificationActions[0]);
    EXPECT_EQ(dialogs.notificationActions[0].caption, "Войти");
    w.lv1->clearSelection();
    dialogs.notificationActions[0].run();
    EXPECT_TRUE(w.lv1->selectionModel()->isRowSelected(0, {})) << "selected";
    ASSERT_TRUE(fs::exists(game / "bin" / "client.bat"));
    EXPECT_NE(ReadBytes(game / "bin" / "client.bat").find("client(10.0.0.1/name=Ivan/port=5445)"),
              std::string::npos);
    fs::remove(game / "bin" / "client.bat");

    network.receive(reply(32), "10.0.0.1");
    PickFromMenu(w, 0, "Подключиться, когда освободится место");
    network.receive(reply(30), "10.0.0.1");
    EXPECT_FALSE(fs::exists(game / "bin" / "client.bat")) << "not from within the reply's handling";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(game / "bin" / "client.bat"); }, 1000));
    EXPECT_NE(ReadBytes(game / "bin" / "client.bat").find("client(10.0.0.1/name=Ivan/port=5445)"),
              std::string::npos);

    network.receive(reply(32), "10.0.0.1");
    PickFromMenu(w, 0, "Сообщить, когда освободится место");
    ASSERT_FALSE(w.btnStopWatching->isHidden());
    w.btnStopWatching->click();
    EXPECT_EQ(w.browser().watchCount(), 0u);
    EXPECT_TRUE(w.btnStopWatching->isHidden());
}

// Looking for a friend: only the servers where a player's name holds the text, in any letter
// case, and the match marked among the players.
TEST_F(BrowserRoundsTest, APlayersNameFindsTheServersHeIsOn) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    Search(w);
    network.receive(WithPlayers("Alpha", {"Ivan", "Petr"}), "10.0.0.1");
    network.receive(WithPlayers("Bravo", {"Olga", "\xC8\xE2\xE0\xED"}), "10.0.0.2");  // Иван
    network.receive(ServerReplyBytes({"Empty", "mp_pool", "1.0", "0", "32"}), "10.0.0.3");
    w.edtPlayerFilter->setText("OLG");
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Bravo"});
    w.edtPlayerFilter->setText("иван");
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Bravo"});
    w.edtPlayerFilter->setText("i");
    EXPECT_EQ(ShownColumn(w, Column::Host), (QStringList{"Alpha"}));

    w.edtPlayerFilter->setText("petr");
    w.lv1->setCurrentIndex(w.lv1->model()->index(0, 0));
    ASSERT_EQ(w.tblPlayers->rowCount(), 2);
    EXPECT_FALSE(w.tblPlayers->item(0, 0)->font().bold());
    EXPECT_TRUE(w.tblPlayers->item(1, 0)->font().bold()) << "Petr, marked";
    w.edtPlayerFilter->clear();
    EXPECT_EQ(Rows(w), 3);
    EXPECT_FALSE(w.tblPlayers->item(1, 0)->font().bold());
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// A search's end is said once the reply that ended it is listed: an address search that finds
// its server says one server, five hundred favourites say five hundred.
TEST_F(BrowserRoundsTest, TheEndOfASearchCountsTheReplyThatEndedIt) {
    std::string favourites = "[ServerTabs]\r\n";
    for (int i = 1; i <= 500; ++i) {
        const std::string address =
            "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
        favourites += "F" + std::to_string(i) + "=" + address + "\r\n";
    }
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=10.0.9.9\r\nGameServerPort=5445\r\n" +
        favourites);
    TForm1& w = start();
    Search(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.browser().searchSent() >= 501; }, 1000))
        << "a few hundred at each turn of the event loop";
    for (int i = 1; i <= 500; ++i) {
        const QString address = QString("10.0.%1.%2").arg(i / 250).arg(i % 250);
        network.receive(ServerReplyBytes({QString("Server %1").arg(i), "m", "v", "1", "2"}),
                        address, 5445);
    }
    EXPECT_TRUE(w.browser().searching()) << "the typed address has not answered yet";
    network.receive(ServerReplyBytes({"Typed", "m", "v", "1", "2"}), "10.0.9.9", 5445);
    EXPECT_FALSE(w.browser().searching());
    EXPECT_TRUE(w.lblStatus->text().startsWith("Серверов: 501 за "))
        << w.lblStatus->text().toStdString();

    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=10.0.9.9\r\nGameServerPort=5445\r\n");
    TForm1& alone = start();
    Search(alone);
    network.receive(ServerReplyBytes({"Typed", "m", "v", "1", "2"}), "10.0.9.9", 5445);
    EXPECT_TRUE(alone.lblStatus->text().startsWith("Серверов: 1 за "))
        << alone.lblStatus->text().toStdString();
}

// The search button says what a click on it does, at once: Stop while a timed refresh of the list
// runs, Search as soon as it is over.
TEST_F(BrowserRoundsTest, TheSearchButtonSaysWhatAClickDoesAtOnce) {
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=10.0.0.5\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    const auto answer = [this] {
        network.receive(ServerReplyBytes({"Arena", "m", "v", "1", "2"}), "10.0.0.5", 5445);
    };
    Search(w);
    answer();
    EXPECT_EQ(WithoutMnemonic(w.btn9->text()), "Поиск") << "the search is over";

    w.seListRefresh->setValue(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.browser().searching(); }, 3000));
    EXPECT_EQ(WithoutMnemonic(w.btn9->text()), "Стоп")
        << "as the refresh begins, not at the status line's next turn";
    w.btn9->click();
    EXPECT_FALSE(w.browser().searching()) << "the click stopped the refresh";
    EXPECT_EQ(WithoutMnemonic(w.btn9->text()), "Поиск");

    ASSERT_TRUE(QTest::qWaitFor([&] { return w.browser().searching(); }, 3000));
    answer();
    EXPECT_EQ(WithoutMnemonic(w.btn9->text()), "Поиск") << "the refresh is over";
    w.btn9->click();
    EXPECT_TRUE(w.browser().searching()) << "the click started a search";
    EXPECT_EQ(Rows(w), 0) << "a search from the button starts afresh";
    w.seListRefresh->setValue(0);
}

// Replies that have come but are not read yet may answer the targets whose retries are due: the
// retries wait for them, so that no server is asked again after its answer came.
TEST_F(BrowserRoundsTest, RetriesWaitForTheRepliesThatHaveCome) {
    writeSettings(
        "[GameSettings]\r\nGameServerPort=5445\r\n[ServerTabs]\r\nA=10.0.0.1\r\nB=10.0.0.2\r\n");
    TForm1& w = start();  // the favourites are asked
    ASSERT_EQ(sentTo("10.0.0.1"), 1);
    network.waiting = true;
    QTest::qWait(800);  // the first retries were due at 500 ms
    EXPECT_EQ(sentTo("10.0.0.1"), 1) << "held while replies wait to be read";
    EXPECT_EQ(sentTo("10.0.0.2"), 1);
    network.receive(ServerReplyBytes({"A", "m", "v", "1", "2"}), "10.0.0.1", 5445);
    network.waiting = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentTo("10.0.0.2") == 2; }, 1000));
    EXPECT_EQ(sentTo("10.0.0.1"), 1) << "it had answered: not asked again";
    EXPECT_EQ(Rows(w), 2);
}

// The view's columns that fit their contents are measured once a batch of replies has been
// handled, not at each reply: a reply costs the same however many rows the list holds.
TEST_F(BrowserRoundsTest, RepliesToListedRowsMeasureTheColumnsOnceABatch) {
    class CountingDelegate : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem& option,
                       const QModelIndex& index) const override {
            ++asked;
            return QStyledItemDelegate::sizeHint(option, index);
        }
        mutable int asked = 0;
    };
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    w.show();
    Search(w);
    const auto address = [](int i) { return QString("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1); };
    const auto reply = [](int i, int players) {
        return ServerReplyBytes(
            {QString("Server %1").arg(i), "m", "v", QString::number(players), "32"});
    };
    for (int i = 0; i < 1000; ++i) {
        network.receive(reply(i, 1), address(i), 5445);
    }
    auto* delegate = new CountingDelegate(w.lv1);
    w.lv1->setItemDelegate(delegate);
    QTest::qWait(400);
    delegate->asked = 0;
    for (int i = 0; i < 300; ++i) {
        network.receive(reply(i, 2), address(i), 5445);  // one batch of replies
    }
    QTest::qWait(400);
    // One measure of two columns asks at most a thousand rows each.
    EXPECT_LE(delegate->asked, 2 * 1000 + 100) << "measured at each reply";
    EXPECT_EQ(Rows(w), 1000);
}

}  // namespace
}  // namespace velmora::test
