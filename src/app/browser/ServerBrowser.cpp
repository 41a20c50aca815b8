#include "app/browser/ServerBrowser.h"

#include <QHostAddress>
#include <QTimer>

#include "app/UiText.h"
#include "app/browser/ServerListFilter.h"
#include "discovery/Network.h"
#include "discovery/QueryRound.h"
#include "discovery/ServerQuery.h"
#include "discovery/ServerReply.h"

namespace velmora {

using discovery::QueryRound;
using discovery::SendSchedule;
using Standing = ServerListModel::Standing;

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often the status line hears how far a search is.
constexpr int kProgressMilliseconds = 100;

}  // namespace

struct ServerBrowser::Round {
    std::unique_ptr<QueryRound> queries;
    std::map<std::size_t, Favourite> favourites;  // by target
    std::optional<std::size_t> typed;             // the typed address's target
    bool typedInBox = false;                      // its name not found goes to the error box
    std::optional<SteadyClock::time_point> lastAnswer;
};

struct ServerBrowser::Watch {
    WatchAim aim = WatchAim::Tell;
    std::string host;
    QString address;
    std::unique_ptr<QueryRound> queries;
    QTimer* timer = nullptr;
    SteadyClock::time_point lastAnswer;
};

ServerBrowser::ServerBrowser(discovery::Network& network, QObject* parent)
    : QObject(parent),
      network_(network),
      list_(new ServerListModel(this)),
      view_(new ServerListFilter(this)),
      progressTimer_(new QTimer(this)),
      favouritesRefresh_(new QTimer(this)),
      listRefresh_(new QTimer(this)) {
    view_->setSourceModel(list_);
    progressTimer_->setSingleShot(true);
    connect(progressTimer_, &QTimer::timeout, this, &ServerBrowser::sayProgress);
    connect(favouritesRefresh_, &QTimer::timeout, this,
            [this] { timed(*favouritesRefresh_, [this] { refreshFavourites(); }); });
    connect(listRefresh_, &QTimer::timeout, this,
            [this] { timed(*listRefresh_, [this] { listRefreshTurn(); }); });
}

ServerBrowser::~ServerBrowser() = default;

void ServerBrowser::setFavourites(std::vector<Favourite> favourites) {
    favourites_ = std::move(favourites);
}

void ServerBrowser::setSearchOff() {
    searchOff_ = true;
    shutDown();
}

void ServerBrowser::shutDown() {
    favouritesRefresh_->stop();
    listRefresh_->stop();
    for (Round* round : rounds()) {
        round->queries->stop();
    }
    stopAllWatches();
}

// A round of queries to these targets and to the favourites, whose targets it knows.
ServerBrowser::Round& ServerBrowser::newRound(std::vector<discovery::ScheduledTarget> targets,
                                              const std::vector<Favourite>& favourites,
                                              bool counted, Typed typed) {
    auto round = std::make_unique<Round>();
    round->typed = typed.target;
    round->typedInBox = typed.inBox;
    for (const Favourite& favourite : favourites) {
        for (auto& target : discovery::QueryTargets({favourite.address}, gameSpyPort_, counted)) {
            round->favourites.emplace(targets.size(), favourite);
            targets.push_back(std::move(target));
        }
    }
    round->queries = std::make_unique<QueryRound>(network_, pacer_);
    Round* self = round.get();
    round->queries->changed = [this, self](const std::vector<std::size_t>& changed) {
        roundChanged(*self, changed);
    };
    if (counted) {
        retire(std::move(search_));
        search_ = std::move(round);
        self->queries->finished = [this] { searchFinished(); };
    } else {
        // Refreshes go side by side (the player's, the favourites' timer, a selected row's
        // whole reply), each with its retries; those that await nothing more are done with.
        for (auto& refresh : refreshes_) {
            if (!refresh->queries->awaitsReplies()) {
                retire(std::move(refresh));
            }
        }
        std::erase(refreshes_, nullptr);
        refreshes_.push_back(std::move(round));
    }
    self->queries->start(std::move(targets));
    return *self;
}

// A round that is replaced tells nobody anything more, and lives on until the event loop's next
// turn: what it told may be what replaces it, further up the same call.
void ServerBrowser::retire(std::unique_ptr<Round> round) {
    if (!round) {
        return;
    }
    round->queries->changed = nullptr;
    round->queries->finished = nullptr;
    round->queries->stop();
    retired_.push_back(std::move(round));
    QTimer::singleShot(0, this, [this] { retired_.clear(); });
}

std::vector<ServerBrowser::Round*> ServerBrowser::rounds() const {
    std::vector<Round*> all;
    if (search_) {
        all.push_back(search_.get());
    }
    for (const auto& refresh : refreshes_) {
        all.push_back(refresh.get());
    }
    return all;
}

void ServerBrowser::search(const Search& search) {
    if (searchOff_) {
        return;
    }
    // Every target first, so that a GameSpy port that is no port changes nothing.
    std::vector<discovery::ScheduledTarget> targets;
    if (search.typed) {
        targets = discovery::QueryTargets({*search.typed}, gameSpyPort_, true);
    }
    for (auto& swept : discovery::QueryTargets(search.sweep, gameSpyPort_, false)) {
        targets.push_back(std::move(swept));
    }
    if (!favourites_.empty()) {
        discovery::QueryPortNumber(gameSpyPort_);  // the port every favourite would be asked on
    }
    if (search.emptyList) {
        list_->clear();
        toldFull_ = false;
    }
    ++listRound_;
    lastSearch_ = search;
    lastSearch_->emptyList = false;
    searchStopped_ = false;
    // Each favourite has its row from the start, waiting for its reply, unless its server is
    // listed already.
    for (const Favourite& favourite : favourites_) {
        const auto taken = rowOfFavourite_.find(favourite.address);
        if (taken != rowOfFavourite_.end() &&
            list_->rowOf(taken->second.first, taken->second.second) >= 0) {
            continue;  // its server's row, under the name it answered with
        }
        if (!list_->answeredAt(ToUi(favourite.address), favourite.name)) {
            const int row =
                list_->addFavourite(favourite.name, ToUi(favourite.address), Standing::Waiting);
            const auto seen = lastAnswered_.find(favourite.address);
            if (row >= 0 && seen != lastAnswered_.end()) {
                list_->setLastAnswered(row, seen->second);
            }
        }
    }
    // A typed name that does not resolve is said in the error box when the player searched;
    // a timed refresh says it in the status line, not in a box every few seconds.
    Typed typed;
    if (search.typed) {
        typed = {0, search.emptyList};
    }
    newRound(std::move(targets), favourites_, true, typed);
    tellProgress();
}

void ServerBrowser::stopSearch() {
    if (searching()) {
        searchStopped_ = true;
        search_->queries->stop();
    }
}

bool ServerBrowser::searching() const { return search_ && search_->queries->running(); }

std::size_t ServerBrowser::searchSent() const { return search_ ? search_->queries->sent() : 0; }

void ServerBrowser::refresh(const std::vector<int>& rows) {
    if (searchOff_ || rows.empty()) {
        return;
    }
    Lines addresses;
    for (const int row : rows) {
        addresses.push_back(FromUi(list_->server(row).address));
    }
    newRound(discovery::QueryTargets(addresses, gameSpyPort_, false), {}, false, Typed());
}

void ServerBrowser::refreshFavourites() {
    if (!searchOff_ && !favourites_.empty()) {
        newRound({}, favourites_, false, Typed());
    }
}

void ServerBrowser::setFavouritesRefresh(int seconds) {
    if (seconds > 0 && !searchOff_) {
        favouritesRefresh_->start(seconds * 1000);
    } else {
        favouritesRefresh_->stop();
    }
}

void ServerBrowser::setListRefresh(int seconds) {
    if (seconds > 0 && !searchOff_) {
        listRefresh_->start(seconds * 1000);
    } else {
        listRefresh_->stop();
    }
}

// The last search again, the list kept: rows update in place, and those that do not answer are
// dimmed when it is over. Nothing before the first search, nor while one runs.
void ServerBrowser::listRefreshTurn() {
    if (lastSearch_ && !searching()) {
        search(*lastSearch_);
    }
}

// A turn of a timer: an error stops that timer, since its next turn would fail the same way,
// and is told once.
void ServerBrowser::timed(QTimer& timer, const std::function<void()>& turn) {
    try {
        turn();
    } catch (...) {
        timer.stop();
        if (failed) {
            failed(std::current_exception());
        }
    }
}

void ServerBrowser::roundChanged(Round& round, const std::vector<std::size_t>& targets) {
    const SendSchedule& schedule = *round.queries->schedule();
    for (const std::size_t target : targets) {
        const SendSchedule::State state = schedule.state(target);
        const std::string& host = schedule.target(target).host;
        if (round.typed == target) {
            if (state == SendSchedule::State::NameNotFound && nameNotFound) {
                nameNotFound(host, round.queries->lookUpError(host), round.typedInBox);
            }
            continue;
        }
        const auto favourite = round.favourites.find(target);
        if (favourite == round.favourites.end()) {
            continue;
        }
        const int row = list_->rowOf(favourite->second.name, ToUi(favourite->second.address));
        switch (state) {
            case SendSchedule::State::NameNotFound:
                if (row >= 0) {
                    list_->setStanding(row, Standing::NameNotFound);
                }
                if (nameNotFound) {
                    nameNotFound(host, round.queries->lookUpError(host), false);
                }
                break;
            case SendSchedule::State::Silent:
            case SendSchedule::State::Stopped:
                if (row >= 0 && !list_->server(row).answered()) {
                    list_->setStanding(row, Standing::NoReply);
                }
                break;
            default:
                break;
        }
    }
    if (&round == search_.get()) {
        tellProgress();
    }
}

void ServerBrowser::searchFinished() {
    list_->markStaleBefore(listRound_);
    progressTimer_->stop();
    sayProgress();
}

void ServerBrowser::sayProgress() {
    if (!progressed || !search_) {
        return;
    }
    Progress progress;
    progress.running = searching();
    progress.stopped = searchStopped_;
    progress.counts = search_->queries->schedule()->counts();
    progress.servers = list_->answeredCount();
    const auto end =
        progress.running || !search_->lastAnswer ? SteadyClock::now() : *search_->lastAnswer;
    progress.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - search_->queries->startedAt());
    progressed(progress);
}

void ServerBrowser::tellProgress() {
    if (!progressTimer_->isActive()) {
        progressTimer_->start(kProgressMilliseconds);
    }
}

void ServerBrowser::replyReceived(const QByteArray& datagram, const QHostAddress& from,
                                  quint16 port) {
    const std::string_view bytes(datagram.constData(), static_cast<std::size_t>(datagram.size()));
    const std::optional<int> attempt = discovery::AttemptOfReply(bytes);
    if (!attempt) {
        return;  // not an answer to our query
    }
    // Nor is anything that comes while no query of ours is out: each reply listed costs an echo
    // to its sender, whose address anyone can forge.
    const std::vector<Round*> all = rounds();
    bool awaited = std::any_of(all.begin(), all.end(),
                               [](Round* round) { return round->queries->awaitsReplies(); });
    for (const auto& [key, watch] : watches_) {
        awaited = awaited || watch->queries->awaitsReplies();
    }
    if (!awaited) {
        return;
    }
    discovery::ServerReply reply = discovery::DecodeServerReply(bytes);
    const QString address = from.toString();
    std::optional<std::chrono::milliseconds> roundTrip;
    int waiting = -1;
    std::vector<std::string> favouritesAnswered;
    for (Round* round : all) {
        const SendSchedule::Answer answer = round->queries->claim(from, port, *attempt);
        if (answer.targets.empty()) {
            continue;
        }
        round->lastAnswer = SteadyClock::now();
        if (!roundTrip) {
            roundTrip = answer.roundTrip;
        }
        // The row of a favourite that waited for this server: by the name it reports, else any.
        for (const std::size_t target : answer.targets) {
            const auto favourite = round->favourites.find(target);
            if (favourite == round->favourites.end()) {
                continue;
            }
            favouritesAnswered.push_back(favourite->second.address);
            const int row = list_->rowOf(favourite->second.name, ToUi(favourite->second.address));
            if (row >= 0 && !list_->server(row).answered() &&
                (waiting < 0 || favourite->second.name == reply.host)) {
                waiting = row;
            }
        }
    }
    for (auto& [key, watch] : watches_) {
        const auto answer = watch->queries->claim(from, port, *attempt);
        if (!roundTrip && !answer.targets.empty()) {
            roundTrip = answer.roundTrip;
        }
    }
    const std::string host = reply.host;
    const std::string gamePort = reply.port;
    const qlonglong players = ServerListModel::Number(reply.players);
    const qlonglong places = ServerListModel::Number(reply.maxPlayers);
    const int row = list_->merge(std::move(reply), datagram, address, waiting, listRound_);
    const QDateTime now = QDateTime::currentDateTime();
    for (const std::string& favourite : favouritesAnswered) {
        lastAnswered_[favourite] = now;
        if (row >= 0) {
            rowOfFavourite_[favourite] = {host, address};
        }
    }
    if (row >= 0) {
        pingServer(row, from);
        if (roundTrip) {
            list_->setQueryPing(row, static_cast<int>(roundTrip->count()));
        }
    } else if (!toldFull_) {
        toldFull_ = true;
        if (listFull) {
            listFull();
        }
    }
    // A watched server, whatever name it gives now and whether or not the list has room.
    const std::string key = WatchKey(address, gamePort);
    const auto watched = watches_.find(key);
    if (watched != watches_.end()) {
        watched->second->lastAnswer = SteadyClock::now();
        if (players != ServerListModel::kNoNumber && places > 0 && players < places) {
            const WatchAim aim = watched->second->aim;
            dropWatch(key);
            if (slotFreed) {
                slotFreed(row, ToUi(host), aim);
            }
        }
    }
    if (rowsChanged) {
        rowsChanged();
    }
}

// One echo to the address; the row shows the round-trip time of the echo sent for its latest
// reply, or that no echo can be sent from here.
void ServerBrowser::pingServer(int row, const QHostAddress& address) {
    const int echo = list_->startEcho(row);
    const bool sent = network_.echo(address, this, [this, echo](int milliseconds) {
        list_->finishEcho(echo, milliseconds);
        if (rowsChanged) {
            rowsChanged();
        }
    });
    if (!sent) {
        list_->setNoEcho(row);
    }
}

std::string ServerBrowser::WatchKey(const QString& address, const std::string& gamePort) {
    return address.toStdString() + '\0' + gamePort;
}

std::string ServerBrowser::watchKeyOf(int row) const {
    const ServerListModel::Server& server = list_->server(row);
    return WatchKey(server.address, server.reply.port);
}

void ServerBrowser::watch(int row, WatchAim aim) {
    if (searchOff_) {
        return;
    }
    const std::string key = watchKeyOf(row);
    auto& watch = watches_[key];
    if (watch) {
        watch->aim = aim;
        return;
    }
    watch = std::make_unique<Watch>();
    watch->aim = aim;
    watch->host = list_->server(row).reply.host;
    watch->address = list_->server(row).address;
    watch->queries = std::make_unique<QueryRound>(network_, pacer_);
    watch->timer = new QTimer(watch->queries.get());
    watch->lastAnswer = SteadyClock::now();
    connect(watch->timer, &QTimer::timeout, this, [this, key] { watchTurn(key); });
    watch->timer->start(std::chrono::milliseconds(kWatchInterval).count());
    watchTurn(key);
}

void ServerBrowser::watchTurn(const std::string& key) {
    const auto found = watches_.find(key);
    if (found == watches_.end()) {
        return;
    }
    Watch& watch = *found->second;
    if (SteadyClock::now() - watch.lastAnswer > kWatchSilence) {
        const QString host = ToUi(watch.host);
        dropWatch(key);
        if (watchGaveUp) {
            watchGaveUp(host);
        }
        return;
    }
    if (!watch.queries->running()) {
        watch.queries->start(discovery::QueryTargets({FromUi(watch.address)}, gameSpyPort_, false));
    }
}

// A watch ends from within its own timer's turn too: its queries and timer go once that is over.
void ServerBrowser::dropWatch(const std::string& key) {
    const auto found = watches_.find(key);
    if (found == watches_.end()) {
        return;
    }
    found->second->timer->stop();
    found->second->queries->stop();
    found->second->queries.release()->deleteLater();
    watches_.erase(found);
}

void ServerBrowser::stopWatching(int row) { dropWatch(watchKeyOf(row)); }

void ServerBrowser::stopAllWatches() {
    while (!watches_.empty()) {
        dropWatch(watches_.begin()->first);
    }
}

std::optional<ServerBrowser::WatchAim> ServerBrowser::watchOf(int row) const {
    const auto found = watches_.find(watchKeyOf(row));
    if (found == watches_.end()) {
        return std::nullopt;
    }
    return found->second->aim;
}

}  // namespace velmora
