#include "app/browser/ServerBrowser.h"

#include <algorithm>

#include <QHostAddress>
#include <QTimer>

#include <unordered_map>

#include "app/UiText.h"
#include "app/browser/ServerListFilter.h"
#include "discovery/Network.h"
#include "discovery/QueryRound.h"
#include "discovery/ServerQuery.h"
#include "discovery/ServerReply.h"
#include "discovery/ServerStatus.h"

namespace velmora {

using discovery::QueryRound;
using discovery::SendSchedule;

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often the status line hears how far a search is.
constexpr int kProgressMilliseconds = 100;

}  // namespace

struct ServerBrowser::Round {
    std::unique_ptr<QueryRound> queries;
    std::map<std::size_t, Favourite> favourites;          // by target
    std::unordered_map<std::size_t, std::string> listed;  // by target: its row's waiting key
    std::optional<std::size_t> typed;                     // the typed address's target
    bool typedInBox = false;  // its name not found goes to the error box
    std::optional<SteadyClock::time_point> lastAnswer;
};

struct ServerBrowser::Watch {
    WatchAim aim = WatchAim::Tell;
    std::string host;
    discovery::ScheduledTarget target;
    std::unique_ptr<QueryRound> queries;
    QTimer* timer = nullptr;
    SteadyClock::time_point lastAnswer;
};

ServerBrowser::ServerBrowser(discovery::Network& network, QObject* parent)
    : QObject(parent),
      network_(network),
      list_(new ServerListModel(this)),
      view_(new ServerListFilter(this)),
      favourites_(*list_),
      progressTimer_(new QTimer(this)),
      favouritesRefresh_(new QTimer(this)),
      listRefresh_(new QTimer(this)) {
    view_->setSourceModel(list_);
    list_->watched = [this](const discovery::ServerId& id) { return watches_.contains(id.key()); };
    list_->favourite = [this](int row) { return !favouritesOf(row).empty(); };
    list_->recent = [this](int row) { return !recentOf(row).empty(); };
    progressTimer_->setSingleShot(true);
    connect(progressTimer_, &QTimer::timeout, this, &ServerBrowser::sayProgress);
    connect(favouritesRefresh_, &QTimer::timeout, this,
            [this] { timed(*favouritesRefresh_, [this] { refreshFavourites(); }); });
    connect(listRefresh_, &QTimer::timeout, this,
            [this] { timed(*listRefresh_, [this] { listRefreshTurn(); }); });
}

ServerBrowser::~ServerBrowser() = default;

void ServerBrowser::setSearchOff() {
    searchOff_ = true;
    shutDown();
}

void ServerBrowser::shutDown() {
    stopLists();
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
                                              bool counted, Typed typed, bool held) {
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
    self->queries->start(std::move(targets), held);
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
    if (!favourites_.favourites().empty()) {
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
    favourites_.placeAll();
    // A typed name that does not resolve is said in the error box when the player searched;
    // a timed refresh says it in the status line, not in a box every few seconds.
    Typed typed;
    if (search.typed) {
        typed = {0, search.emptyList};
    }
    stopLists();
    newRound(std::move(targets), favourites_.favourites(), true, typed, search.lists.has_value());
    if (search.lists) {
        startLists(*search.lists);
    }
    if (searchRunningChanged) {
        searchRunningChanged(searching());
    }
    tellProgress();
}

// Every source of the Internet search asked at once; the round stays open until each has
// answered or failed, and the servers of each are queried as they come.
void ServerBrowser::startLists(const std::vector<std::string>& lines) {
    if (!lists_) {
        lists_ = new InternetLists(network_, this);
    }
    lists_->serversCame = [this](std::vector<discovery::ListedServer> servers) {
        listedServersCame(std::move(servers));
    };
    lists_->changed = [this] { tellProgress(); };
    lists_->allDone = [this] {
        if (search_ && listsOfSearch_) {
            search_->queries->hold(false);
        }
        tellProgress();
    };
    listsOfSearch_ = true;
    // Every favourite may take a row of its own; the rest is the lists'. A timed refresh finds
    // the rows of the lists' servers there already, which they take again.
    const std::size_t favourites = favourites_.favourites().size();
    const auto rows = static_cast<std::size_t>(ServerListModel::kRowLimit);
    lists_->start(lines, rows > favourites ? rows - favourites : 0, programFolder_,
                  listCacheFolder_);
}

void ServerBrowser::stopLists() {
    if (lists_ && listsOfSearch_) {
        lists_->stop();
    }
    listsOfSearch_ = false;
}

// A list's servers: each asked on its listed port alone, paced and retried as favourites are; a
// master's values are shown at once in a row of their own until the server's own reply.
void ServerBrowser::listedServersCame(std::vector<discovery::ListedServer> servers) {
    if (!search_ || !listsOfSearch_ || !searching()) {
        return;
    }
    std::vector<discovery::ScheduledTarget> targets;
    targets.reserve(servers.size());
    const std::size_t first = search_->queries->schedule()->size();
    for (const discovery::ListedServer& server : servers) {
        const std::string dotted = discovery::DottedIPv4(server.address);
        if (server.values) {
            const std::string key = "list " + dotted + ":" + std::to_string(server.queryPort);
            const int row = list_->addListed(key, *server.values, QString::fromStdString(dotted));
            if (row >= 0) {
                search_->listed.emplace(first + targets.size(), key);
            }
        }
        targets.push_back({dotted, {server.queryPort}, true});
    }
    search_->queries->add(std::move(targets));
    if (rowsChanged) {
        rowsChanged();
    }
}

void ServerBrowser::stopSearch() {
    if (searching()) {
        stopLists();
        searchStopped_ = true;
        search_->queries->stop();
    }
}

bool ServerBrowser::searching() const { return search_ && search_->queries->running(); }

std::size_t ServerBrowser::searchSent() const { return search_ ? search_->queries->sent() : 0; }

discovery::ScheduledTarget ServerBrowser::targetOf(int row) const {
    const ServerListModel::Server& server = list_->server(row);
    if (server.id && server.queryPort != 0) {
        return {discovery::DottedIPv4(server.id->address), {server.queryPort}, false};
    }
    return discovery::QueryTargets({FromUi(server.address)}, gameSpyPort_, false).front();
}

void ServerBrowser::refresh(const std::vector<int>& rows) {
    if (searchOff_ || rows.empty()) {
        return;
    }
    std::vector<discovery::ScheduledTarget> targets;
    for (const int row : rows) {
        targets.push_back(targetOf(row));
    }
    newRound(std::move(targets), {}, false, Typed());
}

void ServerBrowser::refreshFavourites() {
    if (!searchOff_ && !favourites_.favourites().empty()) {
        newRound({}, favourites_.favourites(), false, Typed());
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
void ServerBrowser::listRefreshTurn() { refreshList(); }

bool ServerBrowser::refreshList() {
    if (!lastSearch_ || searching()) {
        return false;
    }
    search(*lastSearch_);
    return true;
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
        if (const auto listed = round.listed.find(target); listed != round.listed.end()) {
            if (state == SendSchedule::State::Silent || state == SendSchedule::State::Stopped) {
                if (const int row = list_->rowWaitingAs(listed->second); row >= 0) {
                    list_->setStanding(row, ServerListModel::Standing::NoReply);
                }
            }
            continue;
        }
        const auto favourite = round.favourites.find(target);
        if (favourite == round.favourites.end()) {
            continue;
        }
        if (linked_ && favourite->second.address == linked_->address && linkedSettled &&
            (state == SendSchedule::State::NameNotFound || state == SendSchedule::State::Silent ||
             state == SendSchedule::State::Stopped)) {
            if (state == SendSchedule::State::NameNotFound) {
                favourites_.notFound(favourite->second);
            } else {
                favourites_.silent(favourite->second);
            }
            linkedSettled(favourites_.rowOf(favourite->second));
            continue;
        }
        switch (state) {
            case SendSchedule::State::NameNotFound:
                favourites_.notFound(favourite->second);
                if (nameNotFound) {
                    nameNotFound(host, round.queries->lookUpError(host), false);
                }
                break;
            case SendSchedule::State::Silent:
            case SendSchedule::State::Stopped:
                favourites_.silent(favourite->second);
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
    if (searchRunningChanged) {
        searchRunningChanged(false);
    }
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
    if (lists_ && listsOfSearch_) {
        progress.lists = lists_->progress();
    }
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

// Every round and watch that asked the sender on that port claims the reply; nobody else's is
// taken: each reply listed costs an echo to its sender, whose address anyone can forge.
ServerBrowser::Claim ServerBrowser::claimReply(quint32 from, quint16 port, int attempt) {
    Claim claim;
    const auto taken = [&claim](QueryRound& queries, const SendSchedule::Answer& answer) {
        claim.taken = true;
        if (!answer.targets.empty()) {
            claim.answered.push_back(&queries);
        }
        if (!claim.roundTrip) {
            claim.roundTrip = answer.roundTrip;
        }
    };
    for (Round* round : rounds()) {
        const SendSchedule::Answer answer = round->queries->claim(from, port, attempt);
        if (!answer.claimed()) {
            continue;
        }
        taken(*round->queries, answer);
        round->lastAnswer = SteadyClock::now();
        for (const std::size_t target : answer.targets) {
            if (const auto favourite = round->favourites.find(target);
                favourite != round->favourites.end()) {
                claim.favourites.push_back(favourite->second);
            }
            if (const auto listed = round->listed.find(target); listed != round->listed.end()) {
                claim.listed.push_back(listed->second);
            }
        }
    }
    for (auto& [key, watch] : watches_) {
        const SendSchedule::Answer answer = watch->queries->claim(from, port, attempt);
        if (answer.claimed()) {
            taken(*watch->queries, answer);
        }
    }
    return claim;
}

// A reply: claimed by whoever asked its sender, matched with the favourite whose row waited for
// it, merged into the list, pinged, looked at by the watch of its server; only then do the
// rounds that it answered tell what changed, so that a search that it ends counts it.
void ServerBrowser::replyReceived(const QByteArray& datagram, const QHostAddress& from,
                                  quint16 port) {
    const std::string_view bytes(datagram.constData(), static_cast<std::size_t>(datagram.size()));
    const std::optional<int> attempt = discovery::AttemptOfReply(bytes);
    bool isIPv4 = false;
    const quint32 address = from.toIPv4Address(&isIPv4);
    if (!attempt || !isIPv4) {
        return;  // not an answer to our query
    }
    const Claim claim = claimReply(address, port, *attempt);
    if (!claim.taken) {
        return;
    }
    discovery::ServerReply reply = discovery::DecodeServerReply(bytes);
    const ServerListModel::Sender sender = ServerListModel::SenderOf(address, port, reply);
    const QString host = ToUi(reply.host);
    const qlonglong players = ServerListModel::Number(reply.players);
    const qlonglong places = ServerListModel::Number(reply.maxPlayers);
    int waiting = favourites_.waitingRow(claim.favourites, reply.host);
    if (waiting < 0 && !claim.listed.empty()) {
        waiting = list_->rowWaitingAs(claim.listed.front());
    }
    const int before = list_->rowOf(sender.id);
    const bool wasListed = before >= 0 && list_->server(before).answered();
    const int row = list_->merge(std::move(reply), datagram, sender, waiting, listRound_);
    if (row >= 0 && !friends_.isEmpty()) {
        lookForFriends(row, wasListed, bytes);
    }
    favourites_.answered(claim.favourites, sender.id, row >= 0);
    if (linked_ && linkedSettled &&
        std::any_of(claim.favourites.begin(), claim.favourites.end(),
                    [this](const Favourite& each) { return each.address == linked_->address; })) {
        linkedSettled(row);
    }
    if (row >= 0) {
        pingServer(row, from);
        if (claim.roundTrip) {
            list_->setQueryPing(row, static_cast<int>(claim.roundTrip->count()));
        }
    } else if (!toldFull_) {
        toldFull_ = true;
        if (listFull) {
            listFull();
        }
    }
    const bool placeFree = players != ServerListModel::kNoNumber && places > 0 && players < places;
    checkWatch(sender.id, host, placeFree, row);
    for (QueryRound* queries : claim.answered) {
        queries->settle();
    }
    if (rowsChanged) {
        rowsChanged();
    }
}

// The friends among the reply's players are the row's; one who was not on a server the list
// held already is told of, once a minute at most.
void ServerBrowser::lookForFriends(int row, bool wasListed, std::string_view datagram) {
    const discovery::ServerStatus status = discovery::DecodeServerStatus(datagram);
    const auto nameField = discovery::PlayerNameField(status.players);
    QStringList here;
    if (nameField) {
        for (const auto& player : status.players.rows) {
            if (*nameField >= player.size()) {
                continue;
            }
            const QString name = ToUi(player[*nameField]);
            for (const QString& friendName : friends_) {
                if (name.compare(friendName, Qt::CaseInsensitive) == 0 && !here.contains(name)) {
                    here << name;
                }
            }
        }
    }
    const QStringList before = list_->server(row).friends;
    list_->setFriends(row, here);
    if (!wasListed || !friendCame) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const QString host = list_->server(row).host;
    for (const QString& name : here) {
        if (before.contains(name, Qt::CaseInsensitive)) {
            continue;
        }
        auto& told = friendToldAt_[name.toLower()];
        if (told != std::chrono::steady_clock::time_point() &&
            now - told < std::chrono::minutes(1)) {
            continue;
        }
        told = now;
        friendCame(name, host, row);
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

// A watched server, whatever name it gives now and whether or not the list has room.
void ServerBrowser::checkWatch(const discovery::ServerId& id, const QString& host, bool placeFree,
                               int row) {
    const auto watched = watches_.find(id.key());
    if (watched == watches_.end()) {
        return;
    }
    watched->second->lastAnswer = SteadyClock::now();
    if (placeFree) {
        const WatchAim aim = watched->second->aim;
        dropWatch(id.key());
        if (slotFreed) {
            slotFreed(row, host, aim);
        }
    }
}

std::optional<std::uint64_t> ServerBrowser::watchKeyOf(int row) const {
    const auto& id = list_->server(row).id;
    return id ? std::optional<std::uint64_t>(id->key()) : std::nullopt;
}

void ServerBrowser::watch(int row, WatchAim aim) {
    const auto key = watchKeyOf(row);
    if (searchOff_ || !key) {
        return;
    }
    auto& watch = watches_[*key];
    if (watch) {
        watch->aim = aim;
        return;
    }
    watch = std::make_unique<Watch>();
    watch->aim = aim;
    watch->host = list_->server(row).reply.host;
    watch->target = targetOf(row);
    watch->queries = std::make_unique<QueryRound>(network_, pacer_);
    watch->timer = new QTimer(watch->queries.get());
    watch->lastAnswer = SteadyClock::now();
    connect(watch->timer, &QTimer::timeout, this, [this, key = *key] { watchTurn(key); });
    watch->timer->start(std::chrono::milliseconds(kWatchInterval).count());
    list_->marksChanged();
    watchTurn(*key);
}

void ServerBrowser::watchTurn(std::uint64_t key) {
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
        watch.queries->start({watch.target});
    }
}

// A watch ends from within its own timer's turn too: its queries and timer go once that is over.
void ServerBrowser::dropWatch(std::uint64_t key) {
    const auto found = watches_.find(key);
    if (found == watches_.end()) {
        return;
    }
    found->second->timer->stop();
    found->second->queries->stop();
    found->second->queries.release()->deleteLater();
    watches_.erase(found);
    list_->marksChanged();
}

void ServerBrowser::stopWatching(int row) {
    if (const auto key = watchKeyOf(row)) {
        dropWatch(*key);
    }
}

void ServerBrowser::stopAllWatches() {
    while (!watches_.empty()) {
        dropWatch(watches_.begin()->first);
    }
}

std::optional<ServerBrowser::WatchAim> ServerBrowser::watchOf(int row) const {
    const auto key = watchKeyOf(row);
    const auto found = key ? watches_.find(*key) : watches_.end();
    if (found == watches_.end()) {
        return std::nullopt;
    }
    return found->second->aim;
}

}  // namespace velmora
