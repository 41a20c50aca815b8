#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora::platform {

// Whole-file reading and writing, with the system's error for a failure. The storage layer
// turns these errors into the messages that the user sees.

// Failures that the system has no error number for.
enum class FileAccessError {
    NotARegularFile = 1,  // a folder, a pipe, a device: nothing the program reads or rewrites
};
const std::error_category& FileAccessCategory();
std::error_code make_error_code(FileAccessError error);

// The file's bytes, or nothing with the reason in `error`. Only a regular file is read: a pipe
// or a device is refused at once instead of leaving the program waiting for it.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, std::error_code& error);

// Replaces the file's content by writing a new file beside it and renaming it into place, so
// that a crash or a full disk in the middle never leaves a truncated file. A missing file is
// created; an existing one keeps its permissions, its owner where the system allows it, and on
// Windows its attributes. Refused, with the file kept as it was: a file that is not a regular
// file, a file marked read-only (no write permission for anyone, the counterpart of the
// read-only attribute, refused even for an administrator), and a file this process may not
// write. On Windows a file that another program holds open, so that it cannot be replaced, is
// written in place instead. What an interrupted earlier replacement of the same file left beside
// it is removed.
struct ReplaceOptions {
    // Becomes the file's modification time.
    std::optional<std::filesystem::file_time_type> modified = std::nullopt;
    // On POSIX systems the file is readable and writable by its owner only, whatever it was
    // before: for files that hold a secret.
    bool ownerOnly = false;
};
std::error_code ReplaceFileBytes(const std::filesystem::path& file, std::string_view bytes,
                                 const ReplaceOptions& options = {});

// Writes a file that must not exist yet, whole and synced to disk (readable by its owner only,
// on POSIX systems, with `ownerOnly`); an existing name is refused with std::errc::file_exists
// and left alone. For a scratch name that becomes a file by RenameFile().
std::error_code WriteNewFile(const std::filesystem::path& file, std::string_view bytes,
                             bool ownerOnly = false);

// Renames a file into another's place, which it takes if there is one.
std::error_code RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file; a file that is not there is no error.
std::error_code RemoveFile(const std::filesystem::path& file);

// A name beside the file for writing it under before it takes the file's place. The next write
// of the file removes what such a name of an interrupted write left, and so does
// RemoveStaleTemporaries().
std::filesystem::path TemporarySibling(const std::filesystem::path& file);

// Removes from the folder what writes of the program's own left behind when they were
// interrupted (a kill, a full disk) and that nobody is writing any more: files of its temporary
// names older than a minute.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

// For tests that stop the program at each step of a change to its files: called before each
// step that changes a file (a temporary file written, a file renamed into place or removed).
// Unset, it is nothing.
using FileStepHook = void (*)();
void SetFileStepHook(FileStepHook hook);
// A step that changes a file, where the program changes one by its own means.
void FileStep();

// Whether the file is a regular file that the program treats as writable: not marked
// read-only, and open to writing by this process.
bool MayWriteFile(const std::filesystem::path& file);

bool FileExists(const std::filesystem::path& path);

// Whether the file exists and begins as a Windows or a Linux program does: a file that the
// launcher would overwrite or edit as text, under a name from the settings, must not be one.
bool IsProgramFile(const std::filesystem::path& file);

// Whether the name itself is a link to somewhere else, which is not followed here: a symbolic
// link, or on Windows any reparse point (a junction too).
bool IsLink(const std::filesystem::path& path);
bool FolderExists(const std::filesystem::path& path);

// A text of the program (code page 1251) as a path of the file system, and back.
std::filesystem::path PathFromText(std::string_view text);
std::string TextFromPath(const std::filesystem::path& path);

// Whether the path survives the trip to a text of the program and back: a name with characters
// outside the code page, or not valid in the system's encoding, does not.
bool IsExpressibleAsText(const std::filesystem::path& path);

// The path as UTF-8, for messages.
std::string DisplayPath(const std::filesystem::path& path);

}  // namespace velmora::platform

template <>
struct std::is_error_code_enum<velmora::platform::FileAccessError> : std::true_type {};
