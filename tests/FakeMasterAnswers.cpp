/*
 * Plays a master server towards a client: it reads the client's list request and builds the bytes
 * of two kinds of answer. ReadBrowsingRequest takes the request apart, and BrowsingMasterAnswer
 * uses two pieces of the result: the field names decide what is sent for a server, and the client
 * challenge goes into the key for the body. OlderMasterList needs no request and enciphers
 * nothing.
 */
#include "FakeMasterAnswers.h"

#include <algorithm>

#include "discovery/BigEndian.h"

namespace velmora::testing {

namespace {

// Splits at backslashes and drops empty names, so a leading, doubled or closing backslash adds
// nothing: `\hostname\\numplayers` gives hostname and numplayers.
std::vector<std::string> FieldNames(std::string_view fields) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < fields.size()) {
        if (fields[start] == '\\') {
            ++start;
            continue;
        }
        const std::size_t end = std::min(fields.find('\\', start), fields.size());
        names.emplace_back(fields.substr(start, end - start));
        start = end;
    }
    return names;
}

}  // namespace

std::string OlderMasterList(const std::vector<discovery::ListedServer>& servers) {
    std::string list;
    for (const discovery::ListedServer& server : servers) {
        discovery::AppendBigEndian(list, server.address, 4);
        discovery::AppendBigEndian(list, server.queryPort, 2);
    }
    return list + "\\final\\";
}

std::optional<BrowsingRequest> ReadBrowsingRequest(std::string_view bytes) {
    if (bytes.size() < 2) {
        return std::nullopt;
    }
    // The length counts its own two bytes, and below nine the strings could not start at offset 9.
    // Bytes past the length are ignored.
    const std::size_t size = discovery::ReadBigEndian(bytes, 2);
    if (bytes.size() < size || size < 9) {
        return std::nullopt;
    }
    std::string_view rest = bytes.substr(9, size - 9);  // length, type, versions, game version
    // Takes one string and its NUL off the front of `rest`, so the calls below must keep the
    // request's order. Without a NUL it fails and changes nothing.
    const auto string = [&rest](std::string& out) {
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) {
            return false;
        }
        out = std::string(rest.substr(0, end));
        rest.remove_prefix(end + 1);
        return true;
    };
    BrowsingRequest request;
    if (!string(request.game) || !string(request.queryingGame) || rest.size() < 8) {
        return std::nullopt;
    }
    // Taken by count, not as a string, because a challenge may itself contain a NUL.
    std::copy_n(rest.begin(), 8, request.clientChallenge.begin());
    rest.remove_prefix(8);
    if (!string(request.filter) || !string(request.fields) || rest.size() < 4) {
        return std::nullopt;
    }
    request.options = discovery::ReadBigEndian(rest, 4);
    return request;
}

std::string BrowsingMasterAnswer(const BrowsingRequest& request,
                                 const std::vector<discovery::ListedServer>& servers,
                                 const BrowsingAnswerOptions& options) {
    const std::vector<std::string> fields = FieldNames(request.fields);
    std::string body;
    discovery::AppendBigEndian(body, options.clientAddress, 4);
    discovery::AppendBigEndian(body, options.defaultPort, 2);
    body += static_cast<char>(fields.size());
    // The type doubles as the field's width in bytes when the values are appended below.
    const auto typeOf = [&options](const std::string& field) -> std::uint8_t {
        if (!options.numbersAsNumbers) {
            return 0;
        }
        return field == "numplayers" ? 1 : field == "maxplayers" ? 2 : 0;
    };
    for (const std::string& field : fields) {
        body += static_cast<char>(typeOf(field));  // 0 a string, 1 a byte, 2 a short
        body += field + '\0';
    }
    body += static_cast<char>(options.popular.size());
    for (const std::string& value : options.popular) {
        body += value + '\0';
    }
    for (const discovery::ListedServer& server : servers) {
        // The flags tell the reader which parts follow the address. The parts go out in a fixed
        // order that is not the order of the bits: 0x20 comes before 0x08. With everyPart alone
        // the byte is 0xAA.
        std::uint8_t flags = 0;
        if (server.queryPort != options.defaultPort)
            flags |= 0x10;
        if (options.withValues && server.values)
            flags |= 0x40;
        if (options.everyPart)
            flags |= 0x02 | 0x08 | 0x20 | 0x80;
        body += static_cast<char>(flags);
        discovery::AppendBigEndian(body, server.address, 4);
        if (flags & 0x10)
            discovery::AppendBigEndian(body, server.queryPort, 2);
        if (flags & 0x02)
            discovery::AppendBigEndian(body, 0x0A000001, 4);  // its private address
        if (flags & 0x20)
            discovery::AppendBigEndian(body, 5445, 2);
        if (flags & 0x08)
            discovery::AppendBigEndian(body, 0xC0000201, 4);  // its ICMP address
        if (flags & 0x40) {
            for (const std::string& field : fields) {
                const std::string* own = discovery::FieldOf(*server.values, field);
                const std::string value = own ? *own : std::string();
                if (typeOf(field) != 0) {
                    discovery::AppendBigEndian(body, static_cast<std::uint32_t>(std::stoul(value)),
                                               typeOf(field));
                    continue;
                }
                const auto popular =
                    std::find(options.popular.begin(), options.popular.end(), value);
                // A popular value shrinks to its index in the list sent earlier. 0xFF announces a
                // string written out instead, so an index must stay below 255.
                if (popular != options.popular.end()) {
                    body += static_cast<char>(popular - options.popular.begin());
                } else {
                    body += '\xFF';
                    body += value + '\0';
                }
            }
        }
        // The explicit length keeps the NULs inside the literal: 8 + 1 for the key, 10 + 1 for the
        // value and 1 for the empty key make 21.
        if (flags & 0x80) {
            // A rule's key and value, then an empty key.
            body += std::string("hostname\0rules' own\0\0", 21);
        }
    }
    // Shaped like an entry without flags whose address is all ones.
    if (options.withEndMark) {
        body += '\0';
        discovery::AppendBigEndian(body, 0xFFFFFFFF, 4);
    }
    const std::string& backend = options.backend;
    std::string answer;
    // Each length is one byte, masked with its own constant: a backend of 10 bytes gives 0xE6, a
    // challenge of 25 gives 0xF3.
    answer += static_cast<char>(backend.size() ^ 0xEC);
    answer += backend;
    answer += static_cast<char>(options.serverChallenge.size() ^ 0xEA);
    answer += options.serverChallenge;
    // The key mixes in the server challenge, which the client reads from the clear header, so only
    // the body may be enciphered.
    discovery::BrowsingCipher cipher(discovery::MakeBrowsingKey(
        request.clientChallenge, options.serverChallenge, options.secretKey));
    cipher.encrypt(body.data(), body.size());
    return answer + body;
}

}  // namespace velmora::testing
