#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/ServerStatus.h"

namespace velmora::discovery {

// What a column of the players' or the teams' table shows. The known fields come first, in this
// order, under the window's own captions; any other field follows in the reply's order under
// its own name.
enum class StatusColumnKind { Name, Score, Deaths, Ping, Team, Other };

struct StatusColumn {
    std::size_t field;  // index into the table's fields and each row's values
    StatusColumnKind kind;
    std::string name;  // the reply's field name without its closing "_" or "_t"
};

// The players' columns: name ("player_"), score, deaths, ping, team, then the rest.
std::vector<StatusColumn> PlayerColumns(const StatusTable& players);

// The players in the order of their scores, the highest first; a score that is no number comes
// last, and players of one score keep the reply's order.
void SortPlayersByScore(StatusTable& players);

// The teams' columns: name ("team_t"), score ("score_t"), then the rest.
std::vector<StatusColumn> TeamColumns(const StatusTable& teams);

// The name of the team that a player's team value stands for: the teams' table gives the names
// in team order, counted from 0; a value that names no team stays as it is.
std::string TeamName(const StatusTable& teams, std::string_view value);

}  // namespace velmora::discovery
