#include "app/browser/FavouriteRows.h"

#include "app/UiText.h"

namespace velmora {

using Standing = ServerListModel::Standing;

// Favourites of one address and different names are servers apart: a name and an address hold
// no zero byte.
std::string FavouriteRows::WaitingKey(const Favourite& favourite) {
    return favourite.name + '\0' + favourite.address;
}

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
        if (listed) {
            serverOf_[favourite.address] = id;
        }
    }
}

void FavouriteRows::silent(const Favourite& favourite) {
    const int row = rowOf(favourite);
    if (row >= 0 && !list_.server(row).answered()) {
        list_.setStanding(row, Standing::NoReply);
    }
}

void FavouriteRows::notFound(const Favourite& favourite) {
    if (const int row = list_.rowWaitingAs(WaitingKey(favourite)); row >= 0) {
        list_.setStanding(row, Standing::NameNotFound);
    }
}

}  // namespace velmora
