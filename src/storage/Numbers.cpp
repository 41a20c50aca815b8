/*
 * Parses and checks numeric text independently of the locale, accepting a text only as a whole:
 * StrToInt throws on a bad one, while the two checks answer false.
 */
#include "storage/Numbers.h"

#include <charconv>

#include "storage/Errors.h"

namespace velmora {

std::int32_t StrToInt(std::string_view text) {
    std::string_view digits = text;
    // std::from_chars takes a minus but no plus, so the plus is cut off here; the second check
    // keeps "+-5" from passing as -5.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            throw ConvertError(text);
        }
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Stopping early counts as failure: "12a" ends at the a, and "2147483648" is out of range.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw ConvertError(text);
    }
    return value;
}

bool IsPortText(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An unsigned number takes no sign, and an empty text is no number.
    return text.size() <= 5 && error == std::errc() && end == text.data() + text.size() &&
           value <= 65535;
}

bool IsDecimalText(std::string_view text) {
    bool point = false;
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace velmora
