#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace velmora {

// The key of the language files' text that says `value`, from a table of them; empty for a
// value the table does not hold.
template <typename Value, std::size_t N>
constexpr std::string_view TextKeyOf(const std::pair<Value, std::string_view> (&table)[N],
                                     Value value) {
    for (const auto& [known, key] : table) {
        if (known == value) {
            return key;
        }
    }
    return {};
}

}  // namespace velmora
