#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// How the game's scripts are handed to the Windows command interpreter, on Windows and under
// Wine alike.
//
// The interpreter ends a program's name at blanks, "," ";" "=" "(" ")" and splits a command at
// "&", and Wine hands a quote in an argument on as \" , which the interpreter does not read as
// a quote. So the script's name never stands on the interpreter's command line: the command is a
// variable, and the variable holds the name in quotes. The interpreter reads the command, then
// puts the value in its place, and the quotes keep the name whole.

// Whether the file is a batch script (".bat" or ".cmd", in any letter case).
bool IsBatchScript(const std::filesystem::path& file);

// The environment variable that names the script to run.
inline constexpr std::string_view kScriptVariable = "VELMORA_SCRIPT";

// The environment variable that names, in double quotes, the log file the interpreter's output
// goes to, where the interpreter itself has to send it there (Windows).
inline constexpr std::string_view kLogVariable = "VELMORA_LOG";

// The environment variable that marks every process of one run of a script with a value of that
// run's own, so that the run can be ended whole (POSIX).
inline constexpr std::string_view kRunVariable = "VELMORA_RUN";

// The interpreter's arguments: /d skips the AutoRun commands of the registry, which could change
// the working folder first; /v:off keeps delayed expansion off even where the registry turns it
// on, so that "!" and "^" in the script's line reach the game as written; /q keeps the script's
// line, which can hold a password, out of the output and so out of the log; /c runs the command
// and ends. The command is the variable alone.
std::vector<std::string> InterpreterArguments();

// The variable's value for a script in the working folder or below it: its name relative to
// that folder, parts joined with "\", in double quotes. Nothing for a script outside the folder
// or a name the interpreter cannot take whole: one holding a quote, a "%" (which Wine's
// interpreter expands even there), or a control character. In the system's own encoding of
// names (UTF-8 on POSIX systems, UTF-16 on Windows).
std::optional<std::filesystem::path::string_type> ScriptVariableValue(
    const std::filesystem::path& script, const std::filesystem::path& workingFolder);

}  // namespace velmora::platform
