// Both master protocols' answers as a master might send them, in pieces of any size: the older
// list's greeting and compressed list, and the browsing answer's body, which the fuzzer writes in
// clear and the test enciphers as a master with the same key would.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "FuzzSupport.h"
#include "discovery/BrowsingMasterExchange.h"
#include "discovery/MasterCipher.h"
#include "discovery/OlderMasterExchange.h"

using velmora::fuzz::Check;
using namespace velmora::discovery;

namespace {

void CheckReading(const ServerListReading& reading) {
    Check(reading.count() <= kMostServersOfASource);
    Check(!reading.complete || reading.fault == ListFault::none);
    for (const ListedServer& server : reading.servers) {
        Check(server.queryPort != 0);
    }
}

template <typename Exchange>
void Feed(Exchange& exchange, FuzzedDataProvider& input, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && !exchange.finished()) {
        const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 64);
        exchange.received(std::string_view(bytes).substr(at, piece));
        at += piece;
    }
    exchange.closed();
    Check(exchange.finished());
    CheckReading(exchange.reading());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool browsing = input.ConsumeBool();
    const std::string bytes = input.ConsumeRandomLengthString(1 << 16);
    if (browsing) {
        const BrowsingKey challenge{1, 2, 3, 4, 5, 6, 7, 8};
        const std::string serverChallenge = "0123456789ABCDEFGHIJKLMNO";
        std::string answer;
        answer += static_cast<char>(2 ^ 0xEC);
        answer += std::string("\x00\x80", 2);
        answer += static_cast<char>(serverChallenge.size() ^ 0xEA);
        answer += serverChallenge;
        std::string body = bytes;
        BrowsingCipher(MakeBrowsingKey(challenge, serverChallenge, "Xy7kP2"))
            .encrypt(body.data(), body.size());
        BrowsingMasterExchange exchange("xray", "xray", "Xy7kP2", challenge);
        Check(!exchange.opening().empty());
        Feed(exchange, input, answer + body);
        // Raw bytes as a header and body too: lengths of any size.
        BrowsingMasterExchange raw("xray", "xray", "Xy7kP2", challenge);
        Feed(raw, input, bytes);
    } else {
        OlderMasterExchange exchange("xray", "Xy7kP2");
        Feed(exchange, input, "\\basic\\\\secure\\QWERTY" + bytes);
        OlderMasterExchange raw("xray", "Xy7kP2");
        Feed(raw, input, bytes);
    }
    return 0;
}
