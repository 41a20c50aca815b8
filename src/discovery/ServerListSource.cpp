/*
 * Turns one typed line into a master, web or file source, or into the fault that keeps it from
 * being used, and gives a source a short text to show. The line's prefix picks the branch; master
 * addresses go on to a parser of their own, and what matches no known prefix and has no scheme of
 * another kind becomes a file path. Nothing is opened or asked here, so a reading without a fault
 * says that the text is well formed, not that the source exists.
 */
#include "discovery/ServerListSource.h"

#include <charconv>
#include <optional>

#include "discovery/ServerQuery.h"

namespace velmora::discovery {

namespace {

// Nothing, rather than 0, marks a character that is no digit, so `%00` still decodes to a zero
// byte.
std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// %XX escapes decoded; a `%` that starts none stays as it is.
std::string Decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: in "%4" the sum is 2, not below the size 2, so the
        // `%` is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = HexDigit(text[i + 1]);
            const auto low = HexDigit(text[i + 2]);
            if (high && low) {
                // "%41" gives 4 << 4 | 1 = 65, the letter A.
                out += static_cast<char>(*high << 4 | *low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The empty file source merely fills the variant, so callers must look at `fault` before `source`.
SourceLineReading Fault(SourceLineFault fault) { return {FileSource{}, fault}; }

SourceLineReading ReadMaster(std::string_view rest, MasterSource::Protocol protocol) {
    MasterSource master;
    master.protocol = protocol;
    // The address is cut at its separators before anything is decoded, so an escaped `%2F` in the
    // game or `%26` in the key stays part of the value.
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    std::string_view path =
        slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (!IsHostName(host) && !IsDottedIPv4(host)) {
        return Fault(SourceLineFault::noHost);
    }
    master.host = std::string(host);
    master.port =
        protocol == MasterSource::Protocol::browsing ? kBrowsingMasterPort : kOlderMasterPort;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // `from_chars` stops at the first character that is no digit, so the end is compared too:
        // "28910x" is refused, as is a colon with nothing after it.
        if (port.empty() || port.size() > 5 || error != std::errc{} ||
            end != port.data() + port.size() || value == 0 || value > 65535) {
            return Fault(SourceLineFault::badPort);
        }
        master.port = static_cast<std::uint16_t>(value);
    }
    const std::size_t question = path.find('?');
    const std::string_view options =
        question == std::string_view::npos ? std::string_view{} : path.substr(question + 1);
    // Cutting the options off first lets a key hold a `/`, which is refused in the game.
    path = path.substr(0, question);
    if (path.empty() || path.find('/') != std::string_view::npos) {
        return Fault(SourceLineFault::noGame);
    }
    master.game = Decoded(path);
    master.queryingGame = master.game;
    bool keyGiven = false;
    std::size_t start = 0;
    while (start <= options.size() && !options.empty()) {
        const std::size_t end = std::min(options.find('&', start), options.size());
        const std::string_view option = options.substr(start, end - start);
        // After the last option this is one past the size, which ends the loop; after a trailing
        // `&` it equals the size and gives one more, empty option, which is skipped.
        start = end + 1;
        if (option.empty()) {
            continue;
        }
        const std::size_t equals = option.find('=');
        const std::string_view name = option.substr(0, equals);
        const std::string value =
            equals == std::string_view::npos ? std::string{} : Decoded(option.substr(equals + 1));
        // Where an option is repeated, the last value wins. An empty `key=` matches no branch and
        // so ends as `noKey`, while an empty `from=`, or any `from` for the older protocol, falls
        // through to `unknownOption`.
        if (name == "key" && !value.empty()) {
            master.secretKey = value;
            keyGiven = true;
        } else if (name == "from" && !value.empty() &&
                   protocol == MasterSource::Protocol::browsing) {
            master.queryingGame = value;
        } else if (name != "key") {
            return Fault(SourceLineFault::unknownOption);
        }
    }
    if (!keyGiven) {
        return Fault(SourceLineFault::noKey);
    }
    return {std::move(master), SourceLineFault::none};
}

}  // namespace

SourceLineReading ReadServerListSource(std::string_view line) {
    constexpr std::string_view kBrowsing = "gamespy2://";
    constexpr std::string_view kOlder = "gamespy1://";
    constexpr std::string_view kFile = "file://";
    if (line.starts_with(kBrowsing)) {
        return ReadMaster(line.substr(kBrowsing.size()), MasterSource::Protocol::browsing);
    }
    if (line.starts_with(kOlder)) {
        return ReadMaster(line.substr(kOlder.size()), MasterSource::Protocol::older);
    }
    if (line.starts_with("http://") || line.starts_with("https://")) {
        const std::string_view host = line.substr(line.find("//") + 2);
        if (host.empty() || host.front() == '/') {
            return Fault(SourceLineFault::noHost);
        }
        // The address is kept as written, its escapes not decoded.
        return {WebSource{std::string(line)}, SourceLineFault::none};
    }
    if (line.starts_with(kFile)) {
        // Only this machine's files: file:///path or file://localhost/path.
        std::string_view rest = line.substr(kFile.size());
        if (rest.starts_with("localhost/")) {
            // The slash stays, since the path starts with it: "localhost/a.txt" becomes "/a.txt".
            rest.remove_prefix(std::string_view("localhost").size());
        }
        if (!rest.starts_with('/')) {
            return Fault(SourceLineFault::noHost);
        }
        std::string path = Decoded(rest);
        // file:///C:/lists/servers.txt names a Windows path.
        if (path.size() > 3 && path[2] == ':' && path[0] == '/') {
            path.erase(0, 1);
        }
        return {FileSource{std::move(path)}, SourceLineFault::none};
    }
    const std::size_t scheme = line.find("://");
    if (scheme != std::string_view::npos &&
        line.substr(0, scheme).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") ==
            std::string_view::npos) {
        return Fault(SourceLineFault::unknownKind);
    }
    return {FileSource{std::string(line)}, SourceLineFault::none};
}

std::string NameOfSource(const ServerListSource& source) {
    if (const auto* master = std::get_if<MasterSource>(&source)) {
        // Game and key are left out, so the secret is not shown, and two games on one master share
        // a name.
        return master->host + ":" + std::to_string(master->port);
    }
    if (const auto* web = std::get_if<WebSource>(&source)) {
        return web->url;
    }
    // `std::get` throws for any other alternative, so a new kind of source needs its own branch
    // above.
    return std::get<FileSource>(source).path;
}

}  // namespace velmora::discovery
