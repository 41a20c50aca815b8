/*
 * Turns the typed text into accepted entries and refused lines in a single pass. Each line is
 * trimmed, then judged by the same check that callers can apply to a single entry, and only a line
 * that passes can displace an earlier entry of its name.
 */
#include "platform/EnvironmentLines.h"

#include <algorithm>

namespace velmora::platform {

namespace {

// The carriage return is included so that CR LF lines lose it in trimming.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNamePart(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

bool IsName(std::string_view name) {
    return !name.empty() && IsNameStart(name.front()) &&
           std::all_of(name.begin(), name.end(), IsNamePart);
}

}  // namespace

bool IsKeptEnvironmentName(std::string_view name) {
    // The comparison is case-sensitive, and substr shortens itself for names under eight
    // characters.
    return name == "WINEPREFIX" || name.substr(0, 8) == "VELMORA_";
}

std::optional<EnvironmentLineProblem> EnvironmentEntryProblem(std::string_view entry) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
        return EnvironmentLineProblem::NoEqualsSign;
    }
    // Cutting at the first "=" makes "A=b=c" the name A with the value "b=c"; "=x" has an empty
    // name and is a BadName, as is "A =1" for its blank.
    const std::string_view name = entry.substr(0, equals);
    if (!IsName(name)) {
        return EnvironmentLineProblem::BadName;
    }
    if (IsKeptEnvironmentName(name)) {
        return EnvironmentLineProblem::KeptName;
    }
    if (entry.find('\0') != std::string_view::npos) {
        return EnvironmentLineProblem::BadValue;
    }
    return std::nullopt;
}

EnvironmentLines ParseEnvironmentLines(std::string_view text) {
    EnvironmentLines result;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further LF, end is the text's size, so start moves past it and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        ++number;
        if (line.empty()) {
            continue;
        }
        if (const auto problem = EnvironmentEntryProblem(line)) {
            result.refused.push_back({number, std::string(line), *problem});
            continue;
        }
        const std::string_view name = line.substr(0, line.find('='));
        // Erasing before appending moves a repeated name to its last position: A=1, B=2, A=3
        // yields B=2, A=3.
        std::erase_if(result.entries, [&](const std::string& entry) {
            return std::string_view(entry).substr(0, entry.find('=')) == name;
        });
        result.entries.emplace_back(line);
    }
    return result;
}

}  // namespace velmora::platform
