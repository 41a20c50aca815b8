/*
 * Checks the table of found servers and the sorted, filtered view on top of it. Replies enter the
 * list through merge, which returns the row it added or updated, or -1 when there is no room, and
 * ping results arrive separately under an id handed out by startEcho. The view reads the list as
 * its source model, so the sorting and filtering tests change the list and then read the hosts
 * back through the view. Row numbers returned by merge belong to the list and not to the view,
 * whose order differs.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/UiText.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"

namespace velmora::test {
namespace {

using Column = ServerListModel::Column;

discovery::ServerReply Reply(const std::string& host, const std::string& players = "1",
                             const std::string& maxPlayers = "32",
                             const std::string& password = "0", const std::string& port = "5445",
                             const std::string& map = "mp_pool") {
    // The braces follow the member order of the reply, which is not the order of the parameters:
    // the map comes second here but last in the signature.
    return {host, map, "1.0", players, maxPlayers, "dm", password, port};
}

// The hosts as the view shows them, from the top.
QStringList Shown(const ServerListFilter& view) {
    QStringList hosts;
    for (int row = 0; row < view.rowCount(); ++row) {
        hosts << view.index(row, Column::Host).data().toString();
    }
    return hosts;
}

TEST(ServerListModelTest, RepliesMergeByAddressAndHostNameAndEchoesCountByTheirId) {
    ServerListModel list;
    // The arguments are the parsed reply, its raw bytes and the sender's address. The result is
    // the row, and the same row coming back is how the test sees that a reply was merged and not
    // added.
    EXPECT_EQ(list.merge(Reply("Zulu"), {}, "10.0.0.1"), 0);
    EXPECT_EQ(list.merge(Reply("zulu"), {}, "10.0.0.1"), 1) << "another letter case, another row";
    EXPECT_EQ(list.merge(Reply("Zulu", "5", "16", "0", "5447"), {}, "10.0.0.1"), 0)
        << "the same server, answering on its other query port";
    // Two servers that report the same name are two rows, each with its own values: joining one
    // must never reach the other.
    EXPECT_EQ(list.merge(Reply("Zulu", "7", "8", "1", "5450"), {}, "10.0.0.3"), 2);
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.server(0).text(Column::Players), "5/16") << "the latest reply's values";
    EXPECT_EQ(list.server(0).text(Column::Port), "5447");
    EXPECT_EQ(list.server(0).address, "10.0.0.1");
    EXPECT_EQ(list.server(2).text(Column::Players), "7/8");
    EXPECT_EQ(list.server(2).text(Column::Password), "1");
    EXPECT_EQ(list.server(2).address, "10.0.0.3");
    EXPECT_EQ(list.rowOf("zulu", "10.0.0.1"), 1);
    EXPECT_EQ(list.rowOf("Zulu", "10.0.0.3"), 2);
    EXPECT_EQ(list.rowOf("zulu", "10.0.0.3"), -1);
    EXPECT_EQ(list.rowOf("nobody", "10.0.0.1"), -1);

    // Both echoes are for row 0, but only the id from the latest start may write the ping. The
    // late 900 must leave the cell blank, and the 12 that comes after it is kept.
    const int first = list.startEcho(0);
    const int second = list.startEcho(0);  // a newer reply was pinged again
    list.finishEcho(first, 900);
    EXPECT_EQ(list.server(0).text(Column::Ping), "") << "an earlier echo no longer counts";
    list.finishEcho(second, 12);
    EXPECT_EQ(list.server(0).text(Column::Ping), "12");
    EXPECT_EQ(list.server(0).ping, 12);
    list.setNoEcho(1);
    EXPECT_EQ(list.server(1).text(Column::Ping), "n/a");

    // Started before the list is cleared and finished after, so the id outlives its row. Finishing
    // it must neither fail nor bring a row back.
    const int late = list.startEcho(1);
    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    list.finishEcho(late, 5);  // an echo of a row that is gone changes nothing
    EXPECT_EQ(list.merge(Reply("Zulu"), {}, "10.0.0.9"), 0);
    EXPECT_EQ(list.server(0).address, "10.0.0.9");
}

// Whatever servers send, a row keeps a bounded part of it: its shown values up to a length and
// the reply's first bytes, but the selected server's replies whole.
TEST(ServerListModelTest, ARowKeepsABoundedPartOfItsReplyButTheSelectedOneKeepsItWhole) {
    ServerListModel list;
    // Both sizes are chosen to exceed the limits, so the reply and the name each have to be cut.
    const QByteArray big(8000, 'x');
    const std::string longName(5000, 'n');
    const int row = list.merge(Reply(longName), big, "10.0.0.1");
    EXPECT_EQ(list.server(row).reply.host.size(), ServerListModel::kShownValueBytes);
    EXPECT_EQ(list.server(row).host.size(), qsizetype(ServerListModel::kShownValueBytes));
    // The two names differ only after 5000 bytes, beyond the part that is kept. They can match
    // only if the new name is cut before it is compared; otherwise each such reply would add
    // another row.
    EXPECT_EQ(list.merge(Reply(longName + "other tail"), {}, "10.0.0.1"), row)
        << "the same server, as far as is kept";
    // The merge just before carried no raw bytes, so the big reply is sent once more before the
    // kept bytes are examined.
    list.merge(Reply(longName), big, "10.0.0.1");
    EXPECT_EQ(list.server(row).datagram, big.left(ServerListModel::kKeptReplyBytes));
    EXPECT_TRUE(list.server(row).cut);
    // The size alone would not show this, since a byte array shortened in place can keep its old
    // allocation.
    EXPECT_EQ(list.server(row).datagram.capacity(), ServerListModel::kKeptReplyBytes)
        << "the rest is not held either";

    // Marking the row cannot restore bytes that were already dropped, so the reply has to arrive
    // again before the whole of it can be expected.
    list.keepWhole(row);
    list.merge(Reply(longName), big, "10.0.0.1");
    EXPECT_EQ(list.server(row).datagram, big);
    EXPECT_FALSE(list.server(row).cut);
    const int other = list.merge(Reply("other"), big, "10.0.0.2");
    EXPECT_TRUE(list.server(other).cut) << "only the selected server's is whole";
    const QByteArray small(300, 's');
    // A reply of 300 bytes fits, so it is stored complete and the cut mark left by the 8000-byte
    // one must be cleared.
    list.merge(Reply("other"), small, "10.0.0.2");
    EXPECT_FALSE(list.server(other).cut);
    EXPECT_EQ(list.server(other).datagram, small);
}

TEST(ServerListModelTest, AFullListTakesNoNewServersButUpdatesItsRows) {
    ServerListModel list;
    for (int i = 0; i < ServerListModel::kRowLimit; ++i) {
        // All hosts share one address, so the name alone makes each row new. The assertion stops
        // the test at the first wrong row instead of reporting every later one.
        ASSERT_EQ(list.merge(Reply("host " + std::to_string(i)), {}, "10.0.0.1"), i);
    }
    EXPECT_TRUE(list.full());
    EXPECT_EQ(list.merge(Reply("one too many"), {}, "10.0.0.2"), -1);
    EXPECT_EQ(list.rowCount(), ServerListModel::kRowLimit);
    EXPECT_EQ(list.merge(Reply("host 7", "9"), {}, "10.0.0.3"), -1) << "another server";
    EXPECT_EQ(list.merge(Reply("host 7", "9"), {}, "10.0.0.1"), 7);
    EXPECT_EQ(list.server(7).text(Column::Players), "9/32");
}

TEST(ServerListModelTest, ColumnsSortAsTheirContentAndCellsWithoutANumberComeLast) {
    ServerListModel list;
    // Declared after the list it reads from, so it is destroyed first.
    ServerListFilter view;
    view.setSourceModel(&list);
    // Host, players, port, ping ("" none yet, -2 no echo possible)
    struct Row {
        std::string host, players, port;
        int ping;
    };
    // The values are picked so that sorting as text would go wrong: as text "10" comes before "9",
    // and "27015" before "900". The server delta has no number in any of its three cells.
    const Row rows[] = {
        {"bravo", "10", "5445", 40}, {"Alpha", "9", "27015", 5},   {"delta", "", "port", -1},
        {"charlie", "0", "900", -2}, {"echo", "32", "5447", 3000},
    };
    for (const auto& row : rows) {
        const int server = list.merge(Reply(row.host, row.players, "32", "0", row.port), {}, "h");
        // A ping of 0 or more is started and finished at once. For -1 neither branch runs, so that
        // row stays without an echo result.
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
    // Rows without a number stay at the end in both directions. Descending order is therefore not
    // the ascending one reversed, which would put delta first.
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
            // Sorting both lists the same way compares only which rows are there. The next check
            // then pins the order of the three that have a ping.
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
    // Nothing sorts the view again after this merge. The count goes from 0 to 31, so the row must
    // move by itself from the top to between bravo with 10 and echo with 32.
    list.merge(Reply("charlie", "31"), {}, "h");
    EXPECT_EQ(Shown(view), (QStringList{"Alpha", "bravo", "charlie", "echo", "delta"}));
}

TEST(ServerListModelTest, FiltersHideRowsWithoutDroppingThem) {
    ServerListModel list;
    ServerListFilter view;
    view.setSourceModel(&list);
    view.sort(Column::Host, Qt::AscendingOrder);
    list.merge(Reply("Full", "32", "32"), {}, "h");
    list.merge(Reply("Overfull", "33", "32"), {}, "h");
    list.merge(Reply("Empty", "0", "32"), {}, "h");
    list.merge(Reply("Locked", "3", "32", "1"), {}, "h");
    list.merge(Reply("Far", "3", "32", "0", "5445", "mp_bath"), {}, "h");
    // The only row with a ping, so it is the only one the ping limit can hide.
    list.finishEcho(list.startEcho(list.rowOf("Far", "h")), 400);
    // Neither the counts nor the password flag can be read as numbers here, and no filter below
    // may hide such a row.
    list.merge(Reply("Odd", "x", "y", "x"), {}, "h");
    // The maximum of 0 matters: 3 players of 0 must not count as full.
    list.merge(Reply("\xC0\xF0\xE5\xED\xE0", "3", "0", "0", "5445", "mp_agroprom"), {}, "h");
    const QString arena = ToUi("\xC0\xF0\xE5\xED\xE0");
    struct Case {
        const char* name;
        ServerFilter filter;
        QStringList shown;
    };
    // Full at 32 of 32 and Overfull at 33 of 32 are both hidden as full. A limit of 100 hides Far
    // with its 400 but keeps rows that have no ping. With everything on, those three, Empty and
    // Locked go, which leaves two of the seven.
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
    for (const auto& c : cases) {
        view.setFilter(c.filter);
        QStringList shown = Shown(view);
        // The view's own order is covered by the sorting test, so both lists are put in one order
        // and only the set of visible hosts counts.
        shown.sort(Qt::CaseSensitive);
        QStringList expected = c.shown;
        expected.sort(Qt::CaseSensitive);
        EXPECT_EQ(shown, expected) << c.name;
        EXPECT_EQ(list.rowCount(), 7) << c.name << ": hidden, not dropped";
    }
}

}  // namespace
}  // namespace velmora::test
