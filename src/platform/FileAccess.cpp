#include "platform/FileAccess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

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

bool IsMarkedReadOnly(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (ec || !fs::exists(status)) {
        return false;
    }
    constexpr auto anyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & anyWrite) == fs::perms::none;
}

fs::path TemporarySibling(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto suffix = std::to_string(random()) + "-" + std::to_string(stamp) + "-" +
                        std::to_string(counter.fetch_add(1));
    fs::path name = file.filename();
    name += ".";
    name += suffix;
    name += ".tmp";
    return file.parent_path() / name;
}

std::error_code WriteAndSync(const fs::path& file, std::string_view bytes, bool exclusive) {
#ifdef _WIN32
    HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, exclusive ? CREATE_NEW : CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    std::error_code result;
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr)) {
            result = {static_cast<int>(GetLastError()), std::system_category()};
            break;
        }
        done += written;
    }
    if (!result && !FlushFileBuffers(handle)) {
        result = {static_cast<int>(GetLastError()), std::system_category()};
    }
    CloseHandle(handle);
    return result;
#else
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(file.c_str(), flags, 0666);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    std::error_code result;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            result = {errno, std::generic_category()};
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    if (!result && exclusive && ::fsync(fd) != 0) {
        result = {errno, std::generic_category()};
    }
    if (::close(fd) != 0 && !result) {
        result = {errno, std::generic_category()};
    }
    return result;
#endif
}

}  // namespace

std::optional<std::string> ReadFileBytes(const fs::path& file, std::error_code& error) {
    error.clear();
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        error = std::make_error_code(std::errc::is_a_directory);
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
}

std::error_code ReplaceFileBytes(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    // Write beside what the name finally points to, so that a link stays a link.
    fs::path target = fs::exists(fs::symlink_status(file, ec)) ? fs::canonical(file, ec) : file;
    if (ec) {
        target = file;
    }
    if (IsMarkedReadOnly(target)) {
        return std::make_error_code(std::errc::permission_denied);
    }
    const fs::path temporary = TemporarySibling(target);
    if (auto writeError = WriteAndSync(temporary, bytes, true)) {
        fs::remove(temporary, ec);
        return writeError;
    }
    const auto oldStatus = fs::status(target, ec);
    if (!ec && fs::exists(oldStatus)) {
        fs::permissions(temporary, oldStatus.permissions(), fs::perm_options::replace, ec);
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return ec;
    }
    return {};
}

std::error_code WriteFileBytes(const fs::path& file, std::string_view bytes) {
    if (IsMarkedReadOnly(file)) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return WriteAndSync(file, bytes, false);
}

bool FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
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

std::string DisplayPath(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace velmora::platform
