/*
 * Reads and writes the server's map rotation file, translating between the map ids it holds and
 * the display names the window shows. Loading takes each line to an id and then to a name; saving
 * goes the other way. Both find the file through the same path function, and the language file is
 * the only dictionary, so a list should be saved with the language file its names came from.
 */
#include "server/MapLists.h"

#include "gamefiles/CreatedFiles.h"
#include "gamefiles/FolderLinks.h"
#include "gamefiles/GameInstallation.h"
#include "i18n/LanguageFiles.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/IniFile.h"

namespace fs = std::filesystem;

namespace velmora::server {

namespace {

constexpr std::string_view kRotationFileName = "maprot_list.ltx";
constexpr std::string_view kLinePrefix = "sv_addmap ";
constexpr std::string_view kLineSuffix = "/ver=1.0";

void WriteOrThrow(const fs::path& file, std::string_view bytes) {
    if (auto error = platform::ReplaceFileBytes(file, bytes)) {
        throw FileCreateError(file, error);
    }
}

// Makes one level only: the parent of the folder must already exist.
void MakeFolder(const fs::path& folder) {
    if (!platform::FolderExists(folder)) {
        std::error_code notReported;  // a folder that could not be made fails the next write
        fs::create_directory(folder, notReported);
    }
}

}  // namespace

fs::path RotationFilePath(const fs::path& gameFolder, std::string_view serverFolder) {
    return gamefiles::ServerFolderPath(gameFolder, serverFolder) / kRotationFileName;
}

// The id "abc" becomes "sv_addmap abc/ver=1.0"; MapIdOfRotationLine undoes this, so both must keep
// using the same prefix and suffix.
std::string RotationLine(std::string_view mapId) {
    return std::string(kLinePrefix) + std::string(mapId) + std::string(kLineSuffix);
}

std::string MapIdOfRotationLine(std::string_view line) {
    return TextBefore(kLineSuffix, TextAfter(kLinePrefix, line));
}

// A name the language file lacks becomes the fallback map, so saving still writes a line for it.
std::string MapIdOfName(const fs::path& languageFile, std::string_view displayName) {
    return IniReadString(languageFile, i18n::kMapNameLang, displayName, kFallbackMap);
}

std::string MapNameOfId(const fs::path& languageFile, std::string_view mapId) {
    return IniReadString(languageFile, i18n::kMapNameDB, mapId, kFallbackMap);
}

// Looks up the same section as MapIdOfName, but with an empty default, which lets a caller tell an
// unknown name from a real map.
std::string StartMapId(const fs::path& languageFile, std::string_view displayName) {
    return IniReadString(languageFile, i18n::kMapNameLang, displayName, "");
}

void LoadRotationMaps(const fs::path& gameFolder, std::string_view serverFolder,
                      const fs::path& languageFile, Lines& target) {
    const fs::path file = RotationFilePath(gameFolder, serverFolder);
    if (!platform::FileExists(file)) {
        // Comes before the folder and file are made, so that neither is created through a link.
        gamefiles::RefuseLinksBelow(gameFolder, file);
        MakeFolder(file.parent_path());
        WriteOrThrow(file, {});
    }
    if (FileSizeOf(file) <= 0) {
        return;
    }
    Lines lines;
    LoadLines(file, lines);
    for (const auto& line : lines) {
        // Appends without clearing, so names already in the target stay ahead of the loaded ones.
        target.push_back(MapNameOfId(languageFile, MapIdOfRotationLine(line)));
    }
}

void SaveRotationMaps(const fs::path& gameFolder, std::string_view serverFolder,
                      const Lines& displayNames, const fs::path& languageFile,
                      const fs::path& createdFilesLog) {
    if (gameFolder.empty()) {
        return;
    }
    const fs::path file = RotationFilePath(gameFolder, serverFolder);
    gamefiles::RefuseLinksBelow(gameFolder, file);
    MakeFolder(file.parent_path());
    if (displayNames.size() >= 2) {
        Lines lines;
        // Order and duplicates are kept: each name gives one line.
        for (const auto& name : displayNames) {
            lines.push_back(RotationLine(MapIdOfName(languageFile, name)));
        }
        // A new list is recorded before it appears.
        if (!platform::FileExists(file)) {
            gamefiles::MakeRecordedFile(createdFilesLog, file, JoinLines(lines));
        } else {
            WriteOrThrow(file, JoinLines(lines));
        }
        return;
    }
    // With fewer than two maps the server has no rotation: neither the file nor its record stay.
    // The file goes first, so that it is never there unrecorded.
    if (platform::FileExists(file)) {
        // On POSIX systems removing a file depends on its folder's permissions, so without this
        // test a write-protected list could still be deleted.
        if (!platform::MayWriteFile(file)) {
            throw FileCreateError(file, std::make_error_code(std::errc::permission_denied));
        }
        if (auto error = platform::RemoveFile(file)) {
            throw FileCreateError(file, error);
        }
    }
    // Runs even when there was no file, which clears a leftover record; a failed removal throws
    // earlier and keeps the record.
    gamefiles::ForgetCreatedFile(createdFilesLog, file);
}

}  // namespace velmora::server
