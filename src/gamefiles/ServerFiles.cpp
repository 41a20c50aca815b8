#include "gamefiles/ServerFiles.h"

#include "gamefiles/CreatedFiles.h"
#include "gamefiles/FolderLinks.h"
#include "gamefiles/GameInstallation.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/TextFile.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {

void CheckServerFileNames(const ServerFileNames& names) {
    // Built on an empty game folder: only the names are looked at.
    FsgameCopyPath({}, names.fsgameCopy);
    ServerUserFilePath({}, names.serverFolder, names.userFile);
}

void PrepareServerFiles(const fs::path& gameFolder, const ServerFileNames& names,
                        const fs::path& templateFile, const fs::path& createdFilesLog) {
    CheckServerFileNames(names);
    if (IsGameConfigCopy(gameFolder, names.fsgameCopy)) {
        throw Error("ErrorCopyIsGameConfig", {},
                    "The copy of fsgame.ltx would be the game's own fsgame.ltx: give it another "
                    "name.");
    }
    const fs::path copy = FsgameCopyPath(gameFolder, names.fsgameCopy);
    const fs::path userFile = ServerUserFilePath(gameFolder, names.serverFolder, names.userFile);
    RefuseLinksBelow(gameFolder, copy);
    RefuseLinksBelow(gameFolder, userFile);
    // An existing copy gets its data-root line rewritten and is deleted with the created files:
    // a program of that name, the game's engine for one, would be broken and then lost.
    if (platform::IsProgramFile(copy)) {
        const std::string name = platform::DisplayPath(copy.lexically_relative(gameFolder));
        throw Error("ErrorCopyIsProgram", {name},
                    "The copy of fsgame.ltx would be the existing program " + name +
                        ": give it another name.");
    }
    // Any other file of that name is the game's or the user's (a backup of fsgame.ltx, one of
    // the game's configurations): only a copy that the launcher made is rewritten and recorded.
    if (platform::FileExists(copy) && !IsCreatedFile(createdFilesLog, copy)) {
        const std::string name = platform::DisplayPath(copy.lexically_relative(gameFolder));
        throw Error("ErrorCopyIsForeignFile", {name},
                    "The copy of fsgame.ltx would be the existing file " + name +
                        ", which the launcher did not make: give the copy another name.");
    }
    // What interrupted writes of earlier runs left in the folders the server's files are made in.
    const fs::path serverFolder = ServerFolderPath(gameFolder, names.serverFolder);
    platform::RemoveStaleTemporaries(copy.parent_path());
    platform::RemoveStaleTemporaries(serverFolder);
    // The copy appears with its data-root line already pointing at the server's folder, and
    // recorded: never as the game's own configuration, never unrecorded.
    if (!platform::FileExists(copy)) {
        Lines lines;
        LoadLines(GameConfigFile(gameFolder), lines);
        if (lines.size() < 2) {
            throw ListIndexError(1);
        }
        lines[1] = DataRootLine(serverFolder);
        MakeRecordedFile(createdFilesLog, copy, JoinLines(lines));
    } else {
        RecordCreatedFile(createdFilesLog, copy);
        ReplaceLine(copy, DataRootLine(serverFolder), 1);
    }

    if (!platform::FileExists(userFile)) {
        if (!platform::FolderExists(serverFolder)) {
            std::error_code notReported;  // a folder that could not be made fails the copy below
            fs::create_directory(serverFolder, notReported);
        }
        std::error_code error;
        const std::optional<std::string> bytes = platform::ReadFileBytes(templateFile, error);
        if (!bytes) {
            throw FileOpenError(templateFile, error);
        }
        MakeRecordedFile(createdFilesLog, userFile, *bytes, {.modified = CopyDateOf(templateFile)});
    }
}

}  // namespace velmora::gamefiles
