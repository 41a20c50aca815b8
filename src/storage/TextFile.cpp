/*
 * Reads whole files into lines, edits the lines in memory and writes everything back through
 * platform::ReplaceFileBytes. The editing functions run ReadLines, then CheckIndex where an index
 * is given, then WriteLines, so a read or index error is raised before anything is written. A
 * rewritten file has CR LF after each line, whatever line ends it had before. An index from
 * FindLineContaining holds only until the file's lines change.
 */
#include "storage/TextFile.h"

#include <chrono>
#include <limits>

#include "platform/FileAccess.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora {

namespace {

// find reports an empty text at position 0, so the empty case is ruled out first; otherwise an
// empty marker would match every line.
bool Contains(std::string_view line, std::string_view text) {
    return !text.empty() && line.find(text) != std::string_view::npos;
}

std::string ReadOrThrow(const fs::path& file) {
    std::error_code error;
    auto bytes = platform::ReadFileBytes(file, error);
    if (!bytes) {
        throw FileOpenError(file, error);
    }
    return std::move(*bytes);
}

Lines ReadLines(const fs::path& file) { return SplitLines(ReadOrThrow(file)); }

void WriteLines(const fs::path& file, const Lines& lines) {
    if (auto error = platform::ReplaceFileBytes(file, JoinLines(lines))) {
        throw FileCreateError(file, error);
    }
}

void CheckIndex(const Lines& lines, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) {
        throw ListIndexError(index);
    }
}

}  // namespace

Lines SplitLines(std::string_view bytes) {
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\0'));
    Lines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one line end. In "a\r\nb" the CR is at 1, start becomes 2, finds the LF
        // and moves on to 3; without this step an empty line would appear between "a" and "b".
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

std::string JoinLines(const Lines& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void AppendLine(const fs::path& file, std::string_view line) {
    Lines lines = ReadLines(file);
    lines.emplace_back(line);
    WriteLines(file, lines);
}

void LoadLines(const fs::path& file, Lines& target) {
    Lines lines = ReadLines(file);
    target.insert(target.end(), std::make_move_iterator(lines.begin()),
                  std::make_move_iterator(lines.end()));
}

std::int32_t FileSizeOf(const fs::path& file) {
    std::error_code error;
    const auto bytes = platform::ReadFileBytes(file, error);
    if (!bytes) {
        return -1;
    }
    // Larger sizes are capped at 2147483647, so the cast cannot wrap to a negative number that
    // looks like the -1 of a failure.
    constexpr auto largest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(bytes->size(), largest));
}

std::string_view Trimmed(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A character that is no blank exists here, so the last one is at or after the first. For "
    // ab " they are at 2 and 3, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string TextBefore(std::string_view marker, std::string_view text) {
    // find would place an empty marker at 0 and leave nothing before it; treating it as absent
    // gives back the whole text.
    const std::size_t at = marker.empty() ? std::string_view::npos : text.find(marker);
    return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string TextAfter(std::string_view marker, std::string_view text) {
    const std::size_t at = marker.empty() ? std::string_view::npos : text.find(marker);
    return at == std::string_view::npos ? std::string()
                                        : std::string(text.substr(at + marker.size()));
}

std::string FindValueInFile(const fs::path& file, std::string_view marker) {
    std::string result;
    for (const auto& line : ReadLines(file)) {
        if (Contains(line, marker)) {
            // A later match overwrites an earlier one: with the marker "Port=", the lines "Port=1"
            // and "Port=2" give "2".
            result = TextAfter(marker, line);
        }
    }
    return result;
}

std::int32_t FindLineContaining(const fs::path& file, std::string_view text) {
    std::int32_t result = -1;
    const Lines lines = ReadLines(file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Contains(lines[i], text)) {
            result = static_cast<std::int32_t>(i);
        }
    }
    return result;
}

void ReplaceLine(const fs::path& file, std::string_view newLine, std::int32_t index) {
    Lines lines = ReadLines(file);
    CheckIndex(lines, index);
    lines[static_cast<std::size_t>(index)] = std::string(newLine);
    WriteLines(file, lines);
}

void DeleteLine(const fs::path& file, std::int32_t index) {
    Lines lines = ReadLines(file);
    // Erasing at or past the end of a vector is undefined, so the check has to come first.
    CheckIndex(lines, index);
    lines.erase(lines.begin() + index);
    WriteLines(file, lines);
}

fs::file_time_type CopyDateOf(const fs::path& file) {
    std::error_code error;
    const auto modified = fs::last_write_time(file, error);
    if (error) {
        throw FileOpenError(file, error);
    }
    // The packed date and time of the file system keeps even seconds only.
    using namespace std::chrono;
    // Rounds down to an even second, before 1970 too: 7 has the remainder 1 and becomes 6; -3 % 2
    // is -1, which the added 2 turns into 1, giving -4.
    const auto since = floor<seconds>(file_clock::to_sys(modified)).time_since_epoch().count();
    return file_clock::from_sys(sys_seconds(seconds(since - (((since % 2) + 2) % 2))));
}

void CopyFileKeepDate(const fs::path& source, const fs::path& destination) {
    const std::string bytes = ReadOrThrow(source);
    // Taken before the destination is touched, so that a date that cannot be read raises its error
    // with the destination unchanged.
    const auto packed = CopyDateOf(source);
    // Through a new file beside the destination, so that an interrupted copy never leaves a
    // destination that is empty or cut short.
    if (auto writeError = platform::ReplaceFileBytes(destination, bytes, {.modified = packed})) {
        throw FileCreateError(destination, writeError);
    }
}

std::int32_t CountChar(std::string_view text, char character) {
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    bool onlyBlanks = true;
    std::int32_t count = 0;
    for (char c : text) {
        // Blankness is judged over the whole text, even when a blank is what is counted: three
        // spaces hold 0 spaces by this count, "a b " holds 2.
        onlyBlanks = onlyBlanks && isBlank(c);
        count += c == character ? 1 : 0;
    }
    return onlyBlanks ? 0 : count;
}

}  // namespace velmora
