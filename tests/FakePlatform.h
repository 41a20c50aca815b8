#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/ScriptEncoding.h"

namespace velmora::test {

// Records what the window asks of the system. Its protection is a readable stand-in: the
// marker, "fake:", the secret in hex and a number that differs at every sealing (as a real
// nonce does), so that tests can tell a protected value apart, and foreign values are those
// without "fake:".
class FakePlatform : public platform::Platform {
public:
    // A started script whose end the test decides.
    struct Process : platform::StartedProcess {
        std::optional<int> status;  // nothing: still running
        std::optional<int> exitStatus() override { return status; }
        // Stopping ends it at once, as the system's stop ends the process tree, but for the
        // programs the test says a stop leaves running.
        void stop() override {
            ++stops;
            if (!status) {
                status = 143;
            }
            running = unstoppable;
        }
        std::vector<std::string> stillRunning() override {
            return status ? running : std::vector<std::string>{"cmd.exe"};
        }
        int stops = 0;
        std::vector<std::string> running;      // once it has ended
        std::vector<std::string> unstoppable;  // what running holds after a stop
    };

    platform::ShellOpenOutcome shellOpen(const platform::ShellOpenRequest& request) override;
    platform::ScriptRun runScript(const platform::ShellOpenRequest& request,
                                  const std::filesystem::path& logFile,
                                  const std::string& logHeader) override;
    void setWineSettings(const platform::WineSettings& settings) override {
        wineSettings = settings;
    }
    std::filesystem::path stateFolder() override { return stateFolderPath; }
    std::optional<std::string> scriptText(std::string_view text) override;
    platform::PlatformText cyrillicCodePageAdvice() override {
        return {"AdviceCyrillicLinux", kCyrillicAdvice};
    }
    std::string hostName() override { return hostNameToReport; }
    std::string protectSecret(std::string_view plain) override;
    std::optional<std::string> unprotectSecret(std::string_view stored) override;
    std::optional<std::filesystem::path> refusedSecretKeyFile() override { return refusedKeyFile; }
    std::optional<std::filesystem::path> takeReplacedSecretKeyFile() override {
        return std::exchange(replacedKeyFile, std::nullopt);
    }

    // A protected value of the secret, without a nonce; the secret behind a protected value.
    static std::string Protected(std::string_view plain);
    static std::optional<std::string> Plain(std::string_view stored);

    static constexpr const char* kCyrillicAdvice = "Install a Cyrillic locale.";

    std::string hostNameToReport = "test-host";
    int sealings = 0;
    // A key file refused for its permissions: nothing can be unprotected, nor protected.
    std::optional<std::filesystem::path> refusedKeyFile;
    // A damaged key file that the next protection replaces.
    std::optional<std::filesystem::path> replacedKeyFile;
    std::vector<platform::ShellOpenRequest> opened;
    platform::ShellOpenOutcome openOutcome = platform::ShellOpenOutcome::Started;
    // The log file of each script run, beside its request in `opened`, and its process. A run
    // writes a line into its log, unless `writesLogs` is false: then it opened none.
    std::vector<std::filesystem::path> logs;
    std::vector<std::string> logHeaders;
    platform::WineSettings wineSettings;
    bool writesLogs = true;
    std::shared_ptr<Process> lastProcess;
    std::filesystem::path stateFolderPath;
    // The code pages the game runs with; a Russian system by default.
    platform::CodePages codePages{1251, 866};
};

}  // namespace velmora::test
