#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// A decimal integer: an optional sign and one or more digits, nothing else, within 32 bits.
// Anything else raises ConvertError.
std::int32_t StrToInt(std::string_view text);

inline std::string IntToStr(std::int64_t value) { return std::to_string(value); }

}  // namespace velmora
