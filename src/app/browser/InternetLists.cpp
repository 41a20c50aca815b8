#include "app/browser/InternetLists.h"

#include <QHostAddress>
#include <QPointer>

#include <algorithm>
#include <memory>

#include "discovery/ListAddressRule.h"
#include "discovery/Network.h"
#include "discovery/ServerListSource.h"

namespace velmora {

using discovery::ListedServer;
using discovery::ServerListFetch;

std::size_t InternetLists::Progress::answered() const {
    return static_cast<std::size_t>(
        std::count_if(sources.begin(), sources.end(), [](const SourceNote& note) {
            return note.done && note.failure == ServerListFetch::Failure::none;
        }));
}

bool InternetLists::Progress::running() const {
    return std::any_of(sources.begin(), sources.end(),
                       [](const SourceNote& note) { return !note.done; });
}

InternetLists::InternetLists(discovery::Network& network, QNetworkAccessManager& web,
                             std::string programFolder, QObject* parent)
    : QObject(parent), network_(network), web_(web), programFolder_(std::move(programFolder)) {}

InternetLists::~InternetLists() { stop(); }

void InternetLists::start(const std::vector<std::string>& lines, std::size_t room) {
    stop();
    ++generation_;
    seen_.clear();
    room_ = room;
    progress_ = {};
    std::vector<discovery::ServerListSource> sources;
    for (const std::string& line : lines) {
        const discovery::SourceLineReading reading = discovery::ReadServerListSource(line);
        if (reading.fault != discovery::SourceLineFault::none) {
            ++progress_.unusableLines;
            continue;
        }
        sources.push_back(reading.source);
        progress_.sources.push_back({discovery::NameOfSource(reading.source)});
    }
    lookUpsOut_.assign(sources.size(), 0);
    for (std::size_t index = 0; index < sources.size(); ++index) {
        fetches_.push_back(ServerListFetch::For(sources[index], web_, programFolder_));
        const unsigned generation = generation_;
        fetches_.back()->finished = [this, index,
                                     generation](const ServerListFetch::Result& result) {
            if (generation == generation_) {
                sourceFinished(index, result);
            }
        };
    }
    // Started once all are made: a source that answers at once finds its siblings there.
    for (const auto& fetch : fetches_) {
        fetch->start();
    }
    if (sources.empty() && allDone) {
        allDone();
    }
}

void InternetLists::stop() {
    ++generation_;
    for (const auto& fetch : fetches_) {
        fetch->abort();
    }
    fetches_.clear();
    for (SourceNote& note : progress_.sources) {
        note.done = true;
    }
}

// The servers the source may list that the search has not had yet, as far as there is room.
std::vector<ListedServer> InternetLists::take(discovery::SourcePlace place,
                                              std::vector<ListedServer> servers, SourceNote& note) {
    std::vector<ListedServer> taken;
    for (ListedServer& server : servers) {
        if (!discovery::MayList(place, server.address)) {
            ++progress_.forbidden;
            continue;
        }
        if (seen_.contains(server.key())) {
            continue;
        }
        if (progress_.servers >= room_) {
            ++progress_.leftOut;
            continue;
        }
        seen_.insert(server.key());
        ++progress_.servers;
        ++note.servers;
        taken.push_back(std::move(server));
    }
    return taken;
}

void InternetLists::sourceFinished(std::size_t index, const ServerListFetch::Result& result) {
    SourceNote& note = progress_.sources[index];
    note.failure = result.failure;
    note.detail = result.detail;
    note.incomplete = !result.reading.complete && result.reading.count() > 0;
    note.cut = result.reading.cut;
    progress_.notUsed += result.reading.notUsed;
    std::vector<ListedServer> servers = take(result.place, result.reading.servers, note);
    if (!servers.empty() && serversCame) {
        const QPointer<InternetLists> alive(this);
        serversCame(std::move(servers));
        if (!alive) {
            return;
        }
    }
    if (!result.reading.named.empty()) {
        resolveNamed(index, result.place, result.reading.named);
        return;
    }
    sourceDone(index);
}

// A list's host names are looked up, and their addresses held to the same rule as the rest.
void InternetLists::resolveNamed(std::size_t index, discovery::SourcePlace place,
                                 std::vector<discovery::NamedServer> named) {
    lookUpsOut_[index] = named.size();
    const unsigned generation = generation_;
    for (const discovery::NamedServer& server : named) {
        network_.lookUp(QString::fromStdString(server.host), this,
                        [this, index, place, generation, port = server.queryPort](
                            const QHostAddress& found, const QString&) {
                            if (generation != generation_) {
                                return;
                            }
                            bool isIPv4 = false;
                            const quint32 ipv4 = found.toIPv4Address(&isIPv4);
                            if (isIPv4) {
                                std::vector<ListedServer> servers = take(
                                    place, {{ipv4, port, std::nullopt}}, progress_.sources[index]);
                                if (!servers.empty() && serversCame) {
                                    serversCame(std::move(servers));
                                }
                            }
                            if (generation == generation_ && --lookUpsOut_[index] == 0) {
                                sourceDone(index);
                            }
                        });
    }
}

void InternetLists::sourceDone(std::size_t index) {
    progress_.sources[index].done = true;
    const QPointer<InternetLists> alive(this);
    if (changed) {
        changed();
    }
    if (alive && !progress_.running() && allDone) {
        allDone();
    }
}

}  // namespace velmora
