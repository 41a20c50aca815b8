/*
 * Stores a value in code page 1251 where that loses nothing, otherwise as marked UTF-8.
 */
#include "storage/UnicodeValue.h"

#include "platform/Cp1251.h"

namespace velmora::settings {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

std::string UnicodeValueToStored(std::string_view utf8) {
    std::string inCodePage = platform::Utf8ToCp1251(utf8);
    // A changed round trip means 1251 lost something. Text that would itself begin with the mark's
    // bytes goes to UTF-8 too, or reading would strip them.
    if (platform::Cp1251ToUtf8(inCodePage) == utf8 &&
        std::string_view(inCodePage).substr(0, kUtf8Mark.size()) != kUtf8Mark) {
        return inCodePage;
    }
    return std::string(kUtf8Mark) + std::string(utf8);
}

std::string UnicodeValueFromStored(std::string_view stored) {
    if (stored.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        return std::string(stored.substr(kUtf8Mark.size()));
    }
    return platform::Cp1251ToUtf8(stored);
}

}  // namespace velmora::settings
