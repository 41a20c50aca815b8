#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// UTF-16 text, as a text editor's "Unicode" files hold it, and UTF-8 as the form the program
// works on. The trip is lossless: an unpaired surrogate becomes the three bytes that UTF-8 would
// give its number (as WTF-8 does) and goes back to the same unit.

// `bytes` holds whole 16-bit units; an odd last byte is the caller's.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Bytes that no sequence explains become U+FFFD.
std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian);

}  // namespace velmora::platform
