#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/Dialogs.h"
#include "platform/Platform.h"
#include "platform/ScriptEncoding.h"

namespace velmora::test {

// Records what the window asks of the system. Its protection is a readable stand-in: the
// marker, "fake:" and the secret in hex, so that tests can tell a protected value apart and
// foreign values are those without "fake:".
class FakePlatform : public platform::Platform {
public:
    platform::ShellOpenOutcome shellOpen(const platform::ShellOpenRequest& request) override;
    std::optional<std::string> scriptText(std::string_view text) override;
    std::string hostName() override { return hostNameToReport; }
    std::string protectSecret(std::string_view plain) override;
    std::optional<std::string> unprotectSecret(std::string_view stored) override;
    std::optional<std::filesystem::path> refusedSecretKeyFile() override { return refusedKeyFile; }

    static std::string Protected(std::string_view plain);

    std::string hostNameToReport = "test-host";
    // A key file refused for its permissions: nothing can be unprotected.
    std::optional<std::filesystem::path> refusedKeyFile;
    std::vector<platform::ShellOpenRequest> opened;
    platform::ShellOpenOutcome openOutcome = platform::ShellOpenOutcome::Started;
    // The code pages the game runs with; a Russian system by default.
    platform::CodePages codePages{1251, 866};
};

// Answers every dialog without a person and remembers what was shown.
class FakeDialogs : public Dialogs {
public:
    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;
    void showError(const QString& text) override { errors << text; }
    std::optional<QString> browseFolder(const QString& title) override;

    QStringList messages;
    std::function<void()> whileMessageShows;  // what happens while a message box is up
    QStringList errors;
    QStringList questions;
    QStringList browseTitles;
    std::deque<bool> answers;  // empty: No
    QStringList folders;       // empty, or an empty entry: cancelled
};

}  // namespace velmora::test
