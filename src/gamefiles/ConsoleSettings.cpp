#include "gamefiles/ConsoleSettings.h"

#include "storage/TextFile.h"

namespace velmora::gamefiles {

// Both functions find a command by a marker text through the text-file helpers and keep no state.
std::string ReadConsoleValue(const std::filesystem::path& file, const ConsoleLine& line) {
    return FindValueInFile(file, line.readingMarker);
}

void WriteConsoleValue(const std::filesystem::path& file, const ConsoleLine& line,
                       std::string_view value) {
    // Gives -1 where no line matches; ReplaceLine then raises the error.
    const std::int32_t index = FindLineContaining(file, line.writingMarker);
    ReplaceLine(file, std::string(line.prefix) + std::string(value), index);
}

}  // namespace velmora::gamefiles
