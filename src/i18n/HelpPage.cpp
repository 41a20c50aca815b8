/*
 * Cuts a two-language page at its first "<hr" and returns one side of it. The tags are found by
 * plain text search on the bytes, not by parsing the markup, so the first match counts wherever it
 * stands.
 */
#include "i18n/HelpPage.h"

#include <algorithm>
#include <cctype>

namespace velmora::i18n {

namespace {

// Where the marker starts, in any letter case; npos when it is not there.
std::size_t FindTag(std::string_view page, std::string_view tag, std::size_t from = 0) {
    const auto same = [](char a, char b) {
        // The casts matter where char is signed: std::tolower is undefined for negative values
        // other than EOF.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    if (from > page.size()) {
        return std::string_view::npos;
    }
    const auto found = std::search(page.begin() + static_cast<std::ptrdiff_t>(from), page.end(),
                                   tag.begin(), tag.end(), same);
    return found == page.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - page.begin());
}

}  // namespace

std::string HelpPageInLanguage(std::string_view page, bool russian) {
    const std::size_t rule = FindTag(page, "<hr");
    if (rule == std::string_view::npos) {
        return std::string(page);
    }
    if (russian) {
        // Whatever closed the page stands behind the cut, so closing tags are added again.
        return std::string(page.substr(0, rule)) + "</body>\n</html>\n";
    }
    const std::size_t ruleEnd = page.find('>', rule);
    const std::size_t body = FindTag(page, "<body");
    const std::size_t bodyEnd = body == std::string_view::npos ? body : page.find('>', body);
    // The head is kept only if the body tag closes before the rule. For "<body>A<hr>B", bodyEnd is
    // 5 and rule is 7, which gives "<body>", a line break and "B".
    const std::string head = bodyEnd == std::string_view::npos || bodyEnd > rule
                                 ? std::string()
                                 : std::string(page.substr(0, bodyEnd + 1)) + "\n";
    return head +
           std::string(page.substr(ruleEnd == std::string_view::npos ? page.size() : ruleEnd + 1));
}

}  // namespace velmora::i18n
