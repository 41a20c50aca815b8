#pragma once

#include <string>
#include <string_view>

namespace velmora::settings {

// A setting that holds what the user typed for another program (Wine's program, its prefix, the
// lines of its environment), where a character code page 1251 has no place for must survive as
// typed. Such a value is stored in 1251 whenever it can be, byte for byte what earlier versions
// wrote and read; only otherwise in UTF-8, after the three bytes of a UTF-8 byte-order mark,
// which in 1251 would be the text "п»ї" that no value starts with.
std::string UnicodeValueToStored(std::string_view utf8);

// The value in UTF-8: a marked one as it was typed, any other read as 1251.
std::string UnicodeValueFromStored(std::string_view stored);

}  // namespace velmora::settings
