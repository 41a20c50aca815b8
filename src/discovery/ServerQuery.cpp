/*
 * Turns the texts of a server search into what a round of queries sends: hosts with numeric ports,
 * and the datagram for a given attempt. TargetsOfSearch() flattens a search into one ordered list
 * of texts, the form QueryTargets() takes to split off ports and choose defaults. The functions
 * share no state and need no fixed order of calls. The text checks answer with false or nothing,
 * while a port out of range leaves QueryPortNumber() as an exception.
 */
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
    // With no dot left, min() turns npos into the text's length, and the next start lies past it,
    // which ends the loop. The <= gives a text ending in a dot one more, empty part, so "1.2.3."
    // is refused.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        // The length and digit tests come first, so std::stoi() sees 999 at most and cannot throw.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

std::optional<std::uint32_t> ParseIPv4(std::string_view text) {
    if (!IsDottedIPv4(text)) {
        return std::nullopt;
    }
    std::uint32_t address = 0;
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        address = address << 8 | static_cast<std::uint32_t>(
                                     std::stoi(std::string(text.substr(start, end - start))));
        start = end + 1;
    }
    return address;
}

std::string QueryOfAttempt(int attempt) {
    std::string query(kServerQuery);
    // Byte 6 is the last of the identifier. AttemptOfReply() takes the 1 off again, so the two
    // must change together; an attempt outside 0 to 2 is clamped to the nearer end.
    query[6] = static_cast<char>(1 + std::clamp(attempt, 0, 2));
    return query;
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
    // StrToInt() is reached only for a text that IsPortText() has accepted. Port 0 is refused
    // here, though QueryPortNumber() lets it through.
    if (target.port && (!IsPortText(*target.port) || StrToInt(*target.port) == 0)) {
        return std::nullopt;
    }
    return target;
}

std::uint16_t QueryPortNumber(std::string_view port) {
    const std::int32_t number = StrToInt(port);
    // The range is tested before narrowing, as 65536 would otherwise become port 0.
    if (number < 0 || number > std::numeric_limits<std::uint16_t>::max()) {
        throw Error("ErrorPortRange", {std::to_string(number)},
                    "The port " + std::to_string(number) + " is outside 0 to 65535.");
    }
    return static_cast<std::uint16_t>(number);
}

Lines SegmentTargets(std::string_view segment) {
    // The test for an empty segment keeps size() - 1 from wrapping around; the stem is then empty
    // and the targets are the bare numbers 1 to 254.
    const std::string_view stem = segment.substr(0, segment.empty() ? 0 : segment.size() - 1);
    Lines targets;
    targets.reserve(254);
    for (int host = 1; host <= 254; ++host) {
        targets.push_back(std::string(stem) + std::to_string(host));
    }
    return targets;
}

std::vector<ScheduledTarget> QueryTargets(const Lines& targets, std::string_view gameSpyPort,
                                          bool counted) {
    std::vector<ScheduledTarget> scheduled;
    // Leaving before the ports are read means that a bad GameSpy port raises nothing when there is
    // nobody to ask.
    if (targets.empty()) {
        return scheduled;
    }
    const std::uint16_t gameSpy = QueryPortNumber(gameSpyPort);
    const std::uint16_t fallback = QueryPortNumber(kDefaultQueryPort);
    scheduled.reserve(targets.size());
    for (const auto& target : targets) {
        client::HostAndPort own = client::SplitHostAndPort(target);
        if (own.port) {
            // A port out of range in a single target raises here, and the caller gets no list at
            // all.
            scheduled.push_back({std::move(own.host), {QueryPortNumber(*own.port)}, counted});
        } else if (gameSpy == fallback) {
            scheduled.push_back({target, {gameSpy}, counted});
        } else {
            scheduled.push_back({target, {gameSpy, fallback}, counted});
        }
    }
    return scheduled;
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
    // Duplicates stay: a favourite that also lies in a segment is listed twice.
    targets.insert(targets.end(), search.favourites.begin(), search.favourites.end());
    return targets;
}

}  // namespace velmora::discovery
