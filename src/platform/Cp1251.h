#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// The program's texts are bytes in the Windows Cyrillic code page (1251). These convert them
// where they have to meet Unicode: the window's controls and the file system's names.

// Every byte maps to one character; 0x98, which the code page leaves unassigned, maps to
// U+0098 so that any byte sequence survives a round trip.
std::string Cp1251ToUtf8(std::string_view bytes);

// Characters the code page cannot represent become '?'. So does each malformed sequence (an
// overlong form, a surrogate, a cut or stray byte): one '?' for the longest start of a
// well-formed sequence that it holds, and the byte that broke it off is read afresh.
std::string Utf8ToCp1251(std::string_view utf8);

// The Unicode code point of one byte.
char32_t Cp1251CodePoint(unsigned char byte);

// Lower-case form of one byte for Latin and Cyrillic letters; other bytes are returned as they are.
unsigned char Cp1251ToLower(unsigned char byte);

// Whether two texts of the code page are the same but for the letter case of their letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace velmora::platform
