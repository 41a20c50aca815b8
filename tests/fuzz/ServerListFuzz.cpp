// A list of servers from the web or a file, as text or JSON, whole or cut, or as the state
// folder keeps one, or the state folder's servers joined lately; and a line naming a source, as
// the user or a settings file gives it.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "FuzzSupport.h"
#include "discovery/ListAddressRule.h"
#include "discovery/ListCache.h"
#include "discovery/PlainServerList.h"
#include "discovery/ServerListSource.h"
#include "discovery/ServerQuery.h"
#include "storage/RecentServers.h"

using velmora::fuzz::Check;
using namespace velmora::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool whole = input.ConsumeBool();
    const bool json = input.ConsumeBool();
    const std::string line = input.ConsumeRandomLengthString(256);
    const std::string body = (json ? "[" : "") + input.ConsumeRemainingBytesAsString();

    // The servers joined lately read back as they are written, however the file was changed.
    const auto recent = velmora::ReadRecentServers(body);
    Check(recent.size() <= velmora::kRecentServers);
    Check(velmora::ReadRecentServers(velmora::RecentServersBytes(recent)) == recent);
    if (!recent.empty()) {
        velmora::RecentServer joined = recent.back();
        joined.name = line;
        const auto after = velmora::WithJoined(recent, joined);
        Check(after.front().address == joined.address && after.size() <= recent.size());
        Check(velmora::ReadRecentServers(velmora::RecentServersBytes(after)) == after);
    }

    const ServerListReading reading = ReadPlainServerList(body, whole);
    Check(reading.count() <= kMostServersOfASource);
    Check(!reading.complete || (whole && reading.fault == ListFault::none));
    for (const ListedServer& server : reading.servers) {
        Check(server.queryPort != 0);
        // What a public list may name, a private one and this machine's may too.
        if (MayList(SourcePlace::publicNetwork, server.address)) {
            Check(MayList(SourcePlace::privateNetwork, server.address));
        }
        if (MayList(SourcePlace::privateNetwork, server.address)) {
            Check(MayList(SourcePlace::thisMachine, server.address));
        }
    }
    for (const NamedServer& server : reading.named) {
        Check(server.queryPort != 0 && IsHostName(server.host));
    }

    // The same bytes as a kept list of the state folder.
    if (const auto cached = ReadCachedList(body)) {
        Check(cached->reading.count() <= kMostServersOfASource);
        const auto again =
            ReadCachedList(CachedListBytes(cached->reading, cached->place, cached->savedAt));
        Check(again && again->reading.count() == cached->reading.count() &&
              again->place == cached->place && again->savedAt == cached->savedAt);
    }

    const SourceLineReading source = ReadServerListSource(line);
    if (source.fault == SourceLineFault::none) {
        if (const auto* master = std::get_if<MasterSource>(&source.source)) {
            Check(master->port != 0 && !master->game.empty() && !master->secretKey.empty());
            Check(IsHostName(master->host) || IsDottedIPv4(master->host));
        }
        (void)NameOfSource(source.source);
    }
    return 0;
}
