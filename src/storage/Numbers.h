#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// A decimal integer: an optional sign and one or more digits, nothing else, within 32 bits.
// Anything else raises ConvertError.
std::int32_t StrToInt(std::string_view text);

// A network port as typed: one to five digits, 0 to 65535.
bool IsPortText(std::string_view text);

// A decimal number without a sign, as the game reads factors: digits with at most one "." among
// or after them ("1", "0.5", ".5", "2.").
bool IsDecimalText(std::string_view text);

inline std::string IntToStr(std::int64_t value) { return std::to_string(value); }

}  // namespace velmora
