#include "storage/StoredPassword.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "KillAtStep.h"
#include "TestFolder.h"
#include "platform/FileAccess.h"
#include "platform/SystemPlatform.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::TestFolder;

TEST(StoredPasswordTest, RoundTripsProtectedAndNeverStoresThePlainText) {
    TestFolder folder;
    platform::SystemPlatform platform(folder / "config" / "velmora" / "secret.key");
    const std::string plain = "\xEF\xE0\xF0\xEE\xEB\xFC secret";

    const std::string stored = ProtectPassword(platform, plain);
    EXPECT_TRUE(platform::IsProtectedSecret(stored));
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    EXPECT_NE(ProtectPassword(platform, plain), stored) << "each value has its own nonce";

    const ReadPassword read = UnprotectPassword(platform, stored);
    EXPECT_FALSE(read.unreadable);
    EXPECT_EQ(read.text, plain);

    EXPECT_EQ(ProtectPassword(platform, ""), "");
}

#ifndef _WIN32
// The key file is the POSIX side's own; Windows keeps its keys itself.
TEST(StoredPasswordTest, TheKeyFileIsReadableByItsOwnerOnly) {
    TestFolder folder;
    const fs::path key = folder / "config" / "velmora" / "secret.key";
    platform::SystemPlatform platform(key);
    ProtectPassword(platform, "x");
    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(key.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);

    // A key that others can read is not trusted: nothing protected with it can be read back,
    // and nothing new is protected with it.
    const std::string stored = ProtectPassword(platform, "x");
    fs::permissions(key, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    EXPECT_TRUE(UnprotectPassword(platform, stored).unreadable);
    EXPECT_THROW(ProtectPassword(platform, "y"), platform::SecretKeyRefused);
    EXPECT_EQ(platform.refusedSecretKeyFile(), key);
    EXPECT_FALSE(platform.takeReplacedSecretKeyFile()) << "refused, not replaced";
}

// A key file of the user's own that an interrupted run left empty or cut short holds no key, and
// nothing can have been protected with it: it is replaced, and said once. One longer than a key
// is no such leftover: it is refused as it is.
TEST(StoredPasswordTest, AnEmptyOrShortKeyFileIsReplacedAndSaidOnce) {
    for (const std::size_t size : {0, 5, 31}) {
        TestFolder folder;
        const fs::path key = folder.write("velmora/secret.key", std::string(size, 'k'));
        fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
        platform::SystemPlatform platform(key);
        EXPECT_FALSE(platform.refusedSecretKeyFile()) << size << " bytes: not refused";
        const std::string stored = ProtectPassword(platform, "secret");
        EXPECT_EQ(platform.takeReplacedSecretKeyFile(), key) << size;
        EXPECT_FALSE(platform.takeReplacedSecretKeyFile()) << "said once";
        EXPECT_EQ(fs::file_size(key), 32u);
        EXPECT_EQ(UnprotectPassword(platform, stored).text, "secret");
        ProtectPassword(platform, "again");
        EXPECT_FALSE(platform.takeReplacedSecretKeyFile());
    }
    TestFolder folder;
    const fs::path longer = folder.write("velmora/secret.key", std::string(40, 'k'));
    fs::permissions(longer, fs::perms::owner_read | fs::perms::owner_write);
    platform::SystemPlatform platform(longer);
    EXPECT_THROW(ProtectPassword(platform, "x"), platform::SecretKeyRefused);
    EXPECT_EQ(fs::file_size(longer), 40u);
}

// The key is made whole or not at all: killed at every step of its making, the key file is
// missing or whole, and the next protection works with it.
TEST(StoredPasswordTest, AKillWhileTheKeyIsMadeLeavesNoKeyFileOrAWholeOne) {
    int killedAt = 0;
    for (int step = 1;; ++step) {
        TestFolder folder;
        const fs::path key = folder / "velmora" / "secret.key";
        const test::StepRun run = test::RunKilledAtStep(step, [&] {
            platform::SystemPlatform platform(key);
            ProtectPassword(platform, "secret");
        });
        ASSERT_NE(run, test::StepRun::failed) << step;
        const bool killed = run == test::StepRun::killed;
        if (fs::exists(key)) {
            EXPECT_EQ(fs::file_size(key), 32u) << "killed at step " << step;
        }
        platform::SystemPlatform platform(key);
        EXPECT_EQ(UnprotectPassword(platform, ProtectPassword(platform, "x")).text, "x") << step;
        EXPECT_FALSE(platform.takeReplacedSecretKeyFile()) << "killed at step " << step;
        if (!killed) {
            break;
        }
        killedAt = step;
    }
    EXPECT_GE(killedAt, 2);
}

TEST(StoredPasswordTest, AValueProtectedWithAnotherKeyIsUnreadable) {
    TestFolder folder;
    platform::SystemPlatform mine(folder / "mine.key");
    platform::SystemPlatform theirs(folder / "theirs.key");
    // Makes mine.key exist, so that the value is refused because the keys differ and not because
    // there is no key.
    ProtectPassword(mine, "make my key");
    const ReadPassword read = UnprotectPassword(mine, ProtectPassword(theirs, "secret"));
    EXPECT_TRUE(read.unreadable);
    EXPECT_EQ(read.text, "");

    platform::SystemPlatform noKeyYet(folder / "none.key");
    EXPECT_TRUE(UnprotectPassword(noKeyYet, ProtectPassword(mine, "x")).unreadable);
    EXPECT_FALSE(fs::exists(folder / "none.key")) << "reading never makes a key";
}
#endif

TEST(StoredPasswordTest, PlainOldValuesAreReadAndDamagedOnesAreReportedUnreadable) {
    TestFolder folder;
    platform::SystemPlatform mine(folder / "mine.key");

    // Text without the marker is returned as it is, and here that works before any value has been
    // protected.
    const ReadPassword old = UnprotectPassword(mine, "plain old password");
    EXPECT_FALSE(old.unreadable);
    EXPECT_EQ(old.text, "plain old password");

    const struct {
        const char* name;
        std::string stored;
    } unreadable[] = {
        {"not base64", std::string(platform::kProtectedSecretMarker) + "!!!"},
        {"too short", std::string(platform::kProtectedSecretMarker) + "AAAA"},
    };
    // With a usable key in place, the damage itself is what makes the values unreadable.
    ProtectPassword(mine, "make my key");
    for (const auto& c : unreadable) {
        const ReadPassword read = UnprotectPassword(mine, c.stored);
        EXPECT_TRUE(read.unreadable) << c.name;
        EXPECT_EQ(read.text, "") << c.name;
    }
}

}  // namespace
}  // namespace velmora
