#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/Network.h"
#include "discovery/SendSchedule.h"

class QTimer;

namespace velmora::discovery {

// One round of queries on the network: the sends of its schedule as they fall due, its names
// looked up meanwhile, and the replies it is told of. Nothing here waits: the window goes on
// while a round sends, a timer wakes it for each next step.
class QueryRound : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long replies are awaited after the last query went out.
    static constexpr std::chrono::seconds kReplyWait = SendSchedule::kReplyWait;
    // How many datagrams leave in one turn of the event loop.
    static constexpr std::size_t kSendsPerTurn = 256;
    // How long retries wait at most for the replies that are already there to be read: a flood of
    // datagrams does not hold the round for ever.
    static constexpr std::chrono::milliseconds kLongestHold{1000};

    QueryRound(Network& network, SendPacer& pacer, QObject* parent = nullptr,
               Clock clock = std::chrono::steady_clock::now);
    ~QueryRound() override;

    // Replaces whatever this round still had to do with these targets; `held`: more are to come
    // (see hold()).
    void start(std::vector<ScheduledTarget> targets, bool held = false);
    // Adds targets to the running round (started, even with none, and not stopped).
    void add(std::vector<ScheduledTarget> targets);
    // While held, the round does not finish: targets are still to come.
    void hold(bool held);
    // Sends no more; replies that come within the reply wait still count.
    void stop();

    // While it still has queries to send or answers to wait for.
    bool running() const { return schedule_ && !schedule_->finished(); }
    // Whether replies to this round are to be expected now: while it runs, and for a while after
    // its last send. A reply at any other time answers no query of ours.
    bool awaitsReplies() const;

    // A reply from the address (IPv4, host byte order) and port (0: not known) to the `attempt`-th
    // send: the targets it answers and the round trip; nothing claimed when this round did not
    // ask its sender. The round tells what changed, and may finish, only at settle(), once the
    // reply has been dealt with.
    SendSchedule::Answer claim(quint32 from, quint16 port, int attempt);
    void settle();

    // The round's schedule, for its targets and their states; null before the first start.
    const SendSchedule* schedule() const { return schedule_.get(); }
    // Why a name of the round did not resolve.
    QString lookUpError(const std::string& name) const;
    // When the round started.
    std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }
    // How many datagrams it has sent.
    std::size_t sent() const { return sent_; }

    // Targets changed state (in order), after sends, lookups and answers; a send the network
    // refused gives its target up.
    std::function<void(const std::vector<std::size_t>& targets)> changed;
    // The round is over: every target answered, given up or stopped.
    std::function<void()> finished;

private:
    void wake();
    void arm(bool holding = false);
    void tellChanges();
    void tellFinished();

    Network& network_;
    SendPacer& pacer_;
    Clock clock_;
    QTimer* timer_;
    std::unique_ptr<SendSchedule> schedule_;
    std::map<std::string, QString> lookUpErrors_;
    // Since when retries have waited for replies to be read.
    std::optional<std::chrono::steady_clock::time_point> holdingSince_;
    std::chrono::steady_clock::time_point startedAt_{};
    std::size_t sent_ = 0;
    unsigned generation_ = 0;  // lookups of a round that was replaced are dropped
    bool toldFinished_ = true;
};

}  // namespace velmora::discovery
