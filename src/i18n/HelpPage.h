#pragma once

#include <string>
#include <string_view>

namespace velmora::i18n {

// The guide shipped in the program folder, shown in the launcher's own help window where the
// compiled help cannot open.
inline constexpr std::string_view kHelpPageFile = "help.html";

// The guide in one language. The page holds the Russian guide, then a rule (<hr>), then the
// English one: the Russian page is everything before the rule, the English one the page's head
// and everything after it. A page without a rule is the same in both. Bytes in, bytes out: the
// page's own code page is kept.
std::string HelpPageInLanguage(std::string_view page, bool russian);

}  // namespace velmora::i18n
