/*
 * Stands in for the operating system: it records requests to open files or run scripts, answers
 * with outcomes set beforehand, and turns secrets into a readable form and back. Protected and
 * Plain do the conversion without touching any state, while protectSecret and unprotectSecret put
 * the refused key file and the sealing count on top.
 */
#include "FakePlatform.h"

#include <fstream>

namespace velmora::test {

namespace {

constexpr std::string_view kFake = "fake:";

// The loop variable is unsigned so that bytes from 0x80 up give a digit index of 0 to 15: 0xE9
// becomes "e9".
std::string Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

platform::ShellOpenOutcome FakePlatform::shellOpen(const platform::ShellOpenRequest& request) {
    opened.push_back(request);
    return openOutcome;
}

platform::ScriptRun FakePlatform::runScript(const platform::ShellOpenRequest& request,
                                            const std::filesystem::path& logFile,
                                            const std::string& logHeader) {
    opened.push_back(request);
    logs.push_back(logFile);
    logHeaders.push_back(logHeader);
    // A refused run is still recorded above, but it makes no process and leaves lastProcess as it
    // was.
    if (openOutcome != platform::ShellOpenOutcome::Started) {
        return {openOutcome, nullptr};
    }
    lastProcess = std::make_shared<Process>();
    if (!writesLogs || logFile.empty()) {
        return {openOutcome, lastProcess, {}};
    }
    // The error code keeps a folder that cannot be created from throwing.
    std::error_code ec;
    std::filesystem::create_directories(logFile.parent_path(), ec);
    std::ofstream(logFile) << logHeader << "started\n";
    return {openOutcome, lastProcess, logFile};
}

std::optional<std::string> FakePlatform::scriptText(std::string_view text) {
    return platform::EncodeForInterpreter(text, codePages);
}

// Hex never contains a dot, so Plain can cut the sealing number off at the first one: "ab" gives
// "fake:6162" after the marker.
std::string FakePlatform::Protected(std::string_view plain) {
    return std::string(platform::kProtectedSecretMarker) + std::string(kFake) + Hex(plain);
}

// As real protection does with its random nonce, each sealing gives other bytes.
std::string FakePlatform::protectSecret(std::string_view plain) {
    if (refusedKeyFile) {
        throw platform::SecretKeyRefused(*refusedKeyFile);
    }
    ++sealings;
    return Protected(plain) + "." + std::to_string(sealings);
}

std::optional<std::string> FakePlatform::Plain(std::string_view stored) {
    if (!platform::IsProtectedSecret(stored)) {
        return std::nullopt;
    }
    std::string_view rest = stored.substr(platform::kProtectedSecretMarker.size());
    if (rest.substr(0, kFake.size()) != kFake) {
        return std::nullopt;
    }
    rest.remove_prefix(kFake.size());
    // Without a dot, find gives npos and the whole rest is kept, so values straight from Protected
    // can be read too.
    rest = rest.substr(0, rest.find('.'));  // the nonce
    std::string plain;
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
        plain += static_cast<char>(std::stoi(std::string(rest.substr(i, 2)), nullptr, 16));
    }
    return plain;
}

std::optional<std::string> FakePlatform::unprotectSecret(std::string_view stored) {
    if (refusedKeyFile) {
        return std::nullopt;
    }
    return Plain(stored);
}

}  // namespace velmora::test
