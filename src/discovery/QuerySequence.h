#pragma once

#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "discovery/Network.h"
#include "discovery/ServerQuery.h"

namespace velmora::discovery {

// Sends the query datagrams of a search, or of the start-up's favourites, in their order. A
// target that is a name is looked up first, without waiting: the datagrams after it wait for its
// answer and the window goes on meanwhile. The first failure (a port that is not a number, a
// name that does not resolve, a send the network refuses) ends the sequence: raised by start()
// when it happens there, reported through `failed` when it happens after an answer came.
class QuerySequence : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long replies are awaited after the last query went out.
    static constexpr std::chrono::seconds kReplyWait{5};

    explicit QuerySequence(Network& network, QObject* parent = nullptr,
                           Clock clock = std::chrono::steady_clock::now);

    // Replaces whatever is still waiting with these datagrams and sends as many as it can now.
    void start(std::vector<QueryDatagram> datagrams);
    void stop();

    // Whether replies to this sequence are to be expected now: while it still has queries to
    // send, and for a while after its last one went out. A reply at any other time answers no
    // query of ours.
    bool awaitsReplies() const;

    std::function<void(std::exception_ptr)> failed;

private:
    void sendWhatCan();
    void answered(const std::string& host, const QHostAddress& address, const QString& error);

    Network& network_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> lastSent_;
    std::deque<QueryDatagram> queue_;
    std::map<std::string, QHostAddress> resolved_;
    unsigned generation_ = 0;  // answers to a sequence that was replaced are dropped
};

}  // namespace velmora::discovery
