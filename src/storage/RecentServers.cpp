/*
 * Turns the list of recent servers into tab-separated text and back, and puts a new join at its
 * head. WithJoined applies the same address and control-character rules that ReadRecentServers
 * enforces, so an entry it adds is not dropped when the written text is read again.
 * RecentServersBytes itself checks nothing and relies on its input keeping those rules.
 */
#include "storage/RecentServers.h"

#include <algorithm>
#include <charconv>

#include "storage/TextFile.h"

namespace velmora {

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// An address is a host and maybe a port: nothing that would break the line or the file.
bool IsAddress(std::string_view address) {
    return !address.empty() && address.size() <= 260 &&
           std::none_of(address.begin(), address.end(),
                        [](char c) { return IsControl(c) || c == ' '; });
}

}  // namespace

std::string RecentServersBytes(const std::vector<RecentServer>& servers) {
    std::string bytes;
    for (const RecentServer& server : servers) {
        bytes +=
            std::to_string(server.joinedAt) + '\t' + server.address + '\t' + server.name + "\r\n";
    }
    return bytes;
}

std::vector<RecentServer> ReadRecentServers(std::string_view bytes) {
    std::vector<RecentServer> servers;
    for (const std::string& line : SplitLines(bytes)) {
        // Accepted entries are counted, not lines, so malformed lines use up no place.
        if (servers.size() == kRecentServers) {
            break;
        }
        const std::size_t first = line.find('\t');
        const std::size_t second =
            first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        RecentServer server;
        const char* begin = line.data();
        const auto [end, error] = std::from_chars(begin, begin + first, server.joinedAt);
        server.address = line.substr(first + 1, second - first - 1);
        server.name = line.substr(second + 1);
        // The number must reach right up to the first tab: "12x" parses as 12 but ends early and
        // is refused. A third tab lands in the name and is refused there as a control character.
        if (error != std::errc() || end != begin + first || !IsAddress(server.address) ||
            std::any_of(server.name.begin(), server.name.end(), IsControl)) {
            continue;
        }
        servers.push_back(std::move(server));
    }
    return servers;
}

std::vector<RecentServer> WithJoined(std::vector<RecentServer> servers, RecentServer joined) {
    std::replace_if(joined.name.begin(), joined.name.end(), IsControl, ' ');
    if (!IsAddress(joined.address)) {
        return servers;
    }
    // The lambda reads joined.address, so this must come before joined is moved into the list.
    std::erase_if(servers,
                  [&joined](const RecentServer& each) { return each.address == joined.address; });
    servers.insert(servers.begin(), std::move(joined));
    if (servers.size() > kRecentServers) {
        servers.resize(kRecentServers);
    }
    return servers;
}

}  // namespace velmora
