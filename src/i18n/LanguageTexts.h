#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "storage/TextFile.h"

namespace velmora::i18n {

// The section of a language file that holds the window's own texts, one "Key=Text" line each.
inline constexpr std::string_view kTexts = "Texts";

// The texts of a language file's section Texts. A line gives its key (before the first "=",
// without surrounding blanks) and its text (everything after it, not trimmed, so that a text may
// start or end with a blank; "\n" in it is a line break). The first line of a key counts, as in
// an ini file; lines without "=" and comment lines (";") are passed over. The section's name is
// matched without regard to letter case, and the section ends at the next section header.
class LanguageTexts {
public:
    LanguageTexts() = default;
    static LanguageTexts FromLines(const Lines& lines);

    // The text of the key, in the file's code page; nothing when the section lacks the key.
    std::optional<std::string> find(std::string_view key) const;
    std::size_t size() const { return texts_.size(); }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace velmora::i18n
