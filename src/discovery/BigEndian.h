#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::discovery {

// Numbers as the master servers' protocols write them: the most significant byte first, in one
// to four bytes.

inline void AppendBigEndian(std::string& to, std::uint32_t value, std::size_t size) {
    for (std::size_t shift = size * 8; shift > 0; shift -= 8) {
        to += static_cast<char>(value >> (shift - 8) & 0xFF);
    }
}

// The number the first `size` bytes hold; the caller makes sure there are as many.
inline std::uint32_t ReadBigEndian(std::string_view bytes, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

}  // namespace velmora::discovery
