#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

// Game servers for the network tests: one UDP socket that answers the GameSpy v2 status query
// for every server it holds, each under its own 127.0.0.x address, as a real server does: the
// byte 00, the echoed identifier, the server's key/value pairs each ending in a NUL, an empty key,
// then the player and team sections. The socket listens on every address of the port, so that it
// also hears the broadcast; it answers from the address the query came to (or, for a broadcast,
// from each server's own address). It runs on a thread of its own until it is destroyed.
class GameSpyServer {
public:
    struct Server {
        std::string hostname;
        std::string map = "mp_pool";
        std::string version = "1.0";
        std::string players = "3";
        std::string maxPlayers = "32";
        std::string gameType = "dm";
        std::string password = "0";
        std::string hostPort = "5445";
        bool answersBroadcast = false;
        std::size_t padding = 0;  // bytes of a long extra value, to make the reply longer
    };

    explicit GameSpyServer(unsigned short port = 5445);
    ~GameSpyServer();
    GameSpyServer(const GameSpyServer&) = delete;
    GameSpyServer& operator=(const GameSpyServer&) = delete;

    // Serves this server under that address from now on.
    void add(const std::string& address, Server server);

    // How many queries came to the address so far.
    int queriesTo(const std::string& address) const;

    // A network that loses queries and servers that take their time: from now on each query is
    // dropped with the probability `dropShare`, decided by a hash of the seed, the address and
    // the query's number at that address (so whatever order queries come in), and each answer
    // leaves after a delay drawn the same way between the two bounds.
    struct Conditions {
        double dropShare = 0;
        std::chrono::milliseconds shortestDelay{0};
        std::chrono::milliseconds longestDelay{0};
        unsigned seed = 1;
    };
    void setConditions(const Conditions& conditions);
    // Whether the query number `number` (from 1) to the address is dropped under the conditions.
    static bool Dropped(const Conditions& conditions, const std::string& address, int number);

    // When each query came, in order.
    struct Arrival {
        std::chrono::steady_clock::time_point at;
        std::string to;
    };
    std::vector<Arrival> arrivals() const;
    // When each reply left, in order, with the address of the server that sent it.
    std::vector<Arrival> replies() const;
    // Counts queries, arrivals and replies from nothing again.
    void forget();

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::string from;
        unsigned short fromPort;
        std::string server;
        std::string reply;
        bool operator>(const Pending& other) const { return due > other.due; }
    };

    void serve();
    void answer(const std::string& from, unsigned short fromPort, const std::string& to,
                const std::string& request);
    void sendReply(const Pending& reply) const;
    void sendDue();

    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Server> servers_;
    std::map<std::string, int> queries_;
    Conditions conditions_;
    std::vector<Arrival> arrivals_;
    mutable std::vector<Arrival> replies_;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending_;  // serve()'s own
};

// The reply a server gives to the query with this request identifier, with the sections asked for.
std::string GameSpyReply(const GameSpyServer::Server& server, const std::string& identifier,
                         bool players = true, bool teams = true);

}  // namespace velmora::test
