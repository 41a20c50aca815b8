#pragma once

#include <filesystem>

namespace velmora::platform {

// This user's home folder on POSIX systems: $HOME, else the one the user database names.
std::filesystem::path HomeFolder();

}  // namespace velmora::platform
