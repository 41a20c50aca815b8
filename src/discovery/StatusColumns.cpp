/*
 * Turns the field names of a status reply into ordered table columns, sorts player rows by score
 * and looks up team names. PlayerColumns and TeamColumns differ only in the list of known fields
 * they hand to Columns, which does the matching. A column refers to its field by index, so sorting
 * the rows leaves columns already built usable.
 */
#include "discovery/StatusColumns.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace velmora::discovery {

namespace {

using Known = std::pair<std::string_view, StatusColumnKind>;

// "team_t" becomes "team" and "score_" becomes "score". The size check leaves a bare "_t" whole,
// while a name of underscores alone ends up empty.
std::string ShownName(std::string_view field) {
    if (field.size() > 2 && field.substr(field.size() - 2) == "_t") {
        field.remove_suffix(2);
    }
    while (!field.empty() && field.back() == '_') {
        field.remove_suffix(1);
    }
    return std::string(field);
}

std::vector<StatusColumn> Columns(const StatusTable& table, std::initializer_list<Known> known) {
    std::vector<StatusColumn> columns;
    // Marks the fields that the first pass used, so that the second pass adds just the rest. The
    // find takes the first match, so a repeated "score_" gives one Score column and one Other
    // column.
    std::vector<bool> placed(table.fields.size(), false);
    for (const auto& [field, kind] : known) {
        const auto found = std::find(table.fields.begin(), table.fields.end(), field);
        if (found != table.fields.end()) {
            const auto index = static_cast<std::size_t>(found - table.fields.begin());
            placed[index] = true;
            columns.push_back({index, kind, ShownName(field)});
        }
    }
    for (std::size_t index = 0; index < table.fields.size(); ++index) {
        if (!placed[index]) {
            columns.push_back({index, StatusColumnKind::Other, ShownName(table.fields[index])});
        }
    }
    return columns;
}

}  // namespace

std::vector<StatusColumn> PlayerColumns(const StatusTable& players) {
    return Columns(players, {{"player_", StatusColumnKind::Name},
                             {"score_", StatusColumnKind::Score},
                             {"deaths_", StatusColumnKind::Deaths},
                             {"ping_", StatusColumnKind::Ping},
                             {"team_", StatusColumnKind::Team}});
}

void SortPlayersByScore(StatusTable& players) {
    const auto field = std::find(players.fields.begin(), players.fields.end(), "score_");
    if (field == players.fields.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(field - players.fields.begin());
    // A row may hold fewer values than there are fields; it then counts as having no score.
    const auto score = [index](const std::vector<std::string>& row) -> std::optional<long long> {
        if (index >= row.size()) {
            return std::nullopt;
        }
        const std::string& text = row[index];
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number: "-3" counts, but "12abc", " 7" and a value too large
        // for long long do not.
        return error == std::errc() && end == text.data() + text.size() && !text.empty()
                   ? std::optional<long long>(value)
                   : std::nullopt;
    };
    // Scores "5", "x", "12" come out as "12", "5", "x". Two rows without a number compare as
    // equal, which keeps the ordering consistent as the sort requires.
    std::stable_sort(players.rows.begin(), players.rows.end(),
                     [&score](const auto& a, const auto& b) {
                         const auto left = score(a);
                         const auto right = score(b);
                         return left && (!right || *left > *right);
                     });
}

std::vector<StatusColumn> TeamColumns(const StatusTable& teams) {
    return Columns(teams,
                   {{"team_t", StatusColumnKind::Name}, {"score_t", StatusColumnKind::Score}});
}

std::string TeamName(const StatusTable& teams, std::string_view value) {
    const auto names = std::find(teams.fields.begin(), teams.fields.end(), "team_t");
    // Being unsigned, it makes "-1" fail to parse, so no negative index gets through.
    std::size_t team = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), team);
    if (names == teams.fields.end() || error != std::errc() || end != value.data() + value.size() ||
        value.empty() || team >= teams.rows.size()) {
        return std::string(value);
    }
    const auto field = static_cast<std::size_t>(names - teams.fields.begin());
    // The value is a row position: "1" picks the second row. Reordering the teams' rows before
    // this call would therefore change the names players get.
    const auto& row = teams.rows[team];
    return field < row.size() && !row[field].empty() ? row[field] : std::string(value);
}

}  // namespace velmora::discovery
