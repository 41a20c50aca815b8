// The code page and UTF-16 conversions: bytes of the code page survive the trip to UTF-8, no
// malformed UTF-8 turns into a character it does not spell (an overlong "/" or "."), and UTF-16
// survives the trip to UTF-8 and back.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/Cp1251.h"
#include "platform/Utf16.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::platform;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    Check(Utf8ToCp1251(Cp1251ToUtf8(bytes)) == bytes);

    const std::string converted = Utf8ToCp1251(bytes);
    Check(converted.size() <= bytes.size());
    for (const char ascii : {'/', '.', '\\', ':', '\0', '\r', '\n'}) {
        Check(std::count(converted.begin(), converted.end(), ascii) ==
              std::count(bytes.begin(), bytes.end(), ascii));
    }

    const std::string units = bytes.substr(0, bytes.size() & ~std::size_t{1});
    for (const bool bigEndian : {false, true}) {
        Check(Utf8ToUtf16(Utf16ToUtf8(units, bigEndian), bigEndian) == units);
    }
    return 0;
}
