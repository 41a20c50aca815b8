#include "client/JoinLink.h"

#include <algorithm>

#include "discovery/ServerQuery.h"
#include "storage/Numbers.h"

namespace velmora::client {

namespace {

constexpr std::string_view kScheme = "velmora:";
constexpr std::string_view kJoin = "//join/";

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
    // A port of its own digits: no "0", no leading zero that would make a second link of it.
    if (!IsPortText(port) || port[0] == '0' ||
        !(discovery::IsDottedIPv4(host) || discovery::IsHostName(host))) {
        return JoinLinkRefusal::notALink;
    }
    const auto value = static_cast<std::uint16_t>(StrToInt(port));
    JoinLink link{std::string(host), value};
    std::transform(link.host.begin(), link.host.end(), link.host.begin(), Lower);
    return link;
}

std::string JoinLinkOf(std::string_view host, std::uint16_t port) {
    return std::string(kScheme) + std::string(kJoin) + std::string(host) + ":" +
           std::to_string(port);
}

}  // namespace velmora::client
