/*
 * Builds the batch script that starts the server and puts it in the game's bin folder. ScriptPath
 * turns a name from the settings into a checked path, ScriptLine turns the command line into
 * escaped bytes in the interpreter's code page, and WriteScript stores those bytes and records the
 * file as the launcher's own. Text is checked before anything is written, and a refusal names the
 * setting at fault where one can be told, with a message for the log and a key for the window's
 * texts.
 */
#include "gamefiles/LaunchScript.h"

#include <algorithm>

#include "gamefiles/CreatedFiles.h"
#include "gamefiles/FolderLinks.h"
#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "platform/ScriptEncoding.h"
#include "storage/Errors.h"
#include "storage/FolderNames.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {

namespace {

// The quote is in the list on purpose: after a caret it no longer opens a quoted stretch, inside
// which the interpreter would take the other carets as plain text. The percent sign is missing
// because a caret does not escape it in a batch file; EscapeForInterpreter doubles it.
constexpr std::string_view kEscapedByCaret = "^&|<>\"";
// Besides control characters: what Windows refuses in a file's name, and the characters that
// the interpreter reads as variables even in quotes. A colon never gets here: it would leave the
// folder.
constexpr std::string_view kRefusedInScriptNames = "<>\"|?*%!";

// A control character that has no place on a line: all of them but tab, and DEL. Windows's
// interpreter ends a batch line at Ctrl-Z and runs what follows as another command.
bool BreaksTheLine(char c) {
    // Where char is signed, Cyrillic bytes such as 0xE0 are negative and would pass for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

// Splits the byte into its two halves, so 0x1A gives "0x1A".
std::string Hex(unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {'0', 'x', digits[byte >> 4], digits[byte & 15]};
}

// One character as the window's texts name it, in any language: the character and its code
// point, or the code alone for one that cannot be shown.
std::string Shown(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == 0x98) {
        return Hex(byte);
    }
    std::string codePoint = "0000";
    // Fills the four digits from the right, the lowest four bits first: byte 0xC0 is U+0410, which
    // gives 0, 1, 4, 0 from last to first. Four digits are enough, as no character of code page
    // 1251 lies above U+FFFF.
    for (char32_t rest = platform::Cp1251CodePoint(byte), i = 0; i < 4; ++i, rest >>= 4) {
        codePoint[3 - i] = "0123456789ABCDEF"[rest & 15];
    }
    return "\"" + platform::Cp1251ToUtf8(std::string_view(&c, 1)) + "\" (U+" + codePoint + ")";
}

// One character of the program's code page as a message names it, in UTF-8.
std::string Described(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
        return "the control character " + Hex(byte);
    }
    if (byte == 0x98) {
        return "the byte 0x98, which is no character of code page 1251";
    }
    std::string codePoint = "0000";
    for (char32_t rest = platform::Cp1251CodePoint(byte), i = 0; i < 4; ++i, rest >>= 4) {
        codePoint[3 - i] = "0123456789ABCDEF"[rest & 15];
    }
    return "the character \"" + platform::Cp1251ToUtf8(std::string_view(&c, 1)) + "\" (U+" +
           codePoint + ")";
}

// Compares the last four characters in lower case, so "RUN.Cmd" passes, while "run.bat " with a
// trailing blank does not.
bool EndsInBatchExtension(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    std::string extension;
    for (const char c : name.substr(name.size() - 4)) {
        extension += static_cast<char>(platform::Cp1251ToLower(static_cast<unsigned char>(c)));
    }
    return extension == ".bat" || extension == ".cmd";
}

// Why a field that the game's code pages cannot carry is refused: a character that no code page
// of the interpreter's has, or Cyrillic text where the game runs without a Cyrillic code page.
UnpassableTextError Unpassable(std::string_view setting, std::string_view text,
                               platform::Platform& platform) {
    // Tries each character by itself to find the first one that the interpreter's encoding
    // refuses, so that the message can name it.
    const auto at = std::find_if(text.begin(), text.end(), [&](char c) {
        return !platform.scriptText(std::string_view(&c, 1));
    });
    // Every character passes alone although the text as a whole was refused, so there is no single
    // one to blame and the message stays general.
    if (at == text.end()) {
        return UnpassableTextError(
            setting, "ErrorTextNotInCodePage", {}, {},
            "it cannot be passed to the game in the code page of the command interpreter.");
    }
    // The two bytes are the capital and the small Cyrillic "A" in code page 1251, a probe for
    // whether Cyrillic text gets through here at all.
    const bool cyrillicPasses = platform.scriptText("\xC0\xE0").has_value();
    const bool aCyrillicSystemPasses =
        platform::EncodeForInterpreter(std::string_view(&*at, 1), {1251, 866}).has_value();
    // The advice about a Cyrillic code page is given only where it would help: Cyrillic fails
    // here, and this very character can be encoded with pages 1251 and 866 to choose from.
    // Otherwise the character itself is reported below.
    if (!cyrillicPasses && aCyrillicSystemPasses) {
        const platform::PlatformText advice = platform.cyrillicCodePageAdvice();
        return UnpassableTextError(
            setting, "ErrorTextNeedsCyrillic", {Shown(*at), advice.english}, {"", advice.key},
            "it holds " + Described(*at) +
                ", and the game gets text beyond plain ASCII only in a Cyrillic code page, "
                "which it does not run with here. " +
                advice.english);
    }
    return UnpassableTextError(setting, "ErrorTextCharacterNotInCodePage", {Shown(*at)}, {},
                               "it holds " + Described(*at) +
                                   ", which cannot be passed to the game: the code page in which "
                                   "the command interpreter reads the script has no such "
                                   "character.");
}

}  // namespace

fs::path ScriptFolder(const fs::path& gameFolder) { return gameFolder / "bin"; }

fs::path ScriptPath(const fs::path& gameFolder, std::string_view scriptName,
                    std::string_view setting) {
    const fs::path script = PathInFolder(ScriptFolder(gameFolder), scriptName, setting);
    // An empty name skips the checks of characters and extension; a caller that needs a real
    // script must look for that case itself.
    if (scriptName.empty()) {
        return script;
    }
    for (const char c : scriptName) {
        // BreaksTheLine lets a tab through because it may stand within a command line, so a name
        // has to refuse it separately.
        if (BreaksTheLine(c) || c == '\t' ||
            kRefusedInScriptNames.find(c) != std::string_view::npos) {
            throw ScriptNameError(setting, scriptName, "ErrorScriptNameCharacter", {Shown(c)},
                                  "it holds " + Described(c) +
                                      ", and a script's name may hold none of < > \" | ? * % ! "
                                      "or a control character.");
        }
    }
    if (!EndsInBatchExtension(scriptName)) {
        throw ScriptNameError(setting, scriptName, "ErrorScriptNameNotBatch", {},
                              "a script is a batch file, and its name ends in .bat or .cmd.");
    }
    return script;
}

// Gives nothing if a control character would break the line; otherwise a&b 50% becomes a^&b 50%%.
// The text must not be escaped already, since a second pass would escape the carets too.
std::optional<std::string> EscapeForInterpreter(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), BreaksTheLine)) {
        return std::nullopt;
    }
    std::string escaped;
    // Room for some growth, not a limit: the string still grows if more characters need escaping.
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
    // The fields are only checked here, and the text written comes from the command line alone.
    // Checking them first lets the error name the setting to change, which a failure of the whole
    // line could not.
    for (const auto& field : fields) {
        const auto control = std::find_if(field.text.begin(), field.text.end(), BreaksTheLine);
        if (control != field.text.end()) {
            throw UnpassableTextError(field.setting, "ErrorTextBreaksTheLine", {Shown(*control)},
                                      {},
                                      "it holds " + Described(*control) +
                                          ", which would end or split the script's line.");
        }
        if (!platform.scriptText(field.text)) {
            throw Unpassable(field.setting, field.text, platform);
        }
    }
    // Escaping comes before encoding because it looks for characters in the program's code page. A
    // failure of either step ends in the same error.
    const auto escaped = EscapeForInterpreter(commandLine);
    const auto encoded = escaped ? platform.scriptText(*escaped) : std::nullopt;
    if (!encoded) {
        throw Error("ErrorCommandLineUnwritable", {},
                    "The command line cannot be written for the command interpreter.");
    }
    // Measured after escaping, so each caret and doubled percent sign counts: a hundred "&" take
    // up 200. A line of exactly the limit still passes, and the line end that WriteScript adds is
    // not included.
    if (encoded->size() > kInterpreterLineLimit) {
        throw Error("ErrorCommandLineTooLong",
                    {std::to_string(encoded->size()), std::to_string(kInterpreterLineLimit)},
                    "The command line is " + std::to_string(encoded->size()) +
                        " characters long; the command interpreter takes at most " +
                        std::to_string(kInterpreterLineLimit) + ". Shorten the longest fields.");
    }
    return *encoded;
}

void WriteScript(const fs::path& gameFolder, const fs::path& script, std::string_view line,
                 std::string_view setting, const fs::path& createdFilesLog) {
    // Comes before the path is examined or written, as the later steps could otherwise act on
    // whatever a link leads to.
    RefuseLinksBelow(gameFolder, script);
    if (platform::IsProgramFile(script)) {
        throw ScriptNameError(
            setting, platform::TextFromPath(script.lexically_relative(ScriptFolder(gameFolder))),
            "ErrorScriptNameProgram", {},
            "it names an existing program, which the script would overwrite.");
    }
    // The line must come from ScriptLine: its bytes are already in the interpreter's code page and
    // are written unchanged.
    std::string bytes(line);
    bytes += "\r\n";
    // A new script is recorded before it takes its name, so it never stands in the folder
    // unlisted.
    if (!platform::FileExists(script)) {
        MakeRecordedFile(createdFilesLog, script, bytes, {.ownerOnly = true});
        return;
    }
    if (auto error = platform::ReplaceFileBytes(script, bytes, {.ownerOnly = true})) {
        throw FileCreateError(script, error);
    }
    // Recorded only after the replacement succeeded, so a failure adds no entry; a path the log
    // already holds is not added twice. Once listed, the script is among the files that
    // DeleteCreatedFiles goes through.
    RecordCreatedFile(createdFilesLog, script);
}

}  // namespace velmora::gamefiles
