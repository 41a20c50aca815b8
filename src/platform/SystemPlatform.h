#pragma once

#include <filesystem>
#include <optional>

#include "platform/Platform.h"

namespace velmora::platform {

// The platform of the system the program was built for: Windows, or POSIX with Wine running
// the game's scripts.
class SystemPlatform : public Platform {
public:
    // `secretKeyFile` names the per-user key on POSIX systems; empty means the usual place in
    // the user's configuration folder. Windows keeps its keys itself and ignores it.
    explicit SystemPlatform(std::filesystem::path secretKeyFile = {});

    ShellOpenOutcome shellOpen(const ShellOpenRequest& request) override;
    ScriptRun runScript(const ShellOpenRequest& request, const std::filesystem::path& logFile,
                        const std::string& logHeader) override;
    void setWineSettings(const WineSettings& settings) override;
    std::filesystem::path stateFolder() override;
    std::optional<std::string> scriptText(std::string_view text) override;
    PlatformText cyrillicCodePageAdvice() override;
    std::string hostName() override;
    std::string protectSecret(std::string_view plain) override;
    std::optional<std::string> unprotectSecret(std::string_view stored) override;
#ifndef _WIN32
    std::optional<std::filesystem::path> refusedSecretKeyFile() override;
    std::optional<std::filesystem::path> takeReplacedSecretKeyFile() override;
#endif

private:
    std::filesystem::path secretKeyFile_;
#ifndef _WIN32
    std::optional<std::filesystem::path> replacedKeyFile_;
#endif
    WineSettings wineSettings_;
};

}  // namespace velmora::platform
