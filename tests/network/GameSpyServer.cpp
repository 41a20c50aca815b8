/*
 * Answers UDP status queries for a set of test servers from one thread, with losses and delays
 * that a seed makes repeatable. The constructor opens the socket and starts serve(), which passes
 * each datagram to answer(); that either sends the replies at once through sendReply() or queues
 * them for sendDue(). Test threads and the serving thread share the servers, the conditions, the
 * counts and the logs under mutex_, while the queue belongs to the serving thread alone and takes
 * no lock.
 */
#include "GameSpyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace velmora::test {

namespace {

void Pair(std::string& bytes, const std::string& key, const std::string& value) {
    bytes += key;
    bytes += '\0';
    bytes += value;
    bytes += '\0';
}

}  // namespace

// Sections are appended in order with an early return after each, so the teams are reached only
// when the players are asked for too.
std::string GameSpyReply(const GameSpyServer::Server& server, const std::string& identifier,
                         bool players, bool teams) {
    // Built by count, because a "\0" literal taken as a C string would be empty.
    std::string bytes(1, '\0');
    bytes += identifier;
    Pair(bytes, "hostname", server.hostname);
    Pair(bytes, "mapname", server.map);
    Pair(bytes, "gamever", server.version);
    Pair(bytes, "numplayers", server.players);
    Pair(bytes, "maxplayers", server.maxPlayers);
    Pair(bytes, "gamemode", "openplaying");
    Pair(bytes, "gametype", server.gameType);
    Pair(bytes, "password", server.password);
    Pair(bytes, "dedicated", "1");
    Pair(bytes, "hostport", server.hostPort);
    if (server.padding > 0) {
        Pair(bytes, "motd", std::string(server.padding, 'x'));
    }
    bytes += '\0';  // the empty key that ends the server's values
    using namespace std::string_view_literals;
    if (!players) {
        return bytes;
    }
    // Players: a 16-bit big-endian count, the field names, a NUL, then the rows.
    bytes += "\x00\x01"sv;
    // The first of the two closing NULs ends the name "ping_", the second is the empty name that
    // ends the list. The sv suffix matters: a plain literal would be cut at its first NUL.
    bytes += "player_\0score_\0ping_\0\0"sv;
    // One row with a value for each of the three fields. The literals stay apart because "\0"
    // followed directly by "12" would be read as the single octal escape \012.
    bytes +=
        "Ivan\0"
        "12\0"
        "40\0"sv;
    if (!teams) {
        return bytes;
    }
    // Teams, the same way.
    bytes += "\x00\x02"sv;
    bytes += "team_t\0score_t\0\0"sv;
    bytes +=
        "Red\0"
        "3\0"
        "Blue\0"
        "5\0"sv;
    return bytes;
}

GameSpyServer::GameSpyServer(unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // With IP_PKTINFO each datagram brings its destination address, which a socket bound to every
    // address needs to tell the servers apart.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        ::pipe(stop_) != 0) {
        throw std::runtime_error("the test servers cannot listen on their port");
    }
    // Started last, since serve() uses the socket and the pipe without a lock.
    thread_ = std::thread([this] { serve(); });
}

// The byte in the pipe wakes poll() even when it waits without limit. The join comes before the
// closes so that the thread never polls a closed descriptor; replies still queued are not sent.
GameSpyServer::~GameSpyServer() {
    [[maybe_unused]] auto ignored = ::write(stop_[1], "x", 1);
    thread_.join();
    ::close(fd_);
    ::close(stop_[0]);
    ::close(stop_[1]);
}

void GameSpyServer::add(const std::string& address, Server server) {
    std::lock_guard<std::mutex> lock(mutex_);
    servers_[address] = std::move(server);
}

void GameSpyServer::setConditions(const Conditions& conditions) {
    std::lock_guard<std::mutex> lock(mutex_);
    conditions_ = conditions;
}

namespace {

// A number in [0, 1) from the seed, the address, the query's number and what it is for.
double Draw(unsigned seed, const std::string& address, int number, char what) {
    const std::size_t hash = std::hash<std::string>{}(std::to_string(seed) + '/' + address + '/' +
                                                      std::to_string(number) + what);
    // Mixed once more: std::hash of a string may keep the low bits of similar inputs close.
    std::uint64_t x = hash;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    // The shift leaves 53 bits, which a double holds exactly, so the largest result is (2^53 - 1)
    // / 2^53, still below 1.
    return static_cast<double>(x >> 11) / static_cast<double>(1ULL << 53);
}

}  // namespace

// Depends on its arguments alone, so a test can work out beforehand which queries will be lost. A
// share of 1 drops every query, as a draw is always below 1.
bool GameSpyServer::Dropped(const Conditions& conditions, const std::string& address, int number) {
    return conditions.dropShare > 0 &&
           Draw(conditions.seed, address, number, 'd') < conditions.dropShare;
}

std::vector<GameSpyServer::Arrival> GameSpyServer::arrivals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
}

std::vector<GameSpyServer::Arrival> GameSpyServer::replies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return replies_;
}

// Numbering restarts at 1, so under the same conditions the same drops and delays come again.
// Replies already queued still leave and are logged afterwards.
void GameSpyServer::forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    queries_.clear();
    arrivals_.clear();
    replies_.clear();
}

int GameSpyServer::queriesTo(const std::string& address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = queries_.find(address);
    return found == queries_.end() ? 0 : found->second;
}

void GameSpyServer::serve() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        int wait = -1;
        if (!pending_.empty()) {
            // Rounded up: with 0.4 ms left, rounding down would give a wait of 0 and spin until
            // the reply is due.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                pending_.top().due - std::chrono::steady_clock::now());
            // An overdue reply gives a negative time, which poll() would take as no time limit.
            wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        if (::poll(fds, 2, wait) < 0 || (fds[1].revents & POLLIN)) {
            return;
        }
        sendDue();
        if (!(fds[0].revents & POLLIN)) {
            continue;
        }
        char buffer[2048];
        char control[256];
        sockaddr_in from{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(fd_, &message, 0);
        if (got < 0) {
            continue;
        }
        std::string to;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(header), sizeof info);
                char text[INET_ADDRSTRLEN];
                ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                to = text;
            }
        }
        char sender[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
        answer(sender, ntohs(from.sin_port), to,
               std::string(buffer, static_cast<std::size_t>(got)));
        sendDue();
    }
}

void GameSpyServer::sendDue() {
    const auto now = std::chrono::steady_clock::now();
    // The queue keeps the earliest due time on top, so the first reply not yet due ends the loop.
    while (!pending_.empty() && pending_.top().due <= now) {
        sendReply(pending_.top());
        pending_.pop();
    }
}

void GameSpyServer::answer(const std::string& from, unsigned short fromPort, const std::string& to,
                           const std::string& request) {
    // A version-2 status query, whatever its identifier; its last three bytes ask for the
    // server's values, the players and the teams (qstat asks for the values alone).
    using namespace std::string_view_literals;
    // Three fixed bytes, four of identifier and three flags make the 10.
    if (request.size() != 10 || request.substr(0, 3) != "\xFE\xFD\x00"sv) {
        return;
    }
    const bool players = request[8] != '\0';
    const bool teams = request[9] != '\0';
    const auto now = std::chrono::steady_clock::now();
    std::map<std::string, Server> answering;
    Conditions conditions;
    int number = 0;
    {
        // The servers are copied out so that the lock is released before sendReply(), which takes
        // the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        number = ++queries_[to];
        arrivals_.push_back({now, to});
        conditions = conditions_;
        if (to == "255.255.255.255") {
            for (const auto& [address, server] : servers_) {
                if (server.answersBroadcast) {
                    answering[address] = server;
                }
            }
        } else if (const auto server = servers_.find(to); server != servers_.end()) {
            answering.insert(*server);
        }
    }
    // Tested after the count and the log, so a lost query is still seen by the tests. A broadcast
    // has one number and is lost for all servers together.
    if (Dropped(conditions, to, number)) {
        return;
    }
    // With bounds of 100 and 300 ms the spread is 200, and a draw of 0.5 gives 100 + 100 = 200 ms.
    // Equal bounds give exactly that delay.
    const auto spread = conditions.longestDelay - conditions.shortestDelay;
    const auto delay =
        conditions.shortestDelay +
        std::chrono::milliseconds(static_cast<std::int64_t>(Draw(conditions.seed, to, number, 't') *
                                                            static_cast<double>(spread.count())));
    for (const auto& [address, server] : answering) {
        // The reply is built now, so a later add() does not change one that is waiting.
        Pending reply{now + delay, from, fromPort, address,
                      GameSpyReply(server, request.substr(3, 4), players, teams)};
        if (delay.count() == 0) {
            sendReply(reply);
        } else {
            pending_.push(std::move(reply));
        }
    }
}

void GameSpyServer::sendReply(const Pending& pending) const {
    {
        const std::string& reply = pending.reply;
        const std::string& address = pending.server;
        sockaddr_in back{};
        back.sin_family = AF_INET;
        back.sin_port = htons(pending.fromPort);
        ::inet_pton(AF_INET, pending.from.c_str(), &back.sin_addr);
        // From the server's own address, whatever the query came to.
        char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        iovec part{const_cast<char*>(reply.data()), reply.size()};
        msghdr message{};
        message.msg_name = &back;
        message.msg_namelen = sizeof back;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        // On sending, ipi_spec_dst sets the source address; the interface index stays 0, which
        // leaves the interface to routing.
        in_pktinfo info{};
        ::inet_pton(AF_INET, address.c_str(), &info.ipi_spec_dst);
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
        ::sendmsg(fd_, &message, 0);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.push_back({std::chrono::steady_clock::now(), pending.server});
}

}  // namespace velmora::test
