// The servers the browser keeps a row for and asks at every search: the favourites, the servers
// joined lately and the server of a link, each asked once under one address.
#include <algorithm>

#include "app/browser/ServerBrowser.h"

namespace velmora {

void ServerBrowser::setFavourites(std::vector<Favourite> favourites) {
    favouritesKept_ = std::move(favourites);
    keepAll();
}

void ServerBrowser::setRecent(std::vector<Favourite> recent) {
    recentKept_ = std::move(recent);
    for (Favourite& each : recentKept_) {
        each.kind = Favourite::Kind::recent;
    }
    keepAll();
}

// One server is asked once: a favourite that was joined lately is a favourite, and a linked
// server that is either is that.
void ServerBrowser::keepAll() {
    std::vector<Favourite> all = favouritesKept_;
    const auto keptAlready = [&all](const Favourite& candidate) {
        return std::any_of(all.begin(), all.end(), [&candidate](const Favourite& each) {
            return each.address == candidate.address;
        });
    };
    for (const Favourite& recent : recentKept_) {
        if (!keptAlready(recent)) {
            all.push_back(recent);
        }
    }
    if (linked_ && !keptAlready(*linked_)) {
        all.push_back(*linked_);
    }
    keptIndex_.clear();
    for (std::size_t index = 0; index < all.size(); ++index) {
        keptIndex_.emplace(all[index].address, index);
    }
    favourites_.setFavourites(std::move(all));
    list_->marksChanged();
}

void ServerBrowser::queryLinked(const Favourite& linked) {
    linked_ = linked;
    linked_->kind = Favourite::Kind::linked;
    keepAll();
    favourites_.placeAll();
    const auto kept =
        std::find_if(favourites_.favourites().begin(), favourites_.favourites().end(),
                     [this](const Favourite& each) { return each.address == linked_->address; });
    if (searchOff_) {
        if (linkedSettled) {
            linkedSettled(favourites_.rowOf(*kept));
        }
        return;
    }
    newRound({}, {*kept}, false, Typed());
}

int ServerBrowser::linkedRow() const {
    if (!linked_) {
        return -1;
    }
    for (const Favourite& each : favourites_.favourites()) {
        if (each.address == linked_->address) {
            return favourites_.rowOf(each);
        }
    }
    return -1;
}

void ServerBrowser::favouriteIsRow(const Favourite& favourite, int row) {
    if (const auto& id = list_->server(row).id) {
        favourites_.answered({favourite}, *id, true);
        list_->marksChanged();
    }
}

std::vector<Favourite> ServerBrowser::kept(int row, Favourite::Kind kind) const {
    std::vector<Favourite> found = favourites_.keptAt(row);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [kind](const Favourite& each) { return each.kind != kind; }),
                found.end());
    return found;
}

std::vector<Favourite> ServerBrowser::favouritesOf(int row) const {
    return kept(row, Favourite::Kind::favourite);
}

// A server joined lately that is also a favourite is asked as the favourite, and is still one
// of the recent.
std::vector<Favourite> ServerBrowser::recentOf(int row) const {
    std::vector<Favourite> found;
    for (const Favourite& recent : recentKept_) {
        const auto kept = keptIndex_.find(recent.address);
        if (kept != keptIndex_.end() &&
            favourites_.rowOf(favourites_.favourites()[kept->second]) == row) {
            found.push_back(recent);
        }
    }
    return found;
}

}  // namespace velmora
