/*
 * Exercises storing named server profiles, each as one ".ini" file in a "profiles" folder below
 * the folder passed in. The path runs from name check to file path, then through saving, raw file
 * bytes, reading back, listing and deleting. Every test works in temporary folders of its own, so
 * no state passes between tests. The last test, built outside Windows, repeats one overwriting
 * save and kills it at a later step each time round, to show that a reader finds a whole profile
 * wherever the save stopped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KillAtStep.h"
#include "TestFolder.h"
#include "platform/FileAccess.h"
#include "server/ServerProfiles.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora::server {
namespace {

// Names are judged as the bytes of a file name: separators, a drive prefix, outer blanks, a final
// dot and Windows device names are turned down. "nul.txt" fails because an extension does not free
// a device name, while "COM" without a digit and "console" pass.
TEST(ServerProfilesTest, AProfileNameIsAFileNameOfItsOwn) {
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {"Arena", true},
        {"\xC0\xF0\xE5\xED\xE0 2", true},  // "Арена 2" in code page 1251
        {"tdm.night", true},
        {"", false},
        {"..", false},
        {"../settings", false},
        {"sub\\name", false},
        {"sub/name", false},
        {"C:name", false},
        {" padded", false},
        {"padded ", false},
        {"dot.", false},
        {"a|b", false},
        {"what?", false},
        {std::string("a\tb"), false},
        {"CON", false},
        {"nul.txt", false},
        {"com7", false},
        {"COM", true},
        {"console", true},
        {std::string(65, 'x'), false},
    };
    test::TestFolder folder;
    for (const auto& each : cases) {
        // The check and the path builder must agree on each name: one that the check turns down
        // makes ProfileFile throw, so a caller that skips the check still gets no path outside the
        // folder.
        EXPECT_EQ(IsProfileName(each.name), each.taken) << each.name;
        if (each.taken) {
            // Comparing the parent shows that the name adds exactly one path component.
            EXPECT_EQ(ProfileFile(folder.path(), each.name).parent_path(),
                      folder.path() / "profiles");
        } else {
            EXPECT_THROW(ProfileFile(folder.path(), each.name), NameOutsideFolderError)
                << each.name;
        }
    }
}

TEST(ServerProfilesTest, AProfileReadsBackAndOnlyProfilesAreListed) {
    test::TestFolder folder;
    EXPECT_TRUE(ProfileNames(folder.path()).empty()) << "no folder yet";
    // mp_pool stands twice on purpose: the map list is an ordered rotation, so a repeat must
    // survive the round trip.
    const ServerProfile profile{{{"ServerName", "\xC0\xF0\xE5\xED\xE0"},
                                 {"SrvPassword", "{protected}abc"},
                                 {"GameMode", "2"},
                                 {"RestartTimes", "05:00, 17:00"}},
                                {"mp_pool", "mp_agroprom", "mp_pool"},
                                "2000",
                                "20",
                                "on"};
    SaveProfile(folder.path(), "\xC0\xF0\xE5\xED\xE0 2", profile);
    // A profile with nothing set still makes a file, and reads back equal to a default one.
    SaveProfile(folder.path(), "Night", {});
    EXPECT_EQ(LoadProfile(folder.path(), "\xC0\xF0\xE5\xED\xE0 2"), profile);
    EXPECT_EQ(LoadProfile(folder.path(), "Night"), ServerProfile());
    // A failed read gives an empty string here, so both searches below would fail instead of
    // passing unnoticed.
    std::error_code unread;
    const std::string bytes =
        platform::ReadFileBytes(ProfileFile(folder.path(), "\xC0\xF0\xE5\xED\xE0 2"), unread)
            .value_or("");
    EXPECT_NE(bytes.find("[GameSettings]\r\nServerName=\xC0\xF0\xE5\xED\xE0\r\n"),
              std::string::npos)
        << "the settings file's format and code page: " << bytes;
    // Map keys count from 1 in list order, and the repeated map gets a number of its own, Map3.
    EXPECT_NE(bytes.find("[Maps]\r\nMap1=mp_pool\r\nMap2=mp_agroprom\r\nMap3=mp_pool\r\n"),
              std::string::npos)
        << bytes;

    // Three entries that a listing must skip: another extension, a folder whose name ends in .ini,
    // and a file whose name starts with a blank.
    folder.write("profiles/notes.txt", "not a profile");
    fs::create_directories(folder / "profiles" / "folder.ini");
    folder.write("profiles/ bad.ini", "a name no profile has");
    // Night was saved second but is listed first, so the order does not follow saving; byte 4E of
    // its N comes before C0.
    EXPECT_EQ(ProfileNames(folder.path()),
              (std::vector<std::string>{"Night", "\xC0\xF0\xE5\xED\xE0 2"}));

    // Keys of other tabs, unknown sections and a gap in the maps are passed over.
    const ServerProfile read = ReadProfile(
        "[GameSettings]\r\nServerPort=5445\r\nMaxPlayers=16\r\n[Maps]\r\nMap1=mp_bath\r\n"
        "Map3=mp_pool\r\n[Other]\r\nx=1\r\n");
    EXPECT_EQ(read.gameSettings,
              (std::vector<std::pair<std::string, std::string>>{{"MaxPlayers", "16"}}));
    // Map2 is missing, so the list ends after Map1; Map3 is not moved up into the gap.
    EXPECT_EQ(read.mapIds, std::vector<std::string>{"mp_bath"});

    DeleteProfile(folder.path(), "Night");
    EXPECT_EQ(ProfileNames(folder.path()), std::vector<std::string>{"\xC0\xF0\xE5\xED\xE0 2"});
    DeleteProfile(folder.path(), "Night");  // gone already: no error
    // Loading a missing profile is an error, unlike deleting one, so it cannot be mistaken for an
    // empty profile.
    EXPECT_THROW(LoadProfile(folder.path(), "Night"), FileOpenError);
}

#ifndef _WIN32
// A save killed at any step leaves the old profile or the new one, whole, and nothing else.
TEST(ServerProfilesTest, ASaveKilledAtAnyStepLeavesTheOldProfileOrTheNew) {
    // The two profiles differ in settings, maps and a further field, so a mixture of them equals
    // neither.
    const ServerProfile before{{{"ServerName", "Old"}}, {"mp_bath"}, "", "", ""};
    const ServerProfile after{
        {{"ServerName", "New"}, {"MaxPlayers", "8"}}, {"mp_pool"}, "1000", "", ""};
    int killedAt = 0;
    // The loop has no fixed bound: it ends at the first step number that the save finishes without
    // reaching.
    for (int step = 1;; ++step) {
        // A new folder for each step keeps one killed save's leftovers out of the next run.
        test::TestFolder folder;
        SaveProfile(folder.path(), "Arena", before);
        const test::StepRun run =
            test::RunKilledAtStep(step, [&] { SaveProfile(folder.path(), "Arena", after); });
        // A failed run is told apart here from a finished one, which would otherwise both leave
        // the loop below.
        ASSERT_NE(run, test::StepRun::failed) << step;
        const ServerProfile found = LoadProfile(folder.path(), "Arena");
        EXPECT_TRUE(found == before || found == after) << "killed at step " << step;
        EXPECT_EQ(ProfileNames(folder.path()), std::vector<std::string>{"Arena"});
        // Besides the profile, at most what the killed write had begun, under the program's
        // temporary name, which a later save removes once it is stale.
        for (const auto& entry : fs::directory_iterator(folder / "profiles")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "Arena.ini" ||
                        (name.starts_with(".vlm-") && name.ends_with(".tmp")))
                << "killed at step " << step << ": " << name;
        }
        if (run != test::StepRun::killed) {
            EXPECT_EQ(found, after);
            break;
        }
        killedAt = step;
    }
    // Without at least one killed run the loop would have tested no interruption.
    EXPECT_GE(killedAt, 1);
}
#endif

}  // namespace
}  // namespace velmora::server
