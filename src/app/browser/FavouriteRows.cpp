/*
 * Ties stored favourites to rows of the server list. A favourite without a known server row gets a
 * waiting row under a key of its name and address; a reply records which server answered that
 * address and when, and later lookups go from the address to that server's row. The
 * address-to-server map and its reverse, server key to addresses, are changed together, and both
 * outlive a new set of favourites. The list itself belongs to someone else and is held by
 * reference.
 */
#include "app/browser/FavouriteRows.h"

#include <algorithm>

#include "app/UiText.h"

namespace velmora {

using Standing = ServerListModel::Standing;

// Favourites of one address and different names are servers apart: a name and an address hold
// no zero byte.
std::string FavouriteRows::WaitingKey(const Favourite& favourite) {
    // The address starts after the first zero byte, which is where keptAt cuts the key again.
    return favourite.name + '\0' + favourite.address;
}

// The indexes in byAddress_ point into favourites_, so they are built anew with it. What earlier
// replies taught stays, so an address that is set again still finds its server.
void FavouriteRows::setFavourites(std::vector<Favourite> favourites) {
    favourites_ = std::move(favourites);
    byAddress_.clear();
    for (std::size_t index = 0; index < favourites_.size(); ++index) {
        byAddress_[favourites_[index].address].push_back(index);
    }
}

// A favourite's row is the one waiting under its key while there is one, else its server's:
// so a row that waits is only its own favourites', and a server's row is the one of each
// favourite it answered that has no waiting row elsewhere.
std::vector<Favourite> FavouriteRows::keptAt(int row) const {
    const ServerListModel::Server& server = list_.server(row);
    std::vector<std::size_t> indexes;
    // A zero byte in waitsAs marks a waiting row. The address after it narrows the search, and the
    // whole key then decides: of "Home" and "Work" at one address, the row of "Home" gets only
    // "Home".
    if (const std::size_t cut = server.waitsAs.find('\0'); cut != std::string::npos) {
        if (const auto found = byAddress_.find(server.waitsAs.substr(cut + 1));
            found != byAddress_.end()) {
            for (const std::size_t index : found->second) {
                if (WaitingKey(favourites_[index]) == server.waitsAs) {
                    indexes.push_back(index);
                }
            }
        }
    } else if (server.id) {
        if (const auto found = addressesOf_.find(server.id->key()); found != addressesOf_.end()) {
            for (const std::string& address : found->second) {
                const auto ofAddress = byAddress_.find(address);
                if (ofAddress == byAddress_.end()) {
                    continue;
                }
                for (const std::size_t index : ofAddress->second) {
                    // A favourite that still has a waiting row belongs to that one; without this
                    // test it would show on two rows at once.
                    if (list_.rowWaitingAs(WaitingKey(favourites_[index])) < 0) {
                        indexes.push_back(index);
                    }
                }
            }
            // Gathered address by address, the indexes can be out of order: one address with 0 and
            // 3 and another with 1 give 0, 3, 1, sorted to 0, 1, 3.
            std::sort(indexes.begin(), indexes.end());
        }
    }
    std::vector<Favourite> kept;
    kept.reserve(indexes.size());
    for (const std::size_t index : indexes) {
        kept.push_back(favourites_[index]);
    }
    return kept;
}

// The waiting row goes first, the same precedence keptAt uses, so the two agree on whose row it
// is.
int FavouriteRows::rowOf(const Favourite& favourite) const {
    if (const int row = list_.rowWaitingAs(WaitingKey(favourite)); row >= 0) {
        return row;
    }
    const auto server = serverOf_.find(favourite.address);
    return server == serverOf_.end() ? -1 : list_.rowOf(server->second);
}

void FavouriteRows::placeAll() {
    for (const Favourite& favourite : favourites_) {
        const auto server = serverOf_.find(favourite.address);
        if (server != serverOf_.end() && list_.rowOf(server->second) >= 0) {
            continue;  // its server's row, under the name it answered with
        }
        const int row = list_.addWaiting(WaitingKey(favourite), favourite.name,
                                         ToUi(favourite.address), Standing::Waiting);
        // The server may have answered in an earlier search of this run; its new waiting row then
        // shows that time.
        const auto seen = lastAnswered_.find(favourite.address);
        if (row >= 0 && seen != lastAnswered_.end()) {
            list_.setLastAnswered(row, seen->second);
        }
    }
}

int FavouriteRows::waitingRow(const std::vector<Favourite>& answered,
                              const std::string& host) const {
    int waiting = -1;
    for (const Favourite& favourite : answered) {
        const int row = list_.rowWaitingAs(WaitingKey(favourite));
        // The first waiting row is taken, and a later one replaces it only when its name is the
        // host's. With "A", "B" and "C" waiting and host "B", A's row is taken, then B's, and C
        // leaves it.
        if (row >= 0 && (waiting < 0 || favourite.name == host)) {
            waiting = row;
        }
    }
    return waiting;
}

void FavouriteRows::answered(const std::vector<Favourite>& favourites,
                             const discovery::ServerId& id, bool listed) {
    if (favourites.empty()) {
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Favourite& favourite : favourites) {
        lastAnswered_[favourite.address] = now;
        // A reply without a row updates the time alone: the address is tied only to a server the
        // list holds.
        if (listed) {
            serverOf(favourite.address, id);
        }
    }
}

void FavouriteRows::serverOf(const std::string& address, const discovery::ServerId& id) {
    const auto [known, added] = serverOf_.try_emplace(address, id);
    if (!added) {
        if (known->second == id) {
            return;
        }
        // The address leaves its former server's entry before it joins the new one. Left in both,
        // keptAt would give the favourite to both servers' rows.
        auto& before = addressesOf_[known->second.key()];
        before.erase(std::remove(before.begin(), before.end(), address), before.end());
        known->second = id;
    }
    addressesOf_[id.key()].push_back(address);
}

void FavouriteRows::silent(const Favourite& favourite) {
    const int row = rowOf(favourite);
    // A row that has answered keeps its standing, even if this favourite's own query got no reply.
    if (row >= 0 && !list_.server(row).answered()) {
        list_.setStanding(row, Standing::NoReply);
    }
}

void FavouriteRows::notFound(const Favourite& favourite) {
    // Only a waiting row is looked for, so a name that does not resolve never marks a server's
    // row.
    if (const int row = list_.rowWaitingAs(WaitingKey(favourite)); row >= 0) {
        list_.setStanding(row, Standing::NameNotFound);
    }
}

}  // namespace velmora
