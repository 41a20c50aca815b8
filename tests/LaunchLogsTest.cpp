/*
 * Checks how launch logs are named and cleared out. The tests write a name as an empty file before
 * asking for the next one, because the next name depends on what the folder already holds. Names
 * carry a time stamp and, for further starts in one millisecond, a number; pruning has to go by
 * both to tell which logs of a kind are newest.
 */
#include "storage/LaunchLogs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestFolder.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

TEST(LaunchLogsTest, StartsAtTheSameMomentGetLogsOfTheirOwnThatSortByTime) {
    TestFolder folder;
    const auto now = std::chrono::system_clock::now();
    const fs::path first = NewLaunchLog(folder.path(), "server", now);
    folder.write(first.filename().string(), "");
    const fs::path second = NewLaunchLog(folder.path(), "server", now);
    folder.write(second.filename().string(), "");
    const fs::path later = NewLaunchLog(folder.path(), "server", now + std::chrono::seconds(1));
    EXPECT_EQ(first.parent_path(), folder.path());
    EXPECT_NE(first, second);
    EXPECT_LT(first.filename(), second.filename());
    EXPECT_LT(second.filename(), later.filename());
    // A stamp such as 2020-01-01_00-00-00-000 takes 23 characters and ".log" takes 4. The first
    // name of a millisecond has no number, so nothing else adds to the length.
    EXPECT_EQ(first.filename().string().size(), std::string("server-").size() + 23 + 4)
        << first.filename();
    EXPECT_EQ(first.filename().string().find_first_of(":\\/ "), std::string::npos)
        << "a name every file system takes";
}

TEST(LaunchLogsTest, PruningKeepsTheNewestOfTheKindAndLeavesEverythingElse) {
    TestFolder folder;
    const auto start = std::chrono::system_clock::now();
    std::vector<std::string> servers;
    for (int i = 0; i < 5; ++i) {
        const fs::path log = NewLaunchLog(folder.path(), "server", start + std::chrono::hours(i));
        folder.write(log.filename().string(), "");
        servers.push_back(log.filename().string());
    }
    const fs::path client = NewLaunchLog(folder.path(), "client", start);
    folder.write(client.filename().string(), "");
    // Near misses that pruning must not count or delete: no stamp, a word in its place, another
    // extension, and a kind that merely begins with "server".
    const std::string others[] = {"server.log", "server-notes.log", "server-2020.txt",
                                  "serverx-2020-01-01_00-00-00-000.log"};
    for (const auto& name : others) {
        folder.write(name, "the user's");
    }
    PruneLaunchLogs(folder.path(), "server", 2);
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert({servers[3], servers[4], client.filename().string()});
    EXPECT_EQ(FileNames(folder.path()), expected);
    PruneLaunchLogs(folder.path(), "server", 5);
    EXPECT_EQ(FileNames(folder.path()), expected) << "fewer than kept: nothing goes";
    PruneLaunchLogs(folder / "missing", "server", 0);  // no folder yet: nothing to do
}

// Twelve starts in one millisecond: "_10" is newer than "_9", though it sorts before it as text.
TEST(LaunchLogsTest, PruningKeepsTheNewestOfStartsInOneMillisecondByTheirNumbers) {
    TestFolder folder;
    const auto now = std::chrono::system_clock::now();
    std::vector<std::string> logs;
    for (int i = 0; i < 12; ++i) {
        const fs::path log = NewLaunchLog(folder.path(), "client", now);
        folder.write(log.filename().string(), "");
        logs.push_back(log.filename().string());
    }
    EXPECT_NE(logs[11].find("_12.log"), std::string::npos) << logs[11];
    // Sorted as text, "_10" to "_12" come before "_2", and the three kept would be "_7", "_8" and
    // "_9".
    PruneLaunchLogs(folder.path(), "client", 3);
    EXPECT_EQ(FileNames(folder.path()), (std::set<std::string>{logs[9], logs[10], logs[11]}));
    // A start after the pruning, in the same millisecond, comes after them: not in the place of
    // a log that was pruned.
    const fs::path next = NewLaunchLog(folder.path(), "client", now);
    // Cutting at the length of the first name without its ".log" leaves what follows the stamp.
    // The lower names are free again, but numbering goes on from the highest one left, 12.
    EXPECT_EQ(next.filename().string().substr(logs[0].size() - 4), "_13.log") << next;
}

}  // namespace
}  // namespace velmora::test
