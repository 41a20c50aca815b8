#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "server/ServerLaunch.h"
#include "storage/IniDocument.h"

namespace velmora::server {

// What Create reads from the window, read from the settings file instead, as start-up puts each
// value into its field: what is not stored takes the field's design value, a number is held to
// its field's range, a choice out of range is the first, a password is unsealed (a seal of
// another user or machine gives none), a missing server name is the computer's. The selected
// maps (display names in the language file's words) come from where they are kept. A stored
// number that is no number raises ConvertError, as start-up does.
ServerLaunch LaunchFromSettings(const IniDocument& settings,
                                const std::filesystem::path& languageFile,
                                const std::vector<std::string>& selectedMaps,
                                platform::Platform& platform);

}  // namespace velmora::server
