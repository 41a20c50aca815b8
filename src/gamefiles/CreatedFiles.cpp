#include "gamefiles/CreatedFiles.h"

#include <algorithm>

#include "gamefiles/FolderLinks.h"
#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/TextFile.h"

namespace fs = std::filesystem;

namespace velmora::gamefiles {

fs::path CreatedFilesLog(const fs::path& appFolder) { return appFolder / "log.txt"; }

void RecordCreatedFile(const fs::path& log, const fs::path& file) {
    const std::string line = platform::TextFromPath(file);
    if (FindLineContaining(log, line) == -1) {
        AppendLine(log, line);
    }
}

void MakeRecordedFile(const fs::path& log, const fs::path& file, std::string_view bytes,
                      const platform::ReplaceOptions& options) {
    // A folder or another file that is no regular file already has the name: nothing is written.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) {
        throw FileCreateError(file, make_error_code(platform::FileAccessError::NotARegularFile));
    }
    // What an interrupted making of a file here left, once nobody is writing it any more.
    platform::RemoveStaleTemporaries(file.parent_path());
    // A scratch name another copy of the launcher drew already is not written through.
    fs::path scratch;
    std::error_code error;
    for (int tries = 0; tries < 8; ++tries) {
        scratch = platform::TemporarySibling(file);
        error = platform::WriteNewFile(scratch, bytes, options.ownerOnly);
        if (error != std::errc::file_exists) {
            break;
        }
    }
    if (error) {
        throw FileCreateError(file, error);
    }
    try {
        RecordCreatedFile(log, file);
    } catch (...) {
        std::error_code ignored;
        fs::remove(scratch, ignored);
        throw;
    }
    if ((error = platform::RenameFile(scratch, file))) {
        std::error_code ignored;
        fs::remove(scratch, ignored);
        throw FileCreateError(file, error);
    }
    if (options.modified) {
        std::error_code ignored;  // a file of another time is no failure
        fs::last_write_time(file, *options.modified, ignored);
    }
}

bool IsCreatedFile(const fs::path& log, const fs::path& file) {
    Lines lines;
    LoadLines(log, lines);
    // Windows finds names without regard to letter case: the same folder chosen once as
    // "D:\Games" and once as "d:\games" holds the same files.
    const auto same = [](std::string_view a, std::string_view b) {
#ifdef _WIN32
        return platform::SameIgnoringCase(a, b);
#else
        return a == b;
#endif
    };
    const std::string path = platform::TextFromPath(file);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return same(line, path); });
}

void ForgetCreatedFile(const fs::path& log, const fs::path& file) {
    const std::int32_t index = FindLineContaining(log, platform::TextFromPath(file));
    if (index >= 0) {
        DeleteLine(log, index);
    }
}

void DeleteCreatedFiles(const fs::path& log, const fs::path& gameFolder) {
    Lines files;
    LoadLines(log, files);
    for (const auto& line : files) {
        const fs::path file = platform::PathFromText(line);
        const fs::path itsGameFolder =
            LiesBelow(gameFolder, file) ? gameFolder : GameFolderOfCreatedFile(file);
        // A read-only file stays, as the system would keep it; so does a link that has taken a
        // file's place, or its folder's, since what it leads to is not the launcher's.
        if (platform::MayWriteFile(file) && !FirstLinkBelow(itsGameFolder, file)) {
            (void)platform::RemoveFile(file);  // passed over when it cannot be removed
        }
    }
    if (auto error = platform::ReplaceFileBytes(log, {})) {
        throw FileCreateError(log, error);
    }
}

}  // namespace velmora::gamefiles
