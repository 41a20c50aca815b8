/*
 * Checks the text file helpers: splitting and searching text, editing a file by line number, and
 * copying a file with its date. The pure text functions run through tables of cases, while the
 * file functions work in a fresh temporary folder and are judged by the exact bytes left on disk.
 * Line numbers count from zero, and -1 means that nothing was found. The later tests cover
 * failures, where the error type matters and the files must stay as they were.
 */
#include "storage/TextFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TestFolder.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::MakeReadOnly;
using test::ReadBytes;
using test::TestFolder;

struct SplitCase {
    std::string bytes;
    Lines lines;
};

// A break ends a line and doesn't open a new one, so "one\r\ntwo\r\n" gives two lines, and two
// breaks alone give two empty ones. The case with the zero byte passes its length, 9, because a
// plain C string would end at that byte and hide what follows.
TEST(TextFileTest, SplitsAtEveryKindOfLineBreakAndStopsAtZeroByte) {
    const SplitCase cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\rthree\r\nfour", {"one", "two", "three", "four"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},                // LF then a lone CR: two breaks
        {std::string("ab\0cd\r\nef", 9), {"ab"}},  // a zero byte ends the text
        {"\xCA\xE0\xF0\xF2\xE0=\xC0\r\n", {"\xCA\xE0\xF0\xF2\xE0=\xC0"}},  // 1251 bytes untouched
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.bytes), c.lines) << "bytes: " << c.bytes;
    }
}

// Without a match, the text before is the whole text and the text after is empty. An empty marker
// counts as no match. With several matches the first decides, so "a:b:c" splits into "a" and
// "b:c".
TEST(TextFileTest, TextBeforeAndAfterSplitAtTheFirstMarker) {
    struct Case {
        std::string marker, text, before, after;
    };
    const Case cases[] = {
        {":", "host:5445", "host", "5445"},
        {":", "host", "host", ""},
        {":", ":5445", "", "5445"},
        {":", "a:b:c", "a", "b:c"},
        {"", "host:5445", "host:5445", ""},
        {"sv_addmap ", "sv_addmap mp_agroprom/ver=1.0", "", "mp_agroprom/ver=1.0"},
        {"/ver=1.0", "mp_agroprom/ver=1.0", "mp_agroprom", ""},
        {"Key=", "  Key=Text = more  ", "  ", "Text = more  "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBefore(c.marker, c.text), c.before) << c.marker << " in " << c.text;
        EXPECT_EQ(TextAfter(c.marker, c.text), c.after) << c.marker << " in " << c.text;
    }
}

TEST(TextFileTest, CountCharIgnoresTextsOfBlanksOnly) {
    EXPECT_EQ(CountChar("", ':'), 0);
    EXPECT_EQ(CountChar("   \t ", ' '), 0);
    EXPECT_EQ(CountChar("host:5445", ':'), 1);
    EXPECT_EQ(CountChar("  a:b:c  ", ':'), 2);
    EXPECT_EQ(CountChar(" a b ", ' '), 3);  // blanks at the ends still count once the text has more
}

TEST(TextFileTest, FindLineContainingReturnsTheLastMatchCaseSensitively) {
    TestFolder folder;
    const auto file =
        folder.write("log.txt", "a\r\nC:\\G\\x.bat\r\nfoo\r\nbar\r\nC:\\G\\x.bat.old\r\nz");
    EXPECT_EQ(FindLineContaining(file, "C:\\G\\x.bat"), 4);
    EXPECT_EQ(FindLineContaining(file, "foo"), 2);
    EXPECT_EQ(FindLineContaining(file, "c:\\g\\x.bat"), -1);
    EXPECT_EQ(FindLineContaining(file, ""), -1);
    EXPECT_EQ(FindLineContaining(folder.write("empty.txt", ""), "a"), -1);
}

// The marker may stand anywhere in the line, so the line starting with ";" matches as well and,
// being last, supplies "300" in place of "500". A marker that isn't there gives an empty value and
// no error.
TEST(TextFileTest, FindValueInFileTakesTheLastLineWithTheMarker) {
    TestFolder folder;
    const auto file = folder.write(
        "sv_user.ltx", "sv_max_ping_limit 500\r\nother 1\r\n;sv_max_ping_limit 300\r\n");
    EXPECT_EQ(FindValueInFile(file, "sv_max_ping_limit "), "300");
    EXPECT_EQ(FindValueInFile(file, "mm_net_con_spectator "), "");
}

// The whole file is rewritten, so the bare LF after "first" becomes CR LF and the unfinished
// "second" gets its own break. An empty file gains no blank line before the new one.
TEST(TextFileTest, AppendLineEndsEveryLineWithCrLf) {
    TestFolder folder;
    const auto file = folder.write("log.txt", "first\nsecond");
    AppendLine(file, "third");
    EXPECT_EQ(ReadBytes(file), "first\r\nsecond\r\nthird\r\n");

    const auto empty = folder.write("empty.txt", "");
    AppendLine(empty, "only");
    EXPECT_EQ(ReadBytes(empty), "only\r\n");
}

TEST(TextFileTest, ReplaceAndDeleteChangeOnlyTheirLine) {
    TestFolder folder;
    const auto file = folder.write("f.ltx", "one\r\ntwo\r\nthree\r\n");
    ReplaceLine(file, "TWO", 1);
    EXPECT_EQ(ReadBytes(file), "one\r\nTWO\r\nthree\r\n");
    DeleteLine(file, 0);
    EXPECT_EQ(ReadBytes(file), "TWO\r\nthree\r\n");

    const auto single = folder.write("single.txt", "only\r\n");
    DeleteLine(single, 0);
    // Removing the last remaining line leaves zero bytes, not a lone line break.
    EXPECT_EQ(fs::file_size(single), 0u);
}

TEST(TextFileTest, LoadLinesKeepsWhatTheListHeld) {
    TestFolder folder;
    // Loading appends to the list. A caller that wants just the file's lines has to pass an empty
    // one.
    Lines lines = {"kept"};
    LoadLines(folder.write("f.txt", "a\r\nb"), lines);
    EXPECT_EQ(lines, (Lines{"kept", "a", "b"}));
}

// A size of 0 means an empty file, while -1 covers both a missing path and a folder, so callers
// can tell the two apart without catching anything.
TEST(TextFileTest, FileSizeOfNeverFails) {
    TestFolder folder;
    EXPECT_EQ(FileSizeOf(folder.write("empty.txt", "")), 0);
    EXPECT_EQ(FileSizeOf(folder.write("five.txt", "12345")), 5);
    EXPECT_EQ(FileSizeOf(folder / "missing.txt"), -1);
    EXPECT_EQ(FileSizeOf(folder.path()), -1);
}

TEST(TextFileTest, AMissingFileFailsWithItsNameAndIsNeverCreated) {
    TestFolder folder;
    const auto missing = folder / "missing.txt";
    Lines lines;
    // Reading and writing operations share the same rule, so they are wrapped in one type and run
    // through the same checks.
    const std::function<void()> operations[] = {
        [&] { AppendLine(missing, "x"); },      [&] { LoadLines(missing, lines); },
        [&] { FindValueInFile(missing, "x"); }, [&] { FindLineContaining(missing, "x"); },
        [&] { ReplaceLine(missing, "x", 0); },  [&] { DeleteLine(missing, 0); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            // Reached when the operation returned normally. An exception of another type isn't
            // caught below and fails the test as well.
            ADD_FAILURE() << "no error for a missing file";
        } catch (const FileOpenError& error) {
            EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos)
                << error.what();
        }
        // Checked after each operation, because opening a file for writing could create it and let
        // the next operation succeed.
        EXPECT_FALSE(fs::exists(missing));
    }
}

TEST(TextFileTest, AnIndexOutsideTheLinesFailsWithTheIndexAndWritesNothing) {
    TestFolder folder;
    const std::string content = "one\n";  // no CR: a rewrite would show
    const auto file = folder.write("f.txt", content);
    // With one line, index 0 is the sole valid one. The three values are the first past the end, a
    // negative one and the largest 32-bit number, where adding 1 to the index would overflow.
    for (const std::int32_t index : {1, -1, 2147483647}) {
        try {
            ReplaceLine(file, "x", index);
            ADD_FAILURE() << "no error for index " << index;
        } catch (const ListIndexError& error) {
            EXPECT_STREQ(error.what(),
                         ("List index out of bounds (" + std::to_string(index) + ")").c_str());
        }
        EXPECT_THROW(DeleteLine(file, index), ListIndexError);
        // The index has to be checked before writing: a rewrite would turn the bare LF into CR LF
        // even if the line itself stayed the same.
        EXPECT_EQ(ReadBytes(file), content);
    }
    EXPECT_THROW(DeleteLine(folder.write("empty.txt", ""), 0), ListIndexError);
}

TEST(TextFileTest, AReadOnlyFileFailsToBeWrittenAndKeepsItsContent) {
    TestFolder folder;
    const std::string content = "one\ntwo\n";
    const auto file = folder.write("f.txt", content);
    MakeReadOnly(file);
    // Reading the file still works, so the failure comes at the writing step and has a different
    // type from that of a missing file.
    EXPECT_THROW(AppendLine(file, "x"), FileCreateError);
    EXPECT_THROW(ReplaceLine(file, "x", 0), FileCreateError);
    EXPECT_THROW(DeleteLine(file, 1), FileCreateError);
    EXPECT_EQ(ReadBytes(file), content);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "a failed write leaves no stray file beside the original";
}

TEST(TextFileTest, CopyFileKeepDateCopiesBytesAndTheEvenSecond) {
    TestFolder folder;
    // The length is given because the text contains a zero byte, and all six bytes must be copied.
    const std::string source_bytes("ab\0\xFF\r\n", 6);
    const auto source = folder.write("fsgame.ltx", source_bytes);
    // Thirty hours in the past keeps the source's date well away from the time of the copy, so a
    // destination that just got the current time would fail the first comparison.
    const auto stamp =
        fs::file_time_type::clock::now() - std::chrono::hours(30) + std::chrono::milliseconds(1700);
    fs::last_write_time(source, stamp);
    // Longer than the source, so bytes left over from the old content would show in the
    // comparison.
    const auto destination = folder.write("copy.ltx", "a much longer destination that was here");

    CopyFileKeepDate(source, destination);

    EXPECT_EQ(ReadBytes(destination), source_bytes);
    const auto copied = fs::last_write_time(destination);
    // The date is rounded down to an even second, so it is never later than the source's and loses
    // less than two seconds: 13.7 s becomes 12 s, a loss of 1.7 s.
    EXPECT_LE(copied, stamp);
    EXPECT_LT(stamp - copied, std::chrono::seconds(2));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(copied).time_since_epoch());
    EXPECT_EQ(seconds.count() % 2, 0);
    // Converting the whole seconds back must give the same time, which proves that no fraction of
    // a second is left.
    EXPECT_EQ(copied, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(seconds)));
}

TEST(TextFileTest, CopyFileKeepDateFailuresLeaveTheOtherFileAlone) {
    TestFolder folder;
    const auto destination = folder.write("copy.ltx", "old");
    // The source must be opened before the destination is touched, or the old content would be
    // lost with nothing to replace it.
    EXPECT_THROW(CopyFileKeepDate(folder / "missing.ltx", destination), FileOpenError);
    EXPECT_EQ(ReadBytes(destination), "old");

    const auto source = folder.write("fsgame.ltx", "new");
    // The destination's folder isn't created on demand, so the failure is reported as one of
    // creating the file.
    EXPECT_THROW(CopyFileKeepDate(source, folder / "no-such-folder" / "copy.ltx"), FileCreateError);
    EXPECT_EQ(ReadBytes(source), "new");
}

}  // namespace
}  // namespace velmora
