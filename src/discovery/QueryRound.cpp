#include "discovery/QueryRound.h"

#include <QPointer>
#include <QTimer>

#include "platform/Cp1251.h"

namespace velmora::discovery {

QueryRound::QueryRound(Network& network, SendPacer& pacer, QObject* parent, Clock clock)
    : QObject(parent),
      network_(network),
      pacer_(pacer),
      clock_(std::move(clock)),
      timer_(new QTimer(this)) {
    // Each wake sets the timer anew for the next step. The precise type matters because the pacer
    // counts in slices of ten milliseconds, which a coarse timer could overshoot.
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &QueryRound::wake);
}

QueryRound::~QueryRound() = default;

bool QueryRound::awaitsReplies() const { return schedule_ && schedule_->acceptsReplies(clock_()); }

void QueryRound::start(std::vector<ScheduledTarget> targets, bool held) {
    ++generation_;
    timer_->stop();
    lookUpErrors_.clear();
    schedule_ = std::make_unique<SendSchedule>(std::move(targets), pacer_);
    schedule_->hold(held);
    holdingSince_.reset();
    startedAt_ = clock_();
    sent_ = 0;
    toldFinished_ = false;
    wake();
}

void QueryRound::add(std::vector<ScheduledTarget> targets) {
    if (!schedule_ || targets.empty()) {
        return;
    }
    schedule_->add(std::move(targets));
    wake();
}

void QueryRound::hold(bool held) {
    if (!schedule_) {
        return;
    }
    schedule_->hold(held);
    if (!held) {
        arm();  // the round may be over now
    }
}

void QueryRound::stop() {
    ++generation_;
    timer_->stop();
    if (schedule_) {
        // The schedule is kept, not reset: claim() still finds its targets for late replies.
        schedule_->stop();
        const QPointer<QueryRound> alive(this);
        const unsigned generation = generation_;
        tellChanges();
        if (alive && generation == generation_) {
            tellFinished();
        }
    }
}

SendSchedule::Answer QueryRound::claim(quint32 from, quint16 port, int attempt) {
    if (!schedule_) {
        return {};
    }
    return schedule_->claim(from, port, attempt, clock_());
}

void QueryRound::settle() {
    if (!schedule_) {
        return;
    }
    const QPointer<QueryRound> alive(this);
    const unsigned generation = generation_;
    tellChanges();
    if (alive && generation == generation_) {
        arm();  // the round may be over now
    }
}

QString QueryRound::lookUpError(const std::string& name) const {
    const auto found = lookUpErrors_.find(name);
    return found == lookUpErrors_.end() ? QString() : found->second;
}

// Starts the lookups that may go out, sends what is due, and sleeps until the next step.
void QueryRound::wake() {
    if (!schedule_) {
        return;
    }
    // Whoever is told of what happened may end this round, or the browser that owns it.
    const QPointer<QueryRound> alive(this);
    for (const std::string& name : schedule_->lookUpsToStart()) {
        const unsigned generation = generation_;
        network_.lookUp(QString::fromStdString(platform::Cp1251ToUtf8(name)), this,
                        [this, generation, name](const QHostAddress& found, const QString& error) {
                            if (generation != generation_) {
                                return;
                            }
                            bool isIPv4 = false;
                            const quint32 address = found.toIPv4Address(&isIPv4);
                            if (found.isNull() || !isIPv4) {
                                lookUpErrors_[name] = error;
                                schedule_->resolved(name, std::nullopt);
                            } else {
                                schedule_->resolved(name, address);
                            }
                            wake();
                        });
        if (!alive || generation != generation_) {
            return;  // a lookup answered at once, and what it woke replaced the round
        }
    }
    const unsigned generation = generation_;
    const auto now = clock_();
    // Replies that have come and wait to be read may answer the targets whose retries are due:
    // those wait until they have been read, so that no server is asked again after its answer.
    if (!network_.repliesWaiting()) {
        holdingSince_.reset();
    } else if (!holdingSince_) {
        holdingSince_ = now;
    }
    const bool hold = holdingSince_ && now - *holdingSince_ < kLongestHold;
    const auto sends = schedule_->due(now, kSendsPerTurn, hold);
    for (const auto& send : sends) {
        try {
            const std::string query = QueryOfAttempt(send.attempt);
            network_.send(QHostAddress(send.address), send.port,
                          QByteArray(query.data(), static_cast<qsizetype>(query.size())));
            ++sent_;
        } catch (const std::exception&) {
            schedule_->refused(send.target);
        }
    }
    tellChanges();
    if (!alive || generation != generation_) {
        return;  // whoever was told started or stopped the round
    }
    if (sends.size() == kSendsPerTurn) {
        timer_->start(0);  // more is due: after the window's own events
        return;
    }
    arm(hold);
}

void QueryRound::arm(bool holding) {
    if (!schedule_) {
        return;
    }
    const auto now = clock_();
    if (const auto next = schedule_->nextEvent(now)) {
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
        if (holding && wait.count() <= 0) {
            // What is held back is due: again once the waiting replies have had their turn.
            wait = std::chrono::milliseconds(1);
        }
        timer_->start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));
    } else {
        timer_->stop();
    }
    tellFinished();
}

void QueryRound::tellFinished() {
    if (schedule_->finished() && !toldFinished_) {
        // Set before the call, since the callback may start a new round, which clears it again.
        toldFinished_ = true;
        if (finished) {
            finished();
        }
    }
}

void QueryRound::tellChanges() {
    const auto targets = schedule_->takeChanged();
    if (!targets.empty() && changed) {
        changed(targets);
    }
}

}  // namespace velmora::discovery
