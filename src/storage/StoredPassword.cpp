/*
 * Moves passwords between plain text and their stored form, leaving the protection itself to the
 * platform.
 */
#include "storage/StoredPassword.h"

namespace velmora {

std::string ProtectPassword(platform::Platform& platform, std::string_view plain) {
    return plain.empty() ? std::string() : platform.protectSecret(plain);
}

ReadPassword UnprotectPassword(platform::Platform& platform, std::string_view stored) {
    if (!platform::IsProtectedSecret(stored)) {
        return {std::string(stored), false, std::nullopt};
    }
    if (auto plain = platform.unprotectSecret(stored)) {
        return {std::move(*plain), false, std::nullopt};
    }
    // The stored text is not handed back, so a protected value is never taken for the password.
    return {{}, true, platform.refusedSecretKeyFile()};
}

}  // namespace velmora
