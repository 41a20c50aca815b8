#pragma once

#include <QHostAddress>
#include <QObject>

#include <deque>
#include <exception>
#include <functional>
#include <map>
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
    explicit QuerySequence(Network& network, QObject* parent = nullptr);

    // Replaces whatever is still waiting with these datagrams and sends as many as it can now.
    void start(std::vector<QueryDatagram> datagrams);
    void stop();

    std::function<void(std::exception_ptr)> failed;

private:
    void sendWhatCan();
    void answered(const std::string& host, const QHostAddress& address, const QString& error);

    Network& network_;
    std::deque<QueryDatagram> queue_;
    std::map<std::string, QHostAddress> resolved_;
    unsigned generation_ = 0;  // answers to a sequence that was replaced are dropped
};

}  // namespace velmora::discovery
