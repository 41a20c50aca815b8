// How fast the server search sends and lists, each figure beside a yardstick measured in the same
// run. Runs the real window offscreen in a network namespace of its own (see the README):
//   (a) a network search over ten segments, 5,082 datagrams, against a plain loop of the same
//       sendto calls;
//   (b) 200 test servers answering: the time from the click until all rows are listed and until
//       every Ping cell is filled (medians), and the longest time the window's event loop was
//       held; an iteration that does not list them all within 10 s fails the benchmark;
//   (c) 10,000 distinct servers answering: the window's CPU time for the first thousand new rows
//       against the last thousand;
//   (d) a paced stream of replies, with their echoes, for 10 s: the longest time the event loop
//       was held, against the same with no replies coming, and how soon a queued close is done;
//   (e) the memory each listed row takes, beside the size of the reply it came from;
//   (f) 500 favourites on the Internet (the documentation ranges, in the namespace) behind a
//       network that loses a share of the queries, answering after 80 to 250 ms: how many are
//       listed and when the last one was, beside qstat (quakestat -gs2, three sends as ours) on
//       the same servers and losses in the same run, and the fastest rate the queries came at;
//   (g) 20 favourites given by name, each name answered after 0.3 s: when the last is listed;
//   (h) a master listing 5,000 servers, losing 2 % of the queries: the first row, every row,
//       the longest hold of the event loop and the memory a row takes, beside qstat;
//   (i) the country of an address, beside a plain loop over the same addresses.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "FakeDialogs.h"
#include "FakeMasters.h"
#include "FakePlatform.h"
#include "GameSpyServer.h"
#include "app/Application.h"
#include "app/TForm1.h"
#include "app/browser/Countries.h"
#include "app/browser/ServerListModel.h"
#include "discovery/CountryTable.h"
#include "discovery/SendPacer.h"
#include "discovery/ServerId.h"
#include "discovery/ServerQuery.h"
#include "discovery/SystemNetwork.h"

namespace fs = std::filesystem;

namespace {

using namespace velmora;

// The longest time the event loop went between two of its turns since the last start().
class EventLoopStalls {
public:
    EventLoopStalls() {
        QObject::connect(&turns_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, sinceTurn_.nsecsElapsed());
            sinceTurn_.restart();
        });
    }
    // Starts measuring anew; `alreadyHeld` counts as a stall before the first turn (a click
    // that held the loop itself).
    void start(qint64 alreadyHeld = 0) {
        longest_ = alreadyHeld;
        sinceTurn_.start();
        turns_.start(0);
    }
    void stop() { turns_.stop(); }
    qint64 longestNanoseconds() const { return longest_; }

private:
    QElapsedTimer sinceTurn_;
    qint64 longest_ = 0;
    QTimer turns_;
};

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
        window.browser().stopSearch();
        QElapsedTimer clock;
        clock.start();
        window.btn9->click();
        // The window sends them in batches between its own turns: the time until the last left.
        while (window.browser().searchSent() < targets.size()) {
            QCoreApplication::processEvents();
        }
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

// Handles what the event loop has, waiting for it when it has nothing, at most a twentieth of a
// second: the window's CPU time then counts its work, not a loop that asks again and again.
void HandleEvents() {
    QTimer::singleShot(50, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The CPU time this thread has used, in seconds: the window's work, not the senders'.
double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The memory the process has in use, in bytes.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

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

    EventLoopStalls stalls;
    stalls.start();

    std::vector<double> rowsMs;
    std::vector<double> pingsMs;
    double stallSeconds = 0;
    const QAbstractItemModel* list = window.lv1->model();
    for (auto _ : state) {
        window.browser().stopSearch();
        QElapsedTimer clock;
        clock.start();
        window.btn9->click();
        stalls.start(clock.nsecsElapsed());  // the click holds the loop too
        qint64 rows = 0;
        qint64 pings = 0;
        while (pings == 0 && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (rows == 0 && list->rowCount() >= 200) {
                rows = clock.nsecsElapsed();
            }
            if (rows != 0) {
                bool filled = true;
                for (int i = 0; i < list->rowCount() && filled; ++i) {
                    filled = !list->index(i, ServerListModel::Ping).data().toString().isEmpty();
                }
                if (filled) {
                    pings = clock.nsecsElapsed();
                }
            }
        }
        if (pings == 0) {
            state.SkipWithError(("an iteration listed " + std::to_string(list->rowCount()) +
                                 " of the 200 servers, or not all their pings, within 10 s")
                                    .c_str());
            break;
        }
        state.SetIterationTime(static_cast<double>(rows) / 1e9);
        rowsMs.push_back(static_cast<double>(rows) / 1e6);
        pingsMs.push_back(static_cast<double>(pings) / 1e6);
        stallSeconds =
            std::max(stallSeconds, static_cast<double>(stalls.longestNanoseconds()) / 1e9);
    }
    state.counters["rows_ms"] = Median(rowsMs);
    state.counters["pings_ms"] = Median(pingsMs);
    state.counters["longest_stall_ms"] = stallSeconds * 1e3;
}
BENCHMARK(ListTwoHundredServers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The datagrams the kernel dropped because a socket's buffer was full, in this namespace.
long KernelDrops() {
    std::ifstream snmp("/proc/net/snmp");
    std::vector<std::string> names;
    for (std::string line; std::getline(snmp, line);) {
        if (line.rfind("Udp: ", 0) != 0) {
            continue;
        }
        std::istringstream fields(line.substr(5));
        std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
        if (names.empty()) {
            names = values;
            continue;
        }
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
            if (names[i] == "RcvbufErrors") {
                return std::stol(values[i]);
            }
        }
    }
    return -1;
}

// Ten thousand servers of the tests' own, each on an address of its own: on loopback, which takes
// queries at once, or, for the largest replies, on the range set aside for benchmarks, whose
// queries are paced.
struct TenThousandServers {
    static constexpr int kServers = 10000;
    enum class Size { Usual, Largest };

    explicit TenThousandServers(Size size) : size(size) {
        for (int i = 0; i < kServers; ++i) {
            servers.add(Address(i), Server(i));
        }
    }
    // The server number i; the largest replies have names longer than any row keeps.
    test::GameSpyServer::Server Server(int i) const {
        test::GameSpyServer::Server server;
        server.hostname = "Server " + std::to_string(10000 + i);
        if (size == Size::Largest) {
            server.hostname += std::string(300, 'n');
            server.map = std::string(300, 'm');
            const std::size_t usual = test::GameSpyReply(server, "\xFB\xD8\x07\x01").size();
            server.padding = discovery::kLargestDatagram - usual - 16;
        }
        return server;
    }
    double replyBytes() const {
        return static_cast<double>(test::GameSpyReply(Server(0), "\xFB\xD8\x07\x01").size());
    }
    std::string Address(int i) const {
        const std::string net = size == Size::Usual ? "127.1." : "198.18.";
        return net + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    }
    std::string favourites() const {
        std::string lines = "[ServerTabs]\r\n";
        for (int i = 0; i < kServers; ++i) {
            lines += "F" + std::to_string(i) + "=" + Address(i) + "\r\n";
        }
        return lines;
    }
    Size size;
    test::GameSpyServer servers;
};

// (c) and (e): ten thousand favourites answering a search at once, as a player's list of
// Internet servers would. From each reply to its row: the time (against when the server sent
// it), the window's CPU time for the first thousand rows and for the last, whether any server was
// asked again after its answer came, and the memory a row takes.
void TenThousandServersAnswerAtOnce(benchmark::State& state) {
    const auto size = static_cast<TenThousandServers::Size>(state.range(0));
    TenThousandServers test(size);
    const bool paced = size == TenThousandServers::Size::Largest;
    // The favourites are written once the window has started, so that it does not ask them at
    // start-up and the memory before the search is the window's alone.
    ProgramFolder folder(std::string(paced ? "QueriesPerSecond=4000\r\n" : "") +
                         "IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5445\r\n");
    test::FakePlatform platform;
    test::FakeDialogs dialogs;
    discovery::SystemNetwork network;
    // The CPU time of each reply's handling, from before the window's handler to after it (slots
    // run in the order they were connected): sends and paints are no reply's.
    double handlingBegan = 0;
    QObject::connect(&network, &discovery::Network::datagramReceived,
                     [&handlingBegan] { handlingBegan = ThreadSeconds(); });
    TForm1 window(platform, dialogs, network);
    std::vector<double> handling;  // of each thousand rows
    QObject::connect(&network, &discovery::Network::datagramReceived, [&] {
        const auto thousand =
            static_cast<std::size_t>(window.serverList().answeredCount() - 1) / 1000;
        if (thousand < handling.size()) {
            handling[thousand] += ThreadSeconds() - handlingBegan;
        }
    });
    window.show();
    QCoreApplication::processEvents();
    std::ofstream(fs::current_path() / "velmora.ini", std::ios::binary | std::ios::app)
        << test.favourites();
    // Each search empties the list and fills it again: the medians of the runs, the worst of
    // them, and the memory the first took (the later ones take it again).
    std::vector<double> medians, firsts, lasts, firstReplies, lastReplies;
    double worst = 0;
    int askedAfterAnswer = 0;
    long drops = 0;
    double perRow = 0;
    for (auto _ : state) {
        // The last search's broadcast is given up a few seconds after its last send.
        while (window.browser().searching()) {
            HandleEvents();
        }
        test.servers.forget();
        const double residentBefore = ResidentBytes();
        const long dropsBefore = KernelDrops();
        // When each server got its row, and the window's CPU time at each thousandth.
        // From the first row on: what the click itself does (emptying the list, a row for each
        // favourite, the first sends) is no reply's.
        QHash<QString, std::chrono::steady_clock::time_point> listed;
        std::vector<double> atThousands;
        handling.assign(10, 0);
        const auto connection = QObject::connect(
            &window.serverList(), &ServerListModel::dataChanged, [&](const QModelIndex& first) {
                const ServerListModel::Server& server = window.serverList().server(first.row());
                if (server.answered() && !listed.contains(server.address)) {
                    listed.insert(server.address, std::chrono::steady_clock::now());
                    if (listed.size() % 1000 == 1 ||
                        listed.size() == TenThousandServers::kServers) {
                        atThousands.push_back(ThreadSeconds());
                    }
                }
            });
        QElapsedTimer clock;
        clock.start();
        window.btn9->click();
        while (listed.size() < TenThousandServers::kServers && clock.elapsed() < 60000) {
            HandleEvents();
        }
        QObject::disconnect(connection);
        if (listed.size() < TenThousandServers::kServers) {
            state.SkipWithError(("only " + std::to_string(listed.size()) +
                                 " of 10,000 servers were listed within a minute")
                                    .c_str());
            break;
        }
        // From the reply that made each row: the latest one its server sent before.
        std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> sent;
        for (const auto& reply : test.servers.replies()) {
            sent[reply.to].push_back(reply.at);
        }
        std::vector<double> latencies;
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            const auto& times = sent[it.key().toStdString()];
            const auto before = std::upper_bound(times.begin(), times.end(), it.value());
            if (before != times.begin()) {
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(it.value() - *std::prev(before))
                        .count());
            }
        }
        // A query that came more than a millisecond after the server's first answer left.
        int askedAgain = 0;
        std::map<std::string, std::chrono::steady_clock::time_point> lastQuery;
        for (const auto& query : test.servers.arrivals()) {
            lastQuery[query.to] = query.at;
        }
        for (const auto& [address, times] : sent) {
            const auto last = lastQuery.find(address);
            askedAgain += last != lastQuery.end() &&
                                  last->second > times.front() + std::chrono::milliseconds(1)
                              ? 1
                              : 0;
        }
        state.SetIterationTime(atThousands[10] - atThousands[0]);
        const double first = atThousands[1] - atThousands[0];
        const double last = atThousands[10] - atThousands[9];
        medians.push_back(Median(latencies));
        worst = std::max(worst, *std::max_element(latencies.begin(), latencies.end()));
        firsts.push_back(first * 1e3);
        lasts.push_back(last * 1e3);
        firstReplies.push_back(handling.front() * 1e6 / 1000);
        lastReplies.push_back(handling.back() * 1e6 / 1000);
        askedAfterAnswer += askedAgain;
        drops += KernelDrops() - dropsBefore;
        QCoreApplication::processEvents();
        if (perRow == 0) {
            perRow = (ResidentBytes() - residentBefore) / TenThousandServers::kServers;
        }
    }
    state.counters["row_after_reply_median_ms"] = Median(medians);
    state.counters["row_after_reply_worst_ms"] = worst;
    state.counters["first_thousand_cpu_ms"] = Median(firsts);
    state.counters["last_thousand_cpu_ms"] = Median(lasts);
    // Medians of each, not of their ratios: a thousand rows take some 30 ms, of which one batch
    // in a few meets a measure of the columns or a layout of the list.
    state.counters["last_to_first"] = Median(lasts) / Median(firsts);
    state.counters["first_thousand_reply_us"] = Median(firstReplies);
    state.counters["last_thousand_reply_us"] = Median(lastReplies);
    state.counters["reply_last_to_first"] = Median(lastReplies) / Median(firstReplies);
    state.counters["asked_after_answer"] = askedAfterAnswer;
    state.counters["kernel_drops"] = static_cast<double>(drops);
    state.counters["bytes_per_row"] = perRow;
    state.counters["reply_bytes"] = test.replyBytes();
    state.counters["row_to_reply"] = perRow / test.replyBytes();
}
// Usual replies, and the largest: a row keeps a bounded part of what a server sends.
BENCHMARK(TenThousandServersAnswerAtOnce)
    ->Arg(static_cast<int>(TenThousandServers::Size::Usual))
    ->Arg(static_cast<int>(TenThousandServers::Size::Largest))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// (d): ten thousand servers listed, and two thousand replies a second to their rows for ten
// seconds, as refreshes of the list bring them (two hundred rows refreshed every tenth of a
// second): whether the kernel dropped any, the longest time the event loop was held against the
// same with nothing coming, and how soon a close asked for meanwhile is done.
void StreamOfRepliesToTenThousandRows(benchmark::State& state) {
    TenThousandServers test(TenThousandServers::Size::Usual);
    ProgramFolder folder("IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5445\r\n" +
                         test.favourites());
    test::FakePlatform platform;
    test::FakeDialogs dialogs;
    discovery::SystemNetwork network;
    auto window = std::make_unique<TForm1>(platform, dialogs, network);
    window->show();
    QElapsedTimer clock;
    clock.start();
    while ((window->browser().searching() ||
            window->serverList().answeredCount() < TenThousandServers::kServers) &&
           clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (window->serverList().answeredCount() < TenThousandServers::kServers) {
        state.SkipWithError("the ten thousand servers were not listed within a minute");
        return;
    }
    int handled = 0;
    QObject::connect(&network, &discovery::Network::datagramReceived, [&handled] { ++handled; });
    EventLoopStalls stalls;
    const auto stallOver = [&](int milliseconds, const std::function<void()>& eachTenth) {
        stalls.start();
        QElapsedTimer span;
        span.start();
        qint64 nextTenth = 0;
        while (span.elapsed() < milliseconds) {
            if (eachTenth && span.elapsed() >= nextTenth) {
                nextTenth += 100;
                eachTenth();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        stalls.stop();
        return static_cast<double>(stalls.longestNanoseconds()) / 1e6;
    };
    stallOver(1000, nullptr);  // the last of the listing's echoes
    for (auto _ : state) {
        const double idle = stallOver(1000, nullptr);
        const long dropsBefore = KernelDrops();
        const int handledBefore = handled;
        int next = 0;
        const double busy = stallOver(10000, [&] {
            std::vector<int> rows;
            for (int i = 0; i < 200; ++i) {
                rows.push_back(next++ % TenThousandServers::kServers);
            }
            window->browser().refresh(rows);
        });
        const long drops = KernelDrops() - dropsBefore;
        const int replies = handled - handledBefore;
        // A close asked for while the replies keep coming.
        QElapsedTimer closing;
        closing.start();
        QMetaObject::invokeMethod(window.get(), &QWidget::close, Qt::QueuedConnection);
        while (window->isVisible() && closing.elapsed() < 10000) {
            if (closing.elapsed() % 100 == 0) {
                std::vector<int> rows;
                for (int i = 0; i < 200; ++i) {
                    rows.push_back(next++ % TenThousandServers::kServers);
                }
                window->browser().refresh(rows);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double closeMs = static_cast<double>(closing.nsecsElapsed()) / 1e6;
        state.SetIterationTime(busy / 1e3);
        state.counters["replies_per_second"] = replies / 10.0;
        state.counters["kernel_drops"] = static_cast<double>(drops);
        state.counters["idle_stall_ms"] = idle;
        state.counters["longest_stall_ms"] = busy;
        state.counters["close_ms"] = closeMs;
    }
}
BENCHMARK(StreamOfRepliesToTenThousandRows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The address of the favourite number `index` (0 to 499) on the documentation ranges.
std::string InternetAddress(int index) {
    return index < 250 ? "198.51.100." + std::to_string(index + 1)
                       : "203.0.113." + std::to_string(index - 249);
}

// The most queries that came within any one second.
long FastestSecond(const std::vector<test::GameSpyServer::Arrival>& arrivals) {
    long most = 0;
    auto end = arrivals.begin();
    for (auto start = arrivals.begin(); start != arrivals.end(); ++start) {
        while (end != arrivals.end() && end->at - start->at < std::chrono::seconds(1)) {
            ++end;
        }
        most = std::max(most, static_cast<long>(end - start));
    }
    return most;
}

// qstat with these arguments, its output in the raw form: how many test servers it lists, and
// how long it takes (it ends with its last server), or nothing where it is not installed.
std::optional<std::pair<int, double>> QstatRun(const std::string& arguments) {
    if (::system("command -v quakestat >/dev/null 2>&1") != 0) {
        return std::nullopt;
    }
    char name[] = "/tmp/velmora-qstat-XXXXXX";
    const fs::path folder = ::mkdtemp(name);
    const std::string command = "cd " + folder.string() + " && quakestat " + arguments +
                                " -raw , > " + (folder / "out.txt").string();
    QElapsedTimer clock;
    clock.start();
    const int status = ::system(command.c_str());
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    int listed = 0;
    std::ifstream out(folder / "out.txt");
    for (std::string line; std::getline(out, line);) {
        listed += line.find(",Server ") != std::string::npos ? 1 : 0;
    }
    fs::remove_all(folder);
    if (status != 0) {
        return std::nullopt;
    }
    return std::make_pair(listed, seconds);
}

// qstat on the same servers as the favourites.
std::optional<std::pair<int, double>> QstatListing(int servers) {
    const fs::path list = fs::temp_directory_path() / "velmora-qstat-servers.txt";
    {
        std::ofstream out(list);
        for (int i = 0; i < servers; ++i) {
            out << InternetAddress(i) << ":5445\n";
        }
    }
    const auto listed = QstatRun("-default gs2 -f " + list.string());
    fs::remove(list);
    return listed;
}

void FiveHundredFavouritesOverALossyNetwork(benchmark::State& state) {
    using namespace std::chrono_literals;
    constexpr int kServers = 500;
    test::GameSpyServer servers;
    std::string favourites = "[ServerTabs]\r\n";
    for (int i = 0; i < kServers; ++i) {
        test::GameSpyServer::Server server;
        server.hostname = "Server " + std::to_string(1000 + i);
        servers.add(InternetAddress(i), server);
        favourites += "F" + std::to_string(i) + "=" + InternetAddress(i) + "\r\n";
    }
    servers.setConditions({static_cast<double>(state.range(0)) / 100, 80ms, 250ms, 11});
    ProgramFolder folder("IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5445\r\n" + favourites);
    test::FakePlatform platform;
    test::FakeDialogs dialogs;
    discovery::SystemNetwork network;
    TForm1 window(platform, dialogs, network);
    for (auto _ : state) {
        // The favourites' own round at start-up first, then the search: one round of ours on a
        // quiet network.
        QElapsedTimer clock;
        clock.start();
        while (window.browser().searching() && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        servers.forget();
        clock.restart();
        window.btn9->click();
        int listed = 0;
        qint64 last = 0;
        while (clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (window.serverList().answeredCount() > listed) {
                listed = window.serverList().answeredCount();
                last = clock.nsecsElapsed();
            }
            if (!window.browser().searching()) {
                break;
            }
        }
        const double seconds = static_cast<double>(last) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["listed"] = listed;
        state.counters["last_row_s"] = seconds;
        state.counters["fastest_second"] = static_cast<double>(FastestSecond(servers.arrivals()));
        state.counters["rate_setting"] = discovery::SendPacer::kDefaultPerSecond;
        servers.forget();  // qstat meets the same losses, send by send
        if (const auto qstat = QstatListing(kServers)) {
            state.counters["qstat_listed"] = qstat->first;
            state.counters["qstat_s"] = qstat->second;
            state.counters["time_to_qstat"] = seconds / qstat->second;
        }
    }
}
BENCHMARK(FiveHundredFavouritesOverALossyNetwork)
    ->Arg(0)
    ->Arg(2)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A resolver that answers every name after 0.3 s, from a table.
class SlowResolver : public discovery::SystemNetwork {
public:
    void lookUp(const QString& name, QObject* context, LookUpDone done) override {
        const QHostAddress address(names.value(name));
        QTimer::singleShot(300, context, [address, done = std::move(done)] {
            done(address, address.isNull() ? QStringLiteral("Host not found") : QString());
        });
    }
    QHash<QString, QString> names;
};

void TwentyFavouritesByName(benchmark::State& state) {
    constexpr int kServers = 20;
    test::GameSpyServer servers;
    std::string favourites = "[ServerTabs]\r\n";
    SlowResolver network;
    for (int i = 0; i < kServers; ++i) {
        test::GameSpyServer::Server server;
        server.hostname = "Named " + std::to_string(i);
        servers.add(InternetAddress(i), server);
        const std::string name = "server" + std::to_string(i) + ".example";
        network.names.insert(QString::fromStdString(name),
                             QString::fromStdString(InternetAddress(i)));
        favourites += "N" + std::to_string(i) + "=" + name + "\r\n";
    }
    ProgramFolder folder("IsFoundByIP=0\r\n[GameSettings]\r\nGameServerPort=5445\r\n" + favourites);
    test::FakePlatform platform;
    test::FakeDialogs dialogs;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TForm1 window(platform, dialogs, network);  // asks its favourites at start-up
        while (window.serverList().answeredCount() < kServers && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (window.serverList().answeredCount() < kServers) {
            state.SkipWithError("not every favourite was listed within 20 s");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["last_row_s"] = seconds;
        state.counters["one_lookup_s"] = 0.3;
    }
}
BENCHMARK(TwentyFavouritesByName)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The query ports of the Internet's test servers beside the favourites' 5445: the window's own
// port, 5446, is not among them.
constexpr std::uint16_t kListedPorts[] = {5445, 5447, 5448, 5449, 5450,
                                          5451, 5452, 5453, 5454, 5455};
constexpr int kServersAPort = 500;

// Runs fake masters on a thread of their own, so that their work is not the window's and qstat,
// which holds the benchmark's thread, can ask them.
class MasterThread {
public:
    MasterThread() {
        thread_.start();
        context_.moveToThread(&thread_);
    }
    ~MasterThread() {
        run([this] { masters_.clear(); });
        thread_.quit();
        thread_.wait();
    }
    template <typename Master, typename... Arguments>
    Master& add(Arguments&&... arguments) {
        Master* made = nullptr;
        run([&] {
            auto master = std::make_unique<Master>(std::forward<Arguments>(arguments)...);
            made = master.get();
            masters_.push_back(std::move(master));
        });
        return *made;
    }

private:
    template <typename Work>
    void run(Work work) {
        QMetaObject::invokeMethod(&context_, work, Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    QObject context_;
    std::vector<std::unique_ptr<test::FakeMaster>> masters_;
};

// (h) A browsing master lists 5,000 servers on the documentation ranges, with their values; it
// and the servers answer after 80 to 250 ms, and 2 % of the queries are lost. From the click:
// the first row, every row with its own reply (beside the pacing floor: 5,000 queries at the
// rate setting), the longest hold of the event loop, and the memory a row takes; beside qstat
// reading the same list from an older master that checks no key.
void FiveThousandServersFromAMaster(benchmark::State& state) {
    using namespace std::chrono_literals;
    constexpr int kServers = static_cast<int>(std::size(kListedPorts)) * kServersAPort;
    std::vector<std::unique_ptr<test::GameSpyServer>> servers;
    std::vector<discovery::ListedServer> listed;
    for (const std::uint16_t port : kListedPorts) {
        servers.push_back(std::make_unique<test::GameSpyServer>(port));
        for (int i = 0; i < kServersAPort; ++i) {
            test::GameSpyServer::Server server;
            server.hostname = "Server " + std::to_string(port) + "-" + std::to_string(i);
            // Servers of one address are told apart by the game ports they report.
            server.hostPort = std::to_string(port + 1000);
            servers.back()->add(InternetAddress(i), server);
            listed.push_back({*discovery::ParseIPv4(InternetAddress(i)), port, std::nullopt});
        }
        servers.back()->setConditions({0.02, 80ms, 250ms, port});
    }
    // A server whose three queries are all lost cannot be listed by its reply.
    int reachable = 0;
    for (const std::uint16_t port : kListedPorts) {
        for (int i = 0; i < kServersAPort; ++i) {
            const test::GameSpyServer::Conditions lossy{0.02, 80ms, 250ms, port};
            reachable += !(test::GameSpyServer::Dropped(lossy, InternetAddress(i), 1) &&
                           test::GameSpyServer::Dropped(lossy, InternetAddress(i), 2) &&
                           test::GameSpyServer::Dropped(lossy, InternetAddress(i), 3));
        }
    }
    char name[] = "/tmp/velmora-master-XXXXXX";
    const fs::path lists = ::mkdtemp(name);
    test::WriteListFile(lists / "servers.txt", listed);
    test::MasterConduct slow;
    slow.shortestDelay = 80ms;
    slow.longestDelay = 250ms;
    MasterThread masters;
    auto& browsing = masters.add<test::FakeBrowsingMaster>(lists / "servers.txt", "xray", "Sx7kP3",
                                                           QHostAddress("198.51.100.253"), slow);
    browsing.valuesOf = [](const discovery::ListedServer& server) {
        discovery::ServerReply values;
        values.host = "Listed " + discovery::DottedIPv4(server.address);
        values.map = "mp_pool";
        values.players = "0";
        values.maxPlayers = "32";
        values.port = std::to_string(server.queryPort + 1000);
        return values;
    };
    auto& older = masters.add<test::FakeOlderMaster>(lists / "servers.txt", "",
                                                     QHostAddress("198.51.100.252"), slow);
    older.checksKey = false;
    ProgramFolder folder(
        "IsFoundByIP=2\r\n[GameSettings]\r\nGameServerPort=5445\r\n[ServerLists]\r\n"
        "List1=\"gamespy2://198.51.100.253:" +
        std::to_string(browsing.port()) + "/xray?key=Sx7kP3\"\r\n");
    test::FakePlatform platform;
    test::FakeDialogs dialogs;
    discovery::SystemNetwork network;
    TForm1 window(platform, dialogs, network);
    EventLoopStalls stalls;
    for (auto _ : state) {
        HandleEvents();
        const double before = ResidentBytes();
        QElapsedTimer clock;
        clock.start();
        stalls.start();
        window.btn9->click();
        qint64 firstRow = -1;
        qint64 firstReply = -1;
        qint64 last = 0;
        int answered = 0;
        while (clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = clock.nsecsElapsed();
            if (firstRow < 0 && window.serverList().rowCount() > 0) {
                firstRow = now;
            }
            if (window.serverList().answeredCount() > answered) {
                answered = window.serverList().answeredCount();
                last = now;
                if (firstReply < 0) {
                    firstReply = now;
                }
            }
            if (answered == reachable || !window.browser().searching()) {
                break;
            }
        }
        stalls.stop();
        if (answered < reachable) {
            const std::string said =
                "not every server that can answer was listed: " + std::to_string(answered) + "; " +
                window.lblStatus->text().toStdString();
            state.SkipWithError(said.c_str());
            break;
        }
        const double seconds = static_cast<double>(last) / 1e9;
        const double floor =
            static_cast<double>(kServers) / discovery::SendPacer::kDefaultPerSecond;
        state.SetIterationTime(seconds);
        state.counters["listed"] = answered;
        state.counters["lost_thrice"] = kServers - reachable;
        state.counters["first_row_s"] = static_cast<double>(firstRow) / 1e9;
        state.counters["first_reply_s"] = static_cast<double>(firstReply) / 1e9;
        state.counters["all_rows_s"] = seconds;
        state.counters["pacing_floor_s"] = floor;
        state.counters["to_floor"] = seconds / floor;
        state.counters["longest_stall_ms"] = static_cast<double>(stalls.longestNanoseconds()) / 1e6;
        state.counters["bytes_per_row"] =
            (ResidentBytes() - before) / window.serverList().rowCount();
        for (auto& port : servers) {
            port->forget();  // qstat meets the same losses, send by send
        }
        if (const auto qstat =
                QstatRun("-gsm,gs2 198.51.100.252:" + std::to_string(older.port()))) {
            state.counters["qstat_listed"] = qstat->first;
            state.counters["qstat_s"] = qstat->second;
            state.counters["time_to_qstat"] = seconds / qstat->second;
        }
    }
    fs::remove_all(lists);
}
BENCHMARK(FiveThousandServersFromAMaster)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Addresses spread over the whole range, the same in every run.
std::vector<std::uint32_t> SpreadAddresses(std::size_t count) {
    std::vector<std::uint32_t> addresses(count);
    std::uint32_t next = 12345;
    for (std::uint32_t& address : addresses) {
        next = next * 1664525u + 1013904223u;
        address = next;
    }
    return addresses;
}

// (i) The country of an address: a lookup in the carried table, for addresses spread over the
// whole range, beside a plain loop over the same addresses.
void CountryOfAnAddress(benchmark::State& state) {
    (void)Countries::Carried();  // the resources are there once it is made
    QFile file(QStringLiteral(":/countries/countries.bin"));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const auto table = discovery::CountryTable::Read(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!table) {
        state.SkipWithError("the program carries no country table");
        return;
    }
    const std::vector<std::uint32_t> addresses = SpreadAddresses(1 << 20);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table->countryOf(addresses[i++ & (addresses.size() - 1)]));
    }
    state.counters["ranges"] = static_cast<double>(table->ranges());
    state.counters["table_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(CountryOfAnAddress);

// The yardstick of (i): the same addresses, read and passed on.
void PlainLoopOverAddresses(benchmark::State& state) {
    const std::vector<std::uint32_t> addresses = SpreadAddresses(1 << 20);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(addresses[i++ & (addresses.size() - 1)] >> 3);
    }
}
BENCHMARK(PlainLoopOverAddresses);

// (i) The same through the window's own call: from the cell's text, private addresses told first.
void CountryOfAShownAddress(benchmark::State& state) {
    const Countries& countries = Countries::Carried();
    std::vector<QString> addresses;
    for (const std::uint32_t address : SpreadAddresses(1 << 12)) {
        addresses.push_back(QString::fromStdString(discovery::DottedIPv4(address)));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(countries.countryOf(addresses[i++ & (addresses.size() - 1)]));
    }
}
BENCHMARK(CountryOfAShownAddress);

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
