// The connect button's reading of what the user typed, of the server list's cells and of a shared
// server link: the host and port split, and which rows are usable.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "client/ClientLaunch.h"
#include "client/JoinLink.h"
#include "discovery/ServerQuery.h"
#include "storage/Numbers.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::client;
    FuzzedDataProvider input(data, size);
    const std::string typed = input.ConsumeRandomLengthString(256);

    // The checks of typed ports and numbers.
    if (velmora::IsPortText(typed)) {
        Check(!typed.empty() && typed.size() <= 5 && std::stoul(typed) <= 65535);
        Check(typed.find_first_not_of("0123456789") == std::string::npos);
    }
    if (velmora::IsDecimalText(typed)) {
        Check(typed.find_first_not_of("0123456789.") == std::string::npos);
        Check(std::count(typed.begin(), typed.end(), '.') <= 1 && typed != ".");
    }

    // A link names a host and a port and nothing else: what it gives reads back the same, and
    // holds nothing that could reach further than a host name.
    const JoinLinkReading link = ReadJoinLink(typed);
    if (const auto* server = std::get_if<JoinLink>(&link)) {
        Check(server->port != 0 && !server->host.empty());
        Check(server->host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-_") ==
              std::string::npos);
        Check(ReadJoinLink(JoinLinkOf(server->host, server->port)) == link);
        Check(LooksLikeJoinLink(typed));
    }

    const HostAndPort split = SplitHostAndPort(typed);
    if (split.port) {
        Check(split.host + ":" + *split.port == typed);
        Check(split.host.find(':') == std::string::npos);
    } else {
        Check(split.host == typed && typed.find(':') == std::string::npos);
    }

    std::vector<ServerRow> rows;
    while (input.remaining_bytes() > 0 && rows.size() < 8) {
        rows.push_back({input.ConsumeBool(), input.ConsumeRandomLengthString(4),
                        input.ConsumeRandomLengthString(8), input.ConsumeRandomLengthString(20)});
    }
    const auto target = TargetOfRows(rows);
    const auto usable = [](const ServerRow& row) {
        return row.ticked && IsPortNumber(row.port) && velmora::discovery::IsDottedIPv4(row.ip);
    };
    Check(target.has_value() == std::any_of(rows.begin(), rows.end(), usable));
    if (target) {
        const auto last = std::find_if(rows.rbegin(), rows.rend(), usable);
        Check(target->host == last->ip && target->port == last->port);
        Check(std::count(target->host.begin(), target->host.end(), '.') == 3);
        Check(target->host.find_first_not_of("0123456789.") == std::string::npos);
    }
    ClientCommandLine({split.host, "nick", "", split.port});
    return 0;
}
