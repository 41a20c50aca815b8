#include "client/JoinLink.h"

#include <algorithm>
#include <charconv>

namespace velmora::client {

namespace {

constexpr std::string_view kScheme = "velmora:";
constexpr std::string_view kJoin = "//join/";
constexpr std::size_t kLongestName = 253;
constexpr std::size_t kLongestLabel = 63;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower.find(part) != std::string::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Four decimal numbers of 0 to 255, without leading zeros that some would read as octal.
bool IsDottedIPv4(std::string_view host) {
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        const std::string_view part = host.substr(at, dot - at);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit) ||
            (part.size() > 1 && part[0] == '0')) {
            return false;
        }
        int value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        if (value > 255) {
            return false;
        }
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

// Letters, digits and hyphens in dot-separated labels, as host names are.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > kLongestName) {
        return false;
    }
    bool anyLetter = false;
    std::size_t at = 0;
    while (at <= host.size()) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        const std::string_view label = host.substr(at, dot - at);
        if (label.empty() || label.size() > kLongestLabel || label.front() == '-' ||
            label.back() == '-') {
            return false;
        }
        for (const char c : label) {
            const bool letter = (Lower(c) >= 'a' && Lower(c) <= 'z');
            if (!letter && !IsDigit(c) && c != '-') {
                return false;
            }
            anyLetter = anyLetter || letter || c == '-';
        }
        at = dot + 1;
    }
    // Digits and dots alone are an address or nothing: "10.0.0" names no host.
    return anyLetter;
}

}  // namespace

bool LooksLikeJoinLink(std::string_view text) { return StartsWithNoCase(text, kScheme); }

JoinLinkReading ReadJoinLink(std::string_view text) {
    if (!StartsWithNoCase(text, kScheme)) {
        return JoinLinkRefusal::notALink;
    }
    std::string_view rest = text.substr(kScheme.size());
    // A user and password before an "@", or a parameter naming a password, anywhere: refused
    // as such, whatever else the link holds, so that the player learns why.
    const std::size_t extras = rest.find_first_of("?#;&");
    if (rest.find('@') != std::string_view::npos ||
        (extras != std::string_view::npos && (ContainsNoCase(rest.substr(extras), "pass") ||
                                              ContainsNoCase(rest.substr(extras), "psw") ||
                                              ContainsNoCase(rest.substr(extras), "pwd")))) {
        return JoinLinkRefusal::carriesPassword;
    }
    if (extras != std::string_view::npos || !StartsWithNoCase(rest, kJoin)) {
        return JoinLinkRefusal::notALink;
    }
    rest.remove_prefix(kJoin.size());
    if (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);  // as some programs hand a link on
    }
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
        return JoinLinkRefusal::notALink;
    }
    const std::string_view host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit) ||
        port[0] == '0') {
        return JoinLinkRefusal::notALink;
    }
    unsigned value = 0;
    std::from_chars(port.data(), port.data() + port.size(), value);
    if (value > 65535 || !(IsDottedIPv4(host) || IsHostName(host))) {
        return JoinLinkRefusal::notALink;
    }
    JoinLink link{std::string(host), static_cast<std::uint16_t>(value)};
    std::transform(link.host.begin(), link.host.end(), link.host.begin(), Lower);
    return link;
}

std::string JoinLinkOf(std::string_view host, std::uint16_t port) {
    return std::string(kScheme) + std::string(kJoin) + std::string(host) + ":" +
           std::to_string(port);
}

}  // namespace velmora::client
