// The keys that favourites and segments are stored under, from names that servers report and
// users type: each stands as an ini key, names that differ (in letter case too) get keys that
// the settings file, which finds keys without regard to case, tells apart, and a key of today's
// form is never taken for an earlier version's and rewritten, and the name comes back from its
// key.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "FuzzSupport.h"
#include "discovery/ServerQuery.h"
#include "discovery/SettingsKeys.h"
#include "platform/Cp1251.h"

using velmora::fuzz::Check;

namespace {

std::string Folded(std::string_view key) {
    std::string folded;
    for (const char c : key) {
        folded +=
            static_cast<char>(velmora::platform::Cp1251ToLower(static_cast<unsigned char>(c)));
    }
    return folded;
}

bool StandsAsKey(std::string_view key) {
    return !key.empty() && key.find_first_of(std::string_view("=\r\n\0", 4)) == key.npos &&
           key.front() != '[' && key.front() != ';' && key.front() != ' ' && key.front() != '\t' &&
           key.back() != ' ' && key.back() != '\t';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::discovery;
    FuzzedDataProvider input(data, size);
    const std::string address = input.ConsumeRandomLengthString(24);
    const std::string first = input.ConsumeRandomLengthString(64);
    const std::string second = input.ConsumeRemainingBytesAsString();
    // Addresses are checked before they are stored: an IPv4 address or a host name, with a port.
    const bool validAddress = ParseQueryTarget(address).has_value();
    for (const std::string& name : {first, second}) {
        Check(StandsAsKey(SettingsKeyOfName(name)));
        Check(!TodaysFavouriteKey(SettingsKeyOfName(name)));
        Check(!TodaysSegmentKey(SegmentKey(name)));
        Check(NameOfSettingsKey(SettingsKeyOfName(name)) == name);
        if (validAddress) {
            const std::string key = FavouriteKey(name, address);
            Check(StandsAsKey(key));
            Check(!TodaysFavouriteKey(key));
            Check(NameOfFavouriteKey(key, address) == name);
        }
    }
    if (first != second) {
        Check(Folded(SettingsKeyOfName(first)) != Folded(SettingsKeyOfName(second)));
        Check(Folded(SegmentKey(first)) != Folded(SegmentKey(second)));
        if (validAddress) {
            Check(Folded(FavouriteKey(first, address)) != Folded(FavouriteKey(second, address)));
        }
    }
    return 0;
}
