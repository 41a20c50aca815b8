#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

// Errors that end a handler and are shown, with their text, in the application's error box.
// Texts are UTF-8.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
    explicit IniWriteError(const std::filesystem::path& file);
};

// A section or key name that cannot stand in an ini file: written, it would read back as
// something else. The name is in the program's code page.
class IniNameError : public Error {
public:
    IniNameError(std::string_view what, std::string_view name);
};

// A name from the settings that would reach outside the folder it belongs in. `setting` is the
// settings key the name is stored under; the name is in the program's code page.
class NameOutsideFolderError : public Error {
public:
    NameOutsideFolderError(std::string_view setting, std::string_view name);
    const std::string& setting() const { return setting_; }

private:
    std::string setting_;
};

}  // namespace velmora
