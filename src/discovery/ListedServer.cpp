#include "discovery/ListedServer.h"

#include <array>
#include <utility>

namespace velmora::discovery {

const std::string* FieldOf(const ListedValues& values, std::string_view field) {
    const std::array<std::pair<std::string_view, const std::string*>, 8> fields = {{
        {"hostname", &values.hostname},
        {"mapname", &values.mapname},
        {"gamever", &values.gamever},
        {"numplayers", &values.numplayers},
        {"maxplayers", &values.maxplayers},
        {"gametype", &values.gametype},
        {"password", &values.password},
        {"hostport", &values.hostport},
    }};
    for (const auto& [name, value] : fields) {
        if (name == field) {
            return value;
        }
    }
    return nullptr;
}

std::string* FieldOf(ListedValues& values, std::string_view field) {
    return const_cast<std::string*>(FieldOf(std::as_const(values), field));
}

}  // namespace velmora::discovery
