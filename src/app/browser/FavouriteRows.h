#pragma once

#include <QDateTime>

#include <string>
#include <unordered_map>
#include <vector>

#include "app/browser/ServerListModel.h"
#include "discovery/ServerId.h"

namespace velmora {

// A favourite as stored: its name, and its address (an IPv4 address or a host name, optionally
// with ":" and the port it answers queries on). Servers joined lately and the server of a link
// the player opened are kept and asked in the same way, each with a row from the start.
struct Favourite {
    enum class Kind { favourite, recent, linked };

    std::string name;
    std::string address;
    Kind kind = Kind::favourite;
};

// The favourites' rows in the server list. Every favourite has a row from the start of a search:
// its server's, when the list holds it already, else one that waits under the favourite's name and
// address until the server answers and the row becomes the server's. Each favourite remembers the
// server that answered it and when, so that a favourite given by name or with a port of its own is
// found there again, and a silent one says when it last answered in this run.
class FavouriteRows {
public:
    explicit FavouriteRows(ServerListModel& list) : list_(list) {}

    void setFavourites(std::vector<Favourite> favourites);
    const std::vector<Favourite>& favourites() const { return favourites_; }

    // A row for each favourite whose server the list does not hold, waiting for its reply.
    void placeAll();

    // The favourite's row: its server's, or the one that waits for it; -1 when it has none.
    int rowOf(const Favourite& favourite) const;

    // The favourites whose row this is, in their order: what the row's star, menu and filter ask
    // of every row they draw or test, so found without a walk over the favourites.
    std::vector<Favourite> keptAt(int row) const;

    // The row that waited for a reply which answers these favourites: the one of the name the
    // reply gives, else the first; -1 when none waits.
    int waitingRow(const std::vector<Favourite>& answered, const std::string& host) const;

    // The reply of the server `id` answered these favourites; `listed` when it has a row.
    void answered(const std::vector<Favourite>& favourites, const discovery::ServerId& id,
                  bool listed);

    // A favourite that does not answer, or whose name does not resolve: its waiting row says so.
    void silent(const Favourite& favourite);
    void notFound(const Favourite& favourite);

private:
    static std::string WaitingKey(const Favourite& favourite);
    // Remembers that the server `id` answered the favourites of this address.
    void serverOf(const std::string& address, const discovery::ServerId& id);

    ServerListModel& list_;
    std::vector<Favourite> favourites_;
    // By the favourite's address: the server that answered it, and when it last did.
    std::unordered_map<std::string, discovery::ServerId> serverOf_;
    std::unordered_map<std::string, QDateTime> lastAnswered_;
    // Into favourites_ by their address; and the addresses whose answering server is the one of a
    // ServerId's key.
    std::unordered_map<std::string, std::vector<std::size_t>> byAddress_;
    std::unordered_map<std::uint64_t, std::vector<std::string>> addressesOf_;
};

}  // namespace velmora
