#pragma once

#include <filesystem>
#include <string_view>

namespace velmora::gamefiles {

// What choosing the game folder prepares for the server, once the folder has passed its checks.
struct ServerFileNames {
    std::string_view fsgameCopy;    // name of the copy of the game's configuration
    std::string_view serverFolder;  // name of the server's folder under bin
    std::string_view userFile;      // name of the server's user configuration
};

// Raises NameOutsideFolderError for the first of the three names that would leave its folder.
void CheckServerFileNames(const ServerFileNames& names);

// Makes the copy of the game's configuration unless the launcher made it before (it is in the
// registry), with its data root pointing at the server's folder, and the server's user
// configuration from the template unless it exists (creating the server's folder first), each
// recorded before it appears (MakeRecordedFile); an existing copy gets its data root pointed
// there. What interrupted writes left in the two folders is removed first. Stops at the first
// error, with what was done before kept. A name that would leave its folder,
// a copy that would be the game's own configuration, an existing program or any other existing file
// that the launcher did not make, and a copy or user configuration that is a link or lies in a
// folder that is one (LinkedPathError) raise an error before anything is written.
void PrepareServerFiles(const std::filesystem::path& gameFolder, const ServerFileNames& names,
                        const std::filesystem::path& templateFile,
                        const std::filesystem::path& createdFilesLog);

}  // namespace velmora::gamefiles
