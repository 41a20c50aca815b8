/*
 * Holds an ini file as a list of lines, each with its own line break, and answers every question
 * by parsing those lines again. The constructor settles the encoding from the byte-order mark and
 * splits the text, and bytes() joins the lines and puts the mark back. Lookups go through find()
 * for the section's range and findKey() for the line inside it. Names and values are converted
 * between the file's encoding and the program's code page on the way in and out. write() and
 * erase() change the line list alone, so saving the result is the caller's part.
 */
#include "storage/IniDocument.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Cp1251.h"
#include "platform/Utf16.h"
#include "storage/Errors.h"
#include "storage/TextFile.h"

namespace velmora {

namespace {

constexpr std::string_view kBlanks = " \t";
// Ends each line that write() adds, and is given to a last line without a break when one is
// needed, even if the file's other lines end in "\n" alone.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

std::string_view Trim(std::string_view text) { return Trimmed(text, kBlanks); }

// Other covers blank lines, comments, and text with no "=" or with nothing before it; lookups pass
// over such lines.
enum class LineKind { Other, Section, Key };

// The views point into the line that was parsed, so they hold only while that line's text is
// unchanged.
struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed, quotes not yet removed
};

ParsedLine Parse(std::string_view line) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';') {
        return {};
    }
    // Tested before the "=", so "[a=b]" is a section and not a key.
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        // Text after the "]" is ignored: for "[ Main ] x" close is 7, the six characters " Main "
        // are taken and trimmed to "Main". Without a "]" the rest of the line is the name.
        const std::string_view inner =
            text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        return {LineKind::Section, Trim(inner), {}};
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return {};
    }
    const std::string_view name = Trim(text.substr(0, equals));
    if (name.empty()) {
        return {};
    }
    return {LineKind::Key, name, Trim(text.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
    // The length test keeps a lone quote as it is, since there the first and last character are
    // the same one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// A name as it compares: every letter in lower case.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        // Works byte by byte in the code page, so a name from a UTF-8 or UTF-16 file must pass
        // through toProgram() first. The inner cast keeps letters above 127 from turning negative
        // where char is signed.
        c = static_cast<char>(platform::Cp1251ToLower(static_cast<unsigned char>(c)));
    }
    return folded;
}

bool HoldsLineBreakOrZero(std::string_view name) {
    // The length is given because a view built from the literal alone would stop at the zero byte.
    return name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

void CheckIniNames(std::string_view section, std::string_view key) {
    // A "]" would end the name early: "a]b" would read back as "a".
    if (HoldsLineBreakOrZero(section) || section.find(']') != std::string_view::npos) {
        throw IniNameError("section", section);
    }
    const std::string_view trimmed = Trim(key);
    // The test for an empty name must come before the front() calls. A key "a=b" written with the
    // value 1 would read back as key "a" with the value "b=1".
    if (HoldsLineBreakOrZero(key) || trimmed.empty() ||
        trimmed.find('=') != std::string_view::npos || trimmed.front() == '[' ||
        trimmed.front() == ';') {
        throw IniNameError("key", key);
    }
}

IniDocument::IniDocument(std::string_view bytes) {
    std::string decoded;
    if (bytes.starts_with(kUtf16LittleEndianMark) || bytes.starts_with(kUtf16BigEndianMark)) {
        const bool bigEndian = bytes.starts_with(kUtf16BigEndianMark);
        encoding_ = bigEndian ? Encoding::Utf16BigEndian : Encoding::Utf16LittleEndian;
        bytes.remove_prefix(2);
        // With seven bytes after the mark, the first six are converted and the seventh is set
        // aside for bytes() to put back at the very end.
        if (bytes.size() % 2 != 0) {
            oddByte_ = bytes.substr(bytes.size() - 1);
            bytes.remove_suffix(1);
        }
        decoded = platform::Utf16ToUtf8(bytes, bigEndian);
        // From here the view points into decoded, which is declared outside the branch so that it
        // outlives the loop below.
        bytes = decoded;
    } else if (bytes.starts_with(kUtf8Mark)) {
        encoding_ = Encoding::Utf8;
        bytes.remove_prefix(kUtf8Mark.size());
    }
    std::size_t start = 0;
    // "a\r\nb" gives "a" with "\r\n", then "b" with an empty ending. Text that ends in a break
    // gets no extra empty line, and empty text gets no lines. Only the last line can have an empty
    // ending, and the writing methods keep it so.
    while (start < bytes.size()) {
        // A plain scan: find_first_of() looks the two characters up at every byte.
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
            ++end;
        }
        if (end == bytes.size()) {
            lines_.push_back({std::string(bytes.substr(start)), {}});
            break;
        }
        std::size_t next = end + 1;
        if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') {
            ++next;
        }
        lines_.push_back({std::string(bytes.substr(start, end - start)),
                          std::string(bytes.substr(end, next - end))});
        start = next;
    }
}

std::string IniDocument::bytes() const {
    std::string text;
    for (const auto& line : lines_) {
        text += line.text;
        text += line.ending;
    }
    switch (encoding_) {
        case Encoding::CodePage:
            return text;
        case Encoding::Utf8:
            return std::string(kUtf8Mark) + text;
        case Encoding::Utf16LittleEndian:
            return std::string(kUtf16LittleEndianMark) + platform::Utf8ToUtf16(text, false) +
                   oddByte_;
        case Encoding::Utf16BigEndian:
            return std::string(kUtf16BigEndianMark) + platform::Utf8ToUtf16(text, true) + oddByte_;
    }
    return text;
}

std::string IniDocument::toProgram(std::string_view text) const {
    return encoding_ == Encoding::CodePage ? std::string(text) : platform::Utf8ToCp1251(text);
}

std::string IniDocument::fromProgram(std::string_view text) const {
    return encoding_ == Encoding::CodePage ? std::string(text) : platform::Cp1251ToUtf8(text);
}

bool IniDocument::sameName(std::string_view inFile, std::string_view name) const {
    // Text in the code page is compared in place, without the copy that toProgram() would make.
    if (encoding_ == Encoding::CodePage) {
        return platform::SameIgnoringCase(inFile, name);
    }
    return platform::SameIgnoringCase(toProgram(inFile), name);
}

IniDocument::Range IniDocument::find(std::string_view section) const {
    section = Trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine parsed = Parse(lines_[i].text);
        if (parsed.kind == LineKind::Section && sameName(parsed.name, section)) {
            std::size_t end = i + 1;
            // The range stops before the next header of whatever name: with "[A]", "x=1", "[B]",
            // looking for "A" gives header 0 and end 2.
            while (end < lines_.size() && Parse(lines_[end].text).kind != LineKind::Section) {
                ++end;
            }
            return {i, end};
        }
    }
    return {};
}

std::optional<std::size_t> IniDocument::findKey(const Range& range, std::string_view key) const {
    key = Trim(key);
    // Lets callers pass the result of find() straight in, whether or not the section exists.
    if (!range.header) {
        return std::nullopt;
    }
    for (std::size_t i = *range.header + 1; i < range.end; ++i) {
        const ParsedLine parsed = Parse(lines_[i].text);
        if (parsed.kind == LineKind::Key && sameName(parsed.name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

// The names met so far are kept folded, so that a section of many keys costs in proportion to
// them.
std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& line : lines_) {
        const ParsedLine parsed = Parse(line.text);
        if (parsed.kind != LineKind::Section) {
            continue;
        }
        std::string name = toProgram(parsed.name);
        // The folded form only decides whether the name is new; the list keeps the spelling of its
        // first appearance.
        if (seen.insert(Folded(name)).second) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> result;
    const Range range = find(section);
    if (!range.header) {
        return result;
    }
    std::unordered_set<std::string> seen;
    for (std::size_t i = *range.header + 1; i < range.end; ++i) {
        const ParsedLine parsed = Parse(lines_[i].text);
        if (parsed.kind != LineKind::Key) {
            continue;
        }
        std::string name = toProgram(parsed.name);
        if (seen.insert(Folded(name)).second) {
            result.emplace_back(std::move(name), toProgram(Unquote(parsed.value)));
        }
    }
    return result;
}

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
    const auto at = findKey(find(section), key);
    if (!at) {
        // An absent key gives nothing, while a line "Key=" gives an empty string.
        return std::nullopt;
    }
    return toProgram(Unquote(Parse(lines_[*at].text).value));
}

std::string IniDocument::lineOf(std::string_view key, std::string_view value) const {
    std::string oneLine(value);
    // Each character is replaced by itself, so "a\r\nb" becomes "a", two blanks and "b".
    std::replace_if(
        oneLine.begin(), oneLine.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return fromProgram(Trim(key)) + "=" + fromProgram(oneLine);
}

bool IniDocument::changedBy(std::string_view section, std::string_view key,
                            std::string_view value) const {
    CheckIniNames(section, key);
    const auto at = findKey(find(section), key);
    // Has to agree with what write() does: the whole line is compared, so "Key = 1" counts as
    // changed against "Key=1", and so does a line whose missing break write() would add.
    return !at || lines_[*at].text != lineOf(key, value) || lines_[*at].ending.empty();
}

void IniDocument::write(std::string_view section, std::string_view key, std::string_view value) {
    // Comes before any change, so a refused name leaves the document as it was.
    CheckIniNames(section, key);
    std::string line = lineOf(key, value);

    const Range range = find(section);
    if (const auto at = findKey(range, key)) {
        lines_[*at].text = std::move(line);
        if (lines_[*at].ending.empty()) {
            lines_[*at].ending = kLineEnd;
        }
        return;
    }
    if (range.header) {
        // After the last line of the section that is not blank.
        std::size_t after = *range.header;
        // Blank lines before the next header stay below the new key: with "[A]", "x=1", "", "[B]"
        // the key goes in after "x=1". Comment lines count as not blank.
        for (std::size_t i = *range.header + 1; i < range.end; ++i) {
            if (!Trim(lines_[i].text).empty()) {
                after = i;
            }
        }
        insertAfter(after, std::move(line));
        return;
    }
    // Without a break here the new header would run on from the last line's text.
    if (!lines_.empty() && lines_.back().ending.empty()) {
        lines_.back().ending = kLineEnd;
    }
    lines_.push_back({"[" + fromProgram(Trim(section)) + "]", std::string(kLineEnd)});
    lines_.push_back({std::move(line), std::string(kLineEnd)});
}

bool IniDocument::erase(std::string_view section, std::string_view key) {
    const auto at = findKey(find(section), key);
    if (!at) {
        return false;
    }
    // Only the first match goes; if the section repeats the key further down, that later line is
    // the one found from then on.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

void IniDocument::insertAfter(std::size_t index, std::string text) {
    // The index must be that of an existing line. If it is the last one and lacks a break, it
    // needs one before another line can follow.
    if (lines_[index].ending.empty()) {
        lines_[index].ending = kLineEnd;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                  {std::move(text), std::string(kLineEnd)});
}

}  // namespace velmora
