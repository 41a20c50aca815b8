#include "platform/FileAccess.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>

#include "platform/Cp1251.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace velmora::platform {

namespace {

class FileAccessErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "velmora.file"; }
    std::string message(int value) const override {
        switch (static_cast<FileAccessError>(value)) {
            case FileAccessError::NotARegularFile:
                return "Not a regular file";
        }
        return "Unknown file error";
    }
};

#ifdef _WIN32
std::error_code LastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }
#else
std::error_code LastError() { return {errno, std::generic_category()}; }
#endif

bool IsMarkedReadOnly(const fs::file_status& status) {
    constexpr auto anyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & anyWrite) == fs::perms::none;
}

// Whether the system lets this process write the existing file. A file that another program
// holds without sharing counts as writable here: whether it can be replaced is found out then.
bool SystemLetsWrite(const fs::path& file) {
#ifdef _WIN32
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return GetLastError() != ERROR_ACCESS_DENIED;
    }
    CloseHandle(handle);
    return true;
#else
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
#endif
}

// The checks every rewrite makes of a file that exists.
std::error_code CheckWritable(const fs::path& file, const fs::file_status& status) {
    if (!fs::is_regular_file(status)) {
        return make_error_code(FileAccessError::NotARegularFile);
    }
    if (IsMarkedReadOnly(status) || !SystemLetsWrite(file)) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return {};
}

// Whether the file holds exactly these bytes already, with the permissions asked for.
bool AlreadyHolds(const fs::path& file, std::string_view bytes, const ReplaceOptions& options) {
    std::error_code ec;
    if (fs::file_size(file, ec) != bytes.size() || ec) {
        return false;
    }
#ifndef _WIN32
    if (options.ownerOnly && (fs::status(file, ec).permissions() & fs::perms::all) !=
                                 (fs::perms::owner_read | fs::perms::owner_write)) {
        return false;
    }
#else
    (void)options;
#endif
    const auto held = ReadFileBytes(file, ec);
    return held && *held == bytes;
}

// Temporary siblings have short names, so that a file whose own name is near the system's
// length limit can still be replaced, and a prefix of their own for each file, so that what an
// interrupted replacement left behind is found the next time the file is written.
std::string HexWord(std::uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = digits[value & 15];
    }
    return text;
}

std::string TemporaryPrefix(const fs::path& file) {
    std::uint32_t hash = 2166136261u;  // FNV-1a: the same for the same name in every run
    for (const char c : DisplayPath(file.filename())) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return ".vlm-" + HexWord(hash) + "-";
}

// Whether the name is one of TemporarySibling()'s: ".vlm-", eight hex digits, "-", eight more,
// ".tmp".
bool IsTemporaryName(std::string_view name) {
    const auto hex = [](std::string_view digits) {
        return digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
               });
    };
    return name.size() == 26 && name.starts_with(".vlm-") && hex(name.substr(5, 8)) &&
           name[13] == '-' && hex(name.substr(14, 8)) && name.ends_with(".tmp");
}

FileStepHook fileStepHook = nullptr;

// Earlier versions named a temporary sibling after the whole file name: NAME.digits-digits-
// digits.tmp.
bool IsOlderTemporary(std::string_view name, std::string_view fileName) {
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() <= fileName.size() + 1 + kSuffix.size() || !name.starts_with(fileName) ||
        name[fileName.size()] != '.' || !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view middle =
        name.substr(fileName.size() + 1, name.size() - fileName.size() - 1 - kSuffix.size());
    const bool digitsAndDashes = std::all_of(
        middle.begin(), middle.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
    return digitsAndDashes && std::count(middle.begin(), middle.end(), '-') == 2 &&
           middle.front() != '-' && middle.back() != '-';
}

// What an interrupted replacement left beside a file is looked for once a run: the first write of
// the file removes it, and later writes of the same run leave nothing behind.
bool FirstWriteOfTheRun(const fs::path& file) {
    static std::mutex mutex;
    static std::set<fs::path> written;
    const std::lock_guard<std::mutex> lock(mutex);
    return written.insert(file).second;
}

void RemoveLeftoverTemporaries(const fs::path& file) {
    const std::string prefix = TemporaryPrefix(file);
    const std::string fileName = DisplayPath(file.filename());
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = DisplayPath(it->path().filename());
        const bool ours = name.starts_with(prefix) && name.ends_with(".tmp");
        std::error_code ignored;
        if ((ours || IsOlderTemporary(name, fileName)) && it->is_regular_file(ignored)) {
            fs::remove(it->path(), ignored);
        }
    }
}

#ifdef _WIN32

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::error_code WriteAll(HANDLE handle, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr)) {
            return LastError();
        }
        done += written;
    }
    return {};
}

// The new content in a fresh file beside the old one, with the old file's attributes, so that
// a hidden file stays hidden once the new one takes its place.
std::error_code WriteTemporary(const fs::path& temporary, const fs::path& target,
                               std::string_view bytes, bool /*ownerOnly*/) {
    const DWORD old = GetFileAttributesW(target.c_str());
    const DWORD kept = old == INVALID_FILE_ATTRIBUTES ? 0 : (old & kKeptAttributes);
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    std::error_code result = WriteAll(handle, bytes);
    if (!result && !FlushFileBuffers(handle)) {
        result = LastError();
    }
    CloseHandle(handle);
    return result;
}

// Another program that holds the file open for reading and writing keeps it from being
// replaced, but not from being written, as the system's own profile routines do.
std::error_code WriteInPlace(const fs::path& file, std::string_view bytes) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    std::error_code result = WriteAll(handle, bytes);
    if (!result && !SetEndOfFile(handle)) {
        result = LastError();
    }
    if (!result && !FlushFileBuffers(handle)) {
        result = LastError();
    }
    CloseHandle(handle);
    return result;
}

std::error_code MoveIntoPlace(const fs::path& temporary, const fs::path& target,
                              std::string_view bytes, bool targetExists) {
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    std::error_code result = LastError();
    const DWORD code = GetLastError();
    if (targetExists && (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
                         code == ERROR_LOCK_VIOLATION)) {
        result = WriteInPlace(target, bytes);
    }
    DeleteFileW(temporary.c_str());
    return result;
}

#else

// The new content in a fresh file beside the old one, with the old file's permissions (or only
// the owner's, for a secret) and, where the system allows it, its owner: an administrator's run
// must not take a user's file away.
std::error_code WriteTemporary(const fs::path& temporary, const fs::path& target,
                               std::string_view bytes, bool ownerOnly) {
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        return LastError();
    }
    std::error_code result;
    if (struct stat old{}; ::stat(target.c_str(), &old) == 0) {
        // Only an administrator may give a file away; everyone else writes their own files.
        [[maybe_unused]] const int keptOwner = ::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, ownerOnly ? 0600 : old.st_mode & 07777) != 0) {
            result = LastError();
        }
    }
    std::size_t done = 0;
    while (!result && done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno != EINTR) {
                result = LastError();
            }
            continue;
        }
        done += static_cast<std::size_t>(written);
    }
    if (!result && ::fsync(fd) != 0) {
        result = LastError();
    }
    if (::close(fd) != 0 && !result) {
        result = LastError();
    }
    return result;
}

std::error_code MoveIntoPlace(const fs::path& temporary, const fs::path& target,
                              std::string_view /*bytes*/, bool /*targetExists*/) {
    if (::rename(temporary.c_str(), target.c_str()) == 0) {
        return {};
    }
    const std::error_code result = LastError();
    ::unlink(temporary.c_str());
    return result;
}

#endif

}  // namespace

fs::path TemporarySibling(const fs::path& file) {
    static std::mt19937 random{std::random_device{}()};
    return file.parent_path() / PathFromText(TemporaryPrefix(file) + HexWord(random()) + ".tmp");
}

void RemoveStaleTemporaries(const fs::path& folder) {
    constexpr auto kStale = std::chrono::minutes(1);
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (IsTemporaryName(DisplayPath(it->path().filename())) &&
            it->symlink_status(ignored).type() == fs::file_type::regular &&
            now - it->last_write_time(ignored) > kStale) {
            fs::remove(it->path(), ignored);
        }
    }
}

std::error_code RenameFile(const fs::path& from, const fs::path& to) {
    FileStep();
    std::error_code error;
    fs::rename(from, to, error);
    return error;
}

std::error_code RemoveFile(const fs::path& file) {
    FileStep();
    std::error_code error;
    fs::remove(file, error);
    return error;
}

void SetFileStepHook(FileStepHook hook) { fileStepHook = hook; }

void FileStep() {
    if (fileStepHook) {
        fileStepHook();
    }
}

const std::error_category& FileAccessCategory() {
    static const FileAccessErrorCategory category;
    return category;
}

std::error_code make_error_code(FileAccessError error) {
    return {static_cast<int>(error), FileAccessCategory()};
}

std::optional<std::string> ReadFileBytes(const fs::path& file, std::error_code& error) {
    error.clear();
#ifdef _WIN32
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (fs::is_directory(status)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return std::nullopt;
    }
    if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
        error = make_error_code(FileAccessError::NotARegularFile);
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::error_code(errno != 0 ? errno : ENOENT, std::generic_category());
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    return bytes;
#else
    // Opening without waiting, so that a pipe with no writer cannot hold the program.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = LastError();
    } else if (S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        error = make_error_code(FileAccessError::NotARegularFile);
    } else {
        bytes.emplace();
        bytes->reserve(static_cast<std::size_t>(info.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                error = LastError();
                bytes.reset();
                break;
            }
            if (got == 0) {
                break;
            }
            bytes->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return bytes;
#endif
}

std::error_code WriteNewFile(const fs::path& file, std::string_view bytes, bool ownerOnly) {
    FileStep();
    std::error_code error = WriteTemporary(file, file, bytes, ownerOnly);
    if (error && error != std::errc::file_exists) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    return error;
}

std::error_code ReplaceFileBytes(const fs::path& file, std::string_view bytes,
                                 const ReplaceOptions& options) {
    std::error_code ec;
    // Write beside what the name finally points to, so that a link stays a link.
    fs::path target = fs::exists(fs::symlink_status(file, ec)) ? fs::canonical(file, ec) : file;
    if (ec) {
        target = file;
    }
    const auto status = fs::status(target, ec);
    const bool exists = !ec && fs::exists(status);
    if (exists && !fs::is_regular_file(status)) {
        return make_error_code(FileAccessError::NotARegularFile);
    }
    // Nothing to change, in a file that may be read-only too: the file, its time and its place
    // on disk stay as they are.
    if (exists && AlreadyHolds(target, bytes, options)) {
        if (options.modified && fs::last_write_time(target, ec) != *options.modified) {
            fs::last_write_time(target, *options.modified, ec);
        }
        return {};
    }
    if (exists) {
        if (auto refusal = CheckWritable(target, status)) {
            return refusal;
        }
    }
    if (FirstWriteOfTheRun(target)) {
        RemoveLeftoverTemporaries(target);
    }
    // A name that is taken (by a copy of this process, whose random names are ours) is not
    // written through: another one is drawn.
    fs::path temporary;
    std::error_code writeError;
    for (int tries = 0; tries < 8; ++tries) {
        temporary = TemporarySibling(target);
        FileStep();
        writeError = WriteTemporary(temporary, target, bytes, options.ownerOnly);
        if (writeError != std::errc::file_exists) {
            break;
        }
    }
    if (writeError) {
        if (writeError != std::errc::file_exists) {
            fs::remove(temporary, ec);
        }
        return writeError;
    }
    // The time is given after the rename: a temporary of an old time would look stale to a
    // cleanup of another launcher's running meanwhile.
    FileStep();
    if (auto moveError = MoveIntoPlace(temporary, target, bytes, exists)) {
        return moveError;
    }
    if (options.modified) {
        // A file written in place took the time of the writing.
        fs::last_write_time(target, *options.modified, ec);
    }
    return {};
}

bool MayWriteFile(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    return !ec && fs::exists(status) && !CheckWritable(file, status);
}

bool FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IsProgramFile(const fs::path& file) {
    if (!FileExists(file)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::array<char, 4> start{};
    in.read(start.data(), start.size());
    const std::string_view read(start.data(), static_cast<std::size_t>(in.gcount()));
    return read.starts_with("MZ") || read.starts_with("\177ELF");
}

bool IsLink(const fs::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
#endif
}

bool FolderExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

fs::path PathFromText(std::string_view text) {
    const std::string utf8 = Cp1251ToUtf8(text);
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string TextFromPath(const fs::path& path) { return Utf8ToCp1251(DisplayPath(path)); }

bool IsExpressibleAsText(const fs::path& path) {
    return PathFromText(TextFromPath(path)).native() == path.native();
}

std::string DisplayPath(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace velmora::platform
