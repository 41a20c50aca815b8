/*
 * Checks that links inside a game folder are noticed rather than followed when the launcher's
 * files there are written, read or deleted. Two plain tests pin the path questions this rests on:
 * which game folder a created file belongs to, and which part of a path below that folder is the
 * first link. The fixture then sets a game folder beside an outside file and folder, plants a link
 * under a launcher name and runs the real writers, expecting LinkedPathError and an unchanged
 * outside and registry. The last test gives delete-all registry lines that lead through such
 * links.
 */
#include "gamefiles/FolderLinks.h"

#include <gtest/gtest.h>

#include <functional>

#include "TestFolder.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/LaunchScript.h"
#include "gamefiles/ServerFiles.h"
#include "server/MapLists.h"
#include "storage/Errors.h"
#include "storage/TextFile.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {
namespace {

using test::ReadBytes;
using test::TestFolder;

TEST(FolderLinksTest, ACreatedFileBelongsToTheFolderThatHoldsTheGamesConfiguration) {
    TestFolder folder;
    const fs::path game = folder / "bin" / "game";  // a "bin" above the game folder
    folder.write("bin/game/fsgame.ltx", "");
    EXPECT_EQ(GameFolderOfCreatedFile(game / "bin" / "s.bat"), game);
    EXPECT_EQ(GameFolderOfCreatedFile(game / "bin" / "srv" / "maprot_list.ltx"), game);
    EXPECT_EQ(GameFolderOfCreatedFile(game / "fsgame_srv.ltx"), game);
    // No part of this path below the game folder is called "bin", and going by the file's own
    // folder would give configs, so only fsgame.ltx can show where the game folder is.
    EXPECT_EQ(GameFolderOfCreatedFile(game / "configs" / "fsgame_srv.ltx"), game);
    // Without the game's configuration: by the bin folder, in any letter case.
    const fs::path gone = folder / "gone";
    EXPECT_EQ(GameFolderOfCreatedFile(gone / "BIN" / "srv" / "maprot_list.ltx"), gone);
    EXPECT_EQ(GameFolderOfCreatedFile(gone / "fsgame_srv.ltx"), gone);
}

#ifndef _WIN32

TEST(FolderLinksTest, OnlyLinksBelowTheGameFolderCount) {
    TestFolder folder;
    folder.write("real/game/bin/s.bat", "x");
    fs::create_directory_symlink(folder / "real", folder / "linked");
    const fs::path game = folder / "linked" / "game";  // the user's own link, above the game
    EXPECT_EQ(FirstLinkBelow(game, game / "bin" / "s.bat"), std::nullopt);
    EXPECT_EQ(FirstLinkBelow(game, game / "bin" / "new.bat"), std::nullopt) << "not there yet";

    // The links made from here on lie inside the game folder. For a file behind a linked folder
    // the answer is the link itself, not the file that was asked about.
    fs::create_directory_symlink(folder / "real" / "game" / "bin", game / "srv");
    EXPECT_EQ(FirstLinkBelow(game, game / "srv" / "s.bat"), game / "srv");
    fs::create_symlink(folder / "real" / "game" / "bin" / "s.bat", game / "bin" / "l.bat");
    EXPECT_EQ(FirstLinkBelow(game, game / "bin" / "l.bat"), game / "bin" / "l.bat");
    // A path with a "." in it does not compare equal to one without, so this also shows that the
    // answer drops it: bin/./l.bat comes back as bin/l.bat.
    EXPECT_EQ(FirstLinkBelow(game, game / "bin" / "." / "l.bat"), game / "bin" / "l.bat");
    EXPECT_EQ(FirstLinkBelow(folder / "elsewhere", game / "bin" / "l.bat"), game / "bin" / "l.bat")
        << "outside the folder, the path itself";
}

// A game folder whose launcher files are replaced by links to a file and a folder of the user's
// outside it, as an archive or another user could leave them.
class LinkedGameFileTest : public ::testing::Test {
protected:
    static constexpr std::string_view kSecret = "the user's own file\n";

    LinkedGameFileTest() {
        folder.write("game/fsgame.ltx", "[fs]\r\n$app_data_root$ = x\r\n");
        folder.write("game/bin/xrEngine.exe", "MZ");
        log = folder.write("program/log.txt", "");
        templateFile = folder.write("program/sv_user.ltx", "sv_max_ping_limit 2000\r\n");
        language = folder.write("program/lang.lang", "[MapNameLang]\r\nA=mp_a\r\nB=mp_b\r\n");
        outsideFile = folder.write("outside/file.txt", kSecret);
        // Set outright because a new file's mode depends on the umask; expectOutsideUntouched
        // compares against exactly these bits, so the two lists must change together.
        fs::permissions(outsideFile, fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::others_read);
        fs::create_directories(folder / "outside" / "folder");
    }

    // Puts a link at the name in the game folder: to the outside file, or to the outside folder.
    void link(const fs::path& name, bool toFolder) {
        fs::create_directories((game / name).parent_path());
        if (toFolder) {
            fs::create_directory_symlink(folder / "outside" / "folder", game / name);
        } else {
            fs::create_symlink(outsideFile, game / name);
        }
    }

    // What lies outside is as it was: the file's bytes and permissions, an empty folder.
    void expectOutsideUntouched(const std::string& what) {
        EXPECT_EQ(ReadBytes(outsideFile), kSecret) << what;
        EXPECT_EQ(fs::status(outsideFile).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read)
            << what;
        EXPECT_TRUE(fs::is_empty(folder / "outside" / "folder")) << what;
    }

    // Must stay declared before game, whose initialiser uses it; members are initialised in the
    // order of declaration.
    TestFolder folder;
    fs::path game = folder / "game";
    fs::path log, templateFile, language, outsideFile;
};

TEST_F(LinkedGameFileTest, NoFileTheLauncherWritesInTheGameFolderIsWrittenThroughALink) {
    const ServerFileNames names{"fsgame_srv.ltx", "srv", "user_srv.ltx"};
    // Yields the action instead of running it, so the link can be planted first. The name is kept
    // as a bare pointer, which holds because the callers pass string literals.
    const auto script = [this](const char* name) {
        return [this, name] {
            WriteScript(game, ScriptPath(game, name, "BatNameClient"), "pw=secret", "", log);
        };
    };
    const auto rotation = [this](Lines maps) {
        return [this, maps] { server::SaveRotationMaps(game, "srv", maps, language, log); };
    };
    const auto prepare = [&] { PrepareServerFiles(game, names, templateFile, log); };
    struct Case {
        const char* link;  // below the game folder
        bool toFolder;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"bin/cl.bat", false, script("cl.bat")},
        {"bin/dedicated", true, script("dedicated\\s.bat")},
        {"bin/srv/maprot_list.ltx", false, rotation({"A", "B"})},
        {"bin/srv/maprot_list.ltx", false, rotation({"A"})},  // deleting it
        {"bin/srv", true, rotation({"A", "B"})},
        {"bin/srv", true,
         [this] {
             Lines maps;
             server::LoadRotationMaps(game, "srv", language, maps);
         }},
        {"fsgame_srv.ltx", false, prepare},
        {"bin/srv/user_srv.ltx", false, prepare},
        {"bin/srv", true, prepare},
    };
    for (const auto& c : cases) {
        // An earlier case may have left a real folder where this one needs a link: maprot_list.ltx
        // as a link needs a real bin/srv, and in the next case bin/srv itself has to be the link.
        // On a link, remove_all takes the link away and leaves its target.
        fs::remove_all(game / "bin" / "srv");
        fs::remove_all(game / "bin" / "dedicated");
        fs::remove(game / "bin" / "cl.bat");
        fs::remove(game / "fsgame_srv.ltx");
        link(c.link, c.toFolder);
        EXPECT_THROW(c.write(), LinkedPathError) << c.link;
        expectOutsideUntouched(c.link);
        EXPECT_TRUE(fs::is_symlink(game / c.link)) << c.link << ": the link itself stays";
        EXPECT_EQ(ReadBytes(log), "") << c.link << ": nothing recorded";
        fs::remove(game / c.link);
    }
}

TEST_F(LinkedGameFileTest, DeleteAllPassesOverALinkThatTookAFilesOrAFoldersPlace) {
    const fs::path ownFile = folder.write("game/bin/own.bat", "x");
    link("bin/cl.bat", false);
    link("bin/srv", true);
    // Written by its real path, yet bin/srv/maprot_list.ltx in the game folder now leads to the
    // same file, and that is the path the registry will list.
    const fs::path inLinkedFolder = folder.write("outside/folder/maprot_list.ltx", "kept");
    folder.write("program/log.txt", ownFile.string() + "\r\n" + (game / "bin/cl.bat").string() +
                                        "\r\n" + (game / "bin/srv/maprot_list.ltx").string() +
                                        "\r\n");
    // Run with the listed game as the current one, with none and with another, since links have to
    // be noticed in each case.
    for (const fs::path& current : {game, fs::path(), folder / "another game"}) {
        DeleteCreatedFiles(log, current);
        EXPECT_EQ(ReadBytes(outsideFile), kSecret) << current;
        EXPECT_EQ(ReadBytes(inLinkedFolder), "kept") << current;
        EXPECT_TRUE(fs::is_symlink(game / "bin" / "cl.bat")) << current;
        EXPECT_EQ(ReadBytes(log), "") << current;
        // The call has just emptied the registry, so the next round needs new lines. They come in
        // the other order, and without own.bat, which is gone after the first round.
        folder.write("program/log.txt", (game / "bin/srv/maprot_list.ltx").string() + "\r\n" +
                                            (game / "bin/cl.bat").string() + "\r\n");
    }
    EXPECT_FALSE(fs::exists(ownFile)) << "the launcher's own files still go";
}

#endif

}  // namespace
}  // namespace velmora::gamefiles
