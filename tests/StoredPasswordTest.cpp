/*
 * Checks that passwords survive being protected and read back, and that what can't be read is
 * reported through a flag and an empty text, not an exception. Each test gives SystemPlatform a
 * key path in its own temporary folder, so no test shares a key. On POSIX the first protected
 * password creates the key file there, which is why some tests protect a throwaway value first.
 */
#include "storage/StoredPassword.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "TestFolder.h"
#include "platform/SystemPlatform.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::TestFolder;

TEST(StoredPasswordTest, RoundTripsProtectedAndNeverStoresThePlainText) {
    TestFolder folder;
    platform::SystemPlatform platform(folder / "config" / "velmora" / "secret.key");
    // The leading bytes are not ASCII, so the round trip must keep raw bytes and not assume UTF-8.
    const std::string plain = "\xEF\xE0\xF0\xEE\xEB\xFC secret";

    const std::string stored = ProtectPassword(platform, plain);
    EXPECT_TRUE(platform::IsProtectedSecret(stored));
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    EXPECT_NE(ProtectPassword(platform, plain), stored) << "each value has its own nonce";

    const ReadPassword read = UnprotectPassword(platform, stored);
    EXPECT_FALSE(read.unreadable);
    EXPECT_EQ(read.text, plain);

    // An empty password stays empty and gets no marker, so it can't be mistaken for a protected
    // one.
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
    // The file's mode must be exactly 0600. For the folder only the group and other bits are
    // checked, and its owner bits are left open.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(key.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);

    // A key that others can read is not trusted: nothing protected with it can be read back,
    // and nothing new is protected with it.
    const std::string stored = ProtectPassword(platform, "x");
    fs::permissions(key, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    EXPECT_TRUE(UnprotectPassword(platform, stored).unreadable);
    EXPECT_THROW(ProtectPassword(platform, "y"), std::runtime_error);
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
