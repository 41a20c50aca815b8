#include "storage/IniFile.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineEnd = "\r\n";

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return platform::Cp1251ToLower(static_cast<unsigned char>(x)) ==
                      platform::Cp1251ToLower(static_cast<unsigned char>(y));
           });
}

// One line of the file with the break that ended it, so that untouched lines are written back
// exactly as they were read.
struct RawLine {
    std::string text;
    std::string ending;
};

enum class LineKind { Other, Section, Key };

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
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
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

std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

class IniDocument {
public:
    explicit IniDocument(std::string_view bytes) {
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find_first_of(kLineEnd, start);
            if (end == std::string_view::npos) {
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

    std::string bytes() const {
        std::string out;
        for (const auto& line : lines_) {
            out += line.text;
            out += line.ending;
        }
        return out;
    }

    // Lines [header, end) of the first section of that name; the header index is nullopt when
    // the section is absent.
    struct Range {
        std::optional<std::size_t> header;
        std::size_t end = 0;
    };

    Range find(std::string_view section) const {
        section = Trim(section);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const ParsedLine parsed = Parse(lines_[i].text);
            if (parsed.kind == LineKind::Section && SameName(parsed.name, section)) {
                std::size_t end = i + 1;
                while (end < lines_.size() && Parse(lines_[end].text).kind != LineKind::Section) {
                    ++end;
                }
                return {i, end};
            }
        }
        return {};
    }

    // The index of the first line of the key within the section.
    std::optional<std::size_t> findKey(const Range& range, std::string_view key) const {
        key = Trim(key);
        if (!range.header) {
            return std::nullopt;
        }
        for (std::size_t i = *range.header + 1; i < range.end; ++i) {
            const ParsedLine parsed = Parse(lines_[i].text);
            if (parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
                return i;
            }
        }
        return std::nullopt;
    }

    // Key names and values of the section in file order, the first of duplicates only.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const {
        std::vector<std::pair<std::string, std::string>> result;
        const Range range = find(section);
        if (!range.header) {
            return result;
        }
        for (std::size_t i = *range.header + 1; i < range.end; ++i) {
            const ParsedLine parsed = Parse(lines_[i].text);
            if (parsed.kind != LineKind::Key) {
                continue;
            }
            const bool seen = std::any_of(result.begin(), result.end(), [&](const auto& entry) {
                return SameName(entry.first, parsed.name);
            });
            if (!seen) {
                result.emplace_back(std::string(parsed.name), Unquote(parsed.value));
            }
        }
        return result;
    }

    std::optional<std::string> value(std::string_view section, std::string_view key) const {
        const auto at = findKey(find(section), key);
        if (!at) {
            return std::nullopt;
        }
        return Unquote(Parse(lines_[*at].text).value);
    }

    void write(std::string_view section, std::string_view key, std::string_view value) {
        std::string line = std::string(Trim(key)) + "=" + std::string(value);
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
            for (std::size_t i = *range.header + 1; i < range.end; ++i) {
                if (!Trim(lines_[i].text).empty()) {
                    after = i;
                }
            }
            insertAfter(after, std::move(line));
            return;
        }
        if (!lines_.empty() && lines_.back().ending.empty()) {
            lines_.back().ending = kLineEnd;
        }
        lines_.push_back({"[" + std::string(Trim(section)) + "]", std::string(kLineEnd)});
        lines_.push_back({std::move(line), std::string(kLineEnd)});
    }

    bool erase(std::string_view section, std::string_view key) {
        const auto at = findKey(find(section), key);
        if (!at) {
            return false;
        }
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
        return true;
    }

private:
    void insertAfter(std::size_t index, std::string text) {
        if (lines_[index].ending.empty()) {
            lines_[index].ending = kLineEnd;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                      {std::move(text), std::string(kLineEnd)});
    }

    std::vector<RawLine> lines_;
};

std::optional<IniDocument> ReadDocument(const fs::path& file) {
    std::error_code error;
    auto bytes = platform::ReadFileBytes(file, error);
    if (!bytes) {
        return std::nullopt;
    }
    return IniDocument(*bytes);
}

// Line breaks inside a value or a name would split its line and could plant other keys.
std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

void Save(const fs::path& file, const IniDocument& document) {
    if (platform::ReplaceFileBytes(file, document.bytes())) {
        throw IniWriteError(file);
    }
}

}  // namespace

std::string IniReadString(const fs::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue) {
    const auto document = ReadDocument(file);
    auto value = document ? document->value(section, key) : std::nullopt;
    return value ? std::move(*value) : std::string(defaultValue);
}

void IniWriteString(const fs::path& file, std::string_view section, std::string_view key,
                    std::string_view value) {
    std::optional<IniDocument> document;
    if (platform::FileExists(file)) {
        document = ReadDocument(file);
        if (!document) {
            throw IniWriteError(file);
        }
    } else {
        document.emplace(std::string_view());
    }
    document->write(OneLine(section), OneLine(key), OneLine(value));
    Save(file, *document);
}

void IniReadSection(const fs::path& file, std::string_view section, Lines& keys) {
    keys.clear();
    if (const auto document = ReadDocument(file)) {
        for (auto& [name, value] : document->entries(section)) {
            keys.push_back(std::move(name));
        }
    }
}

void IniReadSectionValues(const fs::path& file, std::string_view section, Lines& values) {
    values.clear();
    if (const auto document = ReadDocument(file)) {
        for (auto& [name, value] : document->entries(section)) {
            values.push_back(name + "=" + value);
        }
    }
}

bool IniSectionExists(const fs::path& file, std::string_view section) {
    const auto document = ReadDocument(file);
    return document && !document->entries(section).empty();
}

void IniDeleteKey(const fs::path& file, std::string_view section, std::string_view key) {
    auto document = ReadDocument(file);
    if (document && document->erase(section, key)) {
        Save(file, *document);
    }
}

}  // namespace velmora
