#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "discovery/ListedServer.h"
#include "discovery/ServerListFetch.h"

class QNetworkAccessManager;
class QTimer;

namespace velmora {

namespace discovery {
class Network;
}

// The Internet search's lists: every source asked at once, their servers merged (an address and
// query port once, whichever sources list it), each source's servers kept to what it may list by
// where it is, and the whole kept to the room the server list has. What each source gave, or why
// it gave nothing, is kept for the status line.
class InternetLists : public QObject {
    Q_OBJECT

public:
    // Host names looked up per source at most, and at once for all sources; a source's names
    // that have not answered within the time a source has are given up.
    static constexpr std::size_t kMostNamesOfASource = 512;
    static constexpr std::size_t kParallelLookUps = 10;

    struct SourceNote {
        std::string name;  // UTF-8, as typed
        discovery::ServerListFetch::Failure failure = discovery::ServerListFetch::Failure::none;
        QString detail;
        bool done = false;
        bool incomplete = false;  // cut short: the entries before the cut were used
        bool cut = false;         // longer than a source may give: its first were used
        std::size_t listed = 0;   // what it gave, before the merge
        // It failed, and its last whole list, had then (seconds since 1970), was used.
        std::optional<std::int64_t> cachedAt;
        // It gave a list, whole or cut short; and is done with it.
        bool gaveAList() const {
            return failure == discovery::ServerListFetch::Failure::none &&
                   (!incomplete || listed > 0);
        }
        bool answered() const { return done && gaveAList(); }
    };
    struct Progress {
        std::vector<SourceNote> sources;
        std::size_t servers = 0;    // merged, to be queried
        std::size_t forbidden = 0;  // addresses the source may not list, dropped
        std::size_t leftOut = 0;    // past the list's room
        std::size_t notUsed = 0;    // entries naming no usable server
        std::size_t answered() const;
        bool running() const;
    };

    // Names a list gives are looked up through `network`, as the search's own are.
    explicit InternetLists(discovery::Network& network, QObject* parent = nullptr);
    ~InternetLists() override;

    // Asks every source of these lines (UTF-8; those that name no source are left out); at most
    // `room` servers are given in all. A file named by a relative path is in `programFolder`.
    // The last whole list of each source is kept in `cacheFolder` (none where it is empty) and
    // used when the source fails. A running start is dropped.
    void start(const std::vector<std::string>& lines, std::size_t room,
               const std::filesystem::path& programFolder,
               const std::filesystem::path& cacheFolder);
    void stop();
    const Progress& progress() const { return progress_; }

    // Servers new to the search, as each source answers.
    std::function<void(std::vector<discovery::ListedServer>)> serversCame;
    // A source answered or failed; `allDone` once every one has.
    std::function<void()> changed;
    std::function<void()> allDone;

private:
    struct LookUp {
        std::size_t source;
        discovery::SourcePlace place;
        discovery::NamedServer server;
    };

    void sourceFinished(std::size_t index, const discovery::ServerListFetch::Result& result);
    void useList(std::size_t index, discovery::SourcePlace place,
                 const discovery::ServerListReading& reading);
    void startLookUps();
    void lookUpsTimedOut();
    // Hands the servers on; false when whoever was told stopped or restarted the lists.
    bool give(discovery::SourcePlace place, std::vector<discovery::ListedServer> servers);
    void sourceDone(std::size_t index);

    discovery::Network& network_;
    QNetworkAccessManager* web_;
    QTimer* lookUpTime_;
    std::vector<std::unique_ptr<discovery::ServerListFetch>> fetches_;
    std::vector<std::string> lines_;  // by source
    std::filesystem::path cacheFolder_;
    std::unordered_set<std::uint64_t> seen_;
    std::size_t room_ = 0;
    unsigned generation_ = 0;             // of the start: a stop drops whatever comes after it
    unsigned lookUpGeneration_ = 0;       // of the lookups: their time running out drops late ones
    std::deque<LookUp> lookUps_;          // to start
    std::size_t lookUpsOut_ = 0;          // started, not answered
    std::vector<std::size_t> namesLeft_;  // by source: not answered yet
    Progress progress_;
};

}  // namespace velmora
