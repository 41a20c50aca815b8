// Internet searches over real sockets, in the tests' network namespace: master servers, web
// servers and files of the tests' own list the test game servers, and the window asks them.
#include <QDateTime>
#include <QLocale>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "FakeMasters.h"
#include "NetworkFixture.h"
#include "app/TextKeyTable.h"
#include "platform/Cp1251.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora::test {
namespace {

class ListSourcesTest : public NetworkTest {
protected:
    ~ListSourcesTest() override { qunsetenv("SSL_CERT_FILE"); }

    // A master's or a web server's list, in a file of the test's folder.
    fs::path listFile(const std::string& name, const std::vector<discovery::ListedServer>& listed) {
        const fs::path path = folder / ("served-" + name + ".txt");
        WriteListFile(path, listed);
        return path;
    }

    // Settings for an Internet search of these source lines (UTF-8).
    void writeSources(const std::vector<std::string>& lines) {
        std::string body =
            "IsFoundByIP=2\r\n[GameSettings]\r\nGameServerPort=5445\r\n[ServerLists]\r\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            body += "List" + std::to_string(i + 1) + "=\"" + platform::Utf8ToCp1251(lines[i]) +
                    "\"\r\n";
        }
        writeSettings(body);
    }

    std::string status() const { return form->lblStatus->text().toStdString(); }

    // Waits until the status line begins with the summary of lists that have all answered or
    // failed: "Списки: ответили A из N, серверов: S".
    bool waitForLists(int answered, int of, int servers, int seconds = 15) {
        const QString summary = QStringLiteral("Списки: ответили %1 из %2, серверов: %3")
                                    .arg(answered)
                                    .arg(of)
                                    .arg(QLocale(QLocale::Russian).toString(servers));
        return QTest::qWaitFor([&] { return form->lblStatus->text().startsWith(summary); },
                               seconds * 1000);
    }

    QStringList hosts() const {
        QStringList hosts;
        for (const auto& row : rows()) {
            hosts << row[0];
        }
        hosts.sort();
        return hosts;
    }
};

// Measures, while it lives, the longest time the window's event loop did not come round to a
// timer due every 20 ms: how long the window could not answer the player.
class LoopWatch {
public:
    LoopWatch() {
        last_ = std::chrono::steady_clock::now();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start(20);
    }
    std::chrono::milliseconds longest() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
    }

private:
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
};

// Lists from a master and from a file give their union once, a name in a list looked up; the
// link-local address a list names is never asked; a master that refuses and one with the wrong key
// are said with the rest listed.
TEST_F(ListSourcesTest, TheInternetSearchQueriesTheUnionOfItsListsOnceAndSaysTheSourcesThatFailed) {
    servers.add("127.0.0.5", Named("FromTheFile"));
    servers.add("127.0.0.6", Named("FromBoth"));
    servers.add("127.0.0.7", Named("FromTheMaster"));
    servers.add("127.0.0.1", Named("ByName"));
    // The published answer to the challenge "QWERTY" with the key "Xy7kP2".
    FakeOlderMaster master(
        listFile("master", {Listed("127.0.0.6"), Listed("127.0.0.7"), Listed("169.254.1.1")}),
        "SHRZpllC");
    // In a folder of Cyrillic letters, named by a path relative to the program folder.
    folder.write("списки/серверы.txt", "# ours\n127.0.0.5:5445\n127.0.0.6:5445\nlocalhost:5445\n");
    const std::string port = std::to_string(master.port());
    writeSources({"gamespy1://127.0.0.1:" + port + "/xray?key=Xy7kP2", "списки/серверы.txt",
                  "gamespy1://127.0.0.1:" + port + "/xray?key=wrong",
                  "gamespy2://127.0.0.1:1/xray?key=k"});
    TForm1& w = startOnTheNetwork();
    ASSERT_TRUE(w.rbInternet->isChecked());
    Search(w);
    ASSERT_TRUE(waitForLists(2, 4, 4)) << status();
    EXPECT_EQ(hosts(), (QStringList{"ByName", "FromBoth", "FromTheFile", "FromTheMaster"}));
    const std::string said = status();
    EXPECT_NE(said.find("ответил ошибкой «Validation failed»"), std::string::npos) << said;
    EXPECT_NE(said.find("127.0.0.1:1 отклонил соединение"), std::string::npos) << said;
    EXPECT_NE(said.find("отброшено: 1"), std::string::npos) << said;
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    for (const char* address : {"127.0.0.1", "127.0.0.5", "127.0.0.6", "127.0.0.7"}) {
        EXPECT_EQ(servers.queriesTo(address), 1) << address << " asked once, on its listed port";
    }
}

// A source that fails gives its last whole list, said with its time, and the rest go on.
TEST_F(ListSourcesTest, ASourceThatFailsGivesItsLastWholeListSaidWithItsAge) {
    servers.add("127.0.0.5", Named("Remembered"));
    platform.stateFolderPath = folder / "state";
    auto master =
        std::make_unique<FakeOlderMaster>(listFile("master", {Listed("127.0.0.5")}), "SHRZpllC");
    const std::string port = std::to_string(master->port());
    writeSources({"gamespy1://127.0.0.1:" + port + "/xray?key=Xy7kP2"});
    TForm1& w = startOnTheNetwork();
    Search(w);
    ASSERT_TRUE(waitForLists(1, 1, 1)) << status();
    master.reset();  // the master is gone: its port refuses
    QTest::qWait(100);
    Search(w);
    ASSERT_TRUE(waitForLists(0, 1, 1)) << status();
    const std::string when =
        QLocale(QLocale::Russian).toString(QDateTime::currentDateTime(), "d MMMM").toStdString();
    EXPECT_NE(status().find("отклонил соединение, взят его список от " + when), std::string::npos)
        << status();
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(rows()[0][0], "Remembered");
    EXPECT_EQ(servers.queriesTo("127.0.0.5"), 2);
}

// A master on the Internet (a documentation address of this namespace) may list public servers
// only: the loopback and private addresses it names are never asked, and are counted.
TEST_F(ListSourcesTest, AListFromTheInternetNamesNoAddressOfThisMachineOrItsNetwork) {
    servers.add("127.0.0.5", Named("Loopback"));
    servers.add("203.0.113.7", Named("Public"));
    FakeOlderMaster master(listFile("master", {Listed("127.0.0.5"), Listed("10.1.2.3"),
                                               Listed("192.168.0.9"), Listed("203.0.113.7")}),
                           "SHRZpllC", QHostAddress("198.51.100.1"));
    ASSERT_NE(master.port(), 0);
    writeSources({"gamespy1://198.51.100.1:" + std::to_string(master.port()) + "/xray?key=Xy7kP2"});
    TForm1& w = startOnTheNetwork();
    Search(w);
    ASSERT_TRUE(waitForLists(1, 1, 1)) << status();
    ASSERT_TRUE(waitForRows(1));
    QTest::qWait(300);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0][0], "Public");
    EXPECT_EQ(servers.queriesTo("127.0.0.5"), 0);
    EXPECT_NE(status().find("отброшено: 3"), std::string::npos) << status();
}

// One source of each kind, on loopback where a source may list this machine's addresses: each
// lists a server of its own and one they all list, which comes once; the browsing master was
// asked for the values the list shows, with each server's own fields.
TEST_F(ListSourcesTest, EveryKindOfSourceListsItsServersAndOneListedByAllComesOnce) {
    const char* shared = "127.0.0.20";
    for (const char* address :
         {"127.0.0.20", "127.0.0.21", "127.0.0.22", "127.0.0.23", "127.0.0.24", "127.0.0.25"}) {
        servers.add(address, Named(std::string("Server ") + address));
    }
    FakeBrowsingMaster browsing(listFile("v2", {Listed(shared), Listed("127.0.0.21")}), "xray",
                                "Sx7kP3");
    FakeOlderMaster older(listFile("v1", {Listed("127.0.0.22"), Listed(shared)}), "SHRZpllC");
    FakeWebServer web;
    web.serve("/list.txt", {200, {}, {}, listFile("web", {Listed(shared), Listed("127.0.0.23")})});
    FakeWebServer secure("server");
    secure.serve("/list.json", {200,
                                {},
                                R"([{"ip": "127.0.0.24", "queryPort": 5445},
                                             {"ip": "127.0.0.20", "port": 5445}])",
                                {}});
    qputenv("SSL_CERT_FILE", FakeWebServer::AuthorityFile().toUtf8());
    listFile("file", {Listed("127.0.0.25"), Listed(shared)});
    writeSources({"gamespy2://127.0.0.1:" + std::to_string(browsing.port()) + "/xray?key=Sx7kP3",
                  "gamespy1://127.0.0.1:" + std::to_string(older.port()) + "/xray?key=Xy7kP2",
                  web.url("/list.txt"), secure.url("/list.json"),
                  "file://" + (folder / "served-file.txt").string()});
    startOnTheNetwork();
    Search(*form);
    ASSERT_TRUE(waitForLists(5, 5, 6)) << status();
    ASSERT_TRUE(waitForRows(6));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !hosts().filter("Server 127.0.0.2").isEmpty() &&
                   hosts().filter("Server").size() == 6;
        },
        5000));
    EXPECT_EQ(rows().size(), 6);
    for (const char* address :
         {"127.0.0.20", "127.0.0.21", "127.0.0.22", "127.0.0.23", "127.0.0.24", "127.0.0.25"}) {
        EXPECT_EQ(servers.queriesTo(address), 1) << address;
    }
    ASSERT_TRUE(browsing.lastRequest);
    EXPECT_EQ(browsing.lastRequest->fields,
              "\\hostname\\mapname\\gamever\\numplayers\\maxplayers\\gametype\\password\\hostport");
    EXPECT_EQ(browsing.lastRequest->options & 1, 1u);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
}

// A browsing master's values fill the row at once, marked as the list's, until the server's own
// reply (which takes its time here) replaces them; a listed server that never answers keeps the
// list's row, dimmed.
TEST_F(ListSourcesTest, AMastersValuesAreShownAtOnceUntilTheServersOwnReply) {
    servers.add("127.0.0.30", Named("Its own name"));
    servers.setConditions({0, 1500ms, 1500ms, 1});
    FakeBrowsingMaster master(listFile("v2", {Listed("127.0.0.30"), Listed("127.0.0.31")}), "xray",
                              "Sx7kP3");
    master.valuesOf = [](const discovery::ListedServer& server) {
        discovery::ServerReply values;
        values.host = "As listed " + discovery::DottedIPv4(server.address);
        values.map = "mp_listed";
        values.players = "7";
        values.maxPlayers = "16";
        values.port = "5445";
        return values;
    };
    writeSources({"gamespy2://127.0.0.1:" + std::to_string(master.port()) + "/xray?key=Sx7kP3"});
    startOnTheNetwork();
    Search(*form);
    ASSERT_TRUE(waitForRows(2));
    const QAbstractItemModel* list = form->lv1->model();
    EXPECT_EQ(hosts(), (QStringList{"As listed 127.0.0.30", "As listed 127.0.0.31"}));
    EXPECT_TRUE(rows()[0].contains("mp_listed")) << rows()[0].join("|").toStdString();
    EXPECT_EQ(list->index(0, 0).data(Qt::ToolTipRole).toString().left(22),
              QStringLiteral("так сервер указан в списке").left(22));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosts().contains("Its own name"); }, 5000));
    EXPECT_EQ(hosts(), (QStringList{"As listed 127.0.0.31", "Its own name"}));
    for (int row = 0; row < list->rowCount(); ++row) {
        const bool own = list->index(row, 0).data().toString() == "Its own name";
        EXPECT_EQ(list->index(row, 0).data(Qt::ForegroundRole).isValid(), !own) << row;
    }
}

// Every way a source fails is said, named and in the window's language, while the other sources
// are listed, the window goes on answering and no box comes; a list cut short gives what came
// before the cut.
TEST_F(ListSourcesTest, EachWayASourceFailsIsSaidAndTheRestAreListed) {
    servers.add("127.0.0.40", Named("Listed well"));
    for (const char* address : {"127.0.1.1", "127.0.1.2", "127.0.1.3"}) {
        servers.add(address, Named(std::string("Before the cut ") + address));
    }
    const fs::path good = listFile("good", {Listed("127.0.0.40")});
    std::vector<discovery::ListedServer> many;
    for (std::uint32_t i = 1; i <= 200; ++i) {
        many.push_back({*discovery::ParseIPv4("127.0.1.0") + i, 5445, std::nullopt});
    }
    const fs::path cut = listFile("cut", many);
    MasterConduct silent;
    silent.silent = true;
    MasterConduct reset;
    reset.cutAfter = 6 * 3;  // three entries
    MasterConduct garbage;
    garbage.greeting = QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n<html>no master here</html>");
    MasterConduct fatal;
    fatal.instead = QByteArray("\\fatal\\\\error\\Server list is down\\final\\");
    FakeBrowsingMaster wrongKey(good, "xray", "theirs");
    FakeBrowsingMaster unknownGame(good, "other", "Sx7kP3");
    FakeOlderMaster silentMaster(good, "SHRZpllC", QHostAddress::LocalHost, silent);
    FakeOlderMaster resetMaster(cut, "SHRZpllC", QHostAddress::LocalHost, reset);
    FakeOlderMaster garbageMaster(good, "SHRZpllC", QHostAddress::LocalHost, garbage);
    FakeOlderMaster fatalMaster(good, "SHRZpllC", QHostAddress::LocalHost, fatal);
    FakeWebServer web;
    FakeWebServer secure("server");
    FakeWebServer stranger("stranger");
    qputenv("SSL_CERT_FILE", FakeWebServer::AuthorityFile().toUtf8());
    for (int hop = 0; hop < 6; ++hop) {
        web.serve("/hop" + QByteArray::number(hop),
                  {302, "/hop" + QByteArray::number(hop + 1), {}, {}});
    }
    web.serve("/hop6", {200, {}, {}, good});
    web.serve("/large", {200, {}, QByteArray(9 * 1024 * 1024, '#'), {}});
    secure.serve("/down", {301, QByteArray::fromStdString(web.url("/hop6")), {}, {}});
    stranger.serve("/list", {200, {}, {}, good});
    // A master's source line, and its name in the status line.
    const auto master = [](const char* kind, quint16 port, const char* rest) {
        return std::pair(std::string(kind) + "://127.0.0.1:" + std::to_string(port) + rest,
                         "127.0.0.1:" + std::to_string(port));
    };
    const auto named = [](const std::string& line) { return std::pair(line, line); };
    struct Case {
        std::pair<std::string, std::string> lineAndName;
        std::string said;  // what the status line says of it, after its name
    };
    const std::vector<Case> cases = {
        {master("gamespy2", wrongKey.port(), "/xray?key=Sx7kP3"),
         " прислал не список (неверный ключ?)"},
        // A game the master does not know: it closes without a word.
        {master("gamespy2", unknownGame.port(), "/xray?key=Sx7kP3"), " отклонил соединение"},
        {master("gamespy1", silentMaster.port(), "/xray?key=Xy7kP2"), " не ответил вовремя"},
        {master("gamespy1", resetMaster.port(), "/xray?key=Xy7kP2"), ": список неполный"},
        {master("gamespy1", garbageMaster.port(), "/xray?key=Xy7kP2"),
         " прислал не список (неверный ключ?)"},
        {master("gamespy1", fatalMaster.port(), "/xray?key=Xy7kP2"),
         " ответил ошибкой «Server list is down»"},
        {named(web.url("/missing")), ": ошибка HTTP 404"},
        {named(web.url("/hop0")), ": больше 5 перенаправлений"},
        {named(secure.url("/down")), " перенаправил с https на http"},
        {named(web.url("/large")), ": список больше 8 МБ"},
        {named(stranger.url("/list")), " не прошёл проверку TLS: "},
        {named((folder / "no such list.txt").string()), " не найден"},
        {named(folder.path().string()), " не читается: "},
    };
    std::vector<std::string> lines = {good.string()};
    for (const Case& each : cases) {
        lines.push_back(each.lineAndName.first);
    }
    writeSources(lines);
    startOnTheNetwork();
    const LoopWatch watch;
    Search(*form);
    // The good list's server is listed while the silent master still holds its source.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosts().contains("Listed well"); }, 5000)) << status();
    const auto allSaid = [&] {
        return std::all_of(cases.begin(), cases.end(), [&](const Case& each) {
            return status().find(each.lineAndName.second + each.said) != std::string::npos;
        });
    };
    EXPECT_TRUE(QTest::qWaitFor(allSaid, 30000));
    EXPECT_LT(watch.longest(), 1000ms) << "the window stopped answering while sources failed";
    for (const Case& each : cases) {
        const std::string& name = each.lineAndName.second;
        EXPECT_NE(status().find(name + each.said), std::string::npos) << name << each.said << "\n"
                                                                      << status();
    }
    EXPECT_TRUE(form->lblStatus->text().startsWith(
        QStringLiteral("Списки: ответили 2 из %1, серверов: 4").arg(lines.size())))
        << status();
    for (const char* address : {"127.0.1.1", "127.0.1.2", "127.0.1.3"}) {
        EXPECT_EQ(servers.queriesTo(address), 1) << address;
    }
    EXPECT_TRUE(hosts().contains("Before the cut 127.0.1.3")) << hosts().join("|").toStdString();
    EXPECT_EQ(servers.queriesTo("127.0.1.4"), 0);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
}

// A source of 70,000 servers gives its first 65,536, said; the search queries no more than the
// list can hold and says how many it left out, the window answering all the while.
TEST_F(ListSourcesTest, SeventyThousandServersAreCutAtTheMostOfASourceAndToTheListsRoom) {
    std::vector<discovery::ListedServer> many;
    for (std::uint32_t i = 0; i < 70000; ++i) {
        many.push_back({*discovery::ParseIPv4("198.18.0.0") + i, 5445, std::nullopt});
    }
    FakeOlderMaster master(listFile("many", many), "SHRZpllC");
    const std::string name = "127.0.0.1:" + std::to_string(master.port());
    writeSources({"gamespy1://" + name + "/xray?key=Xy7kP2"});
    startOnTheNetwork();
    const LoopWatch watch;
    Search(*form);
    ASSERT_TRUE(waitForLists(1, 1, 10000)) << status();
    const QLocale russian(QLocale::Russian);
    EXPECT_NE(status().find(name + ": взяты первые 65 536 серверов"), std::string::npos)
        << status();
    EXPECT_NE(status().find("не вошло в список: " + russian.toString(65536 - 10000).toStdString()),
              std::string::npos)
        << status();
    QTest::qWait(500);
    EXPECT_LT(watch.longest(), 1000ms) << "the window stopped answering while the list came";
    form.reset();
    const auto arrivals = servers.arrivals();
    EXPECT_LE(arrivals.size(), 10000u * 3);
    EXPECT_TRUE(std::none_of(arrivals.begin(), arrivals.end(), [](const auto& arrival) {
        return *discovery::ParseIPv4(arrival.to) >= *discovery::ParseIPv4("198.18.0.0") + 65536;
    }));
}

}  // namespace
}  // namespace velmora::test
