#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/browser/FavouriteRows.h"
#include "app/browser/InternetLists.h"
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
    using Favourite = velmora::Favourite;

    // What a search asks: the typed address (address search), or the hosts it sweeps (the
    // broadcast, the segments' hosts; network search); then the favourites, each with a row.
    struct Search {
        std::optional<std::string> typed;
        Lines sweep;
        // The Internet search: the lines naming the sources of lists of servers, whose servers
        // are queried as each list comes.
        std::optional<std::vector<std::string>> lists;
        bool emptyList = true;  // a search from the button starts afresh; a timed one does not
    };

    struct Progress {
        bool running = false;
        bool stopped = false;                    // the player stopped it
        discovery::SendSchedule::Counts counts;  // of the typed address and the favourites
        int servers = 0;                         // rows that hold a server's reply
        std::chrono::milliseconds elapsed{0};
        std::optional<InternetLists::Progress> lists;  // of an Internet search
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

    // Where a list in a file named by a relative path is.
    void setProgramFolder(std::filesystem::path folder) { programFolder_ = std::move(folder); }
    // Where the last whole list of each Internet source is kept; none where it is empty.
    void setListCacheFolder(std::filesystem::path folder) { listCacheFolder_ = std::move(folder); }
    // The GameSpy port every target is asked on beside 5445. Checked when a round starts.
    void setGameSpyPort(std::string port) { gameSpyPort_ = std::move(port); }
    void setFavourites(std::vector<Favourite> favourites);
    // The servers joined lately, asked as favourites are; those that are favourites already
    // are left out.
    void setRecent(std::vector<Favourite> recent);
    // The server of a link the player opened, asked at once and then as favourites are, until
    // another link replaces it; told through `linkedSettled`.
    void queryLinked(const Favourite& linked);
    // The players to follow, by name in any letter case.
    void setFriends(const QStringList& names) { friends_ = names; }

    // The favourites that the row is the row of.
    std::vector<Favourite> favouritesOf(int row) const;
    // The servers joined lately that the row is the row of.
    std::vector<Favourite> recentOf(int row) const;
    // The linked server's row; -1: none.
    int linkedRow() const;
    // A favourite just made of a row that answered is that row's from now on.
    void favouriteIsRow(const Favourite& favourite, int row);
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

    // Queries the servers of these rows again, each on the port it answered on; their rows are
    // updated in place.
    void refresh(const std::vector<int>& rows);
    // The last search again with the list kept, as the timed refresh does; false when there was
    // none yet, or one runs.
    bool refreshList();
    void refreshFavourites();
    // Seconds between timed refreshes of the favourites, or of the whole list (the last search
    // again, the list kept); 0: none.
    void setFavouritesRefresh(int seconds);
    void setListRefresh(int seconds);

    // Watches the server of the row (one that has answered) until a place frees on it.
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
    // A search began or ended: told at once, so that what the search button offers is always what
    // a click on it does.
    std::function<void(bool running)> searchRunningChanged;
    // A name among the targets did not resolve: the typed address of the player's own search
    // (`inBox`: said in the error box), or a favourite, or the typed address of a timed refresh.
    std::function<void(const std::string& name, const QString& error, bool inBox)> nameNotFound;
    std::function<void()> listFull;
    // A row's values changed (its reply, its ping).
    std::function<void()> rowsChanged;
    // A watched server has a free place (`row` is its row now, -1 when the list is full), or
    // stayed silent too long. Told from within the reply's handling: what it does that waits for
    // the player (a question, a join) waits until the handling is over.
    std::function<void(int row, const QString& host, WatchAim aim)> slotFreed;
    std::function<void(const QString& host)> watchGaveUp;
    // A friend has come onto a server the list held already (a refresh found them there), told
    // at most once a minute for each friend.
    std::function<void(const QString& friendName, const QString& host, int row)> friendCame;
    // The linked server answered, or stayed silent or unknown: its row (waiting still, where it did
    // not answer), or -1. Told from within the reply's handling, as `slotFreed` is.
    std::function<void(int row)> linkedSettled;
    // A timed round could not start (a GameSpy port that is no port).
    std::function<void(std::exception_ptr)> failed;

private:
    struct Round;
    struct Watch;

    struct Typed {
        std::optional<std::size_t> target;
        bool inBox = false;
    };
    // Whom a reply answers: whether any round or watch asked its sender, those whose targets it
    // answers, the favourites among them, and the round trip of the query it answers.
    struct Claim {
        bool taken = false;
        std::vector<discovery::QueryRound*> answered;
        std::vector<Favourite> favourites;
        std::vector<std::string> listed;  // keys of the rows that wait with a list's values
        std::optional<std::chrono::milliseconds> roundTrip;
    };
    Round& newRound(std::vector<discovery::ScheduledTarget> targets,
                    const std::vector<Favourite>& favourites, bool counted, Typed typed,
                    bool held = false);
    void startLists(const std::vector<std::string>& lines);
    void listedServersCame(std::vector<discovery::ListedServer> servers);
    void stopLists();
    void roundChanged(Round& round, const std::vector<std::size_t>& targets);
    void searchFinished();
    void tellProgress();
    void sayProgress();
    Claim claimReply(quint32 from, quint16 port, int attempt);
    void pingServer(int row, const QHostAddress& address);
    void lookForFriends(int row, bool wasListed, std::string_view datagram);
    void keepAll();
    std::vector<Favourite> kept(int row, Favourite::Kind kind) const;
    void checkWatch(const discovery::ServerId& id, const QString& host, bool placeFree, int row);
    void watchTurn(std::uint64_t key);
    void dropWatch(std::uint64_t key);
    void retire(std::unique_ptr<Round> round);
    std::vector<Round*> rounds() const;
    void listRefreshTurn();
    void timed(QTimer& timer, const std::function<void()>& turn);
    // The target that asks the row's server: on the port it answered on, or, for a row that has
    // not been answered yet, as its favourite's address is asked.
    discovery::ScheduledTarget targetOf(int row) const;
    // A watch's key: the server's, which stays when it changes its name (many put the number of
    // players in it); nothing for a row that has not answered.
    std::optional<std::uint64_t> watchKeyOf(int row) const;

    discovery::Network& network_;
    ServerListModel* list_;
    ServerListFilter* view_;
    discovery::SendPacer pacer_;
    std::string gameSpyPort_;
    std::filesystem::path programFolder_;
    std::filesystem::path listCacheFolder_;
    FavouriteRows favourites_;  // the favourites, the recent and the linked together
    std::vector<Favourite> favouritesKept_;
    std::vector<Favourite> recentKept_;
    std::optional<Favourite> linked_;
    std::unordered_map<std::string, std::size_t> keptIndex_;  // by address, into favourites_
    QStringList friends_;
    std::map<QString, std::chrono::steady_clock::time_point> friendToldAt_;  // by the name, lower
    InternetLists* lists_ = nullptr;
    bool listsOfSearch_ = false;  // the running search's lists are lists_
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
    std::map<std::uint64_t, std::unique_ptr<Watch>> watches_;  // by the server's key
    bool toldFull_ = false;
};

}  // namespace velmora
