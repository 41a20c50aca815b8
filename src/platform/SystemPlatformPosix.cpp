#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "platform/ScriptEncoding.h"
#include "platform/SystemPlatform.h"
#include "platform/WinePath.h"

extern char** environ;

namespace fs = std::filesystem;

namespace velmora::platform {

namespace {

using SecretKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

fs::path DefaultSecretKeyFile() {
    fs::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* entry = getpwuid(geteuid());
            home = entry ? entry->pw_dir : "/";
        }
        base = fs::path(home) / ".config";
    }
    return base / "velmora" / "secret.key";
}

void EnsureSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("The cryptography library could not be initialised.");
    }
}

// Reads the key when the file is there, belongs to this user and only this user can read it.
std::optional<SecretKey> ReadKey(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<SecretKey> key;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0 &&
        info.st_size == static_cast<off_t>(crypto_secretbox_KEYBYTES)) {
        SecretKey bytes{};
        if (::read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
            key = bytes;
        }
        sodium_memzero(bytes.data(), bytes.size());
    }
    ::close(fd);
    return key;
}

SecretKey ReadOrCreateKey(const fs::path& file) {
    if (auto key = ReadKey(file)) {
        return *key;
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) {
        throw std::runtime_error(
            "The password key file \"" + DisplayPath(file) +
            "\" is not used: it has to belong to you and be readable by you alone. Fix it with "
            "chmod 600 \"" +
            DisplayPath(file) +
            "\", or delete it (the stored passwords then have to be typed again).");
    }
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {  // another instance made it just now
            if (auto key = ReadKey(file)) {
                return *key;
            }
        }
        throw std::runtime_error("Cannot create the password key file \"" + DisplayPath(file) +
                                 "\".");
    }
    SecretKey key{};
    crypto_secretbox_keygen(key.data());
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(file.c_str());
        throw std::runtime_error("Cannot write the password key file \"" + DisplayPath(file) +
                                 "\".");
    }
    return key;
}

// A script of the game's, which the Windows command interpreter runs.
bool IsBatchScript(const fs::path& target) {
    std::string extension = target.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bat" || extension == ".cmd";
}

// The program as the shell would find it on the PATH.
std::optional<std::string> FindOnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    const std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, end - start);
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

// This process's environment for a program it starts, with `defaults` added where it has no
// entry of that name: what the user set stays theirs.
std::vector<std::string> Environment(std::initializer_list<std::string_view> defaults) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        entries.emplace_back(*entry);
    }
    for (const std::string_view added : defaults) {
        const std::string_view name = added.substr(0, added.find('=') + 1);
        const bool present = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
            return std::string_view(entry).starts_with(name);
        });
        if (!present) {
            entries.emplace_back(added);
        }
    }
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program detached from this process (its own session, not our child), in the given
// folder, with no terminal input or output. Everything is prepared before the fork, since the
// child of a process with threads may only make system calls. Returns whether the program
// could be started.
bool SpawnDetached(const std::string& program, std::vector<std::string> arguments,
                   std::vector<std::string> environment, const fs::path& workingFolder) {
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    const std::string folder = workingFolder.string();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        if (const pid_t grandchild = ::fork(); grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        int failure = 0;
        const int nothing = ::open("/dev/null", O_RDWR);
        if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(nothing, 1) < 0 ||
            ::dup2(nothing, 2) < 0) {
            failure = errno;
        } else if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            failure = errno;
        } else {
            ::execve(program.c_str(), argv.data(), envp.data());
            failure = errno;
        }
        [[maybe_unused]] auto ignored = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got;
    while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The locale whose character handling the programs started from here take, as the C library
// chooses it.
std::string CharacterLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) {
            return value;
        }
    }
    return "C";
}

bool LocaleAvailable(const std::string& name) {
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, name.c_str(), locale_t{});
    if (locale == locale_t{}) {
        return false;
    }
    ::freelocale(locale);
    return true;
}

}  // namespace

SystemPlatform::SystemPlatform(fs::path secretKeyFile)
    : secretKeyFile_(secretKeyFile.empty() ? DefaultSecretKeyFile() : std::move(secretKeyFile)) {}

ShellOpenOutcome SystemPlatform::shellOpen(const ShellOpenRequest& request) {
    if (IsBatchScript(request.target)) {
        // Scripts are the game's, for Windows: Wine's command interpreter runs them where the
        // game expects to be started from.
        auto wine = FindOnPath("wine");
        if (!wine) {
            wine = FindOnPath("wine64");
        }
        if (!wine) {
            return ShellOpenOutcome::InterpreterMissing;
        }
        const fs::path folder =
            request.workingFolder.empty() ? request.target.parent_path() : request.workingFolder;
        const std::string name = request.target.parent_path() == folder
                                     ? DisplayPath(request.target.filename())
                                     : Cp1251ToUtf8(WinePathText(request.target));
        return SpawnDetached(*wine, {*wine, "cmd", "/c", name}, Environment({"WINEDEBUG=-all"}),
                             folder)
                   ? ShellOpenOutcome::Started
                   : ShellOpenOutcome::NotStarted;
    }
    const auto opener = FindOnPath("xdg-open");
    if (!opener) {
        return ShellOpenOutcome::NotStarted;
    }
    return SpawnDetached(*opener, {*opener, DisplayPath(request.target)}, Environment({}),
                         request.workingFolder)
               ? ShellOpenOutcome::Started
               : ShellOpenOutcome::NotStarted;
}

std::optional<std::string> SystemPlatform::scriptText(std::string_view text) {
    const std::string locale = CharacterLocale();
    return EncodeForInterpreter(text, WineCodePages(locale, LocaleAvailable(locale)));
}

std::optional<fs::path> SystemPlatform::refusedSecretKeyFile() {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(secretKeyFile_, ec)) && !ReadKey(secretKeyFile_)) {
        return secretKeyFile_;
    }
    return std::nullopt;
}

std::string SystemPlatform::hostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

std::string SystemPlatform::protectSecret(std::string_view plain) {
    EnsureSodium();
    SecretKey key = ReadOrCreateKey(secretKeyFile_);
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      plain.size());
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          sealed.data(), key.data());
    sodium_memzero(key.data(), key.size());

    std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return std::string(kProtectedSecretMarker) + text;
}

std::optional<std::string> SystemPlatform::unprotectSecret(std::string_view stored) {
    if (!IsProtectedSecret(stored) || sodium_init() < 0) {
        return std::nullopt;
    }
    const std::string_view text = stored.substr(kProtectedSecretMarker.size());
    std::vector<unsigned char> sealed(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    auto key = ReadKey(secretKeyFile_);
    if (!key) {
        return std::nullopt;
    }
    std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(plain.data()), sealed.data() + crypto_secretbox_NONCEBYTES,
        length - crypto_secretbox_NONCEBYTES, sealed.data(), key->data());
    sodium_memzero(key->data(), key->size());
    if (opened != 0) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace velmora::platform
