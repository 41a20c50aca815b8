#include "gamefiles/CreatedFiles.h"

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

void ForgetCreatedFile(const fs::path& log, const fs::path& file) {
    const std::int32_t index = FindLineContaining(log, platform::TextFromPath(file));
    if (index >= 0) {
        DeleteLine(log, index);
    }
}

void DeleteCreatedFiles(const fs::path& log) {
    Lines files;
    LoadLines(log, files);
    for (const auto& line : files) {
        const fs::path file = platform::PathFromText(line);
        // A read-only file stays, as the system would keep it.
        if (platform::MayWriteFile(file)) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }
    if (auto error = platform::ReplaceFileBytes(log, {})) {
        throw FileCreateError(log, error);
    }
}

}  // namespace velmora::gamefiles
