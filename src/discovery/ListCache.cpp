/*
 * Turns a source's list into text under two comment lines and reads it back. CachedListBytes() and
 * ReadCachedList() share the constants below, so a change to one of them makes files already
 * written unreadable. Only addresses or host names with their query ports are written: the values
 * a master sent, `complete` and the counts do not survive.
 */
#include "discovery/ListCache.h"

#include <charconv>
#include <iomanip>
#include <sstream>

#include "discovery/PlainServerList.h"
#include "discovery/ServerId.h"
#include "platform/FileAccess.h"

namespace velmora::discovery {

namespace {

constexpr std::string_view kFirstLine = "# Velmora: the last whole list of a source\n";
constexpr std::string_view kSaved = "# saved ";
constexpr std::string_view kPlace = " place ";

// ReadCachedList() compares with these same words, so both places must change together.
std::string_view NameOfPlace(SourcePlace place) {
    switch (place) {
        case SourcePlace::thisMachine:
            return "machine";
        case SourcePlace::privateNetwork:
            return "private";
        case SourcePlace::publicNetwork:
            break;
    }
    return "public";
}

}  // namespace

std::filesystem::path ListCacheFile(const std::filesystem::path& folder, std::string_view line) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same line, the same file
    for (const char c : line) {
        // Without the cast, a negative char would be sign-extended and change the upper bits of
        // the hash as well.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    std::ostringstream name;
    // Padding to 16 digits keeps the names equally long: a hash of 0xab gives
    // list-00000000000000ab.txt. Characters of the line never reach the file name.
    name << "list-" << std::hex << std::setw(16) << std::setfill('0') << hash << ".txt";
    return folder / platform::PathFromText(name.str());
}

std::string CachedListBytes(const ServerListReading& reading, SourcePlace place,
                            std::int64_t savedAt) {
    std::string bytes(kFirstLine);
    bytes += std::string(kSaved) + std::to_string(savedAt) + std::string(kPlace) +
             std::string(NameOfPlace(place)) + "\n";
    for (const ListedServer& server : reading.servers) {
        bytes += DottedIPv4(server.address) + ":" + std::to_string(server.queryPort) + "\n";
    }
    for (const NamedServer& server : reading.named) {
        bytes += server.host + ":" + std::to_string(server.queryPort) + "\n";
    }
    return bytes;
}

std::optional<CachedList> ReadCachedList(std::string_view bytes) {
    if (!bytes.starts_with(kFirstLine)) {
        return std::nullopt;
    }
    const std::string_view rest = bytes.substr(kFirstLine.size());
    const std::size_t end = rest.find('\n');
    if (!rest.starts_with(kSaved) || end == std::string_view::npos) {
        return std::nullopt;
    }
    // kSaved holds no line break, so `end` lies at or after its end and the length cannot wrap.
    const std::string_view saved = rest.substr(kSaved.size(), end - kSaved.size());
    const std::size_t place = saved.find(kPlace);
    if (place == std::string_view::npos) {
        return std::nullopt;
    }
    CachedList list;
    const auto [last, error] = std::from_chars(saved.data(), saved.data() + place, list.savedAt);
    // The number must fill all the space up to kPlace: "12x" stops at the x and is refused, and so
    // is an empty number.
    if (error != std::errc{} || last != saved.data() + place) {
        return std::nullopt;
    }
    const std::string_view placeName = saved.substr(place + kPlace.size());
    if (placeName == "machine") {
        list.place = SourcePlace::thisMachine;
    } else if (placeName == "private") {
        // "public" needs no branch that sets it, as CachedList starts with that place.
        list.place = SourcePlace::privateNetwork;
    } else if (placeName != "public") {
        return std::nullopt;
    }
    list.reading = ReadPlainServerList(bytes, true);
    return list;
}

}  // namespace velmora::discovery
