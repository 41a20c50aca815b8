// The shell, the game's scripts under Wine and the processes they start, and the host name, on
// POSIX systems; the protection of stored passwords is in SystemPlatformSecretsPosix.cpp.
#include <fcntl.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/EnvironmentLines.h"
#include "platform/FileAccess.h"
#include "platform/HomeFolder.h"
#include "platform/RunKeeperPosix.h"
#include "platform/ScriptEncoding.h"
#include "platform/ScriptInvocation.h"
#include "platform/SystemPlatform.h"
#include "platform/UserSession.h"

extern char** environ;

namespace fs = std::filesystem;

namespace velmora::platform {

namespace {

// A path as a shell would take it: "~" and "~/..." in the user's home folder. Typed into the
// settings, "~/.wine-game" would otherwise name a folder "~" in the launcher's own folder.
fs::path WithHomeExpanded(const fs::path& path) {
    const std::string text = path.string();
    if (text == "~") {
        return HomeFolder();
    }
    if (text.rfind("~/", 0) == 0) {
        return HomeFolder() / text.substr(2);
    }
    return path;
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

// Sets NAME=value for the program, over whatever the changes already said of NAME.
void Override(EnvironmentChanges& changes, std::string entry) {
    const std::string name(EntryName(entry));
    const auto named = [&](const std::string& other) { return EntryName(other) == name; };
    std::erase_if(changes.defaults, named);
    std::erase_if(changes.overrides, named);
    changes.overrides.push_back(std::move(entry));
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
// reaps), or watched until it ends, below a keeper of its run in a session of its own.
struct SpawnOptions {
    bool watched = false;
    int output = -1;  // where its output and errors go; -1: nowhere
};

// A watched program's keeper, and the reading end of the pipe its status comes through.
struct Spawned {
    pid_t keeper = 0;
    int status = -1;
};

// Starts the program in the given folder, with no terminal input. Everything is prepared before
// the fork, since the child of a process with threads may only make system calls. Returns the
// watched program's keeper (nothing of it for a detached one), nothing when the program could
// not start.
std::optional<Spawned> Spawn(const std::string& program, std::vector<std::string> arguments,
                             std::vector<std::string> environment, const fs::path& workingFolder,
                             SpawnOptions options) {
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    const std::string folder = workingFolder.string();
    // A watched program's keeper is this program started anew (see RunKeeperPosix.h), told the
    // descriptors it keeps and the program it runs: prepared here, filled in with the
    // descriptors' numbers below.
    std::vector<std::string> keeperArguments;
    int runEnvironment = -1;  // the program's environment, which the keeper hands on
    if (options.watched) {
        keeperArguments = {std::string(kRunKeeperName), "", "", ""};
        keeperArguments.push_back(program);
        keeperArguments.insert(keeperArguments.end(), arguments.begin(), arguments.end());
        // The keeper itself needs no environment: only the run's programs carry the run's
        // marker, and its values are nobody else's to read in a command line.
        runEnvironment = ::memfd_create("velmora-run-environment", MFD_CLOEXEC);
        for (const std::string& entry : environment) {
            if (runEnvironment >= 0 && ::write(runEnvironment, entry.c_str(), entry.size() + 1) !=
                                           static_cast<ssize_t>(entry.size() + 1)) {
                ::close(runEnvironment);
                runEnvironment = -1;
            }
        }
    }
    const auto closeRunEnvironment = [&runEnvironment] {
        if (runEnvironment >= 0) {
            ::close(runEnvironment);
        }
    };

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        closeRunEnvironment();
        return std::nullopt;
    }
    int status[2] = {-1, -1};
    if (options.watched && ::pipe2(status, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        closeRunEnvironment();
        return std::nullopt;
    }
    const auto closeStatus = [&status] {
        for (const int end : status) {
            if (end >= 0) {
                ::close(end);
            }
        }
    };
    if (options.watched) {
        keeperArguments[1] = std::to_string(report[1]);
        keeperArguments[2] = std::to_string(status[1]);
        keeperArguments[3] = std::to_string(runEnvironment);
    }
    const std::vector<char*> keeperArgv = Pointers(keeperArguments);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        closeStatus();
        closeRunEnvironment();
        return std::nullopt;
    }
    if (child == 0) {
        ::setsid();
        if (options.watched) {
            ::close(status[0]);
        } else if (const pid_t grandchild = ::fork(); grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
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
        } else if (options.watched) {
            // The keeper keeps nothing of the launcher's memory: it is the program started
            // anew, with the descriptors it hands on. Where that cannot be, this process becomes
            // the keeper itself.
            if (runEnvironment >= 0) {
                ::fcntl(report[1], F_SETFD, 0);
                ::fcntl(status[1], F_SETFD, 0);
                ::fcntl(runEnvironment, F_SETFD, 0);
                char* noEnvironment[] = {nullptr};
                ::execve("/proc/self/exe", keeperArgv.data(), noEnvironment);
                ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
                ::fcntl(status[1], F_SETFD, FD_CLOEXEC);
            }
            BecomeRunKeeper(report[1], status[1]);  // returns in the program's process only
            ::execve(program.c_str(), argv.data(), envp.data());
            failure = errno;
        } else {
            ::execve(program.c_str(), argv.data(), envp.data());
            failure = errno;
        }
        [[maybe_unused]] auto ignored = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    if (options.watched) {
        ::close(status[1]);
    }
    closeRunEnvironment();
    int failure = 0;
    ssize_t got;
    // The report pipe closes when the program starts, or carries why it did not.
    while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    int ended = 0;
    if (options.watched) {
        if (got != 0) {
            // The keeper ends with the program that did not start.
            while (::waitpid(child, &ended, 0) < 0 && errno == EINTR) {
            }
            ::close(status[0]);
            return std::nullopt;
        }
        ::fcntl(status[0], F_SETFL, O_NONBLOCK);
        return Spawned{child, status[0]};
    }
    while (::waitpid(child, &ended, 0) < 0 && errno == EINTR) {
    }
    if (got == 0 && WIFEXITED(ended) && WEXITSTATUS(ended) == 0) {
        return Spawned{};
    }
    return std::nullopt;
}

bool SpawnDetached(const std::string& program, std::vector<std::string> arguments,
                   std::vector<std::string> environment, const fs::path& workingFolder) {
    return Spawn(program, std::move(arguments), std::move(environment), workingFolder, {})
        .has_value();
}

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

// The Wine program that runs the scripts, or why there is none.
struct WineChoice {
    std::optional<std::string> path;  // absolute
    ShellOpenOutcome failure = ShellOpenOutcome::InterpreterMissing;
};

// The user's choice, a file (or a name alone, found on the PATH), or else "wine", then "wine64"
// on the PATH.
WineChoice WineProgram(const fs::path& typed) {
    const fs::path chosen = WithHomeExpanded(typed);
    if (chosen.empty()) {
        auto wine = FindOnPath("wine");
        if (!wine) {
            wine = FindOnPath("wine64");
        }
        return {wine, ShellOpenOutcome::InterpreterMissing};
    }
    if (!chosen.has_parent_path()) {
        return {FindOnPath(chosen.string()), ShellOpenOutcome::InterpreterNotRunnable};
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(chosen, ec).lexically_normal();
    if (ec || !fs::is_regular_file(absolute, ec) || ::access(absolute.c_str(), X_OK) != 0) {
        return {std::nullopt, ShellOpenOutcome::InterpreterNotRunnable};
    }
    return {absolute.string(), ShellOpenOutcome::InterpreterNotRunnable};
}

// A value for the run's marker that no other run of this or another launcher has.
std::string NewRunMarker() {
    static std::atomic<unsigned> runs{0};
    return std::to_string(::getpid()) + "-" + std::to_string(++runs) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::string WithLineEnd(std::string text) {
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text;
}

// How the script is run, for the log: the lines that tell the user which Wine, prefix and
// additions the game had, and an empty line before what they write.
std::string RunDescription(const std::string& wine, const fs::path& prefix,
                           const std::vector<std::string>& added) {
    std::string text = "Wine: " + wine + "\n";
    const char* inherited = std::getenv("WINEPREFIX");
    if (!prefix.empty()) {
        text += "Wine prefix: " + prefix.string() + "\n";
    } else if (inherited && *inherited) {
        text += std::string("Wine prefix: ") + inherited + " (the environment's WINEPREFIX)\n";
    } else {
        text += "Wine prefix: Wine's default (~/.wine)\n";
    }
    if (added.empty()) {
        text += "Environment: nothing added\n";
    }
    for (const auto& entry : added) {
        text += "Environment: " + entry + "\n";
    }
    return text + "\n";
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

ShellOpenOutcome SystemPlatform::shellOpen(const ShellOpenRequest& request) {
    if (IsBatchScript(request.target)) {
        return runScript(request, {}, {}).outcome;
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

void SystemPlatform::setWineSettings(const WineSettings& settings) { wineSettings_ = settings; }

ScriptRun SystemPlatform::runScript(const ShellOpenRequest& request, const fs::path& logFile,
                                    const std::string& logHeader) {
    // Scripts are the game's, for Windows: Wine's command interpreter runs them where the game
    // expects to be started from.
    const auto wine = WineProgram(wineSettings_.program);
    if (!wine.path) {
        return {wine.failure, nullptr, {}};
    }
    const fs::path folder =
        request.workingFolder.empty() ? request.target.parent_path() : request.workingFolder;
    const auto script = ScriptVariableValue(request.target, folder);
    if (!script) {
        return {};
    }
    std::vector<std::string> arguments = {*wine.path, "cmd"};
    for (auto& argument : InterpreterArguments()) {
        arguments.push_back(std::move(argument));
    }
    EnvironmentChanges changes{.defaults = {"WINEDEBUG=-all"}, .overrides = {}, .removed = {}};
    RunInLocale(changes, GameLocale());
    // The user's entries go over the launcher's defaults, the prefix's setting over the
    // environment's, and the launcher's own variables over everything.
    std::vector<std::string> added;
    for (const std::string& entry : wineSettings_.environment) {
        if (!EnvironmentEntryProblem(entry)) {
            Override(changes, entry);
            added.push_back(entry);
        }
    }
    std::error_code ec;
    const fs::path prefix =
        wineSettings_.prefix.empty()
            ? fs::path()
            : fs::absolute(WithHomeExpanded(wineSettings_.prefix), ec).lexically_normal();
    if (!prefix.empty()) {
        Override(changes, "WINEPREFIX=" + prefix.string());
    }
    const std::string marker = std::string(kRunVariable) + "=" + NewRunMarker();
    Override(changes, std::string(kScriptVariable) + "=" + *script);
    Override(changes, marker);

    const int log = OpenLog(logFile);
    if (log >= 0) {
        WriteAll(log, WithLineEnd(logHeader) + RunDescription(*wine.path, prefix, added));
    }
    const auto child = Spawn(*wine.path, std::move(arguments), ChildEnvironment(changes), folder,
                             {.watched = true, .output = log});
    if (log >= 0) {
        ::close(log);
    }
    if (!child) {
        return {};
    }
    return {ShellOpenOutcome::Started, KeptRun(child->keeper, child->status, marker),
            log >= 0 ? logFile : fs::path()};
}

fs::path SystemPlatform::stateFolder() { return UserStateFolder(); }

std::optional<std::string> SystemPlatform::scriptText(std::string_view text) {
    const std::string locale = GameLocale();
    return EncodeForInterpreter(text, WineCodePages(locale, LocaleAvailable(locale)));
}

PlatformText SystemPlatform::cyrillicCodePageAdvice() {
    return {"AdviceCyrillicLinux",
            "Wine gives the game such text only in a Cyrillic locale, and none is installed. "
            "Install one as root: apt-get install locales, then choose ru_RU.UTF-8 in "
            "dpkg-reconfigure locales. The launcher then runs the game in it by itself, whatever "
            "the desktop's language."};
}

std::string SystemPlatform::hostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

}  // namespace velmora::platform
