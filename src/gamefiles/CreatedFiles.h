#pragma once

#include <filesystem>
#include <string_view>

#include "platform/FileAccess.h"

namespace velmora::gamefiles {

// The registry of the files that the launcher created in the game folder: one full path a line
// in the program folder's log.txt, in the order they were first recorded.

std::filesystem::path CreatedFilesLog(const std::filesystem::path& appFolder);

// Adds the path unless a line already contains it (case-sensitive, anywhere in the line).
void RecordCreatedFile(const std::filesystem::path& log, const std::filesystem::path& file);

// Makes a new file of the launcher's in the game folder and records it, so that it is never
// there unrecorded: written whole under a temporary name beside it, recorded, then renamed into
// place. A failure or a kill at any step leaves no file of the name, or the file and its record
// (a record of a file that never came is taken up again by the next file of the name); what a
// temporary name kept is removed when the folder is next used. The options are those of the
// file's writing (its time, whether only its owner may read it).
void MakeRecordedFile(const std::filesystem::path& log, const std::filesystem::path& file,
                      std::string_view bytes, const platform::ReplaceOptions& options = {});

// Whether a line of the registry is the path itself (on Windows in any letter case): a file that
// the launcher made.
bool IsCreatedFile(const std::filesystem::path& log, const std::filesystem::path& file);

// Removes the last line that contains the path, if any.
void ForgetCreatedFile(const std::filesystem::path& log, const std::filesystem::path& file);

// Deletes every listed file that exists as a file, passing over those that cannot be deleted,
// those marked read-only or closed to this user's writing, and those that are links or lie in a
// folder that is a link below their game folder (`gameFolder` for the files below it; see
// GameFolderOfCreatedFile for others); then empties the registry. A missing registry fails
// before anything is deleted.
void DeleteCreatedFiles(const std::filesystem::path& log, const std::filesystem::path& gameFolder);

}  // namespace velmora::gamefiles
