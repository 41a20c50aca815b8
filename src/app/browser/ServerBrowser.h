#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browser/ServerListModel.h"
#include "discovery/SendPacer.h"
#include "discovery/SendSchedule.h"
#include "storage/TextFile.h"

class QHostAddress;
class QTimer;

#include <QtGlobal>

namespace velmora {

namespace discovery {
class Network;
class QueryRound;
}  // namespace discovery
class ServerListFilter;

// The server browser: the list of servers and the view in front of it, the rounds of queries
// that fill it (a search, refreshes, the favourites' and the whole list's timed refreshes, the
// watches of full servers), and the replies they bring. The window asks it and is told back
// through the callbacks; it knows nothing of the window's controls or language.
class ServerBrowser : public QObject {
    Q_OBJECT

public:
    // A favourite as stored: its name, and its address (an IPv4 address or a host name,
    // optionally with ":" and the port it answers queries on).
    struct Favourite {
        std::string name;
        std::string address;
    };

    // What a search asks: the typed address (address search), or the hosts it sweeps (the
    // broadcast, the segments' hosts; network search); then the favourites, each with a row.
    struct Search {
        std::optional<std::string> typed;
        Lines sweep;
        bool emptyList = true;  // a search from the button starts afresh; a timed one does not
    };

    struct Progress {
        bool running = false;
        bool stopped = false;                    // the player stopped it
        discovery::SendSchedule::Counts counts;  // of the typed address and the favourites
        int servers = 0;                         // rows that hold a server's reply
        std::chrono::milliseconds elapsed{0};
    };

    enum class WatchAim { Tell, Join };

    // A full server is watched every few seconds; it is given up after this long silent.
    static constexpr std::chrono::seconds kWatchInterval{5};
    static constexpr std::chrono::seconds kWatchSilence{60};

    explicit ServerBrowser(discovery::Network& network, QObject* parent = nullptr);
    ~ServerBrowser() override;

    ServerListModel& list() { return *list_; }
    ServerListFilter& view() { return *view_; }
    const ServerListModel& list() const { return *list_; }
    const ServerListFilter& view() const { return *view_; }

    // The GameSpy port every target is asked on beside 5445. Checked when a round starts.
    void setGameSpyPort(std::string port) { gameSpyPort_ = std::move(port); }
    void setFavourites(std::vector<Favourite> favourites);
    void setQueriesPerSecond(int perSecond) { pacer_.setRate(perSecond); }
    // The query port could not be had: nothing is queried, no timer runs.
    void setSearchOff();
    bool searchOff() const { return searchOff_; }

    // Starts a search in place of a running one. A GameSpy port that is no port raises before
    // anything changes.
    void search(const Search& search);
    void stopSearch();
    bool searching() const;
    // How many datagrams the latest search has sent so far.
    std::size_t searchSent() const;

    // Queries the servers of these rows again; their rows are updated in place.
    void refresh(const std::vector<int>& rows);
    void refreshFavourites();
    // Seconds between timed refreshes of the favourites, or of the whole list (the last search
    // again, the list kept); 0: none.
    void setFavouritesRefresh(int seconds);
    void setListRefresh(int seconds);

    // Watches the server of the row until a place frees on it.
    void watch(int row, WatchAim aim);
    void stopWatching(int row);
    void stopAllWatches();
    std::optional<WatchAim> watchOf(int row) const;
    std::size_t watchCount() const { return watches_.size(); }

    // A datagram that came to the query port from the address and port (0: not known).
    void replyReceived(const QByteArray& datagram, const QHostAddress& from, quint16 port = 0);
    // Stops every round, timer and watch.
    void shutDown();

    std::function<void(const Progress&)> progressed;
    // A name among the targets did not resolve: the typed address of the player's own search
    // (`inBox`: said in the error box), or a favourite, or the typed address of a timed refresh.
    std::function<void(const std::string& name, const QString& error, bool inBox)> nameNotFound;
    std::function<void()> listFull;
    // A row's values changed (its reply, its ping).
    std::function<void()> rowsChanged;
    // A watched server has a free place (the row is its row now; -1 when the list is full), or
    // stayed silent too long.
    std::function<void(int row, const QString& host, WatchAim aim)> slotFreed;
    std::function<void(const QString& host)> watchGaveUp;
    // A timed round could not start (a GameSpy port that is no port).
    std::function<void(std::exception_ptr)> failed;

private:
    struct Round;
    struct Watch;

    struct Typed {
        std::optional<std::size_t> target;
        bool inBox = false;
    };
    Round& newRound(std::vector<discovery::ScheduledTarget> targets,
                    const std::vector<Favourite>& favourites, bool counted, Typed typed);
    void roundChanged(Round& round, const std::vector<std::size_t>& targets);
    void searchFinished();
    void tellProgress();
    void sayProgress();
    void pingServer(int row, const QHostAddress& address);
    void watchTurn(const std::string& key);
    void dropWatch(const std::string& key);
    void retire(std::unique_ptr<Round> round);
    std::vector<Round*> rounds() const;
    void listRefreshTurn();
    void timed(QTimer& timer, const std::function<void()>& turn);
    // A watch's key: the server's address and the game port it reports, which stay when it
    // changes its name (many put the number of players in it).
    std::string watchKeyOf(int row) const;
    static std::string WatchKey(const QString& address, const std::string& gamePort);

    discovery::Network& network_;
    ServerListModel* list_;
    ServerListFilter* view_;
    discovery::SendPacer pacer_;
    std::string gameSpyPort_;
    std::vector<Favourite> favourites_;
    bool searchOff_ = false;

    std::unique_ptr<Round> search_;
    std::vector<std::unique_ptr<Round>> refreshes_;  // side by side, each with its retries
    std::vector<std::unique_ptr<Round>> retired_;    // replaced: they go at the next turn
    std::optional<Search> lastSearch_;
    bool searchStopped_ = false;
    unsigned listRound_ = 0;  // the current refresh of the whole list
    QTimer* progressTimer_;
    QTimer* favouritesRefresh_;
    QTimer* listRefresh_;
    std::map<std::string, std::unique_ptr<Watch>> watches_;  // by the row's key
    // When each favourite last answered in this run, by its address: its row says so when it is
    // silent after a new search.
    std::map<std::string, QDateTime> lastAnswered_;
    // The row each favourite's server took, by the favourite's address: a favourite given by
    // name or with a port of its own is found there, not given a second row.
    std::map<std::string, std::pair<std::string, QString>> rowOfFavourite_;
    bool toldFull_ = false;
};

}  // namespace velmora
