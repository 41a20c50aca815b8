/*
 * Checks that a list of map names survives the trip to a server's maprot_list.ltx and back. The
 * fixture builds a temporary game folder, a language file and an empty registry, log.txt. save()
 * turns names into ids and writes one line per map, while load() reads the lines and turns ids
 * into names again. The steps inside a test share these files, so each builds on what the step
 * before left on disk.
 */
#include "server/MapLists.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace velmora::server {
namespace {

using test::ReadBytes;
using test::TestFolder;

TEST(MapListsTest, ARotationLineNamesItsMapBetweenItsMarkers) {
    EXPECT_EQ(RotationLine("mp_pool"), "sv_addmap mp_pool/ver=1.0");
    struct Case {
        std::string line, id;
    };
    // The id runs from the "sv_addmap " marker to the first "/ver=1.0", or to the end of the line
    // if that is missing, so a doubled ending still gives mp_a. Without the opening marker there
    // is no id at all.
    const Case cases[] = {
        {"sv_addmap mp_agroprom/ver=1.0", "mp_agroprom"},
        {"  sv_addmap mp_a/ver=1.0/ver=1.0", "mp_a"},
        {"sv_addmap mp_b", "mp_b"},
        {"mp_c/ver=1.0", ""},
        {"", ""},
        {"sv_addmap /ver=1.0", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapIdOfRotationLine(c.line), c.id) << c.line;
    }
}

// A game folder with its server folder, a language with three maps, and an empty registry.
class RotationFileTest : public ::testing::Test {
protected:
    // The two sections mirror each other: saving needs the id of a name, loading the name of an
    // id. Only bin is made here, so the srv folder below it has to come from the code under test.
    RotationFileTest() {
        folder.write("lang.lang",
                     "[MapNameDB]\r\nmp_a=Alpha\r\nmp_b=Beta\r\nmp_c=Gamma\r\n"
                     "[MapNameLang]\r\nAlpha=mp_a\r\nBeta=mp_b\r\nGamma=mp_c\r\n");
        folder.write("log.txt", "");
        fs::create_directories(folder / "game" / "bin");
    }
    fs::path game() const { return folder / "game"; }
    fs::path rotation() const { return folder / "game" / "bin" / "srv" / "maprot_list.ltx"; }
    void save(const Lines& names) {
        SaveRotationMaps(game(), "srv", names, folder / "lang.lang", folder / "log.txt");
    }
    Lines load() {
        Lines names;
        LoadRotationMaps(game(), "srv", folder / "lang.lang", names);
        return names;
    }
    TestFolder folder;
};

TEST_F(RotationFileTest, TheFileIsKeptOnlyForTwoOrMoreMapsAndRecordedWhileItIsThere) {
    save({"Alpha"});
    EXPECT_FALSE(fs::exists(rotation())) << "one map has no rotation";
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "");
    EXPECT_TRUE(fs::is_directory(rotation().parent_path()));

    // A repeated map stays repeated and in place, since a rotation is a sequence and not a set.
    save({"Alpha", "Gamma", "Alpha"});
    EXPECT_EQ(ReadBytes(rotation()),
              "sv_addmap mp_a/ver=1.0\r\nsv_addmap mp_c/ver=1.0\r\nsv_addmap mp_a/ver=1.0\r\n");
    EXPECT_EQ(ReadBytes(folder / "log.txt"), rotation().string() + "\r\n");
    EXPECT_EQ(load(), (Lines{"Alpha", "Gamma", "Alpha"}));

    save({"Gamma", "Beta"});
    EXPECT_EQ(ReadBytes(folder / "log.txt"), rotation().string() + "\r\n") << "recorded once";

    save({"Beta"});
    EXPECT_FALSE(fs::exists(rotation()));
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "") << "its record goes with it";
    // With the file already deleted, saving an empty list has nothing to remove and must not fail.
    save({});
    EXPECT_FALSE(fs::exists(rotation()));
}

TEST_F(RotationFileTest, UnknownNamesAndIdsBecomeTheFallbackMap) {
    save({"Alpha", "Nowhere"});
    EXPECT_EQ(ReadBytes(rotation()), "sv_addmap mp_a/ver=1.0\r\nsv_addmap mp_agroprom/ver=1.0\r\n");
    // Written past save(), which could not produce such lines. Three lines still give three names:
    // the unknown id and the line without a marker each become mp_agroprom, shown as its id
    // because the language file has no name for it.
    folder.write("game/bin/srv/maprot_list.ltx",
                 "sv_addmap mp_xyz/ver=1.0\r\nnot a rotation line\r\nsv_addmap mp_b/ver=1.0\r\n");
    EXPECT_EQ(load(), (Lines{"mp_agroprom", "mp_agroprom", "Beta"}));
}

TEST_F(RotationFileTest, LoadingMakesWhatIsMissingAndAnEmptyFileGivesNothing) {
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(fs::file_size(rotation()), 0u) << "made empty";
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "") << "and not recorded";
    // Loading an empty file leaves the caller's list as it was instead of clearing it.
    Lines kept = {"kept"};
    LoadRotationMaps(game(), "srv", folder / "lang.lang", kept);
    EXPECT_EQ(kept, Lines{"kept"});
}

TEST_F(RotationFileTest, WithoutAGameFolderNothingIsWritten) {
    SaveRotationMaps({}, "srv", {"Alpha", "Beta"}, folder / "lang.lang", folder / "log.txt");
    EXPECT_FALSE(fs::exists(folder / "bin"));
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "");
}

TEST_F(RotationFileTest, FailuresStopWithTheFileError) {
    save({"Alpha", "Beta"});
    // Two maps would rewrite the file and one map would delete it; both paths meet the read-only
    // file and report the same error.
    test::MakeReadOnly(rotation());
    EXPECT_THROW(save({"Beta", "Alpha"}), FileCreateError);
    EXPECT_THROW(save({"Beta"}), FileCreateError) << "a read-only file is not deleted either";
    EXPECT_TRUE(fs::exists(rotation()));

    // Another server name is used because the read-only file of "srv" would fail first. Here the
    // rotation can be written, but recording it needs the registry, which is gone.
    fs::remove(folder / "log.txt");
    EXPECT_THROW(SaveRotationMaps(game(), "other", {"Alpha", "Beta"}, folder / "lang.lang",
                                  folder / "log.txt"),
                 FileOpenError);
    // The registry is still missing, yet the error is about the name: a server folder that climbs
    // out of bin is refused before the registry is opened.
    EXPECT_THROW(SaveRotationMaps(game(), "../..", {"Alpha", "Beta"}, folder / "lang.lang",
                                  folder / "log.txt"),
                 NameOutsideFolderError);
}

}  // namespace
}  // namespace velmora::server
