// The help window's reading of the guide in the program folder: any page, either language.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "i18n/HelpPage.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::string russian = velmora::i18n::HelpPageInLanguage(page, true);
    const std::string english = velmora::i18n::HelpPageInLanguage(page, false);
    // Nothing is made up: each language's page is at most the whole page and a closing tag.
    Check(russian.size() <= page.size() + 20);
    Check(english.size() <= page.size() + 1);
    std::string lower(page);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("<hr") == std::string::npos) {
        Check(russian == page && english == page);
    }
    return 0;
}
