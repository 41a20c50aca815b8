// Which favourites a row of the server list belongs to, as its star, its menu and the Recent
// filter ask for every row they draw: always the favourites whose row it is.
#include <gtest/gtest.h>

#include "app/browser/FavouriteRows.h"
#include "discovery/ServerQuery.h"

namespace velmora::test {
namespace {

discovery::ServerReply Reply(const std::string& host, const std::string& gamePort = "5445") {
    return {host, "mp_pool", "1.0", "1", "32", "dm", "0", gamePort};
}

// The names of the favourites, in their order.
std::vector<std::string> Names(const std::vector<Favourite>& favourites) {
    std::vector<std::string> names;
    for (const Favourite& favourite : favourites) {
        names.push_back(favourite.name);
    }
    return names;
}

class FavouriteRowsTest : public ::testing::Test {
protected:
    // A reply from the address and query port, answering the favourites of that address as the
    // browser hands it over: into the row that waited for it.
    int answer(const std::string& address, std::uint16_t queryPort, const std::string& host,
               const std::vector<Favourite>& answered, const std::string& gamePort = "5445") {
        const discovery::ServerReply reply = Reply(host, gamePort);
        const auto sender =
            ServerListModel::SenderOf(*discovery::ParseIPv4(address), queryPort, reply);
        const int row = list.merge(reply, {}, sender, favourites.waitingRow(answered, reply.host));
        favourites.answered(answered, sender.id, row >= 0);
        return row;
    }

    // Every row's favourites are exactly those whose row it is.
    void expectEveryRowKeepsItsOwn() const {
        for (int row = 0; row < list.rowCount(); ++row) {
            std::vector<std::string> own;
            for (const Favourite& favourite : favourites.favourites()) {
                if (favourites.rowOf(favourite) == row) {
                    own.push_back(favourite.name);
                }
            }
            EXPECT_EQ(Names(favourites.keptAt(row)), own) << "row " << row;
        }
    }

    ServerListModel list;
    FavouriteRows favourites{list};
};

TEST_F(FavouriteRowsTest, ARowKeepsTheFavouritesWhoseRowItIsThroughWaitingAnsweringAndAgain) {
    const Favourite alpha{"Alpha", "10.0.0.1"};
    const Favourite beta{"Beta", "10.0.0.1"};  // the same address under another name
    const Favourite own{"Own port", "10.0.0.9:5500"};
    const Favourite silent{"Silent", "10.0.0.7"};
    const Favourite recent{"Lately", "10.0.0.5", Favourite::Kind::recent};
    favourites.setFavourites({alpha, beta, own, silent, recent});
    list.addWaiting("stranger", "Not a favourite", "10.0.0.8", ServerListModel::Standing::Waiting);
    favourites.placeAll();
    ASSERT_EQ(list.rowCount(), 6);
    expectEveryRowKeepsItsOwn();
    EXPECT_EQ(Names(favourites.keptAt(favourites.rowOf(beta))), std::vector<std::string>{"Beta"})
        << "a waiting row is its own favourite's alone";

    // Alpha answers: its waiting row becomes the server's; Beta, of the same address, waits on.
    const int server = answer("10.0.0.1", 5445, "Alpha", {alpha, beta});
    ASSERT_GE(server, 0);
    EXPECT_TRUE(list.server(server).id.has_value());
    expectEveryRowKeepsItsOwn();
    EXPECT_EQ(Names(favourites.keptAt(server)), std::vector<std::string>{"Alpha"});

    answer("10.0.0.9", 5500, "Own port, renamed [3/32]", {own});
    answer("10.0.0.5", 5445, "Lately", {recent});
    expectEveryRowKeepsItsOwn();
    EXPECT_EQ(Names(favourites.keptAt(favourites.rowOf(silent))),
              std::vector<std::string>{"Silent"});

    // Beta's waiting row gives way to the server's row, which is now both favourites'.
    answer("10.0.0.1", 5445, "Beta", {alpha, beta});
    expectEveryRowKeepsItsOwn();
    EXPECT_EQ(Names(favourites.keptAt(list.rowOf({*discovery::ParseIPv4("10.0.0.1"), 5445}))),
              (std::vector<std::string>{"Alpha", "Beta"}));

    // The address now answers as another server (another game port): the old one keeps none.
    const discovery::ServerId before{*discovery::ParseIPv4("10.0.0.1"), 5445};
    answer("10.0.0.1", 5445, "Alpha", {alpha, beta}, "5447");
    expectEveryRowKeepsItsOwn();
    EXPECT_TRUE(favourites.keptAt(list.rowOf(before)).empty());

    // A new search clears the list: each favourite waits again, under its own key.
    list.clear();
    favourites.placeAll();
    expectEveryRowKeepsItsOwn();
    // The list given again without a favourite: its server's row is no one's.
    answer("10.0.0.9", 5500, "Own port", {own});
    favourites.setFavourites({alpha, beta, silent, recent});
    expectEveryRowKeepsItsOwn();
    EXPECT_TRUE(favourites.keptAt(list.rowOf({*discovery::ParseIPv4("10.0.0.9"), 5445})).empty());
}

}  // namespace
}  // namespace velmora::test
