#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "discovery/ListedServer.h"
#include "discovery/ServerListFetch.h"

class QNetworkAccessManager;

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
    struct SourceNote {
        std::string name;
        discovery::ServerListFetch::Failure failure = discovery::ServerListFetch::Failure::none;
        QString detail;
        bool done = false;
        bool incomplete = false;  // cut short: the entries before the cut were used
        bool cut = false;         // longer than a source may give: its first were used
        std::size_t servers = 0;  // new to the search
    };
    struct Progress {
        std::vector<SourceNote> sources;
        std::size_t servers = 0;        // merged, to be queried
        std::size_t forbidden = 0;      // addresses the source may not list, dropped
        std::size_t leftOut = 0;        // past the list's room
        std::size_t notUsed = 0;        // entries naming no usable server
        std::size_t unusableLines = 0;  // source lines that name no source
        std::size_t answered() const;
        bool running() const;
    };

    // Names a list gives are looked up through `network`, as the search's own are.
    InternetLists(discovery::Network& network, QNetworkAccessManager& web,
                  std::string programFolder, QObject* parent = nullptr);
    ~InternetLists() override;

    // Asks every source of these lines (those that name none are counted and left out); at most
    // `room` servers are given in all. A running start is dropped.
    void start(const std::vector<std::string>& lines, std::size_t room);
    void stop();
    const Progress& progress() const { return progress_; }

    // Servers new to the search, as each source answers.
    std::function<void(std::vector<discovery::ListedServer>)> serversCame;
    // A source answered or failed; `allDone` once every one has.
    std::function<void()> changed;
    std::function<void()> allDone;

private:
    void sourceFinished(std::size_t index, const discovery::ServerListFetch::Result& result);
    void resolveNamed(std::size_t index, discovery::SourcePlace place,
                      std::vector<discovery::NamedServer> named);
    std::vector<discovery::ListedServer> take(discovery::SourcePlace place,
                                              std::vector<discovery::ListedServer> servers,
                                              SourceNote& note);
    void sourceDone(std::size_t index);

    discovery::Network& network_;
    QNetworkAccessManager& web_;
    std::string programFolder_;
    std::vector<std::unique_ptr<discovery::ServerListFetch>> fetches_;
    std::unordered_set<std::uint64_t> seen_;
    std::size_t room_ = 0;
    unsigned generation_ = 0;
    std::vector<std::size_t> lookUpsOut_;  // by source
    Progress progress_;
};

}  // namespace velmora
