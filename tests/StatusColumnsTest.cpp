/*
 * Checks how reply tables of text fields become display data: the order and kind of columns, the
 * team name behind a player's team number, and the order of players by score. Tables are built by
 * hand as a list of field names followed by rows, so a row may be shorter than the header.
 * SortPlayersByScore changes its table in place, while the other calls return their result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/StatusColumns.h"

namespace velmora::discovery {
namespace {

using Kind = StatusColumnKind;

std::vector<std::pair<Kind, std::string>> Shape(const std::vector<StatusColumn>& columns,
                                                const StatusTable& table) {
    std::vector<std::pair<Kind, std::string>> shape;
    for (const auto& column : columns) {
        // Ties each column to its source: at() throws if the index lies outside the header, and
        // the name must be the start of that header, as "player" is of "player_".
        EXPECT_EQ(table.fields.at(column.field).substr(0, column.name.size()), column.name);
        shape.emplace_back(column.kind, column.name);
    }
    return shape;
}

TEST(StatusColumnsTest, KnownFieldsComeFirstInTheirOrderThenTheRestAsSent) {
    const StatusTable players{{"kills_", "ping_", "team_", "player_", "deaths_", "score_", "x"},
                              {}};
    const std::vector<std::pair<Kind, std::string>> expected = {
        {Kind::Name, "player"}, {Kind::Score, "score"}, {Kind::Deaths, "deaths"},
        {Kind::Ping, "ping"},   {Kind::Team, "team"},   {Kind::Other, "kills"},
        {Kind::Other, "x"},
    };
    EXPECT_EQ(Shape(PlayerColumns(players), players), expected);

    // Here "team_t" is the name column, while "team_" in a player table is Kind::Team.
    const StatusTable teams{{"score_t", "flags_t", "team_t"}, {}};
    const std::vector<std::pair<Kind, std::string>> teamShape = {
        {Kind::Name, "team"}, {Kind::Score, "score"}, {Kind::Other, "flags"}};
    EXPECT_EQ(Shape(TeamColumns(teams), teams), teamShape);

    EXPECT_TRUE(PlayerColumns({}).empty());
}

TEST(StatusColumnsTest, APlayersTeamNumberNamesItsTeam) {
    // The number is a zero-based row index: "1" finds the second row, Blue. Anything that yields
    // no name comes back unchanged, even a number too long for an integer.
    const StatusTable teams{{"score_t", "team_t"}, {{"40", "Red"}, {"7", "Blue"}, {"1", ""}}};
    const std::pair<const char*, const char*> cases[] = {
        {"0", "Red"}, {"1", "Blue"}, {"2", "2"},  // a team without a name
        {"3", "3"},                               // no such team
        {"-1", "-1"}, {"", ""},      {"1x", "1x"}, {"99999999999999999999", "99999999999999999999"},
    };
    for (const auto& [value, name] : cases) {
        EXPECT_EQ(TeamName(teams, value), name) << value;
    }
    EXPECT_EQ(TeamName({{"score_t"}, {{"1"}}}, "0"), "0") << "teams without names";
}

// The highest score first; a score that is no number (or missing) last; players of one score
// in the reply's order; a table without scores as it came.
TEST(StatusColumnsTest, PlayersAreListedByTheirScoresTheHighestFirst) {
    StatusTable players{{"player_", "score_"},
                        {{"a", "3"},
                         {"b", "x"},
                         {"c", "12"},
                         {"d", "-4"},
                         {"e", "3"},
                         {"f"},
                         {"g", ""},
                         {"h", "99999999999999999999"}}};
    SortPlayersByScore(players);
    std::string order;
    for (const auto& row : players.rows) {
        order += row[0];
    }
    // 12, then a and e with 3 in reply order, then -4. The x, missing, empty and overflowing
    // scores follow as b, f, g, h.
    EXPECT_EQ(order, "caedbfgh");

    StatusTable unscored{{"player_"}, {{"b"}, {"a"}}};
    SortPlayersByScore(unscored);
    EXPECT_EQ(unscored.rows[0][0], "b");
}

}  // namespace
}  // namespace velmora::discovery
