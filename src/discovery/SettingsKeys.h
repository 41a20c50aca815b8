#pragma once

#include <string>
#include <string_view>

namespace velmora::discovery {

// Favourites are stored under the host name the server reported, and segments under "Segm_" and
// the typed text. A name that cannot be an ini key as it stands (empty, holding "=", a line break
// or a zero byte, starting with "[" or ";", or with blanks at either end, which reading would
// drop) is stored as "~" and the hexadecimal digits of its bytes. Names that start with "~"
// themselves are stored that way too, so that no plain name can meet an encoded one: distinct
// names get distinct keys, and the file keeps its lines. Keys are only read back to find entries
// by their value.
std::string SettingsKeyOfName(std::string_view name);

// The key of a favourite server, from its host name.
std::string FavouriteKey(std::string_view host);

// The key of a LAN segment, from its text.
std::string SegmentKey(std::string_view segment);

}  // namespace velmora::discovery
