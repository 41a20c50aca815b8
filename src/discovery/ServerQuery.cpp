#include "discovery/ServerQuery.h"

#include <algorithm>
#include <limits>

#include "storage/Errors.h"
#include "storage/Numbers.h"

namespace velmora::discovery {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsDottedIPv4(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

bool IsHostName(std::string_view text) {
    if (text.empty() || text.size() > 253 ||
        text.find_first_not_of("0123456789.") == std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view label = text.substr(start, end - start);
        const bool allowed = std::all_of(label.begin(), label.end(), [](char c) {
            return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                   c == '_';
        });
        if (label.empty() || label.size() > 63 || !allowed || label.front() == '-' ||
            label.back() == '-') {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<client::HostAndPort> ParseQueryTarget(std::string_view text) {
    client::HostAndPort target = client::SplitHostAndPort(text);
    if (!IsDottedIPv4(target.host) && !IsHostName(target.host)) {
        return std::nullopt;
    }
    if (target.port && (!IsPortText(*target.port) || StrToInt(*target.port) == 0)) {
        return std::nullopt;
    }
    return target;
}

std::uint16_t QueryPortNumber(std::string_view port) {
    const std::int32_t number = StrToInt(port);
    if (number < 0 || number > std::numeric_limits<std::uint16_t>::max()) {
        throw Error("The port " + std::to_string(number) + " is outside 0 to 65535.");
    }
    return static_cast<std::uint16_t>(number);
}

Lines SegmentTargets(std::string_view segment) {
    const std::string_view stem = segment.substr(0, segment.empty() ? 0 : segment.size() - 1);
    Lines targets;
    targets.reserve(254);
    for (int host = 1; host <= 254; ++host) {
        targets.push_back(std::string(stem) + std::to_string(host));
    }
    return targets;
}

std::vector<QueryDatagram> QueryDatagrams(const Lines& targets, std::string_view gameSpyPort) {
    std::vector<QueryDatagram> datagrams;
    if (targets.empty()) {
        return datagrams;
    }
    const bool alsoDefault = StrToInt(gameSpyPort) != StrToInt(kDefaultQueryPort);
    for (const auto& target : targets) {
        if (client::HostAndPort own = client::SplitHostAndPort(target); own.port) {
            datagrams.push_back({std::move(own.host), std::move(*own.port)});
            continue;
        }
        datagrams.push_back({target, std::string(gameSpyPort)});
        if (alsoDefault) {
            datagrams.push_back({target, std::string(kDefaultQueryPort)});
        }
    }
    return datagrams;
}

Lines TargetsOfSearch(const SearchTargets& search) {
    Lines targets;
    if (search.byAddress) {
        targets.push_back(search.address);
    } else {
        targets.emplace_back(kBroadcastAddress);
        for (const auto& segment : search.segments) {
            const Lines hosts = SegmentTargets(segment);
            targets.insert(targets.end(), hosts.begin(), hosts.end());
        }
    }
    targets.insert(targets.end(), search.favourites.begin(), search.favourites.end());
    return targets;
}

}  // namespace velmora::discovery
