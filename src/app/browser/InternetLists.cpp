/*
 * Gathers servers from several Internet lists into one search. Each source is fetched; its list,
 * or the last whole one from the cache if it failed, is filtered and merged, and its host names
 * are then looked up a few at a time. A source is done when its list is used and no name is left
 * to answer. The callbacks may stop or restart everything while code here is still running, so a
 * generation number is taken before such calls and compared after them; when it differs, the
 * caller returns without touching the state.
 */
#include "app/browser/InternetLists.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "discovery/ListAddressRule.h"
#include "discovery/ListCache.h"
#include "discovery/Network.h"
#include "discovery/ServerListSource.h"
#include "platform/FileAccess.h"

namespace velmora {

using discovery::ListedServer;
using discovery::ServerListFetch;

std::size_t InternetLists::Progress::answered() const {
    return static_cast<std::size_t>(std::count_if(
        sources.begin(), sources.end(), [](const SourceNote& note) { return note.answered(); }));
}

// Without sources this is false, as nothing is left to wait for.
bool InternetLists::Progress::running() const {
    return std::any_of(sources.begin(), sources.end(),
                       [](const SourceNote& note) { return !note.done; });
}

// The fetches go before the manager their replies belong to: it is a child of the lists, which
// stop every fetch as they are destroyed.
InternetLists::InternetLists(discovery::Network& network, QObject* parent)
    : QObject(parent),
      network_(network),
      web_(new QNetworkAccessManager(this)),
      lookUpTime_(new QTimer(this)) {
    lookUpTime_->setSingleShot(true);
    connect(lookUpTime_, &QTimer::timeout, this, &InternetLists::lookUpsTimedOut);
}

InternetLists::~InternetLists() { stop(); }

void InternetLists::start(const std::vector<std::string>& lines, std::size_t room,
                          const std::filesystem::path& programFolder,
                          const std::filesystem::path& cacheFolder) {
    // Stopping first drops the old fetches and lookups; the new number is taken after it, so that
    // this start's callbacks match.
    stop();
    const unsigned generation = ++generation_;
    seen_.clear();
    room_ = room;
    progress_ = {};
    cacheFolder_ = cacheFolder;
    lines_.clear();
    std::vector<discovery::ServerListSource> sources;
    for (const std::string& line : lines) {
        const discovery::SourceLineReading reading = discovery::ReadServerListSource(line);
        if (reading.fault == discovery::SourceLineFault::none) {
            sources.push_back(reading.source);
            lines_.push_back(line);
            progress_.sources.push_back({discovery::NameOfSource(reading.source)});
        }
    }
    // lines_, progress_.sources, namesLeft_ and fetches_ share one index for a source, and lines
    // that name no source are in none of them.
    namesLeft_.assign(sources.size(), 0);
    for (std::size_t index = 0; index < sources.size(); ++index) {
        fetches_.push_back(ServerListFetch::For(sources[index], *web_, programFolder));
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
        // A fetch that finishes at once can lead to a new start or a stop, which empties fetches_;
        // going on with this loop would then use an iterator that is no longer valid.
        if (generation != generation_) {
            return;
        }
    }
    // With no source there is no sourceDone to report the end, so it is reported here.
    if (sources.empty() && allDone) {
        allDone();
    }
}

void InternetLists::stop() {
    // Raised before the fetches are aborted, so a fetch that reports its end from abort() is
    // ignored.
    ++generation_;
    std::fill(namesLeft_.begin(), namesLeft_.end(), 0);
    lookUpTime_->stop();
    lookUps_.clear();
    lookUpsOut_ = 0;
    for (const auto& fetch : fetches_) {
        fetch->abort();
    }
    fetches_.clear();
    for (SourceNote& note : progress_.sources) {
        // The notes of a stopped search stay readable, and running() turns false; allDone is not
        // called for a stop.
        note.done = true;
    }
}

// The servers the source may list that the search has not had yet, as far as there is room.
bool InternetLists::give(discovery::SourcePlace place, std::vector<ListedServer> servers) {
    std::vector<ListedServer> taken;
    for (ListedServer& server : servers) {
        // Tested before the address is marked as seen: one that this source may not list can still
        // come from another that may.
        if (!discovery::MayList(place, server.address)) {
            ++progress_.forbidden;
            continue;
        }
        if (seen_.contains(server.key())) {
            continue;
        }
        // The room is shared by all sources: with room for 100 and 98 taken, a source's five new
        // servers add two and count three as left out.
        if (progress_.servers >= room_) {
            ++progress_.leftOut;
            continue;
        }
        seen_.insert(server.key());
        ++progress_.servers;
        taken.push_back(std::move(server));
    }
    if (taken.empty() || !serversCame) {
        return true;
    }
    // The receiver may restart the lists; the changed number tells the caller that its index and
    // references belong to the former search.
    const unsigned generation = generation_;
    serversCame(std::move(taken));
    return generation == generation_;
}

void InternetLists::sourceFinished(std::size_t index, const ServerListFetch::Result& result) {
    const discovery::ServerListReading& reading = result.reading;
    SourceNote& note = progress_.sources[index];
    note.failure = result.failure;
    note.detail = result.detail;
    // gaveAList() reads failure, incomplete and listed, so all three are set before it is asked
    // below.
    note.incomplete = result.failure == ServerListFetch::Failure::none && !reading.complete;
    note.cut = reading.cut;
    note.listed = reading.count();
    const std::filesystem::path cache = cacheFolder_.empty()
                                            ? std::filesystem::path()
                                            : discovery::ListCacheFile(cacheFolder_, lines_[index]);
    // Only a whole list replaces the cached one; one cut short is used now but leaves the older
    // file as it was.
    if (note.gaveAList() && !note.incomplete) {
        // Kept for when the source fails: a cache that cannot be written fails no search.
        if (!cache.empty()) {
            std::error_code ignored;
            std::filesystem::create_directories(cacheFolder_, ignored);
            const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::system_clock::now().time_since_epoch());
            (void)platform::ReplaceFileBytes(
                cache, discovery::CachedListBytes(reading, result.place, now.count()));
        }
    } else if (!note.gaveAList() && !cache.empty()) {
        // Only a source's list names servers: not what it sent that is no list, nor an error.
        // Its last whole list does, where there is one.
        std::error_code unread;
        if (const auto bytes = platform::ReadFileBytes(cache, unread)) {
            if (const auto cached = discovery::ReadCachedList(*bytes)) {
                // Set before useList, whose callbacks may start anew and replace the notes this
                // reference points into. The failure stays in the note, so the source does not
                // count as answered although its cached servers are used.
                note.cachedAt = cached->savedAt;
                useList(index, cached->place, cached->reading);
                return;
            }
        }
    }
    if (!note.gaveAList()) {
        sourceDone(index);
        return;
    }
    useList(index, result.place, reading);
}

void InternetLists::useList(std::size_t index, discovery::SourcePlace place,
                            const discovery::ServerListReading& reading) {
    progress_.notUsed += reading.notUsed;
    if (!give(place, reading.servers)) {
        return;
    }
    // Of 600 names, 512 are looked up and 88 are counted as left out.
    const std::size_t names = std::min(reading.named.size(), kMostNamesOfASource);
    progress_.leftOut += reading.named.size() - names;
    for (std::size_t i = 0; i < names; ++i) {
        lookUps_.push_back({index, place, reading.named[i]});
    }
    // Set before any lookup starts, since an answer that comes at once already counts this down.
    namesLeft_[index] = names;
    if (names == 0) {
        sourceDone(index);
        return;
    }
    // One timer serves all sources: each list with names starts it again, which also gives more
    // time to names of earlier lists still waiting.
    lookUpTime_->start(
        static_cast<int>(std::chrono::milliseconds(ServerListFetch::kWholeTime).count()));
    startLookUps();
}

// A list's host names are looked up a few at a time, and their addresses held to the same rule
// as the rest.
void InternetLists::startLookUps() {
    while (lookUpsOut_ < kParallelLookUps && !lookUps_.empty()) {
        // Copied, because the entry leaves the queue on the next line while the callback still
        // needs it.
        const LookUp next = lookUps_.front();
        lookUps_.pop_front();
        ++lookUpsOut_;
        const unsigned generation = generation_;
        const unsigned lookUpGeneration = lookUpGeneration_;
        network_.lookUp(
            QString::fromStdString(next.server.host), this,
            [this, next, generation, lookUpGeneration](const QHostAddress& found, const QString&) {
                // A stop or new start changes the first number, the timeout only the second. A
                // late answer must return before the counts below: lookUpsOut_ is unsigned and was
                // set back to 0, so taking one off would wrap it.
                if (generation != generation_ || lookUpGeneration != lookUpGeneration_) {
                    return;
                }
                --lookUpsOut_;
                bool isIPv4 = false;
                const quint32 ipv4 = found.toIPv4Address(&isIPv4);
                // A name without an IPv4 address adds no server but still counts as answered
                // below, or its source would never be done.
                if (isIPv4 && !give(next.place, {{ipv4, next.server.queryPort, std::nullopt}})) {
                    return;
                }
                if (--namesLeft_[next.source] == 0) {
                    sourceDone(next.source);
                    if (generation != generation_) {
                        return;
                    }
                }
                // Each answer frees a place, which the next waiting name takes.
                startLookUps();
            });
        if (generation != generation_) {
            return;  // answered at once, and whoever was told started anew
        }
    }
}

// Names that have not answered in the time a source has are given up: the search goes on.
void InternetLists::lookUpsTimedOut() {
    // Queued names go along with those under way. The sources they came from are closed one by one
    // below, each marked incomplete, while sources with no name left are passed over.
    lookUps_.clear();
    lookUpsOut_ = 0;
    ++lookUpGeneration_;  // late answers are dropped
    const unsigned generation = generation_;
    for (std::size_t index = 0; index < namesLeft_.size(); ++index) {
        if (namesLeft_[index] == 0) {
            continue;
        }
        progress_.leftOut += namesLeft_[index];
        // Cleared before sourceDone, whose callbacks may start anew and give namesLeft_ another
        // size.
        namesLeft_[index] = 0;
        progress_.sources[index].incomplete = true;
        sourceDone(index);
        if (generation != generation_) {
            return;
        }
    }
}

void InternetLists::sourceDone(std::size_t index) {
    progress_.sources[index].done = true;
    const unsigned generation = generation_;
    if (changed) {
        changed();
    }
    // Checked again after changed(): a stop made there marks every source done, and without the
    // comparison that would be reported as a finished search.
    if (generation == generation_ && !progress_.running() && allDone) {
        allDone();
    }
}

}  // namespace velmora
