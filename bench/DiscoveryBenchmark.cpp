// How fast the server search sends and lists, each figure beside a yardstick measured in the same
// run. Runs the real window offscreen in a network namespace of its own (see the README):
//   (a) a network search over ten segments, 5,082 datagrams, against a plain loop of the same
//       sendto calls;
//   (b) 200 test servers answering: the time from the click until all rows are listed and until
//       every Ping cell is filled, and the longest time the window's event loop was held.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "FakeDialogs.h"
#include "FakePlatform.h"
#include "GameSpyServer.h"
#include "app/Application.h"
#include "app/TForm1.h"
#include "discovery/ServerQuery.h"
#include "discovery/SystemNetwork.h"

namespace fs = std::filesystem;

namespace {

using namespace velmora;

// A program folder with these settings, current while the window runs in it.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& settings) {
        char name[] = "/tmp/velmora-bench-XXXXXX";
        path_ = ::mkdtemp(name);
        fs::copy_file(fs::path(VELMORA_DATA_DIR) / "russian.lang", path_ / "russian.lang");
        std::ofstream(path_ / "log.txt");
        std::ofstream(path_ / "velmora.ini", std::ios::binary)
            << "[ProgSettings]\r\nLanguageFile=russian.lang\r\n"
            << settings;
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~ProgramFolder() {
        fs::current_path(previous_);
        fs::remove_all(path_);
    }

private:
    fs::path path_;
    fs::path previous_;
};

// The settings lines of segments 127.0.1.x to 127.0.count.x.
std::string Segments(int count) {
    std::string lines = "[LocalNetSegments]\r\n";
    for (int segment = 1; segment <= count; ++segment) {
        const std::string text = "127.0." + std::to_string(segment) + ".x";
        lines += "Segm_" + text + "=" + text + "\r\n";
    }
    return lines;
}

void SearchOverTenSegments(benchmark::State& state) {
    ProgramFolder folder("IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5447\r\n" +
                         Segments(10));
    test::FakePlatform platform;
    test::FakeDialogs dialogs;
    discovery::SystemNetwork network;
    TForm1 window(platform, dialogs, network);

    // The yardstick: the same datagrams from a plain socket.
    const int plain = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(plain, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    Lines segments;
    for (int segment = 1; segment <= 10; ++segment) {
        segments.push_back("127.0." + std::to_string(segment) + ".x");
    }
    std::vector<sockaddr_in> targets;
    for (const auto& target : discovery::TargetsOfSearch({false, "", segments, {}})) {
        for (const int port : {5447, 5445}) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<unsigned short>(port));
            ::inet_pton(AF_INET, target.c_str(), &address.sin_addr);
            targets.push_back(address);
        }
    }

    double searchSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        window.btn9->click();
        const double search = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        for (const auto& target : targets) {
            ::sendto(plain, discovery::kServerQuery.data(), discovery::kServerQuery.size(), 0,
                     reinterpret_cast<const sockaddr*>(&target), sizeof target);
        }
        const double loop = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(search);
        searchSeconds += search;
        plainSeconds += loop;
        QCoreApplication::processEvents();
    }
    ::close(plain);
    const double runs = static_cast<double>(state.iterations());
    state.counters["datagrams"] = static_cast<double>(targets.size());
    state.counters["search_ms"] = searchSeconds / runs * 1e3;
    state.counters["plain_ms"] = plainSeconds / runs * 1e3;
    state.counters["ratio"] = searchSeconds / plainSeconds;
}
BENCHMARK(SearchOverTenSegments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void ListTwoHundredServers(benchmark::State& state) {
    test::GameSpyServer servers;
    for (int host = 1; host <= 200; ++host) {
        test::GameSpyServer::Server server;
        server.hostname = "Server " + std::to_string(1000 + host);
        servers.add("127.0.1." + std::to_string(host), server);
    }
    ProgramFolder folder("IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5445\r\n" +
                         Segments(0) + "Segm_127.0.1.x=127.0.1.x\r\n");
    test::FakePlatform platform;
    test::FakeDialogs dialogs;
    discovery::SystemNetwork network;
    TForm1 window(platform, dialogs, network);

    // Measures how long the event loop goes between two turns.
    QElapsedTimer sinceTurn;
    qint64 longestStall = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
    });
    turns.start(0);

    double rowsSeconds = 0;
    double pingsSeconds = 0;
    double stallSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        window.btn9->click();
        sinceTurn.start();
        longestStall = clock.nsecsElapsed();  // the click holds the loop too
        qint64 rows = 0;
        qint64 pings = 0;
        while (pings == 0 && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const QAbstractItemModel* list = window.lv1->model();
            if (rows == 0 && list->rowCount() >= 200) {
                rows = clock.nsecsElapsed();
            }
            if (rows != 0) {
                bool filled = true;
                for (int i = 0; i < list->rowCount() && filled; ++i) {
                    filled = !list->index(i, 7).data().toString().isEmpty();
                }
                if (filled) {
                    pings = clock.nsecsElapsed();
                }
            }
        }
        state.SetIterationTime(static_cast<double>(rows) / 1e9);
        rowsSeconds += static_cast<double>(rows) / 1e9;
        pingsSeconds += static_cast<double>(pings) / 1e9;
        stallSeconds = std::max(stallSeconds, static_cast<double>(longestStall) / 1e9);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["rows_ms"] = rowsSeconds / runs * 1e3;
    state.counters["pings_ms"] = pingsSeconds / runs * 1e3;
    state.counters["longest_stall_ms"] = stallSeconds * 1e3;
}
BENCHMARK(ListTwoHundredServers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
