#include "storage/LaunchLogs.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileAccess.h"

namespace fs = std::filesystem;

namespace velmora {

namespace {

constexpr std::string_view kExtension = ".log";
// "YYYY-MM-DD_hh-mm-ss-mmm", then an optional "_n" for the n-th start in the same millisecond.
constexpr std::size_t kTimeLength = 23;

// Whether the name is one of NewLaunchLog's for the kind.
bool IsLaunchLog(const std::string& name, std::string_view kind) {
    // For "server-2026-12-17_14-05-09-123.log" the prefix is 7 characters, the time 23 and the
    // extension 4, so 34 is the shortest length accepted. Testing it first keeps the index and
    // substr below in range.
    const std::size_t prefix = kind.size() + 1;
    if (name.size() < prefix + kTimeLength + kExtension.size() ||
        name.compare(0, kind.size(), kind) != 0 || name[kind.size()] != '-' ||
        !name.ends_with(kExtension)) {
        return false;
    }
    const std::string time = name.substr(prefix, name.size() - prefix - kExtension.size());
    // Positions 4, 7, 13, 16 and 19 hold "-", position 10 holds "_", and so does 23 when a counter
    // follows; digits are accepted anywhere. A longer kind that starts with this one fails here,
    // since its letters are not digits.
    for (std::size_t i = 0; i < time.size(); ++i) {
        const char c = time[i];
        const bool digit = c >= '0' && c <= '9';
        const bool separator =
            (i == 10 || i == kTimeLength)
                ? c == '_'
                : (i == 4 || i == 7 || i == 13 || i == 16 || i == 19) && c == '-';
        if (!digit && !separator) {
            return false;
        }
    }
    return true;
}

// How a log sorts among the others of its kind: by its time, then by its number within the
// millisecond, as a number ("_10" after "_9"). The name is one of IsLaunchLog's.
std::pair<std::string, long> SortKey(const std::string& name, std::string_view kind) {
    const std::size_t time = kind.size() + 1;
    const std::size_t number = time + kTimeLength + 1;
    const std::size_t end = name.size() - kExtension.size();
    return {
        name.substr(time, kTimeLength),
        number < end ? std::stol(name.substr(number, std::min<std::size_t>(end - number, 9))) : 1};
}

std::string TimeText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // The remainder is negative for a time before 1970; 1000 is added when printing, so -1 becomes
    // 999.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() %
        1000;
    // In UTC: a local clock that goes back (summer time ending) would make later names sort
    // first, and the pruning then take the newest logs.
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d-%03d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds));
    return text;
}

}  // namespace

// After every log of the same millisecond there is, not in the first free place: pruning removes
// the oldest, and a name given again would sort before the logs that came after it.
fs::path NewLaunchLog(const fs::path& folder, std::string_view kind,
                      std::chrono::system_clock::time_point time) {
    const std::string timeText = TimeText(time);
    const std::string stem = std::string(kind) + "-" + timeText;
    long last = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = platform::DisplayPath(it->path().filename());
        if (IsLaunchLog(name, kind)) {
            const auto [logTime, number] = SortKey(name, kind);
            if (logTime == timeText) {
                last = std::max(last, number);
            }
        }
    }
    const auto named = [&](long number) {
        return folder / (number <= 1
                             ? stem + std::string(kExtension)
                             : stem + "_" + std::to_string(number) + std::string(kExtension));
    };
    fs::path log = named(last + 1);
    for (long n = last + 2; fs::exists(fs::symlink_status(log, ec)); ++n) {
        log = named(n);
    }
    return log;
}

void PruneLaunchLogs(const fs::path& folder, std::string_view kind, int keep) {
    std::vector<std::pair<std::pair<std::string, long>, fs::path>> logs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = platform::DisplayPath(it->path().filename());
        if (IsLaunchLog(name, kind)) {
            logs.emplace_back(SortKey(name, kind), it->path());
        }
    }
    if (static_cast<int>(logs.size()) <= keep) {
        return;
    }
    std::sort(logs.begin(), logs.end());
    for (std::size_t i = 0; i + static_cast<std::size_t>(std::max(keep, 0)) < logs.size(); ++i) {
        std::error_code ignored;
        fs::remove(logs[i].second, ignored);
    }
}

}  // namespace velmora
