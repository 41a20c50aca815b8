// The user's environment lines for the game: every entry taken is one that can go into a
// program's environment under a name the user may set, every other non-blank line is refused with
// the reason that one entry check gives, and the entries read back as themselves.
#include <algorithm>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "platform/EnvironmentLines.h"

using velmora::fuzz::Check;
using velmora::platform::EnvironmentEntryProblem;
using velmora::platform::ParseEnvironmentLines;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto lines = ParseEnvironmentLines(text);

    std::set<std::string> names;
    for (const auto& entry : lines.entries) {
        Check(!EnvironmentEntryProblem(entry).has_value());
        Check(entry.find('\n') == std::string::npos);
        Check(names.insert(entry.substr(0, entry.find('='))).second);
    }
    const std::size_t lineCount =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::size_t previous = 0;
    for (const auto& refused : lines.refused) {
        Check(refused.lineNumber > previous && refused.lineNumber <= lineCount);
        previous = refused.lineNumber;
        Check(!refused.text.empty());
        Check(EnvironmentEntryProblem(refused.text) == refused.problem);
    }

    std::string again;
    for (const auto& entry : lines.entries) {
        again += entry + "\r\n";
    }
    const auto reread = ParseEnvironmentLines(again);
    Check(reread.entries == lines.entries);
    Check(reread.refused.empty());
    return 0;
}
