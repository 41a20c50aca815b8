/*
 * Checks how replies from servers become rows of the list model, and how the filter view over it
 * orders and hides those rows. Reply builds an answer and Merge hands it to the model with the
 * sender's address and query port; the row number that comes back tells whether a row was added,
 * updated or, with -1, refused. Pings take a path of their own: startEcho gives a number for a row
 * and finishEcho brings the time under that number. Tests of the view read it through Shown, while
 * the model's rowCount still counts the hidden rows.
 */
#include <QColor>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/UiText.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "discovery/ServerQuery.h"

namespace velmora::test {
namespace {

using Column = ServerListModel::Column;

// The values are text, as a server sends them, so a test can also give what is no number: an empty
// port, "none" or "x". The version and the game mode are the same in each reply, as no test here
// depends on them.
discovery::ServerReply Reply(const std::string& host, const std::string& players = "1",
                             const std::string& maxPlayers = "32",
                             const std::string& password = "0", const std::string& port = "5445",
                             const std::string& map = "mp_pool") {
    return {host, map, "1.0", players, maxPlayers, "dm", password, port};
}

// The reply as it came from the address and query port.
int Merge(ServerListModel& list, discovery::ServerReply reply, const std::string& from,
          std::uint16_t queryPort = 5445, const QByteArray& datagram = {}) {
    // The sender is worked out in a statement of its own because the next line moves the reply
    // away. Within one call the order of the arguments is not fixed, and SenderOf might read an
    // emptied reply. The address must be a valid one, since the result of ParseIPv4 is used
    // unchecked.
    const auto sender = ServerListModel::SenderOf(*discovery::ParseIPv4(from), queryPort, reply);
    return list.merge(std::move(reply), datagram, sender);
}

discovery::ServerId Id(const std::string& address, std::uint16_t gamePort) {
    return {*discovery::ParseIPv4(address), gamePort};
}

// A distinct address for each number.
std::string AddressOf(int number) {
    return "10." + std::to_string(number / 65536) + "." + std::to_string(number / 256 % 256) + "." +
           std::to_string(number % 256);
}

// The hosts as the view shows them, from the top.
QStringList Shown(const ServerListFilter& view) {
    // The view counts and numbers only the rows that pass its filter, in its sorted order, so the
    // result shows filtering and sorting together.
    QStringList hosts;
    for (int row = 0; row < view.rowCount(); ++row) {
        hosts << view.index(row, Column::Host).data().toString();
    }
    return hosts;
}

// A row is its server: the address and the game port it reports, or the query port that
// answered where it reports none. A name is no one's identity.
TEST(ServerListModelTest, ARowIsItsServerWhateverItCallsItselfAndEchoesCountByTheirId) {
    ServerListModel list;
    EXPECT_EQ(Merge(list, Reply("Zulu"), "10.0.0.1"), 0);
    EXPECT_EQ(Merge(list, Reply("Zulu [3/32]", "3"), "10.0.0.1"), 0)
        << "a server that puts its player count in its name keeps its row";
    // The reply came from query port 5447 but still reports game port 5445, and the game port
    // decides. Below, port 5450 is reported as the game port too, and that makes a new row on the
    // same address.
    EXPECT_EQ(Merge(list, Reply("Zulu [5/16]", "5", "16"), "10.0.0.1", 5447), 0)
        << "the same server, answering on its other query port";
    // Two servers that report the same name are two rows, each with its own values: joining one
    // must never reach the other.
    EXPECT_EQ(Merge(list, Reply("Zulu", "7", "8", "1"), "10.0.0.3"), 1);
    EXPECT_EQ(Merge(list, Reply("Zulu", "2", "8", "0", "5450"), "10.0.0.1", 5450), 2)
        << "another server of the same host, on its own game port";
    // Where a server reports no game port, the query port that answered tells servers apart.
    EXPECT_EQ(Merge(list, Reply("Bare", "1", "8", "0", ""), "10.0.0.4", 5445), 3);
    // "none" is no number and counts like an empty port, so the query port 5447 stands in and
    // makes a second row. The next reply, from 5445 again, finds row 3.
    EXPECT_EQ(Merge(list, Reply("Bare", "1", "8", "0", "none"), "10.0.0.4", 5447), 4);
    EXPECT_EQ(Merge(list, Reply("Bare", "2", "8", "0", ""), "10.0.0.4", 5445), 3);
    ASSERT_EQ(list.rowCount(), 5);
    EXPECT_EQ(list.server(0).host, "Zulu [5/16]") << "the latest name";
    EXPECT_EQ(list.server(0).text(Column::Players), "5/16") << "the latest reply's values";
    EXPECT_EQ(list.server(0).queryPort, 5447) << "asked where it answered last";
    EXPECT_EQ(list.server(0).address, "10.0.0.1");
    EXPECT_EQ(list.server(1).text(Column::Players), "7/8");
    EXPECT_EQ(list.server(1).text(Column::Password), "1");
    EXPECT_EQ(list.server(1).address, "10.0.0.3");
    EXPECT_EQ(list.rowOf(Id("10.0.0.1", 5445)), 0);
    EXPECT_EQ(list.rowOf(Id("10.0.0.1", 5450)), 2);
    EXPECT_EQ(list.rowOf(Id("10.0.0.4", 5447)), 4);
    // Address and port are both in the list, but on different rows. Only the pair names a server.
    EXPECT_EQ(list.rowOf(Id("10.0.0.3", 5450)), -1);
    EXPECT_EQ(list.rowOfKey(list.server(2).key), 2);

    // Two echoes are under way for one row. Each start gives a new number and makes the older one
    // void, so the 900 ms that come first are dropped and do not stand for the newer reply.
    const int first = list.startEcho(0);
    const int second = list.startEcho(0);  // a newer reply was pinged again
    list.finishEcho(first, 900);
    EXPECT_EQ(list.server(0).text(Column::Ping), "") << "an earlier echo no longer counts";
    list.finishEcho(second, 12);
    EXPECT_EQ(list.server(0).text(Column::Ping), "12");
    EXPECT_EQ(list.server(0).ping, 12);
    list.setNoEcho(1);
    EXPECT_EQ(list.server(1).text(Column::Ping), "n/a");

    // The echo's number and the row's key are both taken before clear(). A new server then gets
    // row 0 again, yet neither the late echo nor the old key may reach it: positions are reused,
    // keys are not.
    const int late = list.startEcho(1);
    const std::uint64_t gone = list.server(1).key;
    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    list.finishEcho(late, 5);  // an echo of a row that is gone changes nothing
    EXPECT_EQ(Merge(list, Reply("Zulu"), "10.0.0.9"), 0);
    EXPECT_EQ(list.server(0).address, "10.0.0.9");
    EXPECT_EQ(list.rowOfKey(gone), -1) << "a row's key is never given again";
}

// A row that waits for a server not yet heard becomes the server's row when it answers, or gives
// way to the row the server has already.
TEST(ServerListModelTest, AWaitingRowBecomesItsServersRowOrGivesWay) {
    ServerListModel list;
    const int beta =
        list.addWaiting("beta", "Beta", "beta.lan", ServerListModel::Standing::Waiting);
    const int gamma =
        list.addWaiting("gamma", "Gamma", "10.0.0.3", ServerListModel::Standing::Waiting);
    // The same name again adds no second row. It returns the first one and only changes its
    // standing, here from Waiting to NoReply.
    EXPECT_EQ(list.addWaiting("beta", "Beta", "beta.lan", ServerListModel::Standing::NoReply),
              beta);
    EXPECT_EQ(list.server(beta).standing, ServerListModel::Standing::NoReply);
    EXPECT_FALSE(list.server(beta).answered());
    // The key is kept because it stays with the row while the row's number may change, and so
    // proves below that the row was taken over and not replaced.
    const std::uint64_t betaKey = list.server(beta).key;

    auto reply = Reply("Beta server");
    // The last argument names the waiting row this answer is for. As no row has this server yet,
    // the waiting row takes its identity and is no longer found under its waiting name.
    list.merge(reply, {}, ServerListModel::SenderOf(*discovery::ParseIPv4("10.0.0.2"), 5445, reply),
               beta);
    EXPECT_EQ(list.rowOfKey(betaKey), beta) << "the same row, now the server's";
    EXPECT_EQ(list.server(beta).host, "Beta server");
    EXPECT_EQ(list.server(beta).address, "10.0.0.2");
    EXPECT_EQ(list.rowWaitingAs("beta"), -1);
    EXPECT_EQ(list.rowOf(Id("10.0.0.2", 5445)), beta);

    // Gamma's server was listed meanwhile by another round: the waiting row gives way.
    const int listed = Merge(list, Reply("Gamma"), "10.0.0.3");
    list.keepWhole(listed);
    list.merge(Reply("Gamma"), {},
               ServerListModel::SenderOf(*discovery::ParseIPv4("10.0.0.3"), 5445, Reply("Gamma")),
               gamma);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowWaitingAs("gamma"), -1);
    EXPECT_EQ(list.rowOf(Id("10.0.0.3", 5445)), 1);
    EXPECT_EQ(list.rowOfKey(list.server(1).key), 1) << "the rows behind it found where they went";
    EXPECT_EQ(list.answeredCount(), 2);
}

// Whatever servers send, a row keeps a bounded part of it: its shown values up to a length and
// the reply's first bytes, but the selected server's replies whole.
TEST(ServerListModelTest, ARowKeepsABoundedPartOfItsReplyButTheSelectedOneKeepsItWhole) {
    ServerListModel list;
    // Both sizes have to lie above the model's limits, kKeptReplyBytes for the datagram and
    // kShownValueBytes for the name, or nothing would be cut.
    const QByteArray big(8000, 'x');
    const std::string longName(5000, 'n');
    const int row = Merge(list, Reply(longName), "10.0.0.1", 5445, big);
    EXPECT_EQ(list.server(row).reply.host.size(), ServerListModel::kShownValueBytes);
    EXPECT_EQ(list.server(row).host.size(), qsizetype(ServerListModel::kShownValueBytes));
    // This name differs from the first only behind the limit, so what is kept is the same. The
    // merge carries no datagram, which is why the big one is sent again before the bytes are
    // checked.
    EXPECT_EQ(Merge(list, Reply(longName + "other tail"), "10.0.0.1"), row);
    EXPECT_EQ(list.server(row).reply.host, longName.substr(0, ServerListModel::kShownValueBytes));
    Merge(list, Reply(longName), "10.0.0.1", 5445, big);
    EXPECT_EQ(list.server(row).datagram, big.left(ServerListModel::kKeptReplyBytes));
    EXPECT_TRUE(list.server(row).cut);
    // The size alone would not show it: a shortened array can still hold the whole 8000 byte
    // buffer, and a full list of such rows would use far more memory than the limit suggests.
    EXPECT_EQ(list.server(row).datagram.capacity(), ServerListModel::kKeptReplyBytes)
        << "the rest is not held either";

    // The bytes cut earlier are gone, so keepWhole can only act on replies still to come. The same
    // reply is merged once more before it is found whole.
    list.keepWhole(row);
    Merge(list, Reply(longName), "10.0.0.1", 5445, big);
    EXPECT_EQ(list.server(row).datagram, big);
    EXPECT_FALSE(list.server(row).cut);
    const int other = Merge(list, Reply("other"), "10.0.0.2", 5445, big);
    EXPECT_TRUE(list.server(other).cut) << "only the selected server's is whole";
    const QByteArray small(300, 's');
    // 300 bytes fit within the limit, so the row holds all of them and the mark of the earlier cut
    // has to go.
    Merge(list, Reply("other"), "10.0.0.2", 5445, small);
    EXPECT_FALSE(list.server(other).cut);
    EXPECT_EQ(list.server(other).datagram, small);
}

TEST(ServerListModelTest, AFullListTakesNoNewServersButUpdatesItsRows) {
    ServerListModel list;
    // The rows fill from 0 to kRowLimit - 1, each with an address of its own. The 10.200 addresses
    // used below stay clear of these as long as the limit is under 13107200, which is 200 * 65536.
    for (int i = 0; i < ServerListModel::kRowLimit; ++i) {
        ASSERT_EQ(Merge(list, Reply("host " + std::to_string(i)), AddressOf(i)), i);
    }
    EXPECT_TRUE(list.full());
    EXPECT_EQ(Merge(list, Reply("one too many"), "10.200.0.2"), -1);
    EXPECT_EQ(list.rowCount(), ServerListModel::kRowLimit);
    // The name is that of row 7 but the address is new, so this would need a row and is refused.
    // The same reply from row 7's own address needs none and updates it.
    EXPECT_EQ(Merge(list, Reply("host 7", "9"), "10.200.0.3"), -1) << "another server";
    EXPECT_EQ(Merge(list, Reply("host 7", "9"), AddressOf(7)), 7);
    EXPECT_EQ(list.server(7).text(Column::Players), "9/32");
}

TEST(ServerListModelTest, ColumnsSortAsTheirContentAndCellsWithoutANumberComeLast) {
    ServerListModel list;
    ServerListFilter view;
    view.setSourceModel(&list);
    // Host, players, port, ping ("" none yet, -2 no echo possible)
    struct Row {
        std::string host, players, port;
        int ping;
    };
    const Row rows[] = {
        {"bravo", "10", "5445", 40}, {"Alpha", "9", "27015", 5},   {"delta", "", "port", -1},
        {"charlie", "0", "900", -2}, {"echo", "32", "5447", 3000},
    };
    // Addresses are given in the order of the rows, from 1: bravo has 1, charlie 4 and echo 5. The
    // last merge of this test relies on it to reach charlie again.
    int number = 0;
    for (const auto& row : rows) {
        const int server =
            Merge(list, Reply(row.host, row.players, "32", "0", row.port), AddressOf(++number));
        if (row.ping >= 0) {
            list.finishEcho(list.startEcho(server), row.ping);
        } else if (row.ping == -2) {
            list.setNoEcho(server);
        }
    }
    struct Case {
        Column column;
        Qt::SortOrder order;
        QStringList hosts;
    };
    // Ports sort as 900, 5445, 5447, 27015, where text would put 27015 first and 900 last. Delta's
    // empty player count and its port "port" are no numbers, so it stays last in both directions
    // instead of leading one of them.
    const Case cases[] = {
        {Column::Host, Qt::AscendingOrder, {"Alpha", "bravo", "charlie", "delta", "echo"}},
        {Column::Players, Qt::AscendingOrder, {"charlie", "Alpha", "bravo", "echo", "delta"}},
        {Column::Players, Qt::DescendingOrder, {"echo", "bravo", "Alpha", "charlie", "delta"}},
        {Column::Port, Qt::AscendingOrder, {"charlie", "bravo", "echo", "Alpha", "delta"}},
        {Column::Ping, Qt::AscendingOrder, {"Alpha", "bravo", "echo", "delta", "charlie"}},
        {Column::Ping, Qt::DescendingOrder, {"echo", "bravo", "Alpha", "delta", "charlie"}},
    };
    for (const auto& c : cases) {
        view.sort(c.column, c.order);
        QStringList shown = Shown(view);
        if (c.column == Column::Ping) {
            // The two without a number may come in either order, both after the others.
            shown.sort(Qt::CaseSensitive);
            QStringList expected = c.hosts;
            expected.sort(Qt::CaseSensitive);
            EXPECT_EQ(shown, expected) << c.column;
            EXPECT_EQ(Shown(view).mid(0, 3), c.hosts.mid(0, 3)) << c.column << " " << c.order;
        } else {
            EXPECT_EQ(shown, c.hosts) << c.column << " " << c.order;
        }
    }

    // A reply that changes a sorted cell moves its row.
    view.sort(Column::Players, Qt::AscendingOrder);
    // Port 900 and address 4 have to be repeated, as they make the reply charlie's. Its 31 players
    // now fall between bravo's 10 and echo's 32, and the view moves the row without another call
    // of sort.
    Merge(list, Reply("charlie", "31", "32", "0", "900"), AddressOf(4));
    EXPECT_EQ(Shown(view), (QStringList{"Alpha", "bravo", "charlie", "echo", "delta"}));
}

// A ping's colour tells its band, good, fair or poor, whether an echo or the query's round trip
// measured it; a row that has not answered is dimmed whatever its ping.
TEST(ServerListModelTest, APingIsColouredByItsBand) {
    ServerListModel list;
    // The time also serves for the name and the address, so each call makes a row of its own: 900
    // ms comes from 10.0.3.132. No colour is written down here, only which of them are equal and
    // which differ.
    const auto colourOf = [&list](int milliseconds) {
        const int row =
            Merge(list, Reply("Server " + std::to_string(milliseconds)), AddressOf(milliseconds));
        list.finishEcho(list.startEcho(row), milliseconds);
        return list.index(row, Column::Ping).data(Qt::ForegroundRole).value<QColor>();
    };
    const QColor good = colourOf(20);
    // The pairs sit on the edges of the bands: 99 is still good and 100 already fair, 199 is still
    // fair and 200 already poor.
    EXPECT_EQ(colourOf(99), good);
    const QColor fair = colourOf(100);
    EXPECT_EQ(colourOf(199), fair);
    const QColor poor = colourOf(200);
    EXPECT_EQ(colourOf(900), poor);
    EXPECT_NE(good, fair);
    EXPECT_NE(fair, poor);
    EXPECT_NE(good, poor);
}

TEST(ServerListModelTest, FiltersHideRowsWithoutDroppingThem) {
    ServerListModel list;
    ServerListFilter view;
    view.setSourceModel(&list);
    view.sort(Column::Host, Qt::AscendingOrder);
    Merge(list, Reply("Full", "32", "32"), "10.0.0.1");
    Merge(list, Reply("Overfull", "33", "32"), "10.0.0.2");
    Merge(list, Reply("Empty", "0", "32"), "10.0.0.3");
    Merge(list, Reply("Locked", "3", "32", "1"), "10.0.0.4");
    // The only row with a measured ping. The limit of 100 ms hides it for its 400, while rows
    // without a ping pass, as nothing is known against them.
    const int far = Merge(list, Reply("Far", "3", "32", "0", "5445", "mp_bath"), "10.0.0.5");
    list.finishEcho(list.startEcho(far), 400);
    // None of its values is a number, so it counts as neither full, empty nor locked and stays in
    // view under each of those filters.
    Merge(list, Reply("Odd", "x", "y", "x"), "10.0.0.6");
    // Three players of a most of 0 do not count as full, although 3 is more than 0: a most of 0
    // says nothing about free places.
    Merge(list, Reply("\xC0\xF0\xE5\xED\xE0", "3", "0", "0", "5445", "mp_agroprom"), "10.0.0.7");
    const QString arena = ToUi("\xC0\xF0\xE5\xED\xE0");
    struct Case {
        const char* name;
        ServerFilter filter;
        QStringList shown;
    };
    const Case cases[] = {
        {"nothing", {}, {arena, "Empty", "Far", "Full", "Locked", "Odd", "Overfull"}},
        {"full", {.hideFull = true}, {arena, "Empty", "Far", "Locked", "Odd"}},
        {"empty", {.hideEmpty = true}, {arena, "Far", "Full", "Locked", "Odd", "Overfull"}},
        {"locked", {.hideLocked = true}, {arena, "Empty", "Far", "Full", "Odd", "Overfull"}},
        {"ping", {.maxPing = 100}, {arena, "Empty", "Full", "Locked", "Odd", "Overfull"}},
        {"text in the name, in any letter case",
         {.text = ToUi("\xE0\xF0\xE5\xED\xE0")},  // "арена"
         {arena}},
        {"text in the map", {.text = "BATH"}, {"Far"}},
        {"all at once", {true, true, true, 100, QString(), QString()}, {arena, "Odd"}},
    };
    // Only which rows are shown matters here. Both lists are sorted the same way, so the view's
    // own order of Latin and Cyrillic names has no part in the result.
    for (const auto& c : cases) {
        view.setFilter(c.filter);
        QStringList shown = Shown(view);
        shown.sort(Qt::CaseSensitive);
        QStringList expected = c.shown;
        expected.sort(Qt::CaseSensitive);
        EXPECT_EQ(shown, expected) << c.name;
        EXPECT_EQ(list.rowCount(), 7) << c.name << ": hidden, not dropped";
    }
}

}  // namespace
}  // namespace velmora::test
