/*
 * Turns a language file's lines into a map of texts in one pass, then answers lookups from that
 * map. A line whose first character after blanks is "[" switches collecting on or off, so a second
 * section of the same name adds to the same map. Lookups hand out copies of the texts.
 */
#include "i18n/LanguageTexts.h"

#include <algorithm>
#include <cctype>

namespace velmora::i18n {

namespace {

// The name of the section that the line opens, or nothing when it opens none.
std::optional<std::string_view> SectionHeader(std::string_view line) {
    line = Trimmed(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const auto end = line.find(']');
    // The name starts at 1, so its length is end - 1: "[Texts]" has its "]" at 6, which gives 5
    // characters. Without a "]" the rest of the line is the name.
    return Trimmed(line.substr(1, end == std::string_view::npos ? line.npos : end - 1));
}

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A text as the window takes it: "\n" written in the file is a line break.
std::string Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text or stands before another character is kept as written.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

LanguageTexts LanguageTexts::FromLines(const Lines& lines) {
    LanguageTexts texts;
    bool inside = false;
    for (const std::string& line : lines) {
        if (const auto section = SectionHeader(line)) {
            inside = SameName(*section, kTexts);
            continue;
        }
        if (!inside) {
            continue;
        }
        const std::string_view view = line;
        const auto mark = view.find('=');
        const std::string_view key = Trimmed(view.substr(0, mark));
        if (mark == std::string_view::npos || key.empty() || key.front() == ';') {
            continue;
        }
        // emplace leaves an existing entry alone, which makes the first line of a key win.
        texts.texts_.emplace(std::string(key), Unescaped(view.substr(mark + 1)));
    }
    return texts;
}

std::optional<std::string> LanguageTexts::find(std::string_view key) const {
    const auto found = texts_.find(key);
    if (found == texts_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace velmora::i18n
