#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/ListedServer.h"
#include "discovery/MasterCipher.h"

namespace velmora::testing {

// The master's side of both protocols, for the tests' fake masters: what such a master sends,
// made from a list of servers, and its reading of what a client sends.

// The older master's compressed list: six bytes an entry, then `\final\`.
std::string OlderMasterList(const std::vector<discovery::ListedServer>& servers);

struct BrowsingRequest {
    std::string game;
    std::string queryingGame;
    discovery::BrowsingKey clientChallenge{};
    std::string filter;
    std::string fields;
    std::uint32_t options = 0;
};

// A whole list request, or nothing while it is not whole (or is no request).
std::optional<BrowsingRequest> ReadBrowsingRequest(std::string_view bytes);

struct BrowsingAnswerOptions {
    std::string secretKey;
    std::string backend = std::string("\x00\x80\x00\x01\x02\x03\x04\x05\x06\x07", 10);
    std::string serverChallenge = std::string(25, 'c');
    std::uint16_t defaultPort = 5445;
    std::uint32_t clientAddress = 0x7F000001;
    bool withValues = true;  // each server's fields (flag 0x40)
    bool withEndMark = true;
    std::vector<std::string> popular;  // "popular" values, used for matching string values
    // The player counts sent as a byte and a short field, as some masters type them.
    bool numbersAsNumbers = false;
    // Every entry also with a private address and port, an ICMP address and its rules, which
    // a client that asked for none of them passes over.
    bool everyPart = false;
};

// The header in clear, then the enciphered body: the fields the client asks for are sent as
// strings (or numbers, above); a server whose query port differs from the default carries its
// own.
std::string BrowsingMasterAnswer(const BrowsingRequest& request,
                                 const std::vector<discovery::ListedServer>& servers,
                                 const BrowsingAnswerOptions& options);

}  // namespace velmora::testing
