#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// What the shell is asked to open: a file with a working folder, or a link such as "mailto:".
struct ShellOpenRequest {
    std::filesystem::path target;
    std::filesystem::path workingFolder;  // empty: none
    bool hidden = false;                  // run without showing a window, where the system can
};

// What came of asking the shell to open something.
enum class ShellOpenOutcome {
    Started,
    NotStarted,
    // A script of the game's could not be run because no program that runs Windows programs
    // (Wine) is installed; nothing else would tell the user so.
    InterpreterMissing,
    // The Wine program the user chose is not there or cannot be run.
    InterpreterNotRunnable,
};

// How the game's scripts run under Wine, as the user set it. Systems that run them themselves
// (Windows) ignore it.
struct WineSettings {
    std::filesystem::path program;         // empty: "wine", then "wine64", found on PATH
    std::filesystem::path prefix;          // empty: the environment's WINEPREFIX, or Wine's default
    std::vector<std::string> environment;  // more "NAME=value" entries for the game, names checked
};

// A program the launcher started and watches until it ends.
class StartedProcess {
public:
    virtual ~StartedProcess() = default;
    // Its exit status once it has ended, found without waiting; nothing while it runs.
    virtual std::optional<int> exitStatus() = 0;
    // Ends it and everything it started (the game under Wine included), without waiting for
    // them to go; exitStatus() says when it has ended, stillRunning() what of the run is left.
    virtual void stop() = 0;
    // The names of the run's programs that still run, the interpreter's included, in UTF-8; not
    // Wine's programs that serve the whole prefix, which end by themselves. Empty: nothing of the
    // run is left.
    virtual std::vector<std::string> stillRunning() = 0;
};

// What came of running a script of the game's.
struct ScriptRun {
    ShellOpenOutcome outcome = ShellOpenOutcome::NotStarted;
    // The interpreter that runs the script, while it runs; empty when nothing started.
    std::shared_ptr<StartedProcess> process;
    // The log that this run writes to; empty when it has none.
    std::filesystem::path log;
};

// Marks a stored secret as protected; a stored value without it is an old plain one.
inline constexpr std::string_view kProtectedSecretMarker = "{protected}";

inline bool IsProtectedSecret(std::string_view stored) {
    return stored.substr(0, kProtectedSecretMarker.size()) == kProtectedSecretMarker;
}

// A text of the system's side for the window: the key of its text among the window's texts, so
// that the window says it in its language, and the text in English.
struct PlatformText {
    std::string key;
    std::string english;
};

// What stands in for the operating system and the shell. One implementation per system; tests
// give their own.
class Platform {
public:
    virtual ~Platform() = default;

    // Asks the shell to open the target, without waiting for what it starts. A script of the
    // game's (".bat", ".cmd") runs in the command interpreter with its output discarded, named so
    // that the interpreter takes it whole (see ScriptInvocation.h); one outside the working
    // folder, or with a name no interpreter takes whole, is not started.
    virtual ShellOpenOutcome shellOpen(const ShellOpenRequest& request) = 0;

    // Runs a script of the game's as shellOpen does, hidden, and hands back the interpreter's
    // process to watch. What the interpreter, Wine and the game write goes into the log file,
    // a new one that only this user may read; the script's own line is not echoed. The log
    // starts with the given header (the command, as the user may read it) and with how the
    // script is run (the Wine program, prefix and added environment where Wine runs it).
    virtual ScriptRun runScript(const ShellOpenRequest& request,
                                const std::filesystem::path& logFile,
                                const std::string& logHeader) = 0;

    // How scripts run from now on (see WineSettings).
    virtual void setWineSettings(const WineSettings& settings) = 0;

    // The folder for what the launcher keeps of its own between runs, such as the scripts'
    // logs: $XDG_STATE_HOME/velmora (~/.local/state/velmora) on POSIX systems, the local
    // application data folder's "velmora" on Windows. Empty when the system names none.
    virtual std::filesystem::path stateFolder() = 0;

    // The bytes to write into a script of the game's so that the game receives this text of the
    // program's code page unchanged, in the code pages the game runs with here; nothing when a
    // character cannot make that trip (see ScriptEncoding.h).
    virtual std::optional<std::string> scriptText(std::string_view text) = 0;

    // What the user can do so that the game gets Cyrillic text at all, for when the code pages
    // it runs with here have none (see scriptText). One or two sentences.
    virtual PlatformText cyrillicCodePageAdvice() = 0;

    // The computer's host name as the network stack reports it.
    virtual std::string hostName() = 0;

    // The secret in a form that only this user on this machine can turn back, starting with
    // kProtectedSecretMarker. Throws SecretKeyRefused when the user's key file is refused (see
    // refusedSecretKeyFile), std::runtime_error when protection is not possible otherwise.
    virtual std::string protectSecret(std::string_view plain) = 0;

    // The secret behind a protected value, or nothing when this user on this machine cannot
    // read it (another user's or another machine's value, a damaged value).
    virtual std::optional<std::string> unprotectSecret(std::string_view stored) = 0;

    // The file that holds this user's key for protected secrets, when it is there but refused
    // because it is not this user's own or others may read it; nothing otherwise. Then no value
    // can be unprotected until the user repairs or removes the file. Systems that keep the key
    // themselves never refuse one.
    virtual std::optional<std::filesystem::path> refusedSecretKeyFile() { return std::nullopt; }

    // The key file that protectSecret found empty or cut short (an earlier run was ended while
    // it made it) and replaced by a new key, once: nothing could ever have been protected with
    // it. Nothing otherwise, and on systems that keep the key themselves.
    virtual std::optional<std::filesystem::path> takeReplacedSecretKeyFile() {
        return std::nullopt;
    }
};

// The user's key file for protected secrets is there but refused.
class SecretKeyRefused : public std::runtime_error {
public:
    explicit SecretKeyRefused(std::filesystem::path file)
        : std::runtime_error(
              "The password key file is not used: it has to belong to you and be readable by you "
              "alone."),
          file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace velmora::platform
