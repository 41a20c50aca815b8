#include "platform/FileAccess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <random>
#include <set>

#include "TestFolder.h"
#include "storage/Errors.h"
#include "storage/IniFile.h"
#include "storage/TextFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace velmora::platform {
namespace {

using test::FileNames;
using test::ReadBytes;
using test::TestFolder;

TEST(FileAccessTest, OlderTemporariesOfTheSameFileGoWithItsNextWrite) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[A]\r\nk=1\r\n");
    folder.write("velmora.ini.3312-99812-0.tmp", "left by a kill");
    folder.write("velmora.ini.bak.tmp", "the user's");
    folder.write("log.txt.1-2-3.tmp", "another file's");
    IniWriteString(file, "A", "k", "2");
    EXPECT_EQ(FileNames(folder.path()),
              (std::set<std::string>{"velmora.ini", "velmora.ini.bak.tmp", "log.txt.1-2-3.tmp"}));
}

#ifndef _WIN32

TEST(FileAccessTest, ANameNearTheLengthLimitCanStillBeReplaced) {
    TestFolder folder;
    const std::string name = std::string(250, 'n') + ".ini";
    const auto file = folder.write(name, "[A]\r\n");
    IniWriteString(file, "A", "k", "v");
    EXPECT_EQ(IniReadString(file, "A", "k", ""), "v");
    CopyFileKeepDate(file, folder / (std::string(250, 'c') + ".ltx"));
    EXPECT_EQ(ReadBytes(folder / (std::string(250, 'c') + ".ltx")), ReadBytes(file));
}

// A pipe or a device in place of one of the program's files would otherwise hold the program
// for ever, waiting for a writer.
TEST(FileAccessTest, FilesThatAreNotRegularFilesAreRefusedAtOnce) {
    TestFolder folder;
    const auto pipe = folder / "log.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ::alarm(60);  // a regression hangs; end it instead of the whole run
    Lines lines;
    try {
        LoadLines(pipe, lines);
        ADD_FAILURE() << "a pipe was read";
    } catch (const FileOpenError& error) {
        EXPECT_NE(std::string(error.what()).find("Not a regular file"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(AppendLine(pipe, "x"), FileOpenError);
    EXPECT_THROW(CopyFileKeepDate(pipe, folder / "copy"), FileOpenError);
    EXPECT_THROW(CopyFileKeepDate(folder.write("source", "x"), pipe), FileCreateError);
    EXPECT_EQ(FileSizeOf(pipe), -1);
    EXPECT_EQ(IniReadString(pipe, "A", "k", "default"), "default");
    EXPECT_THROW(IniWriteString(pipe, "A", "k", "v"), IniWriteError);
    EXPECT_THROW(IniDeleteKey(pipe, "A", "k"), IniWriteError);
    EXPECT_EQ(ReplaceFileBytes(pipe, "x"), make_error_code(FileAccessError::NotARegularFile));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_FALSE(MayWriteFile(pipe));
    ::alarm(0);
}

// Runs `body` in a child process as the unprivileged user "nobody"; its exit code comes back.
int RunAsNobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(100);
        }
        int code = 101;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileAccessTest, AFileThisUserMayNotWriteIsRefusedEvenInAFolderTheUserMayWrite) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file that belongs to someone else";
    }
    TestFolder folder;
    fs::permissions(folder.path(), fs::perms::all);  // anyone may add and rename files here
    const std::string content = "[A]\r\nk=1\r\n";
    const auto file = folder.write("velmora.ini", content);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    // Each refusal sets a bit; all four refused gives 15.
    const int refusals = RunAsNobody([&] {
        int bits = 0;
        try {
            IniWriteString(file, "A", "k", "2");
        } catch (const IniWriteError&) {
            bits |= 1;
        }
        try {
            ReplaceLine(file, "k=3", 1);
        } catch (const FileCreateError&) {
            bits |= 2;
        }
        try {
            IniDeleteKey(file, "A", "k");
        } catch (const IniWriteError&) {
            bits |= 4;
        }
        bits |= MayWriteFile(file) ? 0 : 8;
        return bits;
    });
    EXPECT_EQ(refusals, 15);
    EXPECT_EQ(ReadBytes(file), content);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "the file still belongs to its owner";
}

TEST(FileAccessTest, AnAdministratorsRewriteLeavesTheFileToItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to write a file that belongs to someone else";
    }
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[A]\r\nk=1\r\n");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ::chmod(file.c_str(), 0640);
    IniWriteString(file, "A", "k", "2");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(IniReadString(file, "A", "k", ""), "2");
}

// Kills a process that writes the file over and over, many times at random moments: the file is
// always either as it was or whole, and the next write clears away what the kills left.
TEST(FileAccessTest, AKilledWriteLeavesTheFileWholeAndTheNextWriteTidiesUp) {
    // Each write brings other bytes (a file that already holds them is not written at all), so
    // that every write of the loop below really replaces the file.
    struct Case {
        const char* name;
        std::function<void(const TestFolder&)> prepare;
        std::function<void(const TestFolder&, int)> write;
        std::function<bool(const TestFolder&)> whole;
    };
    const std::string big(1 << 21, 'x');
    const auto source = [&](int n) { return big + "\r\nend " + std::to_string(n % 3) + "\r\n"; };
    const Case cases[] = {
        {"settings",
         [&](const TestFolder& f) { f.write("velmora.ini", "[A]\r\nk=" + big + "0\r\n"); },
         [&](const TestFolder& f, int n) {
             IniWriteString(f / "velmora.ini", "A", "k", big + std::to_string(n % 10));
         },
         [&](const TestFolder& f) {
             const std::string bytes = ReadBytes(f / "velmora.ini");
             const std::string start = "[A]\r\nk=" + big;
             return bytes.size() == start.size() + 3 && bytes.starts_with(start) &&
                    std::isdigit(static_cast<unsigned char>(bytes[start.size()])) &&
                    bytes.ends_with("\r\n");
         }},
        {"copy",
         [&](const TestFolder& f) {
             for (int n = 0; n < 3; ++n) {
                 f.write("fsgame" + std::to_string(n) + ".ltx", source(n));
             }
         },
         [&](const TestFolder& f, int n) {
             CopyFileKeepDate(f / ("fsgame" + std::to_string(n % 3) + ".ltx"), f / "copy.ltx");
         },
         [&](const TestFolder& f) {
             if (!fs::exists(f / "copy.ltx")) {
                 return true;
             }
             const std::string bytes = ReadBytes(f / "copy.ltx");
             return bytes == source(0) || bytes == source(1) || bytes == source(2);
         }},
    };
    std::mt19937 random(12345);
    for (const auto& c : cases) {
        TestFolder folder;
        c.prepare(folder);
        const auto before = FileNames(folder.path());
        for (int round = 0; round < 40; ++round) {
            const pid_t child = ::fork();
            if (child == 0) {
                try {
                    for (int n = 1;; ++n) {
                        c.write(folder, n);
                    }
                } catch (...) {
                }
                ::_exit(1);
            }
            ::usleep(1000 + random() % 30000);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ASSERT_TRUE(c.whole(folder)) << c.name << ", round " << round;
        }
        // Whatever the children left, one of these writes changes the file and tidies up.
        c.write(folder, 11);
        c.write(folder, 12);
        EXPECT_TRUE(c.whole(folder)) << c.name;
        auto after = FileNames(folder.path());
        after.erase("copy.ltx");
        EXPECT_EQ(after, before) << c.name << ": no temporary is left beside the file";
    }
}

TEST(FileAccessTest, AFileThatAlreadyHoldsTheBytesIsLeftAlone) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[A]\r\nk=1\r\n");
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(file, longAgo);
    struct stat before {};
    ::stat(file.c_str(), &before);
    IniWriteString(file, "A", "k", "1");
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(fs::last_write_time(file), longAgo);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced by a new file";

    // Still written where more than the bytes is asked for: the owner's permissions alone, or a
    // time of its own.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_FALSE(platform::ReplaceFileBytes(file, "[A]\r\nk=1\r\n", {.ownerOnly = true}));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const auto then = longAgo - std::chrono::hours(1);
    ASSERT_FALSE(platform::ReplaceFileBytes(file, "[A]\r\nk=1\r\n", {.modified = then}));
    EXPECT_EQ(fs::last_write_time(file), then);

    // A read-only file that holds the bytes needs no writing, and is no failure: storing a value
    // that has not changed must not fail for a settings file the user made read-only. Other bytes
    // are refused.
    test::MakeReadOnly(file);
    EXPECT_FALSE(platform::ReplaceFileBytes(file, "[A]\r\nk=1\r\n"));
    EXPECT_NO_THROW(IniWriteString(file, "A", "k", "1"));
    EXPECT_TRUE(platform::ReplaceFileBytes(file, "[A]\r\nk=2\r\n"));
    EXPECT_THROW(IniWriteString(file, "A", "k", "2"), IniWriteError);
    EXPECT_EQ(ReadBytes(file), "[A]\r\nk=1\r\n");
}

#else

TEST(FileAccessTest, AFileAnotherProgramHoldsOpenIsWrittenInPlaceAndKeepsItsAttributes) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[A]\r\nk=1\r\n");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Another program with the file open for reading and writing, sharing both but not deletion,
    // as editors and the system's profile routines open it.
    HANDLE held =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    IniWriteString(file, "A", "k", "2");
    ReplaceLine(file, "k=3", 1);
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(file), "[A]\r\nk=3\r\n");
    EXPECT_EQ(FileNames(folder.path()), std::set<std::string>{"velmora.ini"});
    EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // Replaced as usual once nobody holds it, and still hidden.
    IniWriteString(file, "A", "k", "4");
    EXPECT_EQ(IniReadString(file, "A", "k", ""), "4");
    EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(FileAccessTest, AFileMarkedReadOnlyIsNeitherReplacedNorWrittenInPlace) {
    TestFolder folder;
    const auto file = folder.write("velmora.ini", "[A]\r\nk=1\r\n");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(IniWriteString(file, "A", "k", "2"), IniWriteError);
    EXPECT_NO_THROW(IniWriteString(file, "A", "k", "1")) << "nothing to write";
    EXPECT_FALSE(MayWriteFile(file));
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(file), "[A]\r\nk=1\r\n");
}

#endif

}  // namespace
}  // namespace velmora::platform

namespace velmora::platform {
namespace {

// What interrupted writes left, and only that: files of the program's temporary names that
// nobody has written for a minute.
TEST(FileAccessTest, StaleTemporariesOfTheProgramsOwnNamingAreRemoved) {
    test::TestFolder folder;
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* name;
        bool stale;
        bool removed;
    };
    const Case cases[] = {
        {".vlm-0123abcd-89abcdef.tmp", true, true},
        {".vlm-0123abcd-89abcdef.tmp.keep", true, false},
        {".vlm-4567ABCD-89abcdef.tmp", true, false},  // a name of its own on Windows too
        {".vlm-0123abcd-89abcde.tmp", true, false},
        {"velmora.ini", true, false},
        {"notes.tmp", true, false},
        {".vlm-00000000-11111111.tmp", false, false},  // being written now, by someone
    };
    for (const auto& c : cases) {
        const auto file = folder.write(c.name, "bytes");
        if (c.stale) {
            fs::last_write_time(file, hourAgo);
        }
    }
    fs::create_directory(folder / ".vlm-22222222-33333333.tmp");
#ifndef _WIN32
    fs::create_symlink(folder / "velmora.ini", folder / ".vlm-44444444-55555555.tmp");
#endif
    RemoveStaleTemporaries(folder.path());
    for (const auto& c : cases) {
        EXPECT_NE(fs::exists(folder / c.name), c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(folder / ".vlm-22222222-33333333.tmp")) << "only files";
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(folder / ".vlm-44444444-55555555.tmp")) << "never through a link";
#endif
    RemoveStaleTemporaries(folder / "missing");  // no folder: nothing to do
}

}  // namespace
}  // namespace velmora::platform
