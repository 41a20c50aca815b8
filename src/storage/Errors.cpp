/*
 * Composes the texts of the program's errors. A constructor that names a text key gives the same
 * facts twice: as arguments for the window's text of that key, and as a full English sentence for
 * what(). Paths go through DisplayPath and names in code page 1251 are converted, because Error
 * holds UTF-8. The arguments stand in the order of the places in the window's text, and the
 * argument keys match them by position, so a change to one list has to be made in the other and in
 * the window's texts.
 */
#include "storage/Errors.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/FileAccess.h"

namespace velmora {

namespace {

// Made to follow a finished sentence: a blank before the message and a full stop after it, so
// "Permission denied" becomes " Permission denied.". An error_code of zero gives nothing, and the
// sentence before it stands alone.
std::string Reason(std::error_code reason) {
    return reason ? std::string(1, ' ').append(reason.message()).append(1, '.') : std::string();
}

// The window's text of a reason the program gives itself; none for the system's, which the
// system says in its own language.
std::string ReasonKey(std::error_code reason) {
    // Compares category and value together, so a system error that happens to have the same number
    // does not match.
    return reason == platform::make_error_code(platform::FileAccessError::NotARegularFile)
               ? "ReasonNotARegularFile"
               : "";
}

// A name in the program's code page as a message shows it: control characters, which would cut
// the message or break its line, as '?'.
std::string Shown(std::string_view name) {
    std::string text = platform::Cp1251ToUtf8(name);
    // The cast matters where char is signed: the bytes of a converted Cyrillic letter, such as
    // 0xD0, would be negative there, count as less than 0x20 and turn into '?'. As bytes of
    // multibyte UTF-8 characters are 0x80 or more, only real control characters are replaced: "a",
    // line break, "b" becomes "a?b".
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
    return text;
}

// Where a link leads, or "?" when that cannot be read.
std::string LinkTargetShown(const std::filesystem::path& link) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(link, ec);
    return ec ? std::string("?") : platform::DisplayPath(target);
}

// Where a link leads, as a message shows it, or nothing when that cannot be read.
std::string LinkTarget(const std::filesystem::path& link) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(link, ec);
    return ec ? std::string() : " to \"" + platform::DisplayPath(target) + "\"";
}

}  // namespace

FileOpenError::FileOpenError(const std::filesystem::path& file, std::error_code reason)
    : Error("ErrorFileOpen", {platform::DisplayPath(file), Reason(reason)},
            "Cannot open file \"" + platform::DisplayPath(file) + "\"." + Reason(reason),
            {"", ReasonKey(reason)}) {}

FileCreateError::FileCreateError(const std::filesystem::path& file, std::error_code reason)
    : Error("ErrorFileCreate", {platform::DisplayPath(file), Reason(reason)},
            "Cannot create file \"" + platform::DisplayPath(file) + "\"." + Reason(reason),
            {"", ReasonKey(reason)}) {}

ListIndexError::ListIndexError(std::int32_t index)
    : Error("ErrorListIndex", {std::to_string(index)},
            "List index out of bounds (" + std::to_string(index) + ")") {}

ConvertError::ConvertError(std::string_view text)
    : Error("ErrorNotANumber", {platform::Cp1251ToUtf8(text)},
            "'" + platform::Cp1251ToUtf8(text) + "' is not a valid integer value") {}

IniWriteError::IniWriteError(const std::filesystem::path& file, std::error_code reason)
    : Error("ErrorIniWrite", {platform::DisplayPath(file), Reason(reason)},
            "Unable to write to " + platform::DisplayPath(file) + "." + Reason(reason),
            {"", ReasonKey(reason)}),
      file_(file) {}

IniNameError::IniNameError(std::string_view what, std::string_view name)
    : Error(what == "section" ? "ErrorIniSectionName" : "ErrorIniKeyName", {Shown(name)},
            "The " + std::string(what) + " name \"" + Shown(name) +
                "\" cannot be written to an ini file: a key name may not be empty, hold \"=\" "
                "or start with \"[\" or \";\"; a section name may not hold \"]\"; neither may "
                "hold a line break.") {}

FieldError::FieldError(std::string_view setting, const std::string& text)
    : Error(text), setting_(setting) {}

FieldError::FieldError(std::string_view setting, std::string_view textKey,
                       std::vector<std::string> arguments, const std::string& english,
                       std::vector<std::string> argumentKeys)
    : Error(textKey, std::move(arguments), english, std::move(argumentKeys)), setting_(setting) {}

NameOutsideFolderError::NameOutsideFolderError(std::string_view setting, std::string_view name)
    : FieldError(setting, "ErrorNameOutsideFolder", {Shown(name)},
                 "The name \"" + Shown(name) + "\" (" + std::string(setting) +
                     ") has to name something inside its folder: it may not be a full path, "
                     "start with a drive or a slash, or hold a \"..\" part.") {}

namespace {

// Puts the name in front of the further arguments: "a.bat" with {"x"} gives {"a.bat", "x"}. A
// function is needed because the base class takes the whole list at once, in the initializer.
std::vector<std::string> Prepended(std::string first, std::vector<std::string> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

}  // namespace

ScriptNameError::ScriptNameError(std::string_view setting, std::string_view name,
                                 std::string_view textKey, std::vector<std::string> more,
                                 std::string_view reason)
    : FieldError(setting, textKey, Prepended(Shown(name), std::move(more)),
                 "The script name \"" + Shown(name) + "\" (" + std::string(setting) +
                     ") cannot be used: " + std::string(reason)) {}

// The choice between the file and a folder on its way is made three times, for the key, the
// arguments and the sentence, and has to come out the same each time. The file's text has two
// places (file, target), the folder's three (file, folder, target). Paths are compared as written,
// without asking the file system, so `link` has to be spelled as `file` is for the first case to
// be taken.
LinkedPathError::LinkedPathError(const std::filesystem::path& file,
                                 const std::filesystem::path& link)
    : Error(link == file ? "ErrorLinkedFile" : "ErrorLinkedFolder",
            link == file
                ? std::vector<std::string>{platform::DisplayPath(file), LinkTargetShown(link)}
                : std::vector<std::string>{platform::DisplayPath(file), platform::DisplayPath(link),
                                           LinkTargetShown(link)},
            "The launcher does not write \"" + platform::DisplayPath(file) + "\": " +
                (link == file ? std::string("it")
                              : "\"" + platform::DisplayPath(link) + "\", a folder on its way,") +
                " is a link" + LinkTarget(link) +
                ", and the launcher changes only its own files in the game folder, never what a "
                "link leads to. Remove the link, or choose another name.") {}

// Takes the argument keys before the reason, while FieldError takes them last, after the English
// text.
UnpassableTextError::UnpassableTextError(std::string_view setting, std::string_view textKey,
                                         std::vector<std::string> arguments,
                                         std::vector<std::string> argumentKeys,
                                         std::string_view reason)
    : FieldError(setting, textKey, std::move(arguments),
                 "The text of " + std::string(setting) +
                     " cannot reach the game as it stands: " + std::string(reason),
                 std::move(argumentKeys)) {}

}  // namespace velmora
