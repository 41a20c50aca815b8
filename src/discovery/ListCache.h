#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "discovery/ListAddressRule.h"
#include "discovery/ListedServer.h"

namespace velmora::discovery {

// The last whole list of each source, kept in the launcher's state folder between runs, so that
// a source that fails still gives the servers it listed last: one file a source, a text list as
// a web list is, after two comment lines that say when it was had and where the source was (so
// that it may name what the source could).

// The file of the source named by the line, in the folder.
std::filesystem::path ListCacheFile(const std::filesystem::path& folder, std::string_view line);

struct CachedList {
    ServerListReading reading;
    SourcePlace place = SourcePlace::publicNetwork;
    std::int64_t savedAt = 0;  // seconds since 1970, UTC
};

std::string CachedListBytes(const ServerListReading& reading, SourcePlace place,
                            std::int64_t savedAt);
// Nothing for bytes that are no such file.
std::optional<CachedList> ReadCachedList(std::string_view bytes);

}  // namespace velmora::discovery
