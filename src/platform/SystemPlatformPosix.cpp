// The shell, the game's scripts under Wine and the processes they start, and the host name, on
// POSIX systems; the protection of stored passwords is in SystemPlatformSecretsPosix.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/EnvironmentLines.h"
#include "platform/FileAccess.h"
#include "platform/HomeFolder.h"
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

// Reads a small file of /proc whole; empty when it is gone or not ours to read.
std::string ReadProcFile(const std::string& file) {
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    std::array<char, 4096> buffer;
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return text;
}

// Wine's own programs that serve every program of a prefix, and that the first program started
// in it brings up: its server, and the services, devices and desktop of its system folder. A run
// that started the prefix gave them its environment, marker included, and the desktop even its
// process group; ending them would take them from the user's other Windows programs of the
// prefix. They end by themselves once no program of the prefix runs.
bool IsSharedWineProgram(const std::string& folder) {
    if (ReadProcFile(folder + "/comm").rfind("wineserver", 0) == 0) {
        return true;
    }
    // Wine shows a Windows program's command line in place of its own.
    std::string line = ReadProcFile(folder + "/cmdline");
    line = line.substr(0, line.find('\0'));
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string_view system : {"c:\\windows\\system32\\", "c:\\windows\\syswow64\\"}) {
        if (line.rfind(system, 0) != 0) {
            continue;
        }
        const std::string program = line.substr(system.size(), line.find(' ') - system.size());
        for (const std::string_view shared :
             {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
              "explorer.exe", "wineboot.exe", "winemenubuilder.exe"}) {
            if (program == shared) {
                return true;
            }
        }
    }
    return false;
}

// What the end of a run needs to know of it. Its interpreter leads a process group of its own;
// Wine puts the Windows programs it starts there as well, the game among them as the game's
// scripts start it, so ending the group ends them. But Wine gives a program a session of its own
// when it gets a console of its own or a new process group ("start" in a script does both), and
// such a program leaves the group. Every process of the run carries the run's marker in its
// environment (kRunVariable), which Wine hands on to the Windows programs it starts, so those are
// found through /proc all the same.
struct RunState {
    std::mutex mutex;
    pid_t pid = 0;              // the interpreter, which leads the group
    std::string marker;         // kRunVariable=value, as the environment holds it
    std::optional<int> status;  // once the interpreter has ended and been reaped
    bool stopping = false;
    std::set<pid_t> terminated;  // sent SIGTERM already
};

// Sends the signal to every live process of the run but Wine's shared programs, and tells how many
// there were. SIGTERM goes to each process once.
int SignalRun(RunState& run, int signal) {
    std::lock_guard lock(run.mutex);
    const std::string marker = std::string("\0", 1) + run.marker + std::string("\0", 1);
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return 0;
    }
    int live = 0;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (number <= 0 || *end != '\0' || number == ::getpid()) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(number);
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat owner {};
        if (::stat(folder.c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) {
            continue;
        }
        // pid (name) state ppid pgrp ...: the name can hold blanks, so read from its end.
        const std::string stat = ReadProcFile(folder + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size()) {
            continue;
        }
        const char state = stat[close + 2];
        if (state == 'Z' || state == 'X') {
            continue;
        }
        long group = 0;
        if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %ld", &group) != 1) {
            continue;
        }
        // The group is the run's for sure only while its unreaped leader holds the number.
        const bool member = !run.status && group == run.pid;
        if (!member && (std::string(1, '\0') + ReadProcFile(folder + "/environ")).find(marker) ==
                           std::string::npos) {
            continue;
        }
        if (IsSharedWineProgram(folder)) {
            continue;
        }
        ++live;
        if (signal != SIGTERM || run.terminated.insert(pid).second) {
            ::kill(pid, signal);
        }
    }
    ::closedir(proc);
    return live;
}

// How long the run's processes have after SIGTERM to end themselves before SIGKILL ends them.
constexpr auto kStopGrace = std::chrono::milliseconds(2500);

// A started script's interpreter, this process's child. One that is let go of while it runs is
// still reaped when it ends, by a thread that waits for it.
class ChildProcess : public StartedProcess {
public:
    ChildProcess(pid_t pid, std::string marker) : run_(std::make_shared<RunState>()) {
        run_->pid = pid;
        run_->marker = std::move(marker);
    }
    ~ChildProcess() override {
        if (!exitStatus()) {
            std::thread([run = run_] {
                // Waits without reaping, so that a stop still under way knows the group's number
                // is the run's until it has been reaped here.
                siginfo_t info{};
                while (::waitid(P_PID, static_cast<id_t>(run->pid), &info, WEXITED | WNOWAIT) < 0 &&
                       errno == EINTR) {
                }
                std::lock_guard lock(run->mutex);
                Reap(*run, 0);
            }).detach();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::optional<int> exitStatus() override {
        std::lock_guard lock(run_->mutex);
        return Reap(*run_, WNOHANG);
    }

    void stop() override {
        {
            std::lock_guard lock(run_->mutex);
            if (run_->stopping) {
                return;
            }
            run_->stopping = true;
        }
        if (SignalRun(*run_, SIGTERM) == 0) {
            return;
        }
        // The caller does not wait: what is left after the grace is killed from a thread.
        std::thread([run = run_] {
            const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
            while (std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Also ends what was started meanwhile.
                if (SignalRun(*run, SIGTERM) == 0) {
                    return;
                }
            }
            for (int round = 0; round < 5 && SignalRun(*run, SIGKILL) > 0; ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }).detach();
    }

private:
    // The interpreter's status once it has ended, reaped; called with the run's lock held.
    static std::optional<int> Reap(RunState& run, int options) {
        if (run.status) {
            return run.status;
        }
        int status = 0;
        pid_t ended;
        while ((ended = ::waitpid(run.pid, &status, options)) < 0 && errno == EINTR) {
        }
        if (ended == run.pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (ended < 0) {
            run.status = -1;  // no longer ours to wait for: counts as ended, how is unknown
        }
        return run.status;
    }

    std::shared_ptr<RunState> run_;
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
    return {ShellOpenOutcome::Started, std::make_shared<ChildProcess>(*child, marker),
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

std::string SystemPlatform::hostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

}  // namespace velmora::platform
