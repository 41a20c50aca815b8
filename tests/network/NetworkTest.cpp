// The server search over real sockets, in a network namespace of the test's own (see
// in-namespace.sh): test game servers on 127.0.0.x answer the window's queries, and the kernel
// answers its echoes.
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeView>

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "NetworkFixture.h"
#include "app/UiText.h"
#include "discovery/ServerQuery.h"
#include "discovery/SystemNetwork.h"
#include "platform/EchoSocket.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The GameSpy port of the searches that take replies from a ReplySender: the broadcast is asked
// on it, and the test servers answer on 5445.
constexpr unsigned short kSenderPort = 5447;

// A socket on one address and query port of the test servers that sends the window replies of
// many servers at once, each under its host name and reporting a game port of its own.
class ReplySender {
public:
    explicit ReplySender(const std::string& from) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_port = htons(kSenderPort);
        ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
        to_.sin_family = AF_INET;
        to_.sin_port = htons(5446);
        ::inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
    }
    ~ReplySender() { ::close(fd_); }
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;

    void send(const std::string& hostname, int gamePort) const {
        GameSpyServer::Server server;
        server.hostname = hostname;
        server.hostPort = std::to_string(gamePort);
        const std::string reply = GameSpyReply(server, "\xFB\xD8\x07\x01");
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
                 sizeof to_);
    }

private:
    int fd_ = -1;
    sockaddr_in to_{};
};

// Replies sent as fast as a socket goes, until stopped or for at most 15 seconds, from one address
// of the test servers and under a few thousand host names, so that the window updates rows and
// pings them all the time.
class Flood {
public:
    explicit Flood(const std::string& from) : sender_(from) {
        thread_ = std::thread([this] { send(); });
    }
    ~Flood() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // Whether it is still sending: it has been neither stopped nor run out of time.
    bool sending() const { return !done_; }

private:
    void send() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (int i = 0; !stop_ && std::chrono::steady_clock::now() < end; ++i) {
            sender_.send("Flood " + std::to_string(i % 3000), 10000 + i % 3000);
        }
        done_ = true;
    }

    ReplySender sender_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Sends `count` replies at once from that address of the test servers, each under its own host
// name: `prefix` and its number.
void SendReplies(const std::string& from, const std::string& prefix, int firstPort, int count) {
    const ReplySender sender(from);
    for (int i = 0; i < count; ++i) {
        sender.send(prefix + std::to_string(i), firstPort + i);
    }
}

TEST_F(NetworkTest, AnAddressSearchListsTheServerWithEveryCellAndItsPing) {
    servers.add("127.0.0.5", Named("Arena"));
    servers.add("127.0.0.6", Named("Not asked"));
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=127.0.0.5\r\nGameServerPort=5445\r\n");
    TForm1& w = startOnTheNetwork();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    Search(w);
    ASSERT_TRUE(waitForRows(1));
    ASSERT_TRUE(waitForPings());
    const QStringList row = rows().at(0);
    EXPECT_EQ(row.mid(0, 7), (QStringList{"Arena", "mp_pool", "1.0", "3/32", "dm", "0", "5445"}));
    bool isNumber = false;
    EXPECT_LT(row[7].toInt(&isNumber), 3000) << row[7].toStdString();
    EXPECT_TRUE(isNumber) << row[7].toStdString();
    EXPECT_EQ(row[8], "127.0.0.5");
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(servers.queriesTo("127.0.0.5"), 1) << "GameServerPort 5445: one datagram";
}

TEST_F(NetworkTest, ANetworkSearchFindsServersOnSeveralAddressesAndThroughTheBroadcast) {
    servers.add("127.0.0.5", Named("Alpha"));
    servers.add("127.0.0.77", Named("Beta"));
    auto hidden = Named("Broadcast only");
    hidden.answersBroadcast = true;
    servers.add("127.0.1.9", hidden);  // outside the segment: only the broadcast reaches it
    writeSettings(
        "IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5445\r\n"
        "[LocalNetSegments]\r\nSegm_127.0.0.x=127.0.0.x\r\n");
    TForm1& w = startOnTheNetwork();
    Search(w);
    ASSERT_TRUE(waitForRows(3)) << rows().size();
    ASSERT_TRUE(waitForPings());
    QStringList found;
    for (const auto& row : rows()) {
        found << row[0] + " " + row[8];
    }
    found.sort();
    EXPECT_EQ(found,
              (QStringList{"Alpha 127.0.0.5", "Beta 127.0.0.77", "Broadcast only 127.0.1.9"}));
    EXPECT_EQ(servers.queriesTo("255.255.255.255"), 1);
}

// Two servers that report the same name are two rows, each joined at its own address; a server
// that answers on both query ports is one.
TEST_F(NetworkTest, TwoServersWithOneHostNameGiveTwoRowsAndOneServerOnTwoPortsOne) {
    servers.add("127.0.0.5", Named("Twin"));
    auto other = Named("Twin");
    other.map = "mp_bath";
    servers.add("127.0.0.6", other);
    GameSpyServer secondPort(5447);
    secondPort.add("127.0.0.5", Named("Twin"));
    writeSettings(
        "IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5447\r\n"
        "[LocalNetSegments]\r\nSegm_127.0.0.x=127.0.0.x\r\n");
    TForm1& w = startOnTheNetwork();
    Search(w);
    ASSERT_TRUE(waitForRows(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return servers.queriesTo("127.0.0.254") == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondPort.queriesTo("127.0.0.5") == 1; }, 5000));
    QTest::qWait(200);
    QStringList found;
    for (const auto& row : rows()) {
        found << row[0] + " " + row[1] + " " + row[8];
    }
    found.sort();
    EXPECT_EQ(found, (QStringList{"Twin mp_bath 127.0.0.6", "Twin mp_pool 127.0.0.5"}));
}

TEST_F(NetworkTest, AFavouriteIsQueriedAtStartUpAndByEverySearch) {
    servers.add("127.0.0.5", Named("Typed"));
    servers.add("127.0.0.7", Named("Favourite"));
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=127.0.0.5\r\nGameServerPort=5445\r\n"
        "[ServerTabs]\r\nFavourite=127.0.0.7\r\n");
    TForm1& w = startOnTheNetwork();
    // The favourite's row stands from the start of a round; its reply fills the map cell.
    ASSERT_TRUE(waitForRows(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows()[0][1] == "mp_pool"; }, 5000));
    EXPECT_EQ(rows()[0][0], "Favourite");
    EXPECT_EQ(servers.queriesTo("127.0.0.7"), 1);
    Search(w);
    ASSERT_TRUE(waitForRows(2));
    // The typed server's reply can be read before the test server has counted the favourite's
    // second query, which left after it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return servers.queriesTo("127.0.0.7") == 2; }, 5000))
        << servers.queriesTo("127.0.0.7");
    EXPECT_EQ(servers.queriesTo("127.0.0.5"), 1);
}

TEST_F(NetworkTest, AnUnresolvableTypedNameIsSaidAndTheFavouriteIsListedAllTheSame) {
    servers.add("127.0.0.5", Named("Arena"));
    servers.add("127.0.0.7", Named("Favourite"));
    writeSettings(
        "IsFoundByIP=1\r\n[GameSettings]\r\nHostClient=127.0.0.5\r\nGameServerPort=5445\r\n"
        "[ServerTabs]\r\nFavourite=127.0.0.7\r\n");
    TForm1& w = startOnTheNetwork();
    ASSERT_TRUE(waitForRows(1));
    w.edt18->setText("nowhere.invalid");
    Search(w);
    ASSERT_EQ(w.lv1->model()->rowCount(), 1) << "the favourite's row, from the start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.errors.isEmpty(); }, 30000));
    EXPECT_TRUE(dialogs.errors[0].contains("nowhere.invalid")) << dialogs.errors[0].toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows()[0][1] == "mp_pool"; }, 5000));
    EXPECT_EQ(rows()[0][0], "Favourite");
    EXPECT_EQ(servers.queriesTo("127.0.0.7"), 2) << "at start-up and by the search";
}

// Servers on the Internet (the documentation range, in the namespace) behind a network that
// loses queries: every server that kept one of its three queries is listed, the others keep
// their rows and say so, and the queries leave no faster than the setting allows.
TEST_F(NetworkTest, LostQueriesAreSentAgainAndQueriesToTheInternetArePaced) {
    using namespace std::chrono_literals;
    const GameSpyServer::Conditions lossy{0.3, 20ms, 60ms, 7};
    servers.setConditions(lossy);
    std::string favourites;
    int listable = 0;
    int retried = 0;
    for (int i = 1; i <= 40; ++i) {
        const std::string address = "198.51.100." + std::to_string(i);
        servers.add(address, Named("Server " + std::to_string(i)));
        favourites += "S" + std::to_string(i) + "=" + address + "\r\n";
        bool kept = false;
        for (int query = 1; query <= 3; ++query) {
            kept = kept || !GameSpyServer::Dropped(lossy, address, query);
        }
        listable += kept ? 1 : 0;
        retried += kept && GameSpyServer::Dropped(lossy, address, 1) ? 1 : 0;
    }
    ASSERT_GT(retried, 5) << "the seed loses first queries";
    writeSettings(
        "QueriesPerSecond=50\r\n[GameSettings]\r\nGameServerPort=5445\r\n[ServerTabs]\r\n" +
        favourites);
    TForm1& w = startOnTheNetwork();  // the favourites are asked at start-up
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.lblStatus->text().startsWith("Серверов"); }, 15000))
        << w.lblStatus->text().toStdString();
    int listed = 0;
    int silent = 0;
    for (const auto& row : rows()) {
        listed += row[1] == "mp_pool" ? 1 : 0;
        silent += row[1].startsWith("нет ответа") ? 1 : 0;
    }
    EXPECT_EQ(listed, listable);
    EXPECT_EQ(silent, 40 - listable);
    EXPECT_EQ(rows().size(), 40);

    const auto arrivals = servers.arrivals();
    std::map<std::string, int> perServer;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        ++perServer[arrivals[i].to];
        const auto inSecond =
            std::count_if(arrivals.begin() + static_cast<long>(i), arrivals.end(),
                          [&](const auto& a) { return a.at - arrivals[i].at < 1s; });
        // The server's thread stamps each query as it gets it, and a busy machine can hold it
        // for some tens of milliseconds: a few more than the rate may then share a second.
        ASSERT_LE(inSecond, 50 + 5) << "at arrival " << i;
    }
    // The first round of 40, one every 10 ms at most: not a burst.
    ASSERT_GE(arrivals.size(), 40u);
    EXPECT_GE(arrivals[39].at - arrivals[0].at, 350ms);
    for (const auto& [address, queries] : perServer) {
        EXPECT_LE(queries, 3) << address;
        if (!GameSpyServer::Dropped(lossy, address, 1)) {
            EXPECT_EQ(queries, 1) << address << " answered the first query";
        }
    }
}

TEST_F(NetworkTest, APortAlreadyTakenLeavesTheSearchOffAndStartUpGoesOn) {
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(5446);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    writeSettings("[GameSettings]\r\nServerName=x\r\nHost=h\r\n");
    TForm1& w = startOnTheNetwork();
    ::close(taken);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(w.btn9->toolTip().contains("5446")) << w.btn9->toolTip().toStdString();
    EXPECT_FALSE(w.btn9->isEnabled());
    EXPECT_EQ(w.edt4->text(), "h");
}

TEST_F(NetworkTest, ADatagramLongerThanAReplyCanBeIsDropped) {
    auto huge = Named("Huge");
    huge.padding = 9000;
    servers.add("127.0.0.5", huge);
    servers.add("127.0.0.6", Named("Plain"));
    writeSettings(
        "IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5445\r\n"
        "[LocalNetSegments]\r\nSegm_127.0.0.x=127.0.0.x\r\n");
    TForm1& w = startOnTheNetwork();
    Search(w);
    ASSERT_TRUE(waitForRows(1));
    QTest::qWait(300);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0][0], "Plain");
}

TEST_F(NetworkTest, TickingAListedServerAndConnectingWritesTheClientScriptForIt) {
    servers.add("127.0.0.5", Named("Arena"));
    fs::create_directories(folder / "game" / "bin");
    writeSettings(
        "IsFoundByIP=1\r\nUseFoundResults=1\r\nBatNameClient=client.bat\r\nGameDirectory=" +
        (folder / "game").string() +
        "\r\n[GameSettings]\r\nHostClient=127.0.0.5\r\nGameServerPort=5445\r\n"
        "ClientName=Ivan\r\n");
    TForm1& w = startOnTheNetwork();
    Search(w);
    ASSERT_TRUE(waitForRows(1));
    w.lv1->model()->setData(w.lv1->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    w.btn7->click();
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(ReadBytes(folder / "game" / "bin" / "client.bat"),
              "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start "
              "client(127.0.0.5/name=Ivan/port=5445)\r\n");
}

TEST_F(NetworkTest, AFloodOfRepliesLeavesTheWindowAnsweringAndClosing) {
    writeSettings("[GameSettings]\r\nGameServerPort=" + std::to_string(kSenderPort) + "\r\n");
    TForm1& w = startOnTheNetwork();
    w.show();
    int handled = 0;
    QObject::connect(&systemNetwork, &discovery::Network::datagramReceived, &w,
                     [&handled] { ++handled; });
    Search(w);  // replies are listed while a search waits for them
    Flood flood("127.0.0.5");
    ASSERT_TRUE(waitForRows(100)) << "the flood reaches the window";

    // Whatever else waits in the event loop is handled between a few batches of replies, not
    // after the whole queue: a batch holds the loop for some milliseconds, a few hundred replies.
    constexpr int kAFewBatches = 20000;
    bool answered = false;
    const int before = handled;
    QTimer::singleShot(0, &w, [&] { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
    EXPECT_LT(handled - before, kAFewBatches) << "the window answered only after the queue";
    EXPECT_TRUE(flood.sending());

    // The echoes' replies were read as they came: every server, which the kernel answers for,
    // shows its round-trip time, not the wait of an echo whose reply was never read.
    flood.stop();
    ASSERT_TRUE(waitForPings());
    for (const auto& row : rows()) {
        EXPECT_NE(row[7], "3000") << row[0].toStdString();
    }

    Flood again("127.0.0.5");
    const int beforeClose = handled;
    QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 20000));
    EXPECT_LT(handled - beforeClose, kAFewBatches) << "closed only after the queue";
    EXPECT_TRUE(again.sending());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// On a busy machine a batch of replies is cut short and the rest waits for the next turn of the
// event loop; the socket must still be read after that, for the rest of this search and for the
// next one.
TEST_F(NetworkTest, RepliesAreStillReadAfterABatchWasCutShort) {
    writeSettings("[GameSettings]\r\nGameServerPort=" + std::to_string(kSenderPort) + "\r\n");
    TForm1& w = startOnTheNetwork();
    // A slow window: each reply takes a few milliseconds, so a batch ends after a few of them.
    QObject::connect(&systemNetwork, &discovery::Network::datagramReceived, &w,
                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    Search(w);  // replies are listed while a search waits for them
    for (const int burst : {1, 2, 3}) {
        SendReplies("127.0.0.5", "Burst " + std::to_string(burst) + " server ", 20000 + 100 * burst,
                    40);
        ASSERT_TRUE(waitForRows(40 * burst))
            << "burst " << burst << ": " << w.lv1->model()->rowCount() << " rows";
    }
}

// The echo sockets themselves: each kind gets its replies.
TEST(EchoSocketTest, BothKindsOfSocketGetTheirReplies) {
    for (const auto kind : {platform::EchoSocketKind::Datagram, platform::EchoSocketKind::Raw}) {
        auto socket = platform::OpenEchoSocket(kind);
        ASSERT_TRUE(socket) << static_cast<int>(kind);
        ASSERT_TRUE(socket->send("127.0.0.9", 7));
        ASSERT_TRUE(socket->send("127.0.0.10", 8));
        std::vector<std::uint16_t> replies;
        for (int round = 0; round < 20 && replies.size() < 2; ++round) {
            pollfd ready{socket->readyDescriptor(), POLLIN, 0};
            ::poll(&ready, 1, 100);
            for (const auto sequence : socket->takeReplies()) {
                replies.push_back(sequence);
            }
        }
        std::sort(replies.begin(), replies.end());
        EXPECT_EQ(replies, (std::vector<std::uint16_t>{7, 8})) << static_cast<int>(kind);
        EXPECT_FALSE(socket->send("not an address", 9));
    }
}

}  // namespace
}  // namespace velmora::test
