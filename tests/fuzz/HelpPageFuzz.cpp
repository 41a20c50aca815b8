// The help window's reading of the guide in the program folder: any page, either language.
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
    if (page.find("<hr") == std::string_view::npos && page.find("<HR") == std::string_view::npos &&
        page.find("<Hr") == std::string_view::npos && page.find("<hR") == std::string_view::npos) {
        Check(russian == page && english == page);
    }
    return 0;
}
