/*
 * Sends a queue of datagrams strictly from the front. At a name with no known address it starts a
 * lookup and returns, leaving the datagram in place; answered() stores the address and runs the
 * same loop again, which then finds it. At most one lookup of the current sequence is out at a
 * time, and a failure empties the queue.
 */
#include "discovery/QuerySequence.h"

#include "platform/Cp1251.h"
#include "storage/Errors.h"

namespace velmora::discovery {

QuerySequence::QuerySequence(Network& network, QObject* parent, Clock clock)
    : QObject(parent), network_(network), clock_(std::move(clock)) {}

bool QuerySequence::awaitsReplies() const {
    return !queue_.empty() || (lastSent_ && clock_() - *lastSent_ < kReplyWait);
}

void QuerySequence::start(std::vector<QueryDatagram> datagrams) {
    // Also forgets the resolved names, so each sequence looks its names up afresh.
    stop();
    queue_.assign(std::make_move_iterator(datagrams.begin()),
                  std::make_move_iterator(datagrams.end()));
    sendWhatCan();
}

void QuerySequence::stop() {
    queue_.clear();
    resolved_.clear();
    ++generation_;
}

void QuerySequence::sendWhatCan() {
    const QByteArray query(kServerQuery.data(), static_cast<qsizetype>(kServerQuery.size()));
    try {
        while (!queue_.empty()) {
            const QueryDatagram& next = queue_.front();
            QHostAddress address;
            if (IsDottedIPv4(next.host)) {
                address = QHostAddress(QString::fromStdString(next.host));
            } else if (const auto known = resolved_.find(next.host); known != resolved_.end()) {
                address = known->second;
            } else {
                const unsigned generation = generation_;
                // A copy, because the callback may run when the queue's entry is gone.
                const std::string host = next.host;
                network_.lookUp(
                    QString::fromStdString(platform::Cp1251ToUtf8(host)), this,
                    [this, generation, host](const QHostAddress& found, const QString& error) {
                        if (generation == generation_) {
                            answered(host, found, error);
                        }
                    });
                return;
            }
            network_.send(address, QueryPortNumber(next.port), query);
            lastSent_ = clock_();
            // Only after the send, as `next` refers to this entry.
            queue_.pop_front();
        }
    } catch (...) {
        stop();
        // Reaches the caller of start(), or the handler in answered() when a lookup's answer led
        // here.
        throw;
    }
}

void QuerySequence::answered(const std::string& host, const QHostAddress& address,
                             const QString& error) {
    try {
        if (address.isNull()) {
            throw Error("Cannot resolve the host name \"" + platform::Cp1251ToUtf8(host) +
                        "\": " + error.toStdString());
        }
        resolved_[host] = address;
        sendWhatCan();
    } catch (...) {
        // Before the report, so that a sequence started from within `failed` is not wiped out.
        stop();
        if (failed) {
            failed(std::current_exception());
        }
    }
}

}  // namespace velmora::discovery
