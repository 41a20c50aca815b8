// The keeper of a watched run, and how the launcher finds, ends and counts the run's processes.
#include "platform/RunKeeperPosix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::platform {

namespace {

// The keeper's copy of the status pipe, once everything else it had of the launcher's is closed.
constexpr int kKeeperStatus = 3;

// Closes every descriptor from `first` on.
void CloseFrom(int first) {
    if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) {
        return;
    }
    rlimit limit{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? std::min<rlim_t>(limit.rlim_cur, 1 << 16)
                            : 1 << 16;
    for (rlim_t fd = static_cast<rlim_t>(first); fd < last; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

[[noreturn]] void KeepRun(pid_t interpreter, int report, int status) {
    if (interpreter < 0) {
        const int failure = errno;
        [[maybe_unused]] auto ignored = ::write(report, &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report);
    // Nothing of the launcher's stays open here: not its sockets, its lock or its connection to
    // the desktop, which would outlive it as long as the server runs.
    if (status != kKeeperStatus) {
        ::dup2(status, kKeeperStatus);
        ::close(status);
    }
    const int nothing = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3 && nothing >= 0; ++fd) {
        ::dup2(nothing, fd);
    }
    CloseFrom(kKeeperStatus + 1);
    // Nor does it hold the game's folder, where the run works.
    [[maybe_unused]] const int atRoot = ::chdir("/");
    // A launcher that has gone no longer reads the status: the keeper goes on all the same. And
    // a signal to the run's whole group (a script's own "kill 0", a terminal's hang-up) ends
    // what it reaches of the run, not the keeper that knows what is left of it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT}) {
        ::sigaction(signal, &ignore, nullptr);
    }
    for (;;) {
        int ended = 0;
        const pid_t pid = ::waitpid(-1, &ended, 0);
        if (pid == interpreter) {
            [[maybe_unused]] auto ignored = ::write(kKeeperStatus, &ended, sizeof ended);
        } else if (pid < 0 && errno != EINTR) {
            ::_exit(0);  // no child left: nothing of the run runs
        }
    }
}

// A process as /proc tells it.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    unsigned long long start = 0;  // since the system started, in clock ticks: with the number,
                                   // this process and no other
    uid_t owner = 0;
};

std::optional<ProcessEntry> ReadEntry(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    struct stat owner {};
    if (::stat(folder.c_str(), &owner) != 0) {
        return std::nullopt;
    }
    // pid (name) state ppid ... starttime, the 22nd: the name can hold blanks and parentheses,
    // so the fields are read from the last ')' on.
    const std::string stat = ReadProcFile(folder + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) {
        return std::nullopt;
    }
    const char state = stat[close + 2];
    if (state == 'Z' || state == 'X') {
        return std::nullopt;
    }
    long parent = 0;
    unsigned long long start = 0;
    if (std::sscanf(stat.c_str() + close + 2,
                    "%*c %ld %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d "
                    "%llu",
                    &parent, &start) != 2) {
        return std::nullopt;
    }
    return ProcessEntry{pid, static_cast<pid_t>(parent), start, owner.st_uid};
}

std::vector<ProcessEntry> AllProcesses() {
    std::vector<ProcessEntry> entries;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return entries;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (number > 0 && *end == '\0' && number != ::getpid()) {
            if (auto read = ReadEntry(static_cast<pid_t>(number))) {
                entries.push_back(*read);
            }
        }
    }
    ::closedir(proc);
    return entries;
}

// Wine's own programs that serve every program of a prefix, and that the first program started
// in it brings up: its server, and the services, devices and desktop of its system folder. A run
// that started the prefix has them below its keeper with its marker; ending them would take them
// from the user's other Windows programs of the prefix. They end by themselves once no program of
// the prefix runs.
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

// What the launcher knows of a run.
struct RunState {
    RunState(pid_t keeperId, int statusPipe, std::string runMarker)
        : keeper(keeperId), status(statusPipe), marker(std::move(runMarker)) {}
    ~RunState() { ::close(status); }
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    std::mutex mutex;
    const pid_t keeper;
    const int status;  // the status pipe's reading end, which never blocks
    const std::string marker;
    std::optional<int> interpreterStatus;  // once the interpreter has ended
    // Until the keeper is reaped here its number is its own, and the processes below it are the
    // run's for sure.
    bool keeperReaped = false;
    bool stopping = false;
    std::set<std::pair<pid_t, unsigned long long>> terminated;  // sent SIGTERM already
};

// Takes in what the keeper has said and whether it has ended; with the run's lock held.
void Follow(RunState& run, int waitOptions) {
    if (!run.interpreterStatus) {
        int got = 0;
        ssize_t read;
        while ((read = ::read(run.status, &got, sizeof got)) < 0 && errno == EINTR) {
        }
        if (read == sizeof got) {
            run.interpreterStatus = WIFEXITED(got) ? WEXITSTATUS(got) : 128 + WTERMSIG(got);
        } else if (read == 0) {
            run.interpreterStatus = -1;  // the keeper went without a word: ended, how unknown
        }
    }
    if (!run.keeperReaped) {
        int ignored = 0;
        pid_t ended;
        while ((ended = ::waitpid(run.keeper, &ignored, waitOptions)) < 0 && errno == EINTR) {
        }
        run.keeperReaped = ended == run.keeper || ended < 0;
    }
}

struct RunProcess {
    pid_t pid = 0;
    unsigned long long start = 0;
    std::string name;
};

// The run's live processes but Wine's shared programs: every one below the keeper, and, should
// the keeper itself have been ended, those of the user's that carry the run's marker.
std::vector<RunProcess> RunProcesses(const RunState& run) {
    const std::vector<ProcessEntry> all = AllProcesses();
    std::map<pid_t, pid_t> parents;
    for (const ProcessEntry& entry : all) {
        parents.emplace(entry.pid, entry.parent);
    }
    std::map<pid_t, bool> below;
    const auto isBelowKeeper = [&](pid_t pid) {
        std::vector<pid_t> chain;
        bool found = false;
        // A chain of parents is short; the bound only guards against a /proc read mid-change.
        for (int step = 0; step < 4096 && pid > 1; ++step) {
            if (pid == run.keeper) {
                found = true;
                break;
            }
            if (const auto known = below.find(pid); known != below.end()) {
                found = known->second;
                break;
            }
            chain.push_back(pid);
            const auto parent = parents.find(pid);
            if (parent == parents.end()) {
                break;
            }
            pid = parent->second;
        }
        for (const pid_t link : chain) {
            below[link] = found;
        }
        return found;
    };
    const std::string marker = std::string("\0", 1) + run.marker + std::string("\0", 1);
    std::vector<RunProcess> found;
    for (const ProcessEntry& entry : all) {
        if (entry.pid == run.keeper) {
            continue;
        }
        const std::string folder = "/proc/" + std::to_string(entry.pid);
        const bool member = !run.keeperReaped && isBelowKeeper(entry.parent);
        if (!member && (entry.owner != ::geteuid() ||
                        (std::string(1, '\0') + ReadProcFile(folder + "/environ")).find(marker) ==
                            std::string::npos)) {
            continue;
        }
        if (IsSharedWineProgram(folder)) {
            continue;
        }
        std::string name = ReadProcFile(folder + "/comm");
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        found.push_back({entry.pid, entry.start, std::move(name)});
    }
    return found;
}

// Sends the signal to the process found, and to no other that has taken its number since: the
// descriptor names the process that holds the number when it is opened, which is the one found
// if it started when that one did.
void SendSignal(const RunProcess& process, int signal) {
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
    if (fd >= 0) {
        const auto now = ReadEntry(process.pid);
        if (now && now->start == process.start) {
            ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0);
        }
        ::close(fd);
        return;
    }
    if (errno != ENOSYS) {
        return;  // gone
    }
#endif
    // A system without process descriptors: checked as closely as it can be.
    const auto now = ReadEntry(process.pid);
    if (now && now->start == process.start) {
        ::kill(process.pid, signal);
    }
}

// Sends the signal to every live process of the run, and tells how many there were. SIGTERM goes
// to each process once.
int SignalRun(RunState& run, int signal) {
    std::lock_guard lock(run.mutex);
    Follow(run, WNOHANG);
    const std::vector<RunProcess> processes = RunProcesses(run);
    for (const RunProcess& process : processes) {
        if (signal != SIGTERM || run.terminated.emplace(process.pid, process.start).second) {
            SendSignal(process, signal);
        }
    }
    return static_cast<int>(processes.size());
}

// How long the run's processes have after SIGTERM to end themselves before SIGKILL ends them.
constexpr auto kStopGrace = std::chrono::milliseconds(2500);

class KeptRunProcess : public StartedProcess {
public:
    KeptRunProcess(pid_t keeper, int status, std::string marker)
        : run_(std::make_shared<RunState>(keeper, status, std::move(marker))) {}
    ~KeptRunProcess() override {
        std::lock_guard lock(run_->mutex);
        Follow(*run_, WNOHANG);
        if (!run_->keeperReaped) {
            // Reaped when it ends, by a thread that waits for it without reaping it first, so
            // that a stop still under way knows the processes below it are the run's.
            std::thread([run = run_] {
                siginfo_t info{};
                while (::waitid(P_PID, static_cast<id_t>(run->keeper), &info, WEXITED | WNOWAIT) <
                           0 &&
                       errno == EINTR) {
                }
                std::lock_guard lock(run->mutex);
                Follow(*run, 0);
            }).detach();
        }
    }
    KeptRunProcess(const KeptRunProcess&) = delete;
    KeptRunProcess& operator=(const KeptRunProcess&) = delete;

    std::optional<int> exitStatus() override {
        std::lock_guard lock(run_->mutex);
        Follow(*run_, WNOHANG);
        return run_->interpreterStatus;
    }

    std::vector<std::string> stillRunning() override {
        std::lock_guard lock(run_->mutex);
        Follow(*run_, WNOHANG);
        std::vector<std::string> names;
        for (RunProcess& process : RunProcesses(*run_)) {
            names.push_back(std::move(process.name));
        }
        return names;
    }

    void stop() override {
        {
            std::lock_guard lock(run_->mutex);
            if (run_->stopping) {
                return;
            }
            run_->stopping = true;
        }
        const auto done = [](RunState& run) {
            std::lock_guard lock(run.mutex);
            run.stopping = false;  // a later stop tries again
        };
        if (SignalRun(*run_, SIGTERM) == 0) {
            done(*run_);
            return;
        }
        // The caller does not wait: what is left after the grace is killed from a thread.
        std::thread([run = run_, done] {
            const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
            while (std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Also ends what was started meanwhile.
                if (SignalRun(*run, SIGTERM) == 0) {
                    done(*run);
                    return;
                }
            }
            for (int round = 0; round < 5 && SignalRun(*run, SIGKILL) > 0; ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            done(*run);
        }).detach();
    }

private:
    std::shared_ptr<RunState> run_;
};

}  // namespace

void BecomeRunKeeper(int report, int status) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The launcher's own handling of its children is not the keeper's.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &byDefault, nullptr);
    const pid_t interpreter = ::fork();
    if (interpreter != 0) {
        KeepRun(interpreter, report, status);
    }
    ::close(status);
}

namespace {

// A program started as the keeper of a run is one from its start: nothing of the program it
// also is (no window, no tests) runs. Before main(), so that nothing of that program has begun.
[[gnu::constructor]] void RunAsKeeperWhenStartedSo() {
    const std::string line = ReadProcFile("/proc/self/cmdline");
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < line.size();) {
        const std::size_t end = line.find('\0', start);
        arguments.push_back(line.substr(start, end - start));
        start = end == std::string::npos ? line.size() : end + 1;
    }
    if (arguments.size() < 5 || arguments[0] != kRunKeeperName) {
        return;
    }
    const auto descriptor = [](const std::string& text) {
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        return *end == '\0' && number >= 3 && number < (1 << 20) ? static_cast<int>(number) : -1;
    };
    const int report = descriptor(arguments[1]);
    const int status = descriptor(arguments[2]);
    const int environment = descriptor(arguments[3]);
    if (report < 0 || status < 0 || environment < 0) {
        ::_exit(127);
    }
    // The interpreter's start closes the report, as the launcher waits for; the status is the
    // keeper's alone.
    ::fcntl(report, F_SETFD, FD_CLOEXEC);
    ::fcntl(status, F_SETFD, FD_CLOEXEC);
    // The run's environment, one entry after another, each ending in a NUL.
    std::string entries;
    std::array<char, 65536> buffer;
    ssize_t got = 0;
    ::lseek(environment, 0, SEEK_SET);
    while ((got = ::read(environment, buffer.data(), buffer.size())) > 0 ||
           (got < 0 && errno == EINTR)) {
        if (got > 0) {
            entries.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    ::close(environment);
    std::vector<char*> envp;
    for (std::size_t start = 0; start < entries.size();) {
        envp.push_back(entries.data() + start);
        start = entries.find('\0', start) + 1;
        if (start == 0) {
            break;  // no end: the last entry is not whole
        }
    }
    if (!entries.empty() && entries.back() != '\0') {
        envp.pop_back();
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::size_t i = 5; i < arguments.size(); ++i) {
        argv.push_back(arguments[i].data());
    }
    argv.push_back(nullptr);
    BecomeRunKeeper(report, status);
    // The interpreter's process: its input, outputs and folder are those the launcher gave.
    ::execve(arguments[4].c_str(), argv.data(), envp.data());
    const int failure = errno;
    [[maybe_unused]] auto ignored = ::write(report, &failure, sizeof failure);
    ::_exit(127);
}

}  // namespace

std::shared_ptr<StartedProcess> KeptRun(pid_t keeper, int status, std::string marker) {
    return std::make_shared<KeptRunProcess>(keeper, status, std::move(marker));
}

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

}  // namespace velmora::platform
