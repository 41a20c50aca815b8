#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::client {

// A server shared as a link: "velmora://join/HOST:PORT", HOST an IPv4 address or a host name,
// PORT the game port players join on. Nothing else is read from a link: it chooses a server to
// offer, never how the game is started, and never carries a password.
struct JoinLink {
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const JoinLink&) const = default;
};

enum class JoinLinkRefusal {
    notALink,         // not a server link, or one with more than its server
    carriesPassword,  // a user or password in it, or a parameter that names one
};

using JoinLinkReading = std::variant<JoinLink, JoinLinkRefusal>;

JoinLinkReading ReadJoinLink(std::string_view text);

// Whether the text is meant as a link of ours: the scheme, in any letter case.
bool LooksLikeJoinLink(std::string_view text);

// The link of the server at the host and game port.
std::string JoinLinkOf(std::string_view host, std::uint16_t port);

}  // namespace velmora::client
