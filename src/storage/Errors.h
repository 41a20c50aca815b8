#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace velmora {

// Errors that end a handler and are shown, with their text, in the application's error box.
// Texts are UTF-8. An error the window can say in its own language names its text there (a key
// of the window's texts) and what fills the text's places, in order; what() says it in English.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    Error(std::string_view textKey, std::vector<std::string> arguments, const std::string& english,
          std::vector<std::string> argumentKeys = {})
        : std::runtime_error(english),
          textKey_(textKey),
          arguments_(std::move(arguments)),
          argumentKeys_(std::move(argumentKeys)) {}

    const std::string& textKey() const { return textKey_; }  // empty: English only
    const std::vector<std::string>& arguments() const { return arguments_; }
    // For an argument that is a text of the program's own (a reason it gives, an advice), the key
    // of that text among the window's texts, so that the window says it in its language; empty
    // for an argument shown as it stands. A key that starts with "Reason" is a reason, which
    // follows the message's own sentence as one of its own.
    const std::vector<std::string>& argumentKeys() const { return argumentKeys_; }

private:
    std::string textKey_;
    std::vector<std::string> arguments_;
    std::vector<std::string> argumentKeys_;
};

// A file that does not exist or cannot be read.
class FileOpenError : public Error {
public:
    FileOpenError(const std::filesystem::path& file, std::error_code reason);
};

// A file that cannot be created or written.
class FileCreateError : public Error {
public:
    FileCreateError(const std::filesystem::path& file, std::error_code reason);
};

// A line index outside the lines of a file.
class ListIndexError : public Error {
public:
    explicit ListIndexError(std::int32_t index);
};

// A text that should be a decimal integer and is not. The text is in the program's code page.
class ConvertError : public Error {
public:
    explicit ConvertError(std::string_view text);
};

// A settings write that the system refused.
class IniWriteError : public Error {
public:
    // `reason`: the system's, where it gave one.
    explicit IniWriteError(const std::filesystem::path& file, std::error_code reason = {});
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// A section or key name that cannot stand in an ini file: written, it would read back as
// something else. The name is in the program's code page.
class IniNameError : public Error {
public:
    IniNameError(std::string_view what, std::string_view name);
};

// An error about what one field holds. `setting` is the settings key the field's value is
// stored under, so that the window can name the field.
class FieldError : public Error {
public:
    FieldError(std::string_view setting, const std::string& text);
    FieldError(std::string_view setting, std::string_view textKey,
               std::vector<std::string> arguments, const std::string& english,
               std::vector<std::string> argumentKeys = {});
    const std::string& setting() const { return setting_; }

private:
    std::string setting_;
};

// A name from the settings that would reach outside the folder it belongs in. The name is in
// the program's code page.
class NameOutsideFolderError : public FieldError {
public:
    NameOutsideFolderError(std::string_view setting, std::string_view name);
};

// A script name that cannot serve. The window's text `textKey` says why, with the name as its
// first argument and `more` after it; `reason` says it in English. The name is in the program's
// code page.
class ScriptNameError : public FieldError {
public:
    ScriptNameError(std::string_view setting, std::string_view name, std::string_view textKey,
                    std::vector<std::string> more, std::string_view reason);
};

// A file in the game folder that the launcher would write or delete, refused because it, or a
// folder on its way, is a link: `link` is the first such link.
class LinkedPathError : public Error {
public:
    LinkedPathError(const std::filesystem::path& file, const std::filesystem::path& link);
};

// A text that cannot reach the game as it stands through a script: the window's text `textKey`
// says why, with its arguments (and their keys, as Error has them); `reason` says it in English.
class UnpassableTextError : public FieldError {
public:
    UnpassableTextError(std::string_view setting, std::string_view textKey,
                        std::vector<std::string> arguments, std::vector<std::string> argumentKeys,
                        std::string_view reason);
};

}  // namespace velmora
