#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// The environment entries the user adds for the game under Wine, typed one "NAME=value" a line
// (see WineSettings). Lines end with LF or CR LF; blank lines are skipped and the blanks (spaces,
// tabs) around a line are dropped. The value is everything after the first "=": it may be empty
// and may hold more "=".

// Why a line is not taken.
enum class EnvironmentLineProblem {
    NoEqualsSign,  // no "=" at all
    BadName,       // the name is not [A-Za-z_][A-Za-z0-9_]*
    KeptName,      // a name the launcher sets itself (see IsKeptEnvironmentName)
    BadValue,      // a zero byte, which no environment can hold
};

struct RefusedEnvironmentLine {
    std::size_t lineNumber = 0;  // from 1, blank lines counted
    std::string text;            // the line without its surrounding blanks
    EnvironmentLineProblem problem = EnvironmentLineProblem::NoEqualsSign;

    bool operator==(const RefusedEnvironmentLine&) const = default;
};

struct EnvironmentLines {
    // The entries taken, "NAME=value", in the order of their last line: a later line for a name
    // replaces an earlier one.
    std::vector<std::string> entries;
    std::vector<RefusedEnvironmentLine> refused;
};

EnvironmentLines ParseEnvironmentLines(std::string_view text);

// Why one "NAME=value" entry is not taken; nothing when it is.
std::optional<EnvironmentLineProblem> EnvironmentEntryProblem(std::string_view entry);

// Names the launcher sets itself and that the user's entries cannot change: WINEPREFIX, which has
// a setting of its own, and the launcher's own variables (all that begin with "VELMORA_"), such as
// the one that names the script to run.
bool IsKeptEnvironmentName(std::string_view name);

}  // namespace velmora::platform
