/*
 * Ties the field names a master sends to the members of ServerReply that hold their values. The
 * const overload has the only table and the other one calls it, so a new field is added in one
 * place.
 */
#include "discovery/ListedServer.h"

#include <array>
#include <utility>

namespace velmora::discovery {

const std::string* FieldOf(const ServerReply& values, std::string_view field) {
    const std::array<std::pair<std::string_view, const std::string*>, 8> fields = {{
        {"hostname", &values.host},
        {"mapname", &values.map},
        {"gamever", &values.version},
        {"numplayers", &values.players},
        {"maxplayers", &values.maxPlayers},
        {"gametype", &values.type},
        {"password", &values.password},
        {"hostport", &values.port},
    }};
    for (const auto& [name, value] : fields) {
        if (name == field) {
            return value;
        }
    }
    return nullptr;
}

std::string* FieldOf(ServerReply& values, std::string_view field) {
    // Without as_const this would call itself for ever.
    return const_cast<std::string*>(FieldOf(std::as_const(values), field));
}

}  // namespace velmora::discovery
