#include "discovery/SettingsKeys.h"

namespace velmora::discovery {

namespace {

bool StandsAsKey(std::string_view name) {
    constexpr std::string_view kBlanks = " \t";
    return !name.empty() &&
           name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos &&
           std::string_view("[;~").find(name.front()) == std::string_view::npos &&
           kBlanks.find(name.front()) == std::string_view::npos &&
           kBlanks.find(name.back()) == std::string_view::npos;
}

}  // namespace

std::string SettingsKeyOfName(std::string_view name) {
    if (StandsAsKey(name)) {
        return std::string(name);
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string key = "~";
    for (const char c : name) {
        key += kDigits[static_cast<unsigned char>(c) >> 4];
        key += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return key;
}

std::string FavouriteKey(std::string_view host) { return SettingsKeyOfName(host); }

std::string SegmentKey(std::string_view segment) { return "Segm_" + SettingsKeyOfName(segment); }

}  // namespace velmora::discovery
