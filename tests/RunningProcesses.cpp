/*
 * Finds running programs through /proc by an entry in their environment, and kills them.
 * KillAllWith acts on the list from ProcessesWith, which reads each process's files with
 * ReadProcessFile.
 */
#include "RunningProcesses.h"

#include <signal.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace velmora::test {

std::string ReadProcessFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    if (in) {
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    return in.bad() ? std::string() : bytes;
}

std::vector<pid_t> ProcessesWith(const std::string& entry) {
    std::vector<pid_t> found;
    // The NUL at both ends makes the match a whole entry: "A=1" finds neither "XA=1" nor "A=12".
    const std::string wanted = std::string(1, '\0') + entry + std::string(1, '\0');
    std::error_code error;
    for (fs::directory_iterator process("/proc", error), end; !error && process != end;
         process.increment(error)) {
        const std::string name = process->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = ReadProcessFile(process->path() / "stat");
        // The program's name stands in parentheses and may itself hold a ')', so the last one is
        // sought; the state letter follows after a space.
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') {
            continue;  // gone, or ended and waiting to be reaped
        }
        // The first entry in environ has no NUL before it, so one is added.
        if ((std::string(1, '\0') + ReadProcessFile(process->path() / "environ")).find(wanted) !=
            std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

void KillAllWith(const std::string& entry) {
    for (const pid_t pid : ProcessesWith(entry)) {
        ::kill(pid, SIGKILL);
    }
}

}  // namespace velmora::test
