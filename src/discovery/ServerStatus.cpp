/*
 * Splits a status reply into rules, players and teams by consuming one view from front to back.
 * NextText() takes a text off the front, ReadTable() builds a table from such texts, and
 * DecodeServerStatus() runs them in the order of the reply. Since each step starts where the
 * previous one stopped, a cut ends the reading and what was read whole is kept. The header is
 * skipped without being checked.
 */
#include "discovery/ServerStatus.h"

#include <algorithm>

#include <optional>

namespace velmora::discovery {

namespace {

constexpr std::size_t kHeaderSize = 5;

// The text up to the next NUL, which is passed; nothing when no NUL is left.
std::optional<std::string> NextText(std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string text(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    return text;
}

// One table; false when the datagram ends inside it.
bool ReadTable(std::string_view& rest, StatusTable& table) {
    if (rest.size() < 2) {
        return false;
    }
    // The casts keep bytes from 80 up from being sign-extended; 01 02 gives 258.
    const unsigned count =
        (static_cast<unsigned char>(rest[0]) << 8) | static_cast<unsigned char>(rest[1]);
    rest.remove_prefix(2);
    for (;;) {
        auto field = NextText(rest);
        if (!field) {
            // A partial field list would misplace the values, so none of it is kept. A cut in the
            // rows below keeps the fields and the whole rows.
            table.fields.clear();
            return false;
        }
        if (field->empty()) {
            break;
        }
        table.fields.push_back(std::move(*field));
    }
    // Without fields a row consumes no bytes, so the count alone could add up to 65535 empty rows.
    // True lets the next table be read.
    if (table.fields.empty()) {
        return true;  // nothing to read for each of them
    }
    for (unsigned i = 0; i < count; ++i) {
        std::vector<std::string> row;
        row.reserve(table.fields.size());
        for (std::size_t f = 0; f < table.fields.size(); ++f) {
            auto value = NextText(rest);
            if (!value) {
                return false;
            }
            row.push_back(std::move(*value));
        }
        table.rows.push_back(std::move(row));
    }
    return true;
}

}  // namespace

std::optional<std::size_t> PlayerNameField(const StatusTable& players) {
    const auto name = std::find(players.fields.begin(), players.fields.end(), "player_");
    if (name == players.fields.end()) {
        return std::nullopt;
    }
    // The index also fits each row ReadTable() stored, as rows hold one value per field.
    return static_cast<std::size_t>(name - players.fields.begin());
}

ServerStatus DecodeServerStatus(std::string_view datagram) {
    ServerStatus status;
    if (datagram.size() <= kHeaderSize) {
        return status;
    }
    std::string_view rest = datagram.substr(kHeaderSize);
    for (;;) {
        auto key = NextText(rest);
        if (!key) {
            return status;
        }
        // Only an empty key closes the pairs; an empty value is stored like any other.
        if (key->empty()) {
            break;
        }
        auto value = NextText(rest);
        if (!value) {
            return status;
        }
        status.rules.emplace_back(std::move(*key), std::move(*value));
    }
    // The teams begin where the players end, a place that is unknown once the players are cut.
    if (ReadTable(rest, status.players)) {
        ReadTable(rest, status.teams);
    }
    return status;
}

}  // namespace velmora::discovery
