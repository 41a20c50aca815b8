#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/FileAccess.h"
#include "platform/ScriptEncoding.h"
#include "platform/ScriptInvocation.h"
#include "platform/SystemPlatform.h"
#include "platform/UserSession.h"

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

// The program as the shell would find it on the PATH, as an absolute path: it is started in
// another folder, where a relative entry of the PATH (an empty one is the current folder) would
// find another program of that name.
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
            const fs::path absolute = fs::absolute(candidate, ec);
            if (!ec) {
                return absolute.lexically_normal().string();
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// What a started program's environment changes from this process's own.
struct EnvironmentChanges {
    std::vector<std::string> defaults;  // NAME=value, added where there is no NAME: the user's stay
    std::vector<std::string> overrides;  // NAME=value, replacing any NAME
    std::vector<std::string> removed;    // NAME, left out
};

std::string_view EntryName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool Names(const std::vector<std::string>& entries, std::string_view name) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& entry) { return EntryName(entry) == name; });
}

std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name = EntryName(*entry);
        if (!Names(changes.overrides, name) &&
            std::find(changes.removed.begin(), changes.removed.end(), name) ==
                changes.removed.end()) {
            entries.emplace_back(*entry);
        }
    }
    for (const auto& added : changes.defaults) {
        if (!Names(entries, EntryName(added))) {
            entries.push_back(added);
        }
    }
    entries.insert(entries.end(), changes.overrides.begin(), changes.overrides.end());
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

// How a program is started: detached (a grandchild in a session of its own, which the system
// reaps), or as this process's child in a session of its own, to be watched until it ends.
struct SpawnOptions {
    bool watched = false;
    int output = -1;  // where its output and errors go; -1: nowhere
};

// Starts the program in the given folder, with no terminal input. Everything is prepared before
// the fork, since the child of a process with threads may only make system calls. Returns the
// watched child's process id, 0 for a detached one, nothing when the program could not start.
std::optional<pid_t> Spawn(const std::string& program, std::vector<std::string> arguments,
                           std::vector<std::string> environment, const fs::path& workingFolder,
                           SpawnOptions options) {
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    const std::string folder = workingFolder.string();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::setsid();
        if (!options.watched) {
            if (const pid_t grandchild = ::fork(); grandchild != 0) {
                ::_exit(grandchild < 0 ? 1 : 0);
            }
        }
        int failure = 0;
        // Not close-on-exec: it becomes the program's input (and outputs), and the descriptor
        // itself is closed once copied. Whatever else this process holds open (its sockets, its
        // files, the log's own descriptor) is closed when the program starts.
        const int nothing = ::open("/dev/null", O_RDWR);
        const int output = options.output >= 0 ? options.output : nothing;
        if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(output, 1) < 0 ||
            ::dup2(output, 2) < 0) {
            failure = errno;
        } else if (nothing > 2 && ::close(nothing) != 0) {
            failure = errno;
        } else if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0 && errno != ENOSYS &&
                   errno != EINVAL) {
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
    int failure = 0;
    ssize_t got;
    // The report pipe closes when the program starts, or carries why it did not.
    while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    int status = 0;
    if (options.watched) {
        if (got != 0) {
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        return child;
    }
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return 0;
    }
    return std::nullopt;
}

bool SpawnDetached(const std::string& program, std::vector<std::string> arguments,
                   std::vector<std::string> environment, const fs::path& workingFolder) {
    return Spawn(program, std::move(arguments), std::move(environment), workingFolder, {})
        .has_value();
}

// A started script's interpreter, this process's child. One that is let go of while it runs is
// still reaped when it ends, by a thread that waits for it.
class ChildProcess : public StartedProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ~ChildProcess() override {
        if (!status_ && !exitStatus()) {
            std::thread([pid = pid_] {
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        }
    }
    std::optional<int> exitStatus() override {
        if (status_) {
            return status_;
        }
        int status = 0;
        pid_t ended;
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (ended == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (ended < 0) {
            status_ = -1;  // no longer ours to wait for: counts as ended, how is unknown
        }
        return status_;
    }

private:
    pid_t pid_;
    std::optional<int> status_;
};

// Opens the log of a new run, emptied, for this user alone; a link in its place is refused.
int OpenLog(const fs::path& logFile) {
    if (logFile.empty()) {
        return -1;
    }
    std::error_code ec;
    fs::create_directories(logFile.parent_path(), ec);
    ::chmod(logFile.parent_path().c_str(), 0700);
    const int fd =
        ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
    }
    return fd;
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

// The locale that Wine runs the game in.
std::string GameLocale() { return LocaleForGame(CharacterLocale(), LocaleAvailable); }

// Wine takes its code pages from LC_CTYPE. Where the game's locale is not the user's own, it is
// set there for the game alone; an LC_ALL, which would override it, goes, and its value is kept
// in LANG for everything else (Wine's messages, formats).
void RunInLocale(EnvironmentChanges& changes, const std::string& locale) {
    if (locale == CharacterLocale()) {
        return;
    }
    changes.overrides.push_back("LC_CTYPE=" + locale);
    if (const char* all = std::getenv("LC_ALL"); all && *all) {
        changes.removed.emplace_back("LC_ALL");
        changes.overrides.push_back(std::string("LANG=") + all);
    }
}

}  // namespace

SystemPlatform::SystemPlatform(fs::path secretKeyFile)
    : secretKeyFile_(secretKeyFile.empty() ? DefaultSecretKeyFile() : std::move(secretKeyFile)) {}

ShellOpenOutcome SystemPlatform::shellOpen(const ShellOpenRequest& request) {
    if (IsBatchScript(request.target)) {
        return runScript(request, {}).outcome;
    }
    const auto opener = FindOnPath("xdg-open");
    if (!opener) {
        return ShellOpenOutcome::NotStarted;
    }
    return SpawnDetached(*opener, {*opener, DisplayPath(request.target)}, ChildEnvironment({}),
                         request.workingFolder)
               ? ShellOpenOutcome::Started
               : ShellOpenOutcome::NotStarted;
}

ScriptRun SystemPlatform::runScript(const ShellOpenRequest& request, const fs::path& logFile) {
    // Scripts are the game's, for Windows: Wine's command interpreter runs them where the game
    // expects to be started from.
    auto wine = FindOnPath("wine");
    if (!wine) {
        wine = FindOnPath("wine64");
    }
    if (!wine) {
        return {ShellOpenOutcome::InterpreterMissing, nullptr};
    }
    const fs::path folder =
        request.workingFolder.empty() ? request.target.parent_path() : request.workingFolder;
    const auto script = ScriptVariableValue(request.target, folder);
    if (!script) {
        return {};
    }
    std::vector<std::string> arguments = {*wine, "cmd"};
    for (auto& argument : InterpreterArguments()) {
        arguments.push_back(std::move(argument));
    }
    EnvironmentChanges changes{.defaults = {"WINEDEBUG=-all"},
                               .overrides = {std::string(kScriptVariable) + "=" + *script},
                               .removed = {}};
    RunInLocale(changes, GameLocale());
    const int log = OpenLog(logFile);
    const auto child = Spawn(*wine, std::move(arguments), ChildEnvironment(changes), folder,
                             {.watched = true, .output = log});
    if (log >= 0) {
        ::close(log);
    }
    if (!child) {
        return {};
    }
    return {ShellOpenOutcome::Started, std::make_shared<ChildProcess>(*child),
            log >= 0 ? logFile : fs::path()};
}

fs::path SystemPlatform::stateFolder() { return UserStateFolder(); }

std::optional<std::string> SystemPlatform::scriptText(std::string_view text) {
    const std::string locale = GameLocale();
    return EncodeForInterpreter(text, WineCodePages(locale, LocaleAvailable(locale)));
}

std::string SystemPlatform::cyrillicCodePageAdvice() {
    return "Wine gives the game such text only in a Cyrillic locale, and none is installed. "
           "Install one as root: apt-get install locales, then choose ru_RU.UTF-8 in "
           "dpkg-reconfigure locales. The launcher then runs the game in it by itself, whatever "
           "the desktop's language.";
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
