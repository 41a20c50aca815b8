// The server list as a player uses it: sorting, filters, the selected server's players and
// rules, refreshing, the rows' own actions and joining safely.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include "WindowFixture.h"
#include "app/UiText.h"
#include "app/browser/Countries.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "app/widgets/GridDelegate.h"
#include "app/widgets/PlainToolTips.h"
#include "discovery/SendSchedule.h"
#include "storage/IniFile.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using Column = ServerListModel::Column;

class ServerBrowserTest : public WindowFixture {
protected:
    void SetUp() override {
        game = writeGameFolder();
        writeJoinSettings(game);
    }

    // The window, with a search out: replies are listed only while one of ours waits for them.
    TForm1& startSearching() {
        TForm1& w = start();
        Search(w);
        network.sent.clear();
        return w;
    }

    fs::path clientScript() const { return game / "bin" / "client.bat"; }
    std::string clientLine() const { return ReadBytes(clientScript()); }

    // Clicks the header of a column of the server list.
    void clickHeader(TForm1& w, int column) {
        QHeaderView* header = w.lv1->header();
        const QPoint middle(
            header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    }

    // Selects the row that the view shows at this place, as a click does.
    void select(TForm1& w, int viewRow) {
        w.lv1->setCurrentIndex(w.lv1->model()->index(viewRow, Column::Host));
    }

    QStringList sentTo() const {
        QStringList targets;
        for (const auto& datagram : network.sent) {
            targets << datagram.to + ":" + QString::number(datagram.port);
        }
        return targets;
    }

    fs::path game;
};

TEST_F(ServerBrowserTest, AClickOnAColumnSortsByItAndTheChoiceIsRemembered) {
    TForm1& w = start();
    w.show();
    AddServer(w, TestServer{"Alpha", "0", "5445", "10.0.0.1", "10"});
    AddServer(w, TestServer{"Bravo", "0", "5445", "10.0.0.2", "9"});
    AddServer(w, TestServer{"Charlie", "0", "5445", "10.0.0.3", "100"});
    EXPECT_EQ(ShownColumn(w, Column::Host), (QStringList{"Alpha", "Bravo", "Charlie"}))
        << "by host until the player picks a column";
    EXPECT_EQ(read("ProgSettings", "ServerListSortColumn"), "<absent>");

    clickHeader(w, Column::Players);
    EXPECT_EQ(ShownColumn(w, Column::Host), (QStringList{"Bravo", "Alpha", "Charlie"}))
        << "as numbers: 9, 10, 100";
    clickHeader(w, Column::Players);
    EXPECT_EQ(ShownColumn(w, Column::Host), (QStringList{"Charlie", "Alpha", "Bravo"}));
    EXPECT_EQ(read("ProgSettings", "ServerListSortColumn"), "3");
    EXPECT_EQ(read("ProgSettings", "ServerListSortDescending"), "1");

    const std::string settingsBefore = ReadBytes(settings());
    TForm1& again = start();
    EXPECT_EQ(again.lv1->header()->sortIndicatorSection(), Column::Players);
    EXPECT_EQ(again.lv1->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(ReadBytes(settings()), settingsBefore) << "restoring writes nothing";
}

TEST_F(ServerBrowserTest, TheFilterRowHidesServersWhichConnectAndFavouritesThenPassOver) {
    TForm1& w = start();
    Tick(w, AddServer(w, TestServer{"Alpha", "0", "5445", "10.0.0.1", "32"}));  // full
    Tick(w, AddServer(w, TestServer{"Bravo", "1", "5446", "10.0.0.2"}));        // locked
    AddServer(w, TestServer{"Charlie", "0", "5447", "10.0.0.3", "0"});          // empty
    w.chkHideFull->setChecked(true);
    w.chkHideEmpty->setChecked(true);
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Bravo"});
    w.chkHideLocked->setChecked(true);
    EXPECT_TRUE(ShownColumn(w, Column::Host).isEmpty());
    w.chkHideFull->setChecked(false);
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Alpha"});
    w.edtServerFilter->setText("zz");
    EXPECT_TRUE(ShownColumn(w, Column::Host).isEmpty());
    w.edtServerFilter->clear();
    w.sePingLimit->setValue(50);

    // Bravo is ticked but hidden: Connect and the favourites see only Alpha.
    dialogs.answers.push_back(true);  // join the full server all the same
    w.btn7->click();
    EXPECT_NE(clientLine().find("client(10.0.0.1/"), std::string::npos) << clientLine();
    w.btn12->click();
    EXPECT_EQ(w.lst5->count(), 1);

    EXPECT_EQ(read("ProgSettings", "HideFullServers"), "0");
    EXPECT_EQ(read("ProgSettings", "HideEmptyServers"), "1");
    EXPECT_EQ(read("ProgSettings", "HideLockedServers"), "1");
    EXPECT_EQ(read("ProgSettings", "PingLimit"), "50");
    TForm1& again = start();
    EXPECT_TRUE(again.chkHideEmpty->isChecked());
    EXPECT_TRUE(again.chkHideLocked->isChecked());
    EXPECT_FALSE(again.chkHideFull->isChecked());
    EXPECT_EQ(again.sePingLimit->value(), 50);
    EXPECT_TRUE(again.serverView().filter().hideLocked) << "and in force";
}

// Each control of the filter row stores its own key and no other: typing into the text filter
// rewrites one line a keystroke, not five.
TEST_F(ServerBrowserTest, EachFilterStoresItsOwnKeyAlone) {
    writeSettings(
        "PingLimit = 50\r\nHideFullServers = 1\r\nServerFilterText = x\r\n"
        "[GameSettings]\r\nGameServerPort=5447\r\n");
    TForm1& w = start();
    w.chkHideEmpty->setChecked(true);
    w.edtServerFilter->setText("arena");
    const std::string stored = ReadBytes(settings());
    EXPECT_NE(stored.find("PingLimit = 50\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("HideFullServers = 1\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("HideEmptyServers=1\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ServerFilterText=arena\r\n"), std::string::npos) << stored;
    EXPECT_TRUE(w.serverView().filter().hideFull) << "the others stay in force";
    EXPECT_EQ(w.serverView().filter().maxPing, 50);
}

// Each row shows its server's country by a flag in the Host cell, named below the cell's tip in
// the window's language, and a private address as on the LAN; the country choice of the filter
// row shows those servers alone, and is kept.
TEST_F(ServerBrowserTest, EachRowShowsItsCountryAndTheCountryChoiceKeepsToOne) {
    TForm1& w = start();
    AddServer(w, TestServer{"Google", "0", "5445", "8.8.8.8"});
    AddServer(w, TestServer{"Yandex", "0", "5446", "77.88.8.8"});
    AddServer(w, TestServer{"Home", "0", "5447", "192.168.1.20"});
    AddServer(w, TestServer{"Reserved", "0", "5448", "240.0.0.1"});
    const QAbstractItemModel& list = *w.lv1->model();
    struct Case {
        const char* host;
        const char* country;
        const char* named;  // the tip's last line
        bool flag;
    };
    QList<QIcon> shownIcons;
    const Case cases[] = {
        {"Google", "US", "Соединённые штаты", true},
        {"Yandex", "RU", "Российская Федерация", true},
        {"Home", "LAN", "LAN", false},
        {"Reserved", "", "Reserved", false},
    };
    for (const Case& c : cases) {
        const QModelIndex host = list.match(list.index(0, Column::Host), Qt::DisplayRole,
                                            QString::fromUtf8(c.host), 1, Qt::MatchExactly)
                                     .value(0);
        ASSERT_TRUE(host.isValid()) << c.host;
        EXPECT_EQ(host.data(ServerListModel::CountryRole).toString(), c.country) << c.host;
        EXPECT_EQ(host.data(Qt::ToolTipRole).toString().split('\n').last(),
                  QString::fromUtf8(c.named))
            << c.host;
        const QIcon flag = Countries::Carried().flagOf(QString::fromUtf8(c.country));
        EXPECT_EQ(!flag.isNull(), c.flag) << c.host;
        shownIcons << host.data(Qt::DecorationRole).value<QIcon>();
    }

    // Each flag its own picture; a row without one keeps a flag's room, so that the names line
    // up.
    ASSERT_EQ(shownIcons.size(), 4);
    for (const QIcon& icon : shownIcons) {
        EXPECT_EQ(icon.actualSize(QSize(64, 64)), shownIcons[0].actualSize(QSize(64, 64)));
    }
    EXPECT_NE(shownIcons[0].cacheKey(), shownIcons[1].cacheKey());
    EXPECT_EQ(shownIcons[2].cacheKey(), shownIcons[3].cacheKey());

    w.cbCountry->setCurrentIndex(w.cbCountry->findText("Российская Федерация"));
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Yandex"});
    w.cbCountry->setCurrentIndex(w.cbCountry->findData(QStringLiteral("LAN")));
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Home"});
    EXPECT_EQ(read("ProgSettings", "ServerListCountry"), "LAN");
    TForm1& again = start();
    EXPECT_EQ(again.cbCountry->currentData().toString(), "LAN");
    EXPECT_EQ(again.serverView().filter().country, "LAN") << "and in force";
    again.cbCountry->setCurrentIndex(0);
    EXPECT_EQ(again.cbCountry->currentText(), "Все страны");
    EXPECT_TRUE(again.serverView().filter().country.isEmpty());
    EXPECT_EQ(read("ProgSettings", "ServerListCountry"), "");
}

TEST_F(ServerBrowserTest, TheSelectedServerShowsItsPlayersAndRules) {
    TForm1& w = startSearching();
    using namespace std::string_literals;
    // After the values, an empty key and the players: their count, their fields, their rows.
    // The fields come in an order of the server's own, one of them unknown to the window; then
    // the teams, whose names the players' team numbers stand for.
    const std::string players = "\0\0\x02"s + "kills_\0score_\0team_\0player_\0\0"s + "1\0"s +
                                "3\0"s + "1\0"s + "\xCF\xE5\xF2\xF0\0"s +  // Петр
                                "5\0"s + "12\0"s + "0\0"s + "Ivan\0"s + "\0\x02"s +
                                "team_t\0score_t\0\0"s + "Red\0"s + "40\0"s + "Blue\0"s + "7\0"s;
    const QByteArray withSections =
        ServerReplyBytes({"Arena", "mp_pool", "1.0", "2", "32", "tdm", "tdm", "0", "1", "5445"}) +
        QByteArray::fromStdString(players);
    network.receive(withSections, "10.0.0.1");
    network.receive(ServerReplyBytes({"Bare", "mp_bath"}), "10.0.0.2");
    EXPECT_EQ(w.tblPlayers->rowCount(), 0) << "nothing selected";

    select(w, 0);  // Arena
    // The known fields first, in words of the window's language; the unknown one after them.
    ASSERT_EQ(w.tblPlayers->columnCount(), 4);
    const QString headers[] = {"Имя", "Очки", "Команда", "kills"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(w.tblPlayers->horizontalHeaderItem(column)->text(), headers[column]);
    }
    ASSERT_EQ(w.tblPlayers->rowCount(), 2);
    EXPECT_EQ(w.tblPlayers->item(0, 0)->text(), "Ivan") << "the highest score first";
    EXPECT_EQ(w.tblPlayers->item(1, 0)->text(), "Петр");
    EXPECT_EQ(w.tblPlayers->item(1, 1)->text(), "3");
    EXPECT_EQ(w.tblPlayers->item(0, 2)->text(), "Red") << "team 0 by its name";
    EXPECT_EQ(w.tblPlayers->item(1, 2)->text(), "Blue");
    EXPECT_EQ(w.tblPlayers->item(1, 3)->text(), "1");
    ASSERT_EQ(w.tblTeams->rowCount(), 2);
    EXPECT_EQ(w.tblTeams->horizontalHeaderItem(0)->text(), "Имя");
    EXPECT_EQ(w.tblTeams->horizontalHeaderItem(1)->text(), "Очки");
    EXPECT_EQ(w.tblTeams->item(0, 0)->text(), "Red");
    EXPECT_EQ(w.tblTeams->item(0, 1)->text(), "40");
    ASSERT_EQ(w.tblRules->rowCount(), 10);
    // The game's keys by readable names, the key in the tip.
    EXPECT_EQ(w.tblRules->item(0, 0)->text(), "Имя сервера");
    EXPECT_EQ(w.tblRules->item(0, 0)->toolTip(), "hostname");
    EXPECT_EQ(w.tblRules->item(0, 1)->text(), "Arena");
    EXPECT_EQ(w.tblRules->item(5, 0)->text(), "Режим");
    EXPECT_EQ(w.tblPlayers->verticalHeader()->defaultSectionSize(),
              w.lv1->fontMetrics().height() + 4)
        << "rows as tall as the list's";
    EXPECT_TRUE(w.tabServerDetails->isTabVisible(w.tabServerDetails->indexOf(w.tsTeams)));

    // The same players on a deathmatch server, a mode without teams: no team shown.
    network.receive(
        ServerReplyBytes({"Solo", "mp_pool", "1.0", "2", "32", "dm", "dm", "0", "1", "5446"}) +
            QByteArray::fromStdString(players),
        "10.0.0.3");
    select(w, 2);
    ASSERT_EQ(w.tblPlayers->columnCount(), 3);
    for (int column = 0; column < 3; ++column) {
        EXPECT_NE(w.tblPlayers->horizontalHeaderItem(column)->text(), "Команда");
    }
    EXPECT_FALSE(w.tabServerDetails->isTabVisible(w.tabServerDetails->indexOf(w.tsTeams)));

    select(w, 1);  // Bare: a reply without sections
    EXPECT_EQ(w.tblPlayers->rowCount(), 0);
    EXPECT_EQ(w.tblRules->rowCount(), 2);
}

// A server that answers again and again (a refresh, its echoes, its other query port) must not
// take the player's place in its details: the tables are rebuilt only when the reply's bytes
// change, once the replies at hand have been handled, and keep their selection and scrolling.
TEST_F(ServerBrowserTest, TheSelectedServersDetailsKeepTheirPlaceWhileItAnswers) {
    TForm1& w = startSearching();
    w.resize(1000, 700);
    w.show();
    // 40 players, listed by their scores, the highest first: player 30's changes within its
    // place.
    const auto reply = [](int changedScore) {
        using namespace std::string_literals;
        std::string players = "\0\0\x28"s + "player_\0score_\0\0"s;
        for (int i = 0; i < 40; ++i) {
            players += "p" + std::to_string(i) + '\0' +
                       std::to_string(i == 30 ? changedScore : 200 - 2 * i) + '\0';
        }
        return ServerReplyBytes({"Arena", "mp_pool", "1.0", "40", "64"}) +
               QByteArray::fromStdString(players);
    };
    network.receive(reply(140), "10.0.0.1");
    select(w, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.tblPlayers->rowCount(), 40);
    w.tblPlayers->selectRow(30);
    w.tblPlayers->scrollToItem(w.tblPlayers->item(30, 0));
    const int scrolled = w.tblPlayers->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0) << "the table is too high to scroll";
    const QTableWidgetItem* first = w.tblPlayers->item(0, 0);

    for (int i = 0; i < 5; ++i) {
        network.receive(reply(140), "10.0.0.1");
    }
    network.answerEchoes(12);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.tblPlayers->item(0, 0), first) << "the same reply rebuilt the table";
    EXPECT_EQ(w.tblPlayers->verticalScrollBar()->value(), scrolled);
    ASSERT_EQ(w.tblPlayers->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w.tblPlayers->selectionModel()->selectedRows()[0].row(), 30);

    network.receive(reply(141), "10.0.0.1");
    EXPECT_EQ(w.tblPlayers->item(30, 1)->text(), "140") << "changed once the batch is handled";
    QCoreApplication::processEvents();
    EXPECT_EQ(w.tblPlayers->item(30, 1)->text(), "141");
    EXPECT_EQ(w.tblPlayers->verticalScrollBar()->value(), scrolled);
    ASSERT_EQ(w.tblPlayers->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w.tblPlayers->selectionModel()->selectedRows()[0].row(), 30);

    // Another server starts at the top, with nothing selected.
    network.receive(ServerReplyBytes({"Bare", "mp_bath"}), "10.0.0.2");
    select(w, 1);
    EXPECT_EQ(w.tblPlayers->rowCount(), 0);
    EXPECT_EQ(w.tblRules->rowCount(), 2);
    select(w, 0);
    EXPECT_EQ(w.tblPlayers->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(w.tblPlayers->selectionModel()->selectedRows().isEmpty());
}

// A row keeps only the first part of a long reply; selecting it asks the server again, and its
// whole reply fills the details.
TEST_F(ServerBrowserTest, SelectingAServerWhoseReplyWasCutAsksItAgainForTheWhole) {
    TForm1& w = startSearching();
    const auto reply = [](int players) {
        using namespace std::string_literals;
        std::string section = "\0\0"s + static_cast<char>(players) + "player_\0\0"s;
        for (int i = 0; i < players; ++i) {
            section += "player with a long name number " + std::to_string(i) + '\0';
        }
        return ServerReplyBytes(
                   {"Big", "mp_pool", "1.0", "3", "64", "dm", "dm", "0", "1", "5445"}) +
               QByteArray::fromStdString(section);
    };
    network.receive(reply(100), "10.0.0.1");
    ASSERT_TRUE(w.serverList().server(0).cut);
    select(w, 0);
    EXPECT_EQ(sentTo(), (QStringList{"10.0.0.1:5447", "10.0.0.1:5445"}));
    EXPECT_LT(w.tblPlayers->rowCount(), 100) << "as far as was kept, meanwhile";
    network.receive(reply(100), "10.0.0.1");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.tblPlayers->rowCount(), 100);
    network.sent.clear();
    select(w, 0);
    EXPECT_TRUE(network.sent.empty()) << "whole already";

    // A new search empties the list and its details; the same server, cut again, is asked again.
    Search(w);
    EXPECT_EQ(w.tblPlayers->rowCount(), 0);
    network.receive(reply(100), "10.0.0.1");
    network.sent.clear();
    select(w, 0);
    EXPECT_EQ(sentTo(), (QStringList{"10.0.0.1:5447", "10.0.0.1:5445"}));

    // A query that cannot go out leaves the details as far as they were kept, and says nothing.
    Search(w);
    network.receive(reply(100), "10.0.0.1");
    w.edt14->setText("no port");
    select(w, 0);
    EXPECT_GT(w.tblPlayers->rowCount(), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(ServerBrowserTest, RefreshQueriesTheSelectedServersAgainAndUpdatesThemInPlace) {
    TForm1& w = startSearching();
    network.receive(ServerReplyBytes({"Alpha", "mp_pool", "1.0", "1", "32"}), "10.0.0.1");
    network.receive(ServerReplyBytes({"Bravo", "mp_pool", "1.0", "1", "32"}), "10.0.0.2");
    network.receive(ServerReplyBytes({"Charlie", "mp_pool", "1.0", "1", "32"}), "10.0.0.3");
    network.sent.clear();
    select(w, 1);
    w.lv1->selectionModel()->select(w.lv1->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.btnRefresh->click();
    EXPECT_EQ(sentTo(),
              (QStringList{"10.0.0.2:5447", "10.0.0.2:5445", "10.0.0.3:5447", "10.0.0.3:5445"}));
    network.receive(ServerReplyBytes({"Bravo", "mp_bath", "1.0", "7", "32"}), "10.0.0.2");
    EXPECT_EQ(ShownColumn(w, Column::Map), (QStringList{"mp_pool", "mp_bath", "mp_pool"}));
    EXPECT_EQ(ShownColumn(w, Column::Players)[1], "7/32");

    network.sent.clear();
    PickFromMenu(w, 0, "Обновить");
    EXPECT_EQ(sentTo(), (QStringList{"10.0.0.1:5447", "10.0.0.1:5445"}));
}

TEST_F(ServerBrowserTest, TheRowsMenuCopiesConnectsAndKeepsAFavourite) {
    TForm1& w = startSearching();
    w.show();
    network.receive(
        ServerReplyBytes({"Alpha", "mp_pool", "1.0", "1", "32", "dm", "dm", "0", "1", "5450"}),
        "10.0.0.1");
    PickFromMenu(w, 0, "Копировать адрес");
    EXPECT_EQ(QApplication::clipboard()->text(), "10.0.0.1:5450");
    PickFromMenu(w, 0, "Копировать имя");
    EXPECT_EQ(QApplication::clipboard()->text(), "Alpha");
    PickFromMenu(w, 0, "Добавить в избранные");
    EXPECT_EQ(Items(*w.lst5), QStringList{"Alpha \u2014 10.0.0.1"});
    PickFromMenu(w, 0, "Подключиться");
    EXPECT_EQ(clientLine(),
              "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start "
              "client(10.0.0.1/name=Ivan/port=5450)\r\n")
        << "not ticked: the menu connects to its row alone";
}

TEST_F(ServerBrowserTest, ADoubleClickOrReturnJoinsThatServerAlone) {
    TForm1& w = start();
    w.show();
    // Clicks reach a window once it is on the screen: a window larger than the screen is not
    // at once (Windows).
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Tick(w, AddServer(w, TestServer{"Alpha", "0", "5445", "10.0.0.1"}));
    AddServer(w, TestServer{"Bravo", "0", "5446", "10.0.0.2"});
    const QRect bravo = w.lv1->visualRect(w.lv1->model()->index(1, Column::Map));
    QTest::mouseClick(w.lv1->viewport(), Qt::LeftButton, {}, bravo.center());
    QTest::mouseDClick(w.lv1->viewport(), Qt::LeftButton, {}, bravo.center());
    EXPECT_NE(clientLine().find("client(10.0.0.2/name=Ivan/port=5446)"), std::string::npos)
        << clientLine();

    w.rb9->setChecked(true);  // parameters mode: a row's own action still joins that row
    QApplication::setActiveWindow(&w);
    w.lv1->setFocus();
    select(w, 0);
    QTest::keyClick(w.lv1, Qt::Key_Return);
    EXPECT_NE(clientLine().find("client(10.0.0.1/name=Ivan/port=5445)"), std::string::npos)
        << clientLine();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
}

// The Join button joins the selected row alone, whatever is ticked, and waits for a selection;
// the tick box says what ticking does; Return in the address field searches it.
TEST_F(ServerBrowserTest, TheJoinButtonJoinsTheSelectedRowAndReturnSearchesTheAddress) {
    TForm1& w = start();
    Tick(w, AddServer(w, TestServer{"Alpha", "0", "5445", "10.0.0.1"}));
    AddServer(w, TestServer{"Bravo", "0", "5446", "10.0.0.2"});
    EXPECT_FALSE(w.btnJoin->isEnabled()) << "nothing is selected";
    select(w, 1);
    ASSERT_TRUE(w.btnJoin->isEnabled());
    w.btnJoin->click();
    EXPECT_NE(clientLine().find("client(10.0.0.2/name=Ivan/port=5446)"), std::string::npos)
        << clientLine();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    w.lv1->clearSelection();
    EXPECT_FALSE(w.btnJoin->isEnabled());

    const QModelIndex host = w.lv1->model()->index(0, Column::Host);
    EXPECT_EQ(host.data(PlainToolTips::CheckBoxToolTipRole).toString(),
              "Отмеченный сервер — тот, к которому подключает «Соединиться»");
    EXPECT_FALSE(host.data(Qt::ToolTipRole).toString().contains("Соединиться"))
        << "the rest of the cell keeps its own tip";
    // Resting on the box shows its tip, on the name the cell's.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect cell = w.lv1->visualRect(w.lv1->model()->index(0, Column::Host));
    for (const auto& [at, tip] : {std::pair(QPoint(cell.left() + 6, cell.center().y()),
                                            QStringLiteral("Отмеченный сервер")),
                                  std::pair(cell.center(), QStringLiteral("Alpha"))}) {
        QToolTip::hideText();
        QHelpEvent event(QEvent::ToolTip, at, w.lv1->viewport()->mapToGlobal(at));
        QApplication::sendEvent(w.lv1->viewport(), &event);
        // Shown as a paragraph of plain text.
        const QString shown = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
        EXPECT_TRUE(shown.startsWith(tip)) << shown.toStdString();
    }

    w.rb6->setChecked(true);
    w.edt18->setText("10.0.0.7:5450");
    network.sent.clear();
    QTest::keyClick(w.edt18, Qt::Key_Return);
    EXPECT_TRUE(sentTo().contains("10.0.0.7:5450")) << sentTo().join(" ").toStdString();
    EXPECT_TRUE(w.browser().searching());
}

// The list's caption and the status line count the servers shown of those listed and the
// players they hold; a start's message has a place of its own and leaves the search's line.
TEST_F(ServerBrowserTest, TheListsCountsAndAStartsMessageEachHaveTheirOwnPlace) {
    writeSettings("GameDirectory=" + game.string() +
                  "\r\nServerFolder=srv\r\nNamefsgameltx=fsgame_srv.ltx\r\n"
                  "Nameuserltx=user_srv.ltx\r\nBatNameServer=server.bat\r\n"
                  "BatNameClient=client.bat\r\n[GameSettings]\r\nClientPort=5446\r\n"
                  "ServerPort=5445\r\nGameServerPort=5447\r\nAdminName=Admin\r\n");
    TForm1& w = startSearching();
    EXPECT_TRUE(w.lblListCounts->text().isEmpty()) << "nothing listed, nothing counted";
    AddServer(w, TestServer{"Alpha", "0", "5445", "10.0.0.1", "12"});
    AddServer(w, TestServer{"Bravo", "0", "5446", "10.0.0.2", "30"});
    AddServer(w, TestServer{"Charlie", "1", "5447", "10.0.0.3", "45"});
    w.btn9->click();  // the search stopped, its summary said
    const QString summary = w.lblStatus->text();
    ASSERT_FALSE(summary.isEmpty());
    const auto counted = [&w](const QString& counts) {
        return QTest::qWaitFor([&] { return w.lblListCounts->text() == counts; }, 2000);
    };
    ASSERT_TRUE(counted("показано серверов: 3 из 3 · игроков: 87"))
        << w.lblListCounts->text().toStdString();
    EXPECT_EQ(w.grp10->title(), "Список серверов · показано серверов: 3 из 3 · игроков: 87");
    w.chkHideLocked->setChecked(true);
    ASSERT_TRUE(counted("показано серверов: 2 из 3 · игроков: 42"))
        << w.lblListCounts->text().toStdString();

    w.edt1->setText("Арена");
    w.edt4->setText("192.168.0.10");
    w.lst1->setCurrentRow(0);
    w.btn4->click();
    w.btn3->click();
    EXPECT_TRUE(w.lblLaunchStatus->text().startsWith("Сервер «Арена» запущен в "))
        << w.lblLaunchStatus->text().toStdString();
    EXPECT_EQ(w.lblStatus->text(), summary);
    EXPECT_EQ(w.lblListCounts->text(), "показано серверов: 2 из 3 · игроков: 42");
}

// The list's keys: F5 asks the selected servers again, Ctrl+F5 repeats the search over the whole
// list, Ctrl+F goes to the filter from any tab, Ctrl+C on a row copies its address.
TEST_F(ServerBrowserTest, TheListsKeysRefreshFindAndCopy) {
    TForm1& w = startSearching();
    network.receive(ServerReplyBytes({"Alpha", "mp_pool", "1.0", "1", "32"}), "10.0.0.1");
    network.receive(
        ServerReplyBytes({"Bravo", "mp_pool", "1.0", "1", "32", "dm", "dm", "0", "1", "5450"}),
        "10.0.0.2");
    w.btn9->click();  // stopped
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    w.lv1->setFocus();
    select(w, 1);
    network.sent.clear();
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(sentTo(), (QStringList{"10.0.0.2:5447", "10.0.0.2:5445"}));

    QTest::keyClick(w.lv1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "10.0.0.2:5450");

    network.sent.clear();
    QTest::keyClick(&w, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_TRUE(w.browser().searching());
    EXPECT_FALSE(network.sent.empty());
    EXPECT_EQ(w.lv1->model()->rowCount(), 2) << "the list is kept";

    w.pgc1->setCurrentIndex(2);
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w.pgc1->currentWidget(), w.ts1);
    EXPECT_TRUE(w.edtServerFilter->hasFocus());
}

// The list at a glance: the map's and the mode's names in the window's language (the ids in the
// tips), a lock for a password, full servers marked; the cells keep what the servers sent.
TEST_F(ServerBrowserTest, TheListShowsNamesALockAndFullServersWhileItsCellsKeepTheirValues) {
    TForm1& w = startSearching();
    network.receive(
        ServerReplyBytes({"Alpha", "mp_pool", "1.0", "32", "32", "tdm", "tdm", "1", "1", "5445"}),
        "10.0.0.1");
    network.receive(
        ServerReplyBytes({"Bravo", "mp_unknown", "1.0", "3", "32", "xx", "xx", "0", "1", "5446"}),
        "10.0.0.2");
    const QAbstractItemModel& list = *w.lv1->model();
    const auto at = [&list](int row, int column) { return list.index(row, column); };
    ASSERT_EQ(at(0, Column::Host).data().toString(), "Alpha");
    struct Case {
        int row;
        int column;
        QVariant shown;  // what the view draws in place of the cell's text; invalid: the text
        QString text;    // the cell's own
        QString tip;
    };
    const Case cases[] = {
        {0, Column::Map, QStringLiteral("Бассейн"), "mp_pool", "Бассейн (mp_pool)"},
        {0, Column::Type, w.cbb1->itemText(1), "tdm", w.cbb1->itemText(1) + " (tdm)"},
        {0, Column::Password, QString(), "1", "Для входа нужен пароль"},
        {0, Column::Players, {}, "32/32", "Сервер полон\n32/32"},
        {1, Column::Map, {}, "mp_unknown", "mp_unknown"},
        {1, Column::Type, {}, "xx", "xx"},
        {1, Column::Password, {}, "0", ""},
        {1, Column::Players, {}, "3/32", "3/32"},
    };
    for (const Case& c : cases) {
        const QModelIndex cell = at(c.row, c.column);
        EXPECT_EQ(cell.data(GridDelegate::ShownTextRole), c.shown) << c.row << "," << c.column;
        EXPECT_EQ(cell.data().toString(), c.text) << c.row << "," << c.column;
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), c.tip) << c.row << "," << c.column;
    }
    EXPECT_FALSE(at(0, Column::Password).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(at(1, Column::Password).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(at(0, Column::Players).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_NE(at(0, Column::Players).data(Qt::ForegroundRole),
              at(1, Column::Players).data(Qt::ForegroundRole));
}

// The full server's question offers waiting for a slot beside joining and not: waiting watches
// the server, to join it when a slot frees, and joins nothing now.
TEST_F(ServerBrowserTest, AFullServersQuestionOffersToWaitForASlot) {
    TForm1& w = startSearching();
    network.receive(
        ServerReplyBytes({"Full", "mp_pool", "1.0", "32", "32", "dm", "dm", "0", "1", "5445"}),
        "10.0.0.1");
    dialogs.choices = {1};
    select(w, 0);
    w.btnJoin->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].contains("Full")) << dialogs.questions[0].toStdString();
    EXPECT_FALSE(fs::exists(clientScript())) << "nothing joined now";
    EXPECT_EQ(w.browser().watchOf(0), ServerBrowser::WatchAim::Join);
    EXPECT_EQ(w.lblStatus->text(),
              "Слежу за сервером «Full»: войду, когда на нём освободится место.");
}

// A favourite's row has a star; Ctrl+D and the row's menu keep a server as a favourite and take
// it back out.
TEST_F(ServerBrowserTest, AFavouritesRowHasAStarAndAKeyOrTheMenuTogglesIt) {
    TForm1& w = startSearching();
    network.receive(ServerReplyBytes({"Alpha", "mp_pool", "1.0", "1", "32"}), "10.0.0.1");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    w.lv1->setFocus();
    select(w, 0);
    const auto icon = [&w] {
        return w.lv1->model()->index(0, Column::Host).data(Qt::DecorationRole).value<QIcon>();
    };
    const qint64 plain = icon().cacheKey();
    EXPECT_TRUE(MenuEntries(w, 0).contains("Добавить в избранные"));
    QApplication::setActiveWindow(&w);
    w.lv1->setFocus();
    QTest::keyClick(w.lv1, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(w.lst5->count(), 1);
    EXPECT_NE(icon().cacheKey(), plain) << "starred";
    EXPECT_TRUE(MenuEntries(w, 0).contains("Убрать из избранного"));
    PickFromMenu(w, 0, "Убрать из избранного");
    EXPECT_EQ(w.lst5->count(), 0);
    EXPECT_EQ(icon().cacheKey(), plain);
    EXPECT_EQ(read("ServerTabs", "Alpha"), "<absent>");
    QApplication::setActiveWindow(&w);
    w.lv1->setFocus();
    QTest::keyClick(w.lv1, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w.lst5->count(), 1);
}

// "Hide this server" takes a server out of the list, kept so across starts; the settings tab
// lists the hidden ones, and restoring one brings it back.
TEST_F(ServerBrowserTest, AHiddenServerStaysOutOfTheListUntilItIsRestored) {
    writeSettings("GameDirectory=" + game.string() +
                  "\r\n[GameSettings]\r\nGameServerPort=5447\r\n"
                  "[HiddenServers]\r\nServer1=\"not a server\"\r\n");
    TForm1& w = startSearching();
    EXPECT_EQ(w.lstHidden->count(), 0) << "a line that names no server is left out";
    network.receive(
        ServerReplyBytes({"Spam", "mp_pool", "1.0", "1", "32", "dm", "dm", "0", "1", "5445"}),
        "10.0.0.1");
    network.receive(
        ServerReplyBytes({"Real", "mp_pool", "1.0", "1", "32", "dm", "dm", "0", "1", "5445"}),
        "10.0.0.2");
    ASSERT_EQ(ShownColumn(w, Column::Host), (QStringList{"Real", "Spam"}));
    PickFromMenu(w, 1, "Скрыть этот сервер");
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Real"});
    EXPECT_EQ(Items(*w.lstHidden), QStringList{"10.0.0.1:5445 Spam"});
    EXPECT_EQ(read("HiddenServers", "Server1"), "10.0.0.1:5445 Spam");
    network.receive(
        ServerReplyBytes({"Spam again", "mp_pool", "1.0", "1", "32", "dm", "dm", "0", "1", "5445"}),
        "10.0.0.1");
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Real"}) << "whatever it calls itself";

    TForm1& again = startSearching();
    network.receive(
        ServerReplyBytes({"Spam", "mp_pool", "1.0", "1", "32", "dm", "dm", "0", "1", "5445"}),
        "10.0.0.1");
    EXPECT_TRUE(ShownColumn(again, Column::Host).isEmpty()) << "still hidden after a restart";
    again.lstHidden->item(0)->setSelected(true);
    again.btnRestoreHidden->click();
    EXPECT_EQ(again.lstHidden->count(), 0);
    EXPECT_EQ(ShownColumn(again, Column::Host), QStringList{"Spam"});
    EXPECT_EQ(read("HiddenServers", "Server1"), "<absent>");
}

// Friends: a server where one plays is marked and names them, the friend shows in bold among the
// players, and a friend who comes onto a listed server is told of on the desktop, once a minute
// at most.
TEST_F(ServerBrowserTest, AFriendsServerIsMarkedAndTheirComingIsTold) {
    writeSettings("GameDirectory=" + game.string() +
                  "\r\n[GameSettings]\r\nGameServerPort=5447\r\n"
                  "[Friends]\r\nFriend1=\"Ivan\"\r\n");
    TForm1& w = startSearching();
    EXPECT_EQ(w.txtFriends->toPlainText(), "Ivan");
    const auto reply = [](bool withIvan) {
        using namespace std::string_literals;
        const std::string players =
            withIvan
                ? "\0\0\x02"s + "player_\0score_\0\0"s + "Petr\0"s + "3\0"s + "ivan\0"s + "5\0"s
                : "\0\0\x01"s + "player_\0score_\0\0"s + "Petr\0"s + "3\0"s;
        return ServerReplyBytes(
                   {"Arena", "mp_pool", "1.0", "2", "32", "dm", "dm", "0", "1", "5445"}) +
               QByteArray::fromStdString(players);
    };
    network.receive(reply(true), "10.0.0.1");
    const QModelIndex host = w.lv1->model()->index(0, Column::Host);
    EXPECT_TRUE(host.data(Qt::FontRole).value<QFont>().bold()) << "marked";
    EXPECT_TRUE(host.data(Qt::ToolTipRole).toString().contains("Здесь друзья: ivan"))
        << host.data(Qt::ToolTipRole).toString().toStdString();
    EXPECT_TRUE(dialogs.notifications.isEmpty()) << "found by the search, not come";
    select(w, 0);
    ASSERT_EQ(w.tblPlayers->rowCount(), 2);
    EXPECT_EQ(w.tblPlayers->item(0, 0)->text(), "ivan");
    EXPECT_TRUE(w.tblPlayers->item(0, 0)->font().bold());
    EXPECT_FALSE(w.tblPlayers->item(1, 0)->font().bold());

    network.receive(reply(false), "10.0.0.1");
    EXPECT_FALSE(host.data(Qt::FontRole).value<QFont>().bold());
    network.receive(reply(true), "10.0.0.1");
    EXPECT_EQ(dialogs.notifications, QStringList{"ivan играет на сервере «Arena»"});
    network.receive(reply(false), "10.0.0.1");
    network.receive(reply(true), "10.0.0.1");
    EXPECT_EQ(dialogs.notifications.size(), 1) << "once a minute at most";
    ASSERT_TRUE(dialogs.notificationActions.at(0)) << "offers to join";
    dialogs.notificationActions[0].run();
    EXPECT_EQ(dialogs.messages, QStringList{"Введите ник игрока."})
        << "joined as Join does: asks for what it lacks";
    EXPECT_EQ(w.lv1->currentIndex().row(), 0);

    w.txtFriends->setPlainText("Olga\nPetr");
    EXPECT_EQ(read("Friends", "Friend1"), "Olga");
    EXPECT_EQ(read("Friends", "Friend2"), "Petr");
}

// A missing input is shown at its field, a red frame and a line just below it, as well as in
// the message box; typing into the field takes the mark away.
TEST_F(ServerBrowserTest, AMissingInputIsShownAtItsField) {
    writeSettings("GameDirectory=" + game.string() +
                  "\r\n[GameSettings]\r\nGameServerPort=5447\r\n");
    TForm1& w = startSearching();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    network.receive(ServerReplyBytes({"Alpha", "mp_pool", "1.0", "1", "32"}), "10.0.0.1");
    select(w, 0);
    w.btnJoin->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString said = dialogs.messages[0];
    const auto line = [&w, &said]() -> QLabel* {
        for (QLabel* label : w.findChildren<QLabel*>()) {
            if (label->isVisible() && label->parentWidget() == &w && label->text() == said) {
                return label;
            }
        }
        return nullptr;
    };
    ASSERT_NE(line(), nullptr) << "the box's text at the field";
    EXPECT_TRUE(w.edt6->styleSheet().contains("#c0392b")) << "a red frame";
    const QPoint field = w.edt6->mapTo(&w, QPoint(0, 0));
    EXPECT_GE(line()->y(), field.y() + w.edt6->height()) << "below the field";
    EXPECT_LT(line()->y(), field.y() + 2 * w.edt6->height());
    QTest::keyClicks(w.edt6, "Ivan");
    EXPECT_EQ(line(), nullptr);
    EXPECT_FALSE(w.edt6->styleSheet().contains("#c0392b"));
}

// An empty list says what to do to fill it, and steps aside for the first server.
TEST_F(ServerBrowserTest, AnEmptyListSaysWhatToDo) {
    TForm1& w = start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto hint = [&w]() -> QLabel* {
        for (auto* label : w.lv1->viewport()->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                return label;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint() != nullptr; }, 1000));
    EXPECT_TRUE(hint()->text().startsWith("Нажмите «Поиск», чтобы найти серверы в своей сети"))
        << hint()->text().toStdString();
    EXPECT_EQ(hint()->textFormat(), Qt::PlainText);
    EXPECT_EQ(hint()->size(), w.lv1->viewport()->size());
    AddServer(w, TestServer{"Alpha", "0", "5445", "10.0.0.1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint() == nullptr; }, 1000));
}

TEST_F(ServerBrowserTest, ALockedServerAsksForThePasswordAndAFullOneWhetherToJoin) {
    TForm1& w = start();
    const int locked = AddServer(w, TestServer{"Locked", "1", "5445", "10.0.0.1"});
    Tick(w, locked);

    w.btn7->click();  // cancelled
    ASSERT_EQ(dialogs.passwordQuestions.size(), 1);
    EXPECT_TRUE(dialogs.passwordQuestions[0].contains("Locked"));
    EXPECT_FALSE(fs::exists(clientScript())) << "nothing written when the player cancels";

    dialogs.passwords.push_back(QStringLiteral("s3cret"));
    w.btn7->click();
    EXPECT_NE(clientLine().find("/pwd=s3cret/"), std::string::npos) << clientLine();
    EXPECT_EQ(w.edt7->text(), "s3cret") << "kept, as if typed into the field";
    EXPECT_EQ(FakePlatform::Plain(read("ProgSettings", "SrvPasswordFromClient")), "s3cret");
    w.btn7->click();
    EXPECT_EQ(dialogs.passwordQuestions.size(), 2) << "not asked again once given";

    // Full: asked whether to join anyway; No writes nothing.
    fs::remove(clientScript());
    w.serverList().setData(w.serverList().index(locked, Column::Host), Qt::Unchecked,
                           Qt::CheckStateRole);
    Tick(w, AddServer(w, TestServer{"Full", "0", "5446", "10.0.0.2", "16", "16"}));
    w.btn7->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].contains("16/16")) << dialogs.questions[0].toStdString();
    EXPECT_FALSE(fs::exists(clientScript()));
    dialogs.answers.push_back(true);
    w.btn7->click();
    EXPECT_NE(clientLine().find("client(10.0.0.2/"), std::string::npos) << clientLine();

    // A server that needs neither asks nothing.
    const int full = AddServer(w, TestServer{"Full", "0", "5446", "10.0.0.2", "16", "16"});
    w.serverList().setData(w.serverList().index(full, Column::Host), Qt::Unchecked,
                           Qt::CheckStateRole);
    Tick(w, AddServer(w, TestServer{"Open", "0", "5447", "10.0.0.3"}));
    w.btn7->click();
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(dialogs.passwordQuestions.size(), 2);
}

// The questions before a join run the event loop, and replies keep coming meanwhile: the join
// uses what was chosen, never the list's storage as it was before the question, and a server
// that left the list by then is said, not joined.
TEST_F(ServerBrowserTest, RepliesThatComeWhileAJoinAsksChangeNothingOfTheJoin) {
    TForm1& w = start();
    Tick(w, AddServer(w, TestServer{"Locked", "1", "5450", "10.0.0.1", "16", "16"}));
    int arrived = 0;
    dialogs.whileAsked = [&] {
        // Enough new rows that the list's storage moves elsewhere.
        for (int i = 0; i < 3000; ++i, ++arrived) {
            AddServer(w, TestServer{QString("New %1").arg(arrived), "0", "5445", "10.0.0.7"});
        }
    };
    dialogs.passwords.push_back(QStringLiteral("s3cret"));
    dialogs.answers.push_back(true);  // full: join anyway
    w.btn7->click();
    EXPECT_EQ(dialogs.passwordQuestions.size(), 1);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].contains("16/16")) << dialogs.questions[0].toStdString();
    EXPECT_EQ(clientLine(),
              "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start "
              "client(10.0.0.1/name=Ivan/pwd=s3cret/port=5450)\r\n");

    // Gone while asked: a new search emptied the list.
    for (const bool whileFullQuestion : {false, true}) {
        SCOPED_TRACE(whileFullQuestion ? "the full-server question" : "the password");
        fs::remove(clientScript());
        w.serverList().clear();
        w.edt7->clear();
        dialogs.messages.clear();
        const int locked = AddServer(
            w, TestServer{"Locked", whileFullQuestion ? "0" : "1", "5450", "10.0.0.1", "16", "16"});
        Tick(w, locked);
        dialogs.whileAsked = [&] { w.serverList().clear(); };
        dialogs.passwords.push_back(QStringLiteral("s3cret"));
        dialogs.answers.push_back(true);
        w.btn7->click();
        EXPECT_FALSE(fs::exists(clientScript())) << "nothing started for a server that has gone";
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].contains("Locked")) << dialogs.messages[0].toStdString();
    }
}

// Only the Connect button with ticked rows forgets the stored password for a server that takes
// none; a double-click, Return or the row's menu joins without it and keeps it.
TEST_F(ServerBrowserTest, AOneClickJoinLeavesTheStoredPasswordAlone) {
    TForm1& w = start();
    w.show();
    w.edt7->setText("mine");
    const std::string stored = read("ProgSettings", "SrvPasswordFromClient");
    AddServer(w, TestServer{"Open", "0", "5445", "10.0.0.1"});
    const QRect open = w.lv1->visualRect(w.lv1->model()->index(0, Column::Map));
    QTest::mouseClick(w.lv1->viewport(), Qt::LeftButton, {}, open.center());
    QTest::mouseDClick(w.lv1->viewport(), Qt::LeftButton, {}, open.center());
    EXPECT_EQ(clientLine().find("/pwd="), std::string::npos) << clientLine();
    EXPECT_EQ(w.edt7->text(), "mine");
    EXPECT_EQ(read("ProgSettings", "SrvPasswordFromClient"), stored);

    PickFromMenu(w, 0, "Подключиться");
    EXPECT_EQ(w.edt7->text(), "mine");

    Tick(w, 0);
    w.btn7->click();
    EXPECT_EQ(clientLine().find("/pwd="), std::string::npos) << clientLine();
    EXPECT_EQ(w.edt7->text(), "") << "the Connect button with a ticked row";
    EXPECT_EQ(read("ProgSettings", "SrvPasswordFromClient"), "");
}

TEST_F(ServerBrowserTest, FavouritesTakeTheSelectedRowATypedAddressAndRefreshThemselves) {
    TForm1& w = start();
    AddServer(w, TestServer{"Alpha", "0", "5445", "10.0.0.1"});
    select(w, 0);
    w.btn12->click();  // nothing ticked: the selected row
    w.edtFavouriteAddress->setText("10.0.0.9");
    QTest::keyClick(w.edtFavouriteAddress, Qt::Key_Return);
    EXPECT_EQ(Items(*w.lst5), (QStringList{"Alpha \u2014 10.0.0.1", "10.0.0.9"}));
    EXPECT_TRUE(w.edtFavouriteAddress->text().isEmpty());
    Lines entries;
    IniReadSectionValues(settings(), "ServerTabs", entries);
    EXPECT_EQ(entries, (Lines{"Alpha~0@10.0.0.1=10.0.0.1", "10.0.0.9=10.0.0.9"}));

    network.sent.clear();
    w.seFavouritesRefresh->setValue(1);
    EXPECT_EQ(read("ProgSettings", "FavouritesRefreshSeconds"), "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return network.sent.size() >= 4; }, 3000));
    EXPECT_EQ(sentTo().mid(0, 4),
              (QStringList{"10.0.0.1:5447", "10.0.0.1:5445", "10.0.0.9:5447", "10.0.0.9:5445"}));
    w.seFavouritesRefresh->setValue(0);
    // The last turn's retries go on until its favourites are given up.
    QTest::qWait(static_cast<int>((discovery::SendSchedule::kRetryWaits[0] +
                                   discovery::SendSchedule::kRetryWaits[1] +
                                   discovery::SendSchedule::kLastWait)
                                      .count()));
    network.sent.clear();
    QTest::qWait(1300);
    EXPECT_TRUE(network.sent.empty()) << "off";
}

TEST_F(ServerBrowserTest, AFullListSaysSoOnceAndKeepsUpdatingItsRows) {
    TForm1& w = startSearching();
    const auto address = [](int i) { return QString("10.1.%1.%2").arg(i / 256).arg(i % 256); };
    for (int i = 0; i < ServerListModel::kRowLimit + 3; ++i) {
        network.receive(ServerReplyBytes({QString("Server %1").arg(i), "m", "v", "1", "2"}),
                        address(i));
    }
    EXPECT_EQ(w.serverList().rowCount(), ServerListModel::kRowLimit);
    EXPECT_FALSE(w.lblServerListNote->isHidden());
    EXPECT_TRUE(w.lblServerListNote->text().contains(QString::number(ServerListModel::kRowLimit)))
        << w.lblServerListNote->text().toStdString();
    network.receive(ServerReplyBytes({"Server 5", "m", "v", "9", "2"}), address(5));
    EXPECT_EQ(w.serverList().server(5).text(Column::Players), "9/2");
    Search(w);
    EXPECT_TRUE(w.lblServerListNote->isHidden()) << "a new search starts afresh";
}

// One server, one identity: a favourite with a query port of its own is refreshed, watched and
// asked for its whole reply on that port alone, and keeps its row while it renames itself.
TEST_F(ServerBrowserTest, AServerIsAskedWhereItAnswersAndKeepsItsRowUnderAnyName) {
    writeSettings(
        "[GameSettings]\r\nGameServerPort=5447\r\n[ServerTabs]\r\n"
        "10.0.0.9:5500=10.0.0.9:5500\r\n");
    TForm1& w = start();
    EXPECT_EQ(sentTo(), QStringList{"10.0.0.9:5500"});
    const auto reply = [](int players, int padding = 0) {
        using namespace std::string_literals;
        std::string section = "\0\0\x01player_\0\0"s + std::string(padding, 'p') + '\0';
        return ServerReplyBytes({QString("Own [%1/32]").arg(players), "mp_pool", "1.0",
                                 QString::number(players), "32", "dm", "dm", "0", "1", "5445"}) +
               QByteArray::fromStdString(section);
    };
    network.receive(reply(32, 3000), "10.0.0.9", 5500);
    ASSERT_EQ(ShownColumn(w, Column::Host), QStringList{"Own [32/32]"});
    ASSERT_TRUE(w.serverList().server(0).cut);

    network.sent.clear();
    select(w, 0);  // its reply was cut: the whole of it is asked for
    EXPECT_EQ(sentTo(), QStringList{"10.0.0.9:5500"});
    network.receive(reply(31), "10.0.0.9", 5500);
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Own [31/32]"}) << "the same row";

    network.sent.clear();
    w.btnRefresh->click();
    EXPECT_EQ(sentTo(), QStringList{"10.0.0.9:5500"});
    network.receive(reply(32), "10.0.0.9", 5500);
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Own [32/32]"});
    EXPECT_FALSE(w.lv1->model()->index(0, Column::Host).data(Qt::ForegroundRole).isValid())
        << "not dimmed as silent";

    network.sent.clear();
    PickFromMenu(w, 0, "Сообщить, когда освободится место");
    EXPECT_EQ(sentTo(), QStringList{"10.0.0.9:5500"});
    network.receive(reply(30), "10.0.0.9", 5500);
    EXPECT_EQ(dialogs.notifications, QStringList{"На сервере «Own [30/32]» освободилось место."})
        << "the watch follows the server under its new name";
    EXPECT_EQ(ShownColumn(w, Column::Host), QStringList{"Own [30/32]"});
    EXPECT_EQ(w.serverList().rowCount(), 1);
}

}  // namespace
}  // namespace velmora::test
