/*
 * Converts names to keys of the settings file and back, so that names differing only in letter
 * case keep separate entries. SettingsKeyOfName() and NameOfSettingsKey() are the pair that the
 * favourite and segment functions build on, adding an address behind or a prefix in front. The
 * functions starting with "Todays" give the new key for an entry stored in the older form, or
 * nothing when it can stay.
 */
#include "discovery/SettingsKeys.h"

#include "platform/Cp1251.h"

namespace velmora::discovery {

namespace {

constexpr std::string_view kSegmentPrefix = "Segm_";

bool StandsAsKey(std::string_view name) {
    constexpr std::string_view kBlanks = " \t";
    // The emptiness test must come first, since front() and back() need a character. The explicit
    // length 4 makes the zero byte part of the searched set.
    return !name.empty() &&
           name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos &&
           std::string_view("[;~").find(name.front()) == std::string_view::npos &&
           kBlanks.find(name.front()) == std::string_view::npos &&
           kBlanks.find(name.back()) == std::string_view::npos;
}

// Each byte gives two digits, so "=" becomes "~3D" and an empty name "~" alone. The casts keep the
// digit index within 0 to 15 for bytes from 80 up.
std::string Encoded(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string key = "~";
    for (const char c : name) {
        key += kDigits[static_cast<unsigned char>(c) >> 4];
        key += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return key;
}

}  // namespace

std::string SettingsKeyOfName(std::string_view name) {
    // Encoding names that hold "~" leaves that sign free as a marker: "A~0" becomes "~417E30" and
    // cannot meet "A~0", the key of "A".
    if (!StandsAsKey(name) || name.find('~') != std::string_view::npos) {
        return Encoded(name);
    }
    std::string capitals;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (platform::Cp1251ToLower(byte) != byte) {
            capitals += (capitals.empty() ? "" : ".") + std::to_string(i);
        }
    }
    return capitals.empty() ? std::string(name) : std::string(name) + "~" + capitals;
}

std::string NameOfSettingsKey(std::string_view key) {
    if (key.starts_with('~')) {
        const std::string_view digits = key.substr(1);
        const auto value = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        std::string name;
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const int high = value(digits[i]);
            // An odd digit at the end has no partner and gives -1, so the key comes back
            // unchanged, as it does for small hexadecimal letters.
            const int low = i + 1 < digits.size() ? value(digits[i + 1]) : -1;
            if (high < 0 || low < 0) {
                return std::string(key);
            }
            name += static_cast<char>(high * 16 + low);
        }
        return name;
    }
    // Only digits and dots after the last "~" are taken for places of capitals; the name before it
    // already has its own letter case.
    const std::size_t mark = key.rfind('~');
    if (mark != std::string_view::npos && mark + 1 < key.size() &&
        key.substr(mark + 1).find_first_not_of("0123456789.") == std::string_view::npos) {
        return std::string(key.substr(0, mark));
    }
    return std::string(key);
}

std::optional<std::string> TodaysKeyOfStoredKey(std::string_view storedKey) {
    if (!StandsAsKey(storedKey) || storedKey.find('~') != std::string_view::npos) {
        return std::nullopt;  // today's form, or a name that was never stored as it stands
    }
    // "Arena" gives "Arena~0", but "arena" gives itself and so needs no new key.
    std::string today = SettingsKeyOfName(storedKey);
    return today == storedKey ? std::nullopt : std::optional(std::move(today));
}

namespace {

std::string AddressPart(std::string_view address) {
    std::string part = "@";
    for (const char c : address) {
        part += static_cast<char>(platform::Cp1251ToLower(static_cast<unsigned char>(c)));
    }
    return part;
}

}  // namespace

std::string FavouriteKey(std::string_view host, std::string_view address) {
    // The comparison is exact, so a host differing from the address in letter case alone gets the
    // longer form. "Arena" at "LAN1" is stored as "Arena~0@lan1".
    if (host == address) {
        return SettingsKeyOfName(address);
    }
    return SettingsKeyOfName(host) + AddressPart(address);
}

std::string NameOfFavouriteKey(std::string_view key, std::string_view address) {
    const std::string part = AddressPart(address);
    // The address must be lowered as FavouriteKey() lowers it, or the ending would not match. Keys
    // without that ending, from a name or an address alone, are turned back whole.
    if (key.size() > part.size() && key.ends_with(part)) {
        return NameOfSettingsKey(key.substr(0, key.size() - part.size()));
    }
    return NameOfSettingsKey(key);
}

std::optional<std::string> TodaysFavouriteKey(std::string_view storedKey) {
    // Keys that FavouriteKey() makes give nothing here: a capital in the name has brought a "~",
    // and the address part is already in small letters.
    return TodaysKeyOfStoredKey(storedKey);
}

std::string SegmentKey(std::string_view segment) {
    return std::string(kSegmentPrefix) + SettingsKeyOfName(segment);
}

std::optional<std::string> TodaysSegmentKey(std::string_view storedKey) {
    if (!storedKey.starts_with(kSegmentPrefix)) {
        return std::nullopt;
    }
    // The prefix comes off first because its own capital would be counted and shift the places:
    // "Segm_Lan" must become "Segm_Lan~0".
    const auto today = TodaysKeyOfStoredKey(storedKey.substr(kSegmentPrefix.size()));
    return today ? std::optional(std::string(kSegmentPrefix) + *today) : std::nullopt;
}

}  // namespace velmora::discovery
