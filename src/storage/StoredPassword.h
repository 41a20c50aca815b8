#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace velmora {

// Passwords are kept in the settings file protected for the current user; an empty password is
// stored as an empty value.
std::string ProtectPassword(platform::Platform& platform, std::string_view plain);

struct ReadPassword {
    std::string text;
    // A protected value that this user on this machine cannot turn back; `text` is then empty.
    bool unreadable = false;
    // When the value is unreadable because the user's key file is refused: that file.
    std::optional<std::filesystem::path> refusedKeyFile;
};

// A protected value is unprotected; a value without the protection marker, as older settings
// files hold, is the plain password.
ReadPassword UnprotectPassword(platform::Platform& platform, std::string_view stored);

}  // namespace velmora
