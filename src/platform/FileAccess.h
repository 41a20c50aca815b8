#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora::platform {

// Whole-file reading and writing, with the system's error for a failure. The storage layer
// turns these errors into the messages that the user sees.

// The file's bytes, or nothing with the reason in `error`.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, std::error_code& error);

// Replaces the file's content by writing a new file beside it and renaming it into place, so
// that a crash or a full disk in the middle never leaves a truncated file. A missing file is
// created. A file marked read-only (no write permission for anyone, the counterpart of the
// read-only attribute) is refused even for an administrator, and keeps its content.
std::error_code ReplaceFileBytes(const std::filesystem::path& file, std::string_view bytes);

// Creates the file or empties an existing one, then writes the bytes in place.
std::error_code WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);

bool FileExists(const std::filesystem::path& path);
bool FolderExists(const std::filesystem::path& path);

// A text of the program (code page 1251) as a path of the file system, and back.
std::filesystem::path PathFromText(std::string_view text);
std::string TextFromPath(const std::filesystem::path& path);

// The path as UTF-8, for messages.
std::string DisplayPath(const std::filesystem::path& path);

}  // namespace velmora::platform
