/*
 * Recognises batch scripts and builds the two halves of their start, which work only together:
 * arguments that name a variable, and the quoted relative name that the caller must put into that
 * variable.
 */
#include "platform/ScriptInvocation.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace velmora::platform {

namespace {

using Char = fs::path::value_type;

bool TakenWhole(Char c) { return c >= 0x20 && c != 0x7F && c != '"' && c != '%'; }

}  // namespace

bool IsBatchScript(const fs::path& file) {
    std::string extension = file.extension().string();
    // Lowers ASCII letters only, so the result does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension == ".bat" || extension == ".cmd";
}

std::vector<std::string> InterpreterArguments() {
    return {"/d", "/v:off", "/q", "/c", "%" + std::string(kScriptVariable) + "%"};
}

std::optional<fs::path::string_type> ScriptVariableValue(const fs::path& script,
                                                         const fs::path& workingFolder) {
    // Compares the paths as text, without touching the disk or resolving links:
    // "/g/game/bin/run.bat" in "/g/game" gives "bin\run.bat", while "/g/other/run.bat" starts with
    // ".." and is refused below.
    const fs::path relative =
        script.lexically_normal().lexically_relative(workingFolder.lexically_normal());
    fs::path::string_type value(1, Char('"'));
    bool first = true;
    for (const fs::path& part : relative) {
        const auto& name = part.native();
        if (name.empty() || part == "." || part == ".." ||
            !std::all_of(name.begin(), name.end(), TakenWhole)) {
            return std::nullopt;
        }
        if (!first) {
            value += Char('\\');
        }
        value += name;
        first = false;
    }
    // No parts at all means that no relative path exists, as between an absolute and a relative
    // path.
    if (first) {
        return std::nullopt;  // the folder itself
    }
    value += Char('"');
    return value;
}

}  // namespace velmora::platform
