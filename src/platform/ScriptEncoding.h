#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// The game's scripts are read by the Windows command interpreter, which decodes them in the
// console's (OEM) code page and hands the command on in Unicode; the game then reads its command
// line in the system's ANSI code page. A text of the program (code page 1251) reaches the game
// unchanged only when it is written into the script in the OEM code page and the ANSI code page
// is 1251, as on a Russian system: there OEM is 866, and the same bytes in 1251 would arrive as
// other letters.
struct CodePages {
    unsigned ansi = 1252;
    unsigned oem = 437;
};

// The code pages that Wine gives its programs for a POSIX locale name (the value that rules
// LC_CTYPE). Languages whose Windows locales use code page 1251 give 1251 and 866; any other, and
// "C", give Wine's defaults, 1252 and 437. `available` is whether the system has that locale:
// Wine falls back to "C" when it does not.
CodePages WineCodePages(std::string_view localeName, bool available);

// The locale to run Wine in for the game, which reads its text in code page 1251 whatever the
// desktop's language: the user's own (`own`, as it rules LC_CTYPE) when it gives 1251, otherwise
// the first Cyrillic UTF-8 locale that is installed (Russian first), otherwise the user's own.
std::string LocaleForGame(std::string_view own,
                          const std::function<bool(const std::string&)>& installed);

// The bytes to write into a script so that the game receives the text unchanged, or nothing when
// a character cannot make that trip (the ANSI code page is not 1251, or the OEM code page lacks
// it). Text of plain ASCII always makes it. Known OEM code pages: 866, 1251 and UTF-8 (65001).
std::optional<std::string> EncodeForInterpreter(std::string_view text, CodePages pages);

}  // namespace velmora::platform
