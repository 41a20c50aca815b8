// Names inside a known folder: a name that is accepted stays inside the folder, whatever it
// holds, and the game's separators work as separators. A profile's name is one file in the
// profiles folder.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "gamefiles/GameInstallation.h"
#include "platform/WinePath.h"
#include "server/ServerProfiles.h"
#include "storage/Errors.h"
#include "storage/FolderNames.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::string name(reinterpret_cast<const char*>(data), size);
    const fs::path folder = "/games/G/bin";
    if (velmora::server::IsProfileName(name)) {
        const fs::path profile = velmora::server::ProfileFile(folder, name);
        Check(profile.parent_path() == folder / "profiles");
        Check(profile.filename() != ".." && profile.filename() != ".");
    } else {
        try {
            velmora::server::ProfileFile(folder, name);
            Check(false);
        } catch (const velmora::NameOutsideFolderError&) {
        }
    }
    fs::path joined;
    try {
        joined = velmora::PathInFolder(folder, name, "ServerFolder");
    } catch (const velmora::NameOutsideFolderError&) {
        Check(!velmora::StaysInFolder(name));
        return 0;
    }
    Check(velmora::StaysInFolder(name));
    // Inside the folder even once "." and ".." are resolved, and under the folder's own parts.
    const fs::path normal = joined.lexically_normal();
    const fs::path relative = normal.lexically_relative(folder);
    Check(!relative.empty() && *relative.begin() != "..");
    for (const auto& part : relative) {
        Check(part != ".." && part.native().find_first_of("\\/:") == std::string::npos);
    }

    // The game's view of it: a Windows path on the "Z:" drive with no forward slash.
    const std::string game = velmora::platform::WinePathText(joined);
    Check(game.rfind("Z:\\games\\G\\bin", 0) == 0);
    Check(game.find('/') == std::string::npos);
    velmora::gamefiles::CanBeGivenToTheGame(joined);
    return 0;
}
