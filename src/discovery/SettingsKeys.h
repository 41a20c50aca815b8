#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::discovery {

// Favourites are stored under the host name the server reported, and segments under "Segm_" and
// the typed text. The settings file finds keys without regard to letter case, while the server
// list tells "Arena" and "ARENA" apart, so a name with capitals is stored with a "~" and the
// places of its capitals behind it ("Arena [RU]~0.7.8"). A name that cannot be an ini key as it
// stands (empty, holding "=", a line break or a zero byte, starting with "[" or ";", or with
// blanks at either end, which reading would drop), and any name holding "~" itself, is stored as
// "~" and the hexadecimal digits of its bytes. So distinct names get keys that differ in more
// than letter case, and the file keeps its lines. Keys are only read back to find entries by
// their value.
std::string SettingsKeyOfName(std::string_view name);

// Today's key for an entry that earlier versions stored under `storedKey`, where it differs:
// they stored a name with capitals as it stands, which a name that differs only in letter case
// would find and replace. Nothing for a key of today's form.
std::optional<std::string> TodaysKeyOfStoredKey(std::string_view storedKey);

// The name a key was made from, for showing it: the key turned back, or the key itself where it
// is of no known form (a segment's prefix stays).
std::string NameOfSettingsKey(std::string_view key);

// The key of a favourite server: its host name's key, "@" and its address, so that servers that
// report the same name keep an entry each; a favourite typed as an address alone (its name is its
// address) is stored under the address's key. The address stands in the key in small letters:
// the settings file finds keys without regard to letter case, as the resolver finds names.
std::string FavouriteKey(std::string_view host, std::string_view address);
// The host name of a favourite stored under the key with the address; keys of earlier versions,
// which held the name alone, give it too.
std::string NameOfFavouriteKey(std::string_view key, std::string_view address);
std::optional<std::string> TodaysFavouriteKey(std::string_view storedKey);

// The key of a LAN segment, from its text.
std::string SegmentKey(std::string_view segment);
std::optional<std::string> TodaysSegmentKey(std::string_view storedKey);

}  // namespace velmora::discovery
