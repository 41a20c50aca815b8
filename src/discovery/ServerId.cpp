/*
 * Makes a server's identity from its reply and writes addresses as text.
 */
#include "discovery/ServerId.h"

#include "storage/Numbers.h"

namespace velmora::discovery {

ServerId IdOfServer(std::uint32_t address, std::uint16_t queryPort,
                    std::string_view reportedGamePort) {
    if (IsPortText(reportedGamePort)) {
        const std::int32_t port = StrToInt(reportedGamePort);
        // Port zero is treated like a missing one and gives way to the query port.
        if (port > 0) {
            return {address, static_cast<std::uint16_t>(port)};
        }
    }
    return {address, queryPort};
}

std::string DottedIPv4(std::uint32_t address) {
    // Each shift brings one byte down: 0x7F000001 gives 127.0.0.1.
    return std::to_string(address >> 24) + '.' + std::to_string(address >> 16 & 0xFF) + '.' +
           std::to_string(address >> 8 & 0xFF) + '.' + std::to_string(address & 0xFF);
}

}  // namespace velmora::discovery
