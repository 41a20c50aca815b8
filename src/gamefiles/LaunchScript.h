#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace velmora::gamefiles {

// The game is started through one-line scripts in its bin folder, which the Windows command
// interpreter runs with that folder as working folder. The line has to reach the game exactly as
// the user typed it: the interpreter's own characters are escaped, and the line is written in
// the code page the interpreter reads (see platform/ScriptEncoding.h).

// The longest command line the interpreter takes.
inline constexpr std::size_t kInterpreterLineLimit = 8191;

// The working folder of the game's scripts.
std::filesystem::path ScriptFolder(const std::filesystem::path& gameFolder);

// The script of that name in the game's bin folder. A name that would leave the folder raises
// NameOutsideFolderError; ScriptNameError, a name that is not a batch file (".bat" or ".cmd")
// or that holds a character no script name can: those Windows refuses in names (< > " | ? *,
// control characters), and % and !, which the interpreter reads as variables. Both name
// `setting`. An empty name is the folder itself, which no script can be written as.
std::filesystem::path ScriptPath(const std::filesystem::path& gameFolder,
                                 std::string_view scriptName, std::string_view setting);

// The text as a script line has to hold it for the interpreter to pass it on unchanged: "%"
// doubled, and ^ & | < > " behind a "^". Nothing for a text that cannot stand on one line: one
// holding a control character other than tab (a line break, a zero byte, Ctrl-Z, which ends a
// batch line) or DEL.
std::optional<std::string> EscapeForInterpreter(std::string_view text);

// A value that goes into a command line, with the key it is stored under.
struct ScriptField {
    std::string_view setting;
    std::string_view text;
};

// The bytes of the script line that gives the game `commandLine` (in the program's code page).
// The fields are the values it holds, each checked on its own so that a refusal names the field
// and the character: UnpassableTextError for one that cannot stand on a line or that holds a
// character the game would not receive unchanged. A line the interpreter cannot take whole
// raises Error.
std::string ScriptLine(std::string_view commandLine, const std::vector<ScriptField>& fields,
                       platform::Platform& platform);

// Writes the script in the game folder: the line and CR LF. It holds passwords, so on POSIX
// systems only its owner may read it. Refused: a script that is, or lies in, a link below the
// game folder (LinkedPathError), and an existing program (ScriptNameError naming `setting`).
// Raises FileCreateError when it cannot be written. The script is recorded in the registry
// `createdFilesLog`; a new one before it appears.
void WriteScript(const std::filesystem::path& gameFolder, const std::filesystem::path& script,
                 std::string_view line, std::string_view setting,
                 const std::filesystem::path& createdFilesLog);

}  // namespace velmora::gamefiles
