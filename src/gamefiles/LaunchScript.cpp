#include "gamefiles/LaunchScript.h"

#include <algorithm>

#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/FolderNames.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {

namespace {

constexpr std::string_view kEscapedByCaret = "^&|<>\"";
constexpr std::string_view kBreaksTheLine = std::string_view("\r\n\0", 3);

}  // namespace

fs::path ScriptFolder(const fs::path& gameFolder) { return gameFolder / "bin"; }

fs::path ScriptPath(const fs::path& gameFolder, std::string_view scriptName,
                    std::string_view setting) {
    const fs::path script = PathInFolder(ScriptFolder(gameFolder), scriptName, setting);
    const bool plain = std::none_of(scriptName.begin(), scriptName.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("&|<>^%\"!").find(c) != std::string_view::npos;
    });
    if (!plain) {
        throw ScriptNameError(setting, scriptName);
    }
    return script;
}

std::optional<std::string> EscapeForInterpreter(std::string_view text) {
    if (text.find_first_of(kBreaksTheLine) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        if (c == '%') {
            escaped += "%%";
            continue;
        }
        if (kEscapedByCaret.find(c) != std::string_view::npos) {
            escaped += '^';
        }
        escaped += c;
    }
    return escaped;
}

std::string ScriptLine(std::string_view commandLine, const std::vector<ScriptField>& fields,
                       platform::Platform& platform) {
    for (const auto& field : fields) {
        if (!EscapeForInterpreter(field.text)) {
            throw UnpassableTextError(field.setting, "it holds a line break.");
        }
        if (!platform.scriptText(field.text)) {
            throw UnpassableTextError(
                field.setting,
                "it holds a character that the game, with the code pages it runs with here, "
                "would receive as another one. Under Wine, start the launcher with a Russian "
                "locale (for example LANG=ru_RU.UTF-8) for Cyrillic text.");
        }
    }
    const auto escaped = EscapeForInterpreter(commandLine);
    const auto encoded = escaped ? platform.scriptText(*escaped) : std::nullopt;
    if (!encoded) {
        throw Error("The command line cannot be written for the command interpreter.");
    }
    if (encoded->size() > kInterpreterLineLimit) {
        throw Error("The command line is " + std::to_string(encoded->size()) +
                    " characters long; the command interpreter takes at most " +
                    std::to_string(kInterpreterLineLimit) + ". Shorten the longest fields.");
    }
    return *encoded;
}

void WriteScript(const fs::path& script, std::string_view line) {
    std::string bytes(line);
    bytes += "\r\n";
    if (auto error = platform::ReplaceFileBytes(script, bytes, {.ownerOnly = true})) {
        throw FileCreateError(script, error);
    }
}

}  // namespace velmora::gamefiles
