// The folder only this user can enter and the check of who is at the other end of a local
// socket: what keeps other users from posing as a running launcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TestFolder.h"
#include "platform/UserSession.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

#ifndef _WIN32

// Sets an environment variable for the test's duration.
class ScopedVariable {
public:
    // The old value is copied into a string before setenv runs, because the storage getenv points
    // to may change with that call. A variable that was not set leaves old_ empty, which is not
    // the same as one set to an empty string.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Puts back an old value even when it was the empty string, and unsets the name only if it did
    // not exist before.
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Uses lstat so that a link is judged as itself and not as the folder it leads to. The mask drops
// the file type and keeps the permission bits. If nothing is there, the zeroed struct gives 0,
// which fails a comparison with 0700.
mode_t Mode(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(UserSessionTest, ThePrivateFolderIsOneNobodyElseCanEnterOrPlant) {
    TestFolder folder;
    const ScopedVariable state("XDG_STATE_HOME", (folder / "state").string());
    fs::create_directory(folder / "tmp");
    const ScopedVariable temporary("TMPDIR", (folder / "tmp").string());
    // The name ends in the effective user id, for example velmora-1000 for user 1000.
    const fs::path shared = folder / "tmp" / ("velmora-" + std::to_string(::geteuid()));
    std::error_code error;

    fs::create_directory(folder / "runtime");
    // What create_directory grants depends on the process's umask, so the mode is set explicitly.
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    {
        // The inner block restores the variable before the refused cases set their own value.
        const ScopedVariable runtime("XDG_RUNTIME_DIR", (folder / "runtime").string());
        // The test does not make this "velmora" folder, so the call has to create it as well as
        // name it.
        EXPECT_EQ(platform::PrivateRunFolder(error), folder / "runtime" / "velmora");
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(Mode(folder / "runtime" / "velmora"), 0700);
    }
    struct Case {
        const char* what;
        fs::path runtime;
    };
    fs::create_directory(folder / "open");
    fs::permissions(folder / "open", fs::perms::all);
    fs::create_directory(folder / "planted");
    fs::permissions(folder / "planted", fs::perms::owner_all);
    fs::create_directory(folder / "elsewhere");
    // The folder around the link is itself acceptable (0700, own user), so the link is the only
    // ground for refusing it.
    fs::create_directory_symlink(folder / "elsewhere", folder / "planted" / "velmora");
    const Case refused[] = {
        {"a runtime folder that others may enter", folder / "open"},
        {"a link in place of the folder", folder / "planted"},
        {"a runtime folder that is not there", folder / "missing"},
    };
    // Nothing in the test creates the shared folder before this loop. The call has to make it, and
    // later rounds must accept the one that is already there.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime.string());
        EXPECT_EQ(platform::PrivateRunFolder(error), shared);
        // Passing over one place is no error as long as a later one can be used.
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(Mode(shared), 0700);
    }

    // A folder of this user's that others could enter is closed; one that is a link is passed
    // over for the state folder, and a link there too leaves none.
    const ScopedVariable noRuntime("XDG_RUNTIME_DIR", "");
    // The mode is now 0777, so the 0700 read below can only come from the call tightening the
    // folder.
    fs::permissions(shared, fs::perms::all);
    EXPECT_EQ(platform::PrivateRunFolder(error), shared);
    EXPECT_EQ(Mode(shared), 0700);
    // remove deletes a folder only when it is empty, and the name has to be free before a link can
    // take it.
    fs::remove(shared);
    fs::create_directory_symlink(folder / "elsewhere", shared);
    const fs::path fallback = folder / "state" / "velmora" / "run";
    // The test never makes the "state" folder, so the whole chain state/velmora/run has to be
    // created by the call.
    EXPECT_EQ(platform::PrivateRunFolder(error), fallback);
    EXPECT_EQ(Mode(fallback), 0700);
    fs::remove(fallback);
    fs::create_directory_symlink(folder / "elsewhere", fallback);
    // With no runtime folder and links at both other places, the result is an empty path with the
    // error set; a caller has to check for it.
    EXPECT_EQ(platform::PrivateRunFolder(error), fs::path());
    EXPECT_TRUE(error);
}

TEST(UserSessionTest, AFolderOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a folder that belongs to someone else";
    }
    TestFolder folder;
    const ScopedVariable state("XDG_STATE_HOME", (folder / "state").string());
    fs::create_directory(folder / "tmp");
    const ScopedVariable temporary("TMPDIR", (folder / "tmp").string());
    const fs::path shared = folder / "tmp" / ("velmora-" + std::to_string(::geteuid()));
    fs::create_directory(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    // Both planted folders have mode 0700, so their owner is the only reason left to refuse them.
    for (const fs::path& planted : {folder / "runtime" / "velmora", shared}) {
        fs::create_directory(planted);
        fs::permissions(planted, fs::perms::owner_all);
        // Without the foreign owner the expectation below would prove nothing, so a failure stops
        // the test here.
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    }
    const ScopedVariable runtime("XDG_RUNTIME_DIR", (folder / "runtime").string());
    std::error_code error;
    EXPECT_EQ(platform::PrivateRunFolder(error), folder / "state" / "velmora" / "run");
}

// A socket connected to this process itself is this user's; one whose other end runs as another
// user is not, on either end.
TEST(UserSessionTest, TheOtherEndOfASocketIsThisUsersOnlyWhenItRunsAsThisUser) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The flag is true for the end that connected and false for the end that accepted, as in the
    // second half of this test. In a pair this process holds both ends, so either answer is yes.
    EXPECT_TRUE(platform::OtherEndIsThisUser(pair[0], true));
    EXPECT_TRUE(platform::OtherEndIsThisUser(pair[1], false));
    ::close(pair[0]);
    ::close(pair[1]);
    // A descriptor that cannot be queried must count as a stranger.
    EXPECT_FALSE(platform::OtherEndIsThisUser(-1, true)) << "not a socket";

    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    TestFolder folder;
    // The child gives up root and still has to pass through this folder and write to the socket
    // file, hence the open modes on both.
    fs::permissions(folder.path(), fs::perms::all);
    const std::string path = (folder / "point").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy adds no terminating null. The address starts zeroed and the last byte is never written,
    // so the path stays terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(path.c_str(), 0777);
    // Listening before the fork lets the child connect at once, even if the parent has not reached
    // accept.
    ASSERT_EQ(::listen(listener, 1), 0);
    const pid_t child = ::fork();
    // The group is dropped first, because after setuid the process may no longer change it. The
    // child leaves only through _exit, so the folder's cleanup and the test reporting run in the
    // parent alone. Its exit codes are 100 for identity, 101 for connecting, 1 for a wrong answer
    // and 0 for the right one.
    if (child == 0) {
        // As "nobody": the listener, which runs as root, is not this user.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(100);
        }
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(101);
        }
        const bool same = platform::OtherEndIsThisUser(socket, true);
        char done = 0;
        // Blocks until the parent closes its end, so the child is still connected while the parent
        // asks about it.
        [[maybe_unused]] const auto got = ::read(socket, &done, 1);
        ::_exit(same ? 1 : 0);
    }
    // A child that fails before it connects must not leave the test waiting.
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10000), 1) << "the child never connected";
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(platform::OtherEndIsThisUser(accepted, false));
    ::close(accepted);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code means something only if the child exited by itself and was not ended by a
    // signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child took root's listener for its own user's";
    ::close(listener);
}

#else

// Both ends of a pipe that this process made are this user's; a handle that is no pipe is not.
TEST(UserSessionTest, TheEndsOfAPipeOfThisUserAreThisUsers) {
    // The process id keeps test runs that overlap from meeting on the same pipe name.
    const std::wstring name =
        L"\\\\.\\pipe\\velmora-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // A client may open the pipe as soon as its instance exists; the server need not be waiting
    // for it.
    HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(platform::OtherEndIsThisUser(reinterpret_cast<std::intptr_t>(client), true));
    EXPECT_TRUE(platform::OtherEndIsThisUser(reinterpret_cast<std::intptr_t>(server), false));
    CloseHandle(client);
    CloseHandle(server);
    // An event is a valid handle, so this tests the kind of handle and not just a bad value.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(platform::OtherEndIsThisUser(reinterpret_cast<std::intptr_t>(event), true));
    CloseHandle(event);
}

#endif

TEST(UserSessionTest, TheSessionTagIsFitForANameAndSteady) {
    const std::string tag = platform::UserSessionTag();
    EXPECT_FALSE(tag.empty());
    // Two calls have to agree, since a tag that changed could not be used to find the same session
    // again.
    EXPECT_EQ(tag, platform::UserSessionTag());
    EXPECT_EQ(tag.find_first_of("/\\:\r\n"), std::string::npos) << tag;
    std::error_code error;
    // No variable is replaced here, so the folder is the one for the environment the tests run in.
    const fs::path folder = platform::PrivateRunFolder(error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
}

}  // namespace
}  // namespace velmora::test
