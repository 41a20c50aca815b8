#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeView>

#include <map>

#include "WindowFixture.h"
#include "app/browser/ServerListModel.h"
#include "discovery/QueryRound.h"
#include "discovery/ServerQuery.h"
#include "storage/IniFile.h"
#include "storage/TextFile.h"

namespace velmora::test {
namespace {

using DiscoveryWindowTest = WindowFixture;

QByteArray Query() {
    return QByteArray(discovery::kServerQuery.data(),
                      static_cast<qsizetype>(discovery::kServerQuery.size()));
}

// Where each datagram went, as "address:port".
QStringList Targets(const FakeNetwork& network) {
    QStringList targets;
    for (const auto& datagram : network.sent) {
        EXPECT_EQ(datagram.bytes, Query());
        targets << datagram.to + ":" + QString::number(datagram.port);
    }
    return targets;
}

// The Host text and the eight cells of the row that the view shows at this place.
QStringList Row(TForm1& w, int row) {
    QStringList cells;
    for (int column = 0; column < ServerListModel::kColumns; ++column) {
        cells << w.lv1->model()->index(row, column).data().toString();
    }
    return cells;
}

int Rows(TForm1& w) { return w.lv1->model()->rowCount(); }

// The addresses of the favourites' lines.
QStringList Addresses(const QListWidget& favourites) {
    QStringList addresses;
    for (int i = 0; i < favourites.count(); ++i) {
        addresses << favourites.item(i)->data(Qt::UserRole).toString();
    }
    return addresses;
}

TEST_F(DiscoveryWindowTest, TheFavouritesAreListedAndQueriedAtStartUpAndByEverySearch) {
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=10.0.0.5\r\nGameServerPort=5447\r\n"
        "[ServerTabs]\r\nAlpha=10.0.0.1\r\nBeta=beta.lan\r\n");
    network.names[QStringLiteral("beta.lan")] = QStringLiteral("10.0.0.2");
    TForm1& w = start();
    EXPECT_EQ(Items(*w.lst5), (QStringList{"Alpha \u2014 10.0.0.1", "Beta \u2014 beta.lan"}));
    EXPECT_EQ(network.activations, 1) << "at row 4";
    EXPECT_EQ(Targets(network), (QStringList{"10.0.0.1:5447", "10.0.0.1:5445"}))
        << "the name waits for its answer";
    network.answerLookUps();
    EXPECT_EQ(Targets(network),
              (QStringList{"10.0.0.1:5447", "10.0.0.1:5445", "10.0.0.2:5447", "10.0.0.2:5445"}));

    network.sent.clear();
    AddServer(w, "old row");
    Search(w);
    // A search starts with an empty list but for the favourites, each with its row, waiting.
    ASSERT_EQ(Rows(w), 2);
    EXPECT_EQ(Row(w, 0),
              (QStringList{"Alpha", "ждём ответа…", "", "", "", "", "", "", "10.0.0.1"}));
    EXPECT_EQ(Row(w, 1)[0], "Beta");
    EXPECT_EQ(Row(w, 1)[8], "beta.lan");
    network.answerLookUps();
    EXPECT_EQ(Targets(network), (QStringList{"10.0.0.5:5447", "10.0.0.5:5445", "10.0.0.1:5447",
                                             "10.0.0.1:5445", "10.0.0.2:5447", "10.0.0.2:5445"}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(DiscoveryWindowTest, ANetworkSearchSweepsTheBroadcastAndEverySegmentButNotTheAddress) {
    writeSettings(
        "IsFoundByIP=0\r\n[GameSettings]\r\nHostClient=10.9.9.9\r\nGameServerPort=05445\r\n"
        "[LocalNetSegments]\r\nSegm_192.168.1.x=192.168.1.x\r\nSegm_10.0.0.x=10.0.0.x\r\n");
    TForm1& w = start();
    EXPECT_EQ(Items(*w.lst4), (QStringList{"192.168.1.x", "10.0.0.x"}));
    EXPECT_TRUE(network.sent.empty()) << "no favourites, nothing at start-up";
    Search(w);
    EXPECT_LT(network.sent.size(), 509u) << "the window goes on between batches of sends";
    ASSERT_TRUE(QTest::qWaitFor([&] { return network.sent.size() >= 509; }, 1000));
    const QStringList targets = Targets(network).mid(0, 509);
    ASSERT_EQ(targets.size(), 1 + 254 * 2) << "port 05445 is 5445: one datagram per target";
    EXPECT_EQ(targets[0], "255.255.255.255:5445");
    EXPECT_EQ(targets[1], "192.168.1.1:5445");
    EXPECT_EQ(targets[254], "192.168.1.254:5445");
    EXPECT_EQ(targets[255], "10.0.0.1:5445");
    EXPECT_FALSE(targets.contains("10.9.9.9:5445"));
}

TEST_F(DiscoveryWindowTest, RepliesAreListedUpdatedAndPingedWithoutWaiting) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    Search(w);
    w.btn9->setEnabled(false);  // as in parameters mode
    network.receive(
        ServerReplyBytes({"Zulu", "mp_pool", "1.0", "3", "32", "ah", "ah", "1", "1", "5445"}),
        "10.0.0.1", 5445);
    ASSERT_EQ(Rows(w), 1);
    EXPECT_EQ(Row(w, 0),
              (QStringList{"Zulu", "mp_pool", "1.0", "3/32", "ah", "1", "5445", "", "10.0.0.1"}))
        << "listed at once; the ping comes when its echo does";
    const QModelIndex zulu = w.lv1->model()->index(0, 0);
    EXPECT_EQ(zulu.data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_TRUE(zulu.flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(zulu.siblingAtColumn(5).data(Qt::TextAlignmentRole), Qt::AlignCenter);
    EXPECT_TRUE(w.btn9->isEnabled());
    EXPECT_EQ(network.echoedTo, std::vector<QString>{"10.0.0.1"});

    // A second reply of the same server updates the row; a short reply leaves empty what it
    // does not reach.
    network.receive(ServerReplyBytes({"Zulu", "mp_bath", "1.1", "4", "16"}), "10.0.0.1", 5445);
    EXPECT_EQ(Rows(w), 1);
    EXPECT_EQ(Row(w, 0),
              (QStringList{"Zulu", "mp_bath", "1.1", "4/16", "", "", "", "", "10.0.0.1"}));
    network.answerEcho(1, 7);
    network.answerEcho(0, 2500);  // the echo of the earlier update comes late: not shown
    EXPECT_EQ(Row(w, 0)[ServerListModel::Ping], "7");

    network.receive(ServerReplyBytes({"alpha", "m", "v", "1", "2", "dm", "dm", "0", "1", "5447"}),
                    "10.0.0.3");
    network.receive(ServerReplyBytes({"Alpha", "m", "v", "1", "2", "dm", "dm", "0", "1", "5447"}),
                    "10.0.0.4");
    const QStringList hosts = ShownColumn(w, ServerListModel::Host);
    ASSERT_EQ(hosts.size(), 3) << "names that differ in letter case are two servers";
    for (int i = 1; i < hosts.size(); ++i) {
        EXPECT_LE(QString::localeAwareCompare(hosts[i - 1], hosts[i]), 0) << "sorted by Host";
    }

    network.answerEchoes(3000);  // no echo came back in time
    for (int i = 0; i < Rows(w); ++i) {
        const QString ping = Row(w, i)[ServerListModel::Ping];
        if (hosts[i] == "Zulu") {
            EXPECT_EQ(ping, "7");
            continue;
        }
        // The query's own round trip, marked: the fake network answers at once, which a slow
        // build (the sanitizers') measures as a millisecond or so.
        bool number = false;
        EXPECT_TRUE(ping.startsWith('~') && ping.mid(1).toInt(&number) < 50 && number)
            << hosts[i].toStdString() << ": " << ping.toStdString();
    }
}

TEST_F(DiscoveryWindowTest, WhatIsNotAReplyToOurQueryListsNothing) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    Search(w);
    w.btn9->setEnabled(false);
    for (const QByteArray& datagram : {QByteArray(), QByteArray("\x00\xFB\xD8\x07\x01", 5), Query(),
                                       QByteArray("hello world")}) {
        network.receive(datagram, "10.0.0.1");
    }
    EXPECT_EQ(Rows(w), 0);
    EXPECT_TRUE(network.echoedTo.empty());
    EXPECT_FALSE(w.btn9->isEnabled());
}

// Where no echo can be sent the cell shows the query's round trip, marked, and where that is not
// known either (a reply to a send that has not left) it says so.
TEST_F(DiscoveryWindowTest, WhereNoEchoCanBeSentThePingCellSaysSo) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    network.canEcho = false;
    TForm1& w = start();
    Search(w);
    QByteArray untimed =
        ServerReplyBytes({"Alpha", "m", "v", "1", "2", "dm", "dm", "0", "1", "5447"});
    untimed[4] = 3;  // the third send's answer: it has not left yet
    network.receive(untimed, "10.0.0.1");
    ASSERT_EQ(Rows(w), 1);
    EXPECT_EQ(Row(w, 0)[ServerListModel::Ping], "н/д") << "in the window's language";
    EXPECT_EQ(Row(w, 0)[ServerListModel::Address], "10.0.0.1") << "every cell is there";
    network.receive(ServerReplyBytes({"Bravo", "m", "v", "1", "2", "dm", "dm", "0", "1", "5447"}),
                    "10.0.0.2");
    ASSERT_EQ(Rows(w), 2);
    EXPECT_TRUE(Row(w, 1)[ServerListModel::Ping].startsWith("~"))
        << "timed from the broadcast it answers";
}

// A reply is listed, and its sender pinged, only while a search or a refresh of ours waits for
// replies: anyone can send a datagram from any address, and each listed one costs an echo.
TEST_F(DiscoveryWindowTest, RepliesComeOnlyWhileAQueryOfOursWaitsForThem) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    const QByteArray reply = ServerReplyBytes({"Stray", "m", "v", "1", "2"});
    network.receive(reply, "192.0.2.9");
    EXPECT_EQ(Rows(w), 0) << "no search, no refresh: nobody asked";
    EXPECT_TRUE(network.echoedTo.empty());
    Search(w);
    network.receive(reply, "192.0.2.9");
    EXPECT_EQ(Rows(w), 1);
    EXPECT_EQ(network.echoedTo.size(), 1u);
}

// A round of single targets (the typed address, the favourites) takes a reply only from an
// address and port it asked, so that nobody off the path can put a row in the list or have the
// launcher ping an address of its choice; only the broadcast takes what any server sends, on a
// port it asked.
TEST_F(DiscoveryWindowTest, OnlyWhomARoundAskedMayAnswer) {
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=10.0.0.5\r\nGameServerPort=5447\r\n"
        "[ServerTabs]\r\n10.0.0.9:5500=10.0.0.9:5500\r\n");
    TForm1& w = start();
    Search(w);
    const auto reply = [](const QString& host) {
        return ServerReplyBytes({host, "m", "v", "1", "2", "dm", "dm", "0", "1", "5445"});
    };
    const struct {
        const char* from;
        quint16 port;
        const char* why;
    } strangers[] = {
        {"10.0.0.6", 5447, "an address nobody asked"},
        {"10.0.0.5", 6000, "the typed address, from a port it was not asked on"},
        {"10.0.0.9", 5447, "the favourite is asked on its own port alone"},
    };
    for (const auto& stranger : strangers) {
        network.receive(reply("Stranger"), stranger.from, stranger.port);
        EXPECT_EQ(Rows(w), 1) << stranger.why << ": only the favourite's waiting row";
    }
    EXPECT_TRUE(network.echoedTo.empty()) << "nobody was pinged";
    network.receive(reply("Typed"), "10.0.0.5", 5445);
    network.receive(reply("Own port"), "10.0.0.9", 5500);
    EXPECT_EQ(ShownColumn(w, ServerListModel::Host), (QStringList{"Own port", "Typed"}));
    EXPECT_EQ(network.echoedTo, (std::vector<QString>{"10.0.0.5", "10.0.0.9"}));

    // The network search's broadcast: any server answers it, from a port it was asked on.
    w.rb7->setChecked(true);
    Search(w);
    network.receive(reply("On the network"), "10.0.0.6", 5447);
    network.receive(reply("Elsewhere"), "10.0.0.7", 6000);
    EXPECT_EQ(ShownColumn(w, ServerListModel::Host).filter("On the network").size(), 1);
    EXPECT_TRUE(ShownColumn(w, ServerListModel::Host).filter("Elsewhere").isEmpty());
}

TEST(QueryRoundTest, NamesWaitForNobodyAndRepliesAreAwaitedWhileTheRoundRunsAndAWhileAfter) {
    FakeNetwork network;
    discovery::SendPacer pacer;
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    discovery::QueryRound round(network, pacer, nullptr, [&now] { return now; });
    EXPECT_FALSE(round.awaitsReplies()) << "nothing sent yet";
    round.start(discovery::QueryTargets({"10.0.0.1", "server.lan", "10.0.0.3"}, "5445"));
    ASSERT_EQ(network.sent.size(), 2u) << "the addresses go out while the name is looked up";
    EXPECT_EQ(network.sent[1].to, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(network.sent[0].bytes.toStdString(), discovery::QueryOfAttempt(0));
    network.names[QStringLiteral("server.lan")] = QStringLiteral("10.0.0.2");
    network.answerLookUps();
    ASSERT_EQ(network.sent.size(), 3u);
    EXPECT_EQ(network.sent[2].to, QStringLiteral("10.0.0.2"));
    now += std::chrono::milliseconds(42);
    const auto answer =
        round.claim(QHostAddress(QStringLiteral("10.0.0.2")).toIPv4Address(), 5445, 0);
    EXPECT_EQ(answer.targets, std::vector<std::size_t>{1});
    EXPECT_EQ(answer.roundTrip, std::chrono::milliseconds(42));
    now += std::chrono::seconds(60);
    EXPECT_TRUE(round.awaitsReplies()) << "the round still runs: its retries are due";
    round.stop();
    EXPECT_FALSE(round.running());
    EXPECT_FALSE(round.awaitsReplies()) << "stopped, and its last send long ago";

    round.start(discovery::QueryTargets({"10.0.0.1"}, "5445"));
    round.stop();
    now += discovery::QueryRound::kReplyWait - std::chrono::milliseconds(1);
    EXPECT_TRUE(round.awaitsReplies());
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(round.awaitsReplies()) << "the last query was sent long enough ago";
}

// A typed name that does not resolve is said in the error box, in the window's language; the
// favourites after it are queried all the same. A GameSpy port that is no port stops the search
// before anything is sent.
TEST_F(DiscoveryWindowTest, ADeadTypedNameIsSaidAndTheFavouritesAreStillQueried) {
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=nowhere.invalid\r\n"
        "GameServerPort=5445\r\n[ServerTabs]\r\nAlpha=10.0.0.1\r\n");
    TForm1& w = start();
    network.sent.clear();
    AddServer(w, "old row");
    Search(w);
    EXPECT_EQ(Targets(network), QStringList{"10.0.0.1:5445"}) << "the name waits for nobody";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "the window goes on while the name is looked up";
    network.answerLookUps();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.errors.isEmpty(); }, 1000));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Имя «nowhere.invalid» не найдено"))
        << dialogs.errors[0].toStdString();
    network.receive(ServerReplyBytes({"Alpha", "m", "v", "1", "2"}), "10.0.0.1");
    EXPECT_EQ(Rows(w), 1);
    EXPECT_EQ(Row(w, 0)[1], "m") << "the favourite answered and is listed";

    w.edt14->setText("port");
    w.edt18->setText("10.0.0.9");
    dialogs.errors.clear();
    network.sent.clear();
    Search(w);
    EXPECT_EQ(dialogs.errors, QStringList{"«port» — не целое число."});
    EXPECT_TRUE(network.sent.empty());
    EXPECT_EQ(Rows(w), 1) << "nothing changed";
}

// Another launcher (of another program folder) holds the query port: the window still starts
// whole, the search is off, and its controls say why, in the window's language.
TEST_F(DiscoveryWindowTest, APortAlreadyTakenLeavesTheSearchOffAndStartUpGoesOn) {
    copyShipped("english.lang");
    writeSettings(
        "UseFoundResults=1\r\n[GameSettings]\r\nServerName=x\r\nHost=h\r\nGameServerPort=5445\r\n"
        "[ServerTabs]\r\nAlpha=10.0.0.1\r\n");
    network.portTaken = true;
    TForm1& w = start();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(w.edt1->text(), "x");
    EXPECT_EQ(w.edt4->text(), "h") << "the rows after the port's are filled";
    EXPECT_EQ(Items(*w.lst5), QStringList{"Alpha \u2014 10.0.0.1"}) << "and the favourites listed";
    EXPECT_TRUE(network.sent.empty());
    const QString off =
        "UDP-порт 5446 занят другой программой, поэтому поиск серверов не работает. "
        "Закройте её и запустите Velmora снова. (The bound address is already in use)";
    EXPECT_FALSE(w.btn9->isEnabled());
    EXPECT_EQ(w.btn9->toolTip(), off);
    EXPECT_FALSE(w.btnRefresh->isEnabled());
    EXPECT_FALSE(w.seFavouritesRefresh->isEnabled());
    EXPECT_FALSE(w.lblServerListNote->isHidden());
    EXPECT_EQ(w.lblServerListNote->text(), off);

    w.rb9->setChecked(true);
    w.rb8->setChecked(true);
    EXPECT_FALSE(w.btn9->isEnabled()) << "the connect mode does not turn it back on";
    w.cbb4->setCurrentIndex(w.cbb4->findText("English"));
    emit w.cbb4->activated(w.cbb4->currentIndex());
    EXPECT_TRUE(w.btn9->toolTip().startsWith("UDP port 5446 is held by another program"))
        << w.btn9->toolTip().toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(DiscoveryWindowTest, FavouritesComeFromTheTickedRowsAndLeaveByTheirAddress) {
    writeSettings("");
    TForm1& w = start();
    // Host names whose order is the same in every locale's comparison.
    Tick(w, AddServer(w, {"Alpha", "0", "5445", "10.0.0.1"}));
    Tick(w, AddServer(w, {"b=a", "0", "5445", "10.0.0.2"}));
    AddServer(w, {"Gamma", "0", "5445", "10.0.0.3"});
    w.btn12->click();
    w.btn12->click();  // the same servers again: the entries are replaced, the lines added
    EXPECT_EQ(Addresses(*w.lst5), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(Items(*w.lst5)[1], "b=a \u2014 10.0.0.2") << "each with the server's name";
    Lines entries;
    IniReadSectionValues(settings(), "ServerTabs", entries);
    EXPECT_EQ(entries, (Lines{"Alpha~0@10.0.0.1=10.0.0.1", "~623D61@10.0.0.2=10.0.0.2"}));

    w.lst5->setCurrentRow(2);
    w.btn13->click();
    EXPECT_EQ(Addresses(*w.lst5), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.2"}));
    IniReadSectionValues(settings(), "ServerTabs", entries);
    EXPECT_EQ(entries, Lines{"~623D61@10.0.0.2=10.0.0.2"});
    EXPECT_EQ(Items(*w.lst6), (QStringList{"Alpha~0@10.0.0.1", "~623D61@10.0.0.2"}))
        << "the keys looked at";

    start();  // a restart shows what the file holds
    EXPECT_EQ(Items(*form->lst5), QStringList{"b=a \u2014 10.0.0.2"}) << "the name from its key";
}

TEST_F(DiscoveryWindowTest, FavouritesWhoseNamesDifferOnlyInLetterCaseStayApart) {
    // An older file keeps a name with capitals as it stands, among others.
    writeSettings(
        "[GameSettings]\r\nGameServerPort=5445\r\n"
        "[ServerTabs]\r\nfirst=10.0.0.9\r\nArena=10.0.0.1\r\n~41=10.0.0.8\r\n");
    TForm1& w = start();
    const std::map<QString, std::string> keys = {
        {"arena", "arena"},
        {"ARENA", "ARENA~0.1.2.3.4"},
        {"Arena", "Arena~0"},
        {"Арена", "\xC0\xF0\xE5\xED\xE0~0"},
        {"АРЕНА", "\xC0\xD0\xC5\xCD\xC0~0.1.2.3.4"},
    };
    int address = 0;
    for (const auto& [name, key] : keys) {
        Tick(w, AddServer(w, {name, "0", "5445", QString("10.0.1.%1").arg(address++)}));
    }
    w.btn12->click();
    // The older entry takes today's key in its place and keeps its address; the new ones
    // follow in the list's order, which is the locale's.
    Lines expected = {"first=10.0.0.9", "Arena~0=10.0.0.1", "~41=10.0.0.8"};
    for (int i = 0; i < Rows(w); ++i) {
        const QStringList row = Row(w, i);
        const std::string address = row[8].toStdString();
        if (row[8].startsWith("10.0.1.")) {  // not the favourites' rows, waiting for replies
            expected.push_back(keys.at(row[0]) + "@" + address + "=" + address);
        }
    }
    Lines entries;
    IniReadSectionValues(settings(), "ServerTabs", entries);
    EXPECT_EQ(entries, expected);

    start();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    QStringList addresses;
    for (const auto& entry : expected) {
        addresses << QString::fromStdString(TextAfter("=", entry));
    }
    EXPECT_EQ(Addresses(*form->lst5), addresses);
}

// Servers that report the same name are favourites of their own, in the file too: a restart
// shows both, and removing one leaves the other.
TEST_F(DiscoveryWindowTest, FavouritesOfOneNameKeepAnEntryEach) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    Tick(w, AddServer(w, {"Twin", "0", "5445", "10.0.0.1"}));
    Tick(w, AddServer(w, {"Twin", "0", "5445", "10.0.0.2"}));
    w.btn12->click();
    EXPECT_EQ(Items(*w.lst5), (QStringList{"Twin \u2014 10.0.0.1", "Twin \u2014 10.0.0.2"}));
    start();
    EXPECT_EQ(Items(*form->lst5), (QStringList{"Twin \u2014 10.0.0.1", "Twin \u2014 10.0.0.2"}));
    form->lst5->setCurrentRow(0);
    form->btn13->click();
    EXPECT_EQ(Items(*form->lst5), QStringList{"Twin \u2014 10.0.0.2"});
    start();
    EXPECT_EQ(Items(*form->lst5), QStringList{"Twin \u2014 10.0.0.2"});
}

// A server that an earlier version kept under its name alone is kept once when it is added again.
TEST_F(DiscoveryWindowTest, AFavouriteOfAnEarlierVersionAddedAgainIsKeptOnce) {
    writeSettings(
        "[GameSettings]\r\nGameServerPort=5445\r\n[ServerTabs]\r\nAlpha=10.0.0.1\r\n"
        "Alpha~0@10.0.0.2=10.0.0.2\r\nBeta=10.0.0.1\r\n");
    TForm1& w = start();
    Tick(w, AddServer(w, {"Alpha", "0", "5445", "10.0.0.1"}));
    w.btn12->click();
    Lines entries;
    IniReadSectionValues(settings(), "ServerTabs", entries);
    EXPECT_EQ(entries,
              (Lines{"Alpha~0@10.0.0.2=10.0.0.2", "Beta~0=10.0.0.1", "Alpha~0@10.0.0.1=10.0.0.1"}))
        << "another address, or another name at the address, is another server";
}

// A typed favourite is an address or a host name, with the port it answers queries on if the
// player gives one; anything else is refused where it is typed, naming the field, so that it can
// never stop a search.
TEST_F(DiscoveryWindowTest, ATypedFavouriteIsCheckedAndAPortItCarriesIsItsQueryPort) {
    writeSettings("[GameSettings]\r\nGameServerPort=5447\r\n");
    TForm1& w = start();
    for (const char* refused : {"1.2.3.4:", "two words", "1.2.3.4:99999"}) {
        dialogs.messages.clear();
        w.edtFavouriteAddress->setText(refused);
        w.btnAddFavouriteAddress->click();
        ASSERT_EQ(dialogs.messages.size(), 1) << refused;
        EXPECT_TRUE(dialogs.messages[0].startsWith(w.edtFavouriteAddress->accessibleName() + ":"))
            << dialogs.messages[0].toStdString();
        EXPECT_EQ(w.edtFavouriteAddress->text(), refused) << "kept, to be mended";
    }
    EXPECT_EQ(w.lst5->count(), 0);
    EXPECT_EQ(read("ServerTabs", "1.2.3.4:"), "<absent>");
    dialogs.messages.clear();
    for (const char* typed : {"1.2.3.4:5450", "10.0.0.9"}) {
        w.edtFavouriteAddress->setText(typed);
        w.btnAddFavouriteAddress->click();
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(Items(*w.lst5), (QStringList{"1.2.3.4:5450", "10.0.0.9"}));

    network.sent.clear();
    start();  // the favourites are queried at start-up: the typed port alone, then the next one
    EXPECT_EQ(Targets(network), (QStringList{"1.2.3.4:5450", "10.0.0.9:5447", "10.0.0.9:5445"}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(DiscoveryWindowTest, SegmentsAreAddedAsTypedAndRemovedWithEveryEqualEntry) {
    writeSettings("[LocalNetSegments]\r\nOld=10.0.0.x\r\n");
    TForm1& w = start();
    w.rb7->setChecked(true);
    w.btn10->click();  // an empty edit adds nothing
    w.edt19->setText("192.168.1.x");
    w.btn10->click();
    w.btn10->click();
    w.edt19->setText("10.0.0.x");
    w.btn10->click();
    EXPECT_EQ(Items(*w.lst4), (QStringList{"10.0.0.x", "192.168.1.x", "192.168.1.x", "10.0.0.x"}));
    Lines entries;
    IniReadSectionValues(settings(), "LocalNetSegments", entries);
    EXPECT_EQ(entries,
              (Lines{"Old=10.0.0.x", "Segm_192.168.1.x=192.168.1.x", "Segm_10.0.0.x=10.0.0.x"}));

    w.lst4->setCurrentRow(3);
    w.btn11->click();
    IniReadSectionValues(settings(), "LocalNetSegments", entries);
    EXPECT_EQ(entries, Lines{"Segm_192.168.1.x=192.168.1.x"}) << "both entries with that value";
    EXPECT_EQ(Items(*w.lst4), (QStringList{"10.0.0.x", "192.168.1.x", "192.168.1.x"}));
    w.lst4->setCurrentRow(-1);
    w.btn11->click();  // nothing highlighted: nothing removed
    EXPECT_EQ(w.lst4->count(), 3);
}

}  // namespace
}  // namespace velmora::test
