// velmora-server: the dedicated server started without the window, from the program folder's
// settings or a saved profile, composed and started as Create does, and followed as the window
// follows it: started again after a crash and at the times set, asked whether it answers, and
// stopped with this program on SIGTERM or Ctrl+C.
//
// Exit codes: 0 stopped on request (the server with it); 1 the program folder, its settings or
// the server's start failed; 2 the command line, the profile or a required field is wrong; 3 the
// server ended and is not started again (no restart asked, or a crash loop).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "discovery/ServerQuery.h"
#include "gamefiles/ConsoleSettings.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/FolderLinks.h"
#include "gamefiles/GameInstallation.h"
#include "gamefiles/LaunchScript.h"
#include "gamefiles/ServerFiles.h"
#include "i18n/LanguageFiles.h"
#include "i18n/LanguageLines.h"
#include "i18n/Messages.h"
#include "platform/Cp1251.h"
#include "platform/EnvironmentLines.h"
#include "platform/FileAccess.h"
#include "platform/SystemPlatform.h"
#include "server/LaunchFromSettings.h"
#include "server/MapLists.h"
#include "server/QueryProbe.h"
#include "server/ServerFollower.h"
#include "server/ServerLaunch.h"
#include "server/ServerProfiles.h"
#include "storage/Errors.h"
#include "storage/IniDocument.h"
#include "storage/LaunchLogs.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"
#include "storage/TextFile.h"
#include "storage/UnicodeValue.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// The values are the process's exit status. Run and Refuse return them as plain int and main hands
// them on unchanged, so a new number changes what a calling script or service manager sees.
enum ExitCode { kStopped = 0, kFailed = 1, kRefused = 2, kServerEnded = 3 };

constexpr int kKeptLogs = 10;
// The sleep between two turns of Run's loops. A stop request is only looked at once a turn, so it
// is noticed after about 200 ms at the latest, plus the time the turn's own work takes.
constexpr auto kTurn = std::chrono::milliseconds(200);
// Bounds the wait after a stop request: at 200 ms a turn that is at most about 150 turns, so a
// server that does not end cannot keep this program waiting for good.
constexpr auto kLongestStop = std::chrono::seconds(30);

// The one thing the handlers below share with Run. It is atomic because Windows calls its console
// handler on a thread of its own, and because a signal handler may do little more than store such
// a flag; the stopping itself is left to Run's loop.
std::atomic<bool> stopAsked{false};

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD) {
    stopAsked = true;
    // TRUE tells Windows that the event has been handled. For Ctrl+C this keeps the default
    // handler from ending the process before Run has stopped the server.
    return TRUE;
}
#else
void OnSignal(int) { stopAsked = true; }
#endif

// The program's files and the servers' names are in code page 1251; the terminal takes UTF-8.
std::string ForTerminal(std::string_view bytes) { return platform::Cp1251ToUtf8(bytes); }

// Prints one line with the local date and time before it. std::endl flushes each line, so that a
// log collector or a pipe gets it at once and not when a buffer fills. The line has to be UTF-8
// already: callers pass code page text through ForTerminal first.
void Say(const std::string& line) {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::cout << stamp << "  " << line << std::endl;
}

// Gives back the exit code for a wrong command line, profile or field, so that a caller can write
// "return Refuse(...)" in one step.
int Refuse(const std::string& why) {
    std::cerr << "velmora-server: " << why << std::endl;
    return kRefused;
}

constexpr char kUsage[] =
    "Usage: velmora-server [--profile NAME] [--folder DIR]\n"
    "Starts the dedicated server as Velmora's Create button does, from the settings of the\n"
    "program folder (DIR, or the current folder) or from the saved profile NAME, restarts it\n"
    "as those settings ask, and stops it on SIGTERM or Ctrl+C.\n";

struct Arguments {
    std::optional<std::string> profile;  // in the program's code page
    fs::path folder;
};

// An empty result means that the program should not go on, and `why` tells the two cases apart:
// empty for --help, which main ends with code 0, and filled for an argument not understood, which
// ends with code 2. When an option is given twice, the last value counts.
std::optional<Arguments> ReadArguments(int argc, char** argv, std::string& why) {
    Arguments arguments;
    std::error_code noFolder;
    // The error_code overload does not throw when the current folder cannot be read; the folder is
    // then an empty path unless --folder names one.
    arguments.folder = fs::current_path(noFolder);
    for (int at = 1; at < argc; ++at) {
        const std::string argument = argv[at];
        // An option in last place has no value to take. "--profile" alone therefore fails this
        // test and ends below as "not understood: --profile".
        if ((argument == "--profile" || argument == "--folder") && at + 1 < argc) {
            // Steps over the value as well, so that the loop does not read it as an option.
            // Whatever follows is the value, even when it starts with dashes.
            const std::string value = argv[++at];
            if (argument == "--profile") {
                arguments.profile = platform::Utf8ToCp1251(value);
            } else {
                arguments.folder = fs::path(value);
            }
            continue;
        }
        why = argument == "--help" ? std::string() : "not understood: " + argument;
        return std::nullopt;
    }
    return arguments;
}

// The messages of the language file the program folder uses, for the required fields.
i18n::Messages LanguageMessages(const fs::path& languageFile) {
    i18n::Messages messages(i18n::kMessageCount);
    Lines lines;
    try {
        LoadLines(languageFile, lines);
    } catch (const std::exception&) {
        // A language file that cannot be loaded is no error here: the messages go back without any
        // text filled in, and the caller still refuses the missing field.
        return messages;
    }
    for (const i18n::LanguageLine& entry : i18n::kLanguageLines) {
        if (entry.target == i18n::LineTarget::Message) {
            try {
                messages[static_cast<std::size_t>(entry.index)] =
                    i18n::PositionedText(lines, entry.line, entry.key);
            } catch (const std::exception&) {
                break;  // a file that ends early has no more messages
            }
        }
    }
    return messages;
}

// Gets the selected maps when no profile is given. A SelectedMaps key decides alone, even when it
// is empty: the result is then an empty list, and the rotation file is not read. Only a settings
// file without the key leads to that file.
std::vector<std::string> StoredMapIds(const IniDocument& settings, const fs::path& gameFolder,
                                      std::string_view serverFolder) {
    std::vector<std::string> ids;
    if (const auto stored = settings.value("GameSettings", "SelectedMaps")) {
        std::size_t at = 0;
        while (at < stored->size()) {
            // Without a further comma, find gives npos and min turns it into the end of the text,
            // so the last id needs no case of its own. For "3,,7" the commas are found at 1 and 2
            // and the end at 4: "3" is kept, the empty part at 2 is skipped, "7" is kept, and `at`
            // becomes 5, which ends the loop.
            const std::size_t comma = std::min(stored->find(',', at), stored->size());
            if (comma > at) {
                ids.push_back(stored->substr(at, comma - at));
            }
            at = comma + 1;
        }
        return ids;
    }
    // An older settings file: the rotation list, which holds two maps or more.
    Lines lines;
    const fs::path rotation = server::RotationFilePath(gameFolder, serverFolder);
    // A missing rotation file means no maps. Without this test LoadLines would be asked for a file
    // that is not there.
    if (platform::FileExists(rotation)) {
        LoadLines(rotation, lines);
    }
    for (const std::string& line : lines) {
        if (const std::string id = server::MapIdOfRotationLine(line); !id.empty()) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Collects what the platform needs to run a script through Wine. The environment is stored one
// line to a key, so the lines are joined again with line breaks and parsed as one text. Keys that
// are not there become empty paths.
platform::WineSettings WineSettingsOf(const IniDocument& settings) {
    const auto path = [&](std::string_view key) {
        return fs::path(
            settings::UnicodeValueFromStored(settings.value("ProgSettings", key).value_or("")));
    };
    std::string lines;
    for (const auto& [key, ignored] : settings.entries(settings::kWineEnvironment)) {
        // rfind with position 0 can match at the very start only, so this is a test for the prefix
        // "Line"; other keys of the section are passed over.
        if (key.rfind("Line", 0) == 0) {
            lines += settings::UnicodeValueFromStored(
                         settings.value(settings::kWineEnvironment, key).value_or("")) +
                     '\n';
        }
    }
    return {path("WineProgram"), path("WinePrefix"),
            platform::ParseEnvironmentLines(lines).entries};
}

// Gives the follower two kinds of time. Spans such as the time since a start come from the steady
// clock, which does not jump when the system's clock is set; the restart times a user enters are
// times of day, so they need the local wall clock.
class SystemClock : public server::FollowerClock {
public:
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    int minuteOfDay() override {
        const std::time_t now = std::time(nullptr);
        const std::tm* local = std::localtime(&now);
        // Minutes since local midnight, from 0 to 1439: 17:05 is 17 * 60 + 5 = 1025.
        return local->tm_hour * 60 + local->tm_min;
    }
};

// Gives the part of the line that follows the server's quoted name. The spans in these texts (5 s,
// two, three and 30 minutes) are written out and do not come from the event, so a change to the
// follower's timings has to be made here too.
std::string Told(const server::FollowerEvent& event) {
    using Kind = server::FollowerEvent::Kind;
    switch (event.kind) {
        case Kind::started:
            return "started (start " + std::to_string(event.starts) + ")";
        case Kind::notStarted:
            return "could not be started";
        case Kind::ended:
            return "ended with status " + std::to_string(event.exitStatus);
        case Kind::restartPlanned:
            return "starting it again in 5 s (start " + std::to_string(event.starts) + ")";
        case Kind::crashLoop:
            return "ended three times within two minutes: not started again";
        case Kind::answered:
            return "answers: " + std::to_string(event.players) + " of " +
                   std::to_string(event.places) + " players, " +
                   std::to_string(event.roundTrip.count()) + " ms";
        case Kind::silent:
            return "does not answer";
        case Kind::hung:
            return "has not answered for three minutes: restarting it";
        case Kind::waitingForPlayers:
            return "the scheduled restart waits while " + std::to_string(event.players) +
                   " players play, 30 minutes at most";
        case Kind::scheduledRestart:
            return "restarting it as scheduled";
        case Kind::stopped:
            return "stopped";
    }
    return {};
}

// Goes from settings to a running server in a fixed order: read the settings, lay the profile over
// them, compose the launch, check it, write the game's files, then follow the server until it ends
// or a stop is asked. Each refusal with Refuse comes before the first write, so a wrong field
// leaves the game folder as it was. The settings are read once; changes made to them while the
// server runs are not seen.
int Run(const Arguments& arguments) {
    const fs::path folder = arguments.folder;
    std::error_code unread;
    const auto bytes = platform::ReadFileBytes(folder / settings::kFileName, unread);
    if (!bytes) {
        std::cerr << "velmora-server: no settings in " << platform::DisplayPath(folder) << ": "
                  << unread.message() << std::endl;
        return kFailed;
    }
    IniDocument settings(*bytes);
    const fs::path languageFile = i18n::CurrentLanguageFile(folder);
    const fs::path gameFolder =
        platform::PathFromText(settings.value("ProgSettings", "GameDirectory").value_or(""));
    const std::string serverFolder = settings.value("ProgSettings", "ServerFolder").value_or("");

    std::vector<std::string> mapIds;
    // A profile's console values go into the server's user file, as loading it in the window does.
    std::vector<std::pair<const gamefiles::ConsoleLine*, std::string>> consoleValues;
    if (arguments.profile) {
        if (!server::IsProfileName(*arguments.profile)) {
            return Refuse("a profile's name is a file name of the profiles folder, not \"" +
                          ForTerminal(*arguments.profile) + "\"");
        }
        server::ServerProfile profile;
        try {
            // A profile that cannot be read is a mistake in the command line and gives code 2.
            // Left to main's general handler, the same error would end with code 1.
            profile = server::LoadProfile(folder, *arguments.profile);
        } catch (const FileOpenError&) {
            return Refuse("there is no profile \"" + ForTerminal(*arguments.profile) + "\" in " +
                          platform::DisplayPath(folder / server::kProfilesFolder));
        }
        for (const auto& [key, value] : profile.gameSettings) {
            // Changes the document in memory only, as Run does not write it back to the settings
            // file. Keys the profile does not hold keep the program folder's values.
            settings.write("GameSettings", key, value);
        }
        mapIds = profile.mapIds;
        consoleValues = {{&gamefiles::kMaxPingLine, profile.maxPing},
                         {&gamefiles::kSpectatorCountLine, profile.spectatorCount},
                         {&gamefiles::kSpectatorSwitchLine, profile.spectatorSwitch}};
    } else {
        mapIds = StoredMapIds(settings, gameFolder, serverFolder);
    }
    std::vector<std::string> maps;
    for (const std::string& id : mapIds) {
        // The launch is composed from map names, which depend on the language, while settings and
        // profiles hold ids, so each id is looked up in the language file in use.
        maps.push_back(server::MapNameOfId(languageFile, id));
    }

    platform::SystemPlatform platform;
    // Has to come before the launch and the script line are composed, as both are handed this
    // platform object.
    platform.setWineSettings(WineSettingsOf(settings));
    const server::ServerLaunch launch =
        server::LaunchFromSettings(settings, languageFile, maps, platform);
    if (const auto missing = server::FirstMissingField(launch)) {
        const std::string text = i18n::MessageText(LanguageMessages(languageFile), *missing);
        return Refuse(ForTerminal(text));
    }
    gamefiles::CheckServerFileNames({launch.fsgameCopy, launch.serverFolder, launch.userFile});
    for (const auto& [key, value] :
         {std::pair<std::string_view, std::string>{"ServerPort", launch.serverPort},
          {"ClientPort", launch.clientPort},
          {"GameServerPort", launch.queryPort}}) {
        // An empty port is allowed and passes; only a text that is there and is no port is
        // refused.
        if (!value.empty() && !IsPortText(value)) {
            return Refuse(std::string(key) + " is no port: " + ForTerminal(value));
        }
    }
    if (!launch.weatherFactor.empty() && !IsDecimalText(launch.weatherFactor)) {
        return Refuse("ETimeF is no number: " + ForTerminal(launch.weatherFactor));
    }
    server::FollowerSettings following;
    following.restartWhenItStops = settings.value("GameSettings", "RestartServer") == "1";
    const std::string times = settings.value("GameSettings", "RestartTimes").value_or("");
    if (const auto read = server::ReadRestartTimes(times)) {
        following.restartTimes = *read;
    } else {
        return Refuse(
            "RestartTimes are hours and minutes separated by commas, such as "
            "05:00, 17:00, not: " +
            ForTerminal(times));
    }

    const fs::path userFile =
        gamefiles::ServerUserFilePath(gameFolder, launch.serverFolder, launch.userFile);
    if (platform::FileExists(userFile)) {
        for (const auto& [consoleLine, value] : consoleValues) {
            // An empty value means that the profile does not hold it, so the user file's own line
            // stays. The links are checked before each write, so that a link on the way raises an
            // error before the file is touched.
            if (!value.empty()) {
                gamefiles::RefuseLinksBelow(gameFolder, userFile);
                gamefiles::WriteConsoleValue(userFile, *consoleLine, value);
            }
        }
    }
    const fs::path script = gamefiles::ScriptPath(gameFolder, launch.serverScript, "BatNameServer");
    const std::string line = gamefiles::ScriptLine(server::ServerCommandLine(launch),
                                                   server::ServerCommandFields(launch), platform);
    // Written once, before the follower exists: each start, a restart too, runs this same script
    // file.
    gamefiles::WriteScript(gameFolder, script, line, "BatNameServer",
                           gamefiles::CreatedFilesLog(folder));
    // A copy for the log's header, with the password masked. `launch` keeps the real one, from
    // which the script line above was made.
    server::ServerLaunch shown = launch;
    if (!shown.password.empty()) {
        shown.password = "***";
    }
    const std::string header = "Command: " + ForTerminal(server::ServerCommandLine(shown)) + "\n";

    const auto address = discovery::ParseIPv4(launch.host).value_or(0x7F000001);  // 127.0.0.1
    const std::uint16_t queryPort = static_cast<std::uint16_t>(
        IsPortText(launch.queryPort) ? StrToInt(launch.queryPort)
                                     : StrToInt(discovery::kDefaultQueryPort));
    SystemClock clock;
    server::QueryProbe probe(address, queryPort);
    const fs::path state = platform.stateFolder();
    // Set by the start callback at the first start or a later one and not cleared again. It
    // decides between code 1 and code 3 when the following ends.
    bool couldNotStart = false;
    server::ServerFollower follower(
        clock, probe,
        [&]() -> std::shared_ptr<platform::StartedProcess> {
            fs::path log;
            if (!state.empty()) {
                // Old logs are removed before the new one is made, so one place is left free: 9
                // old logs and the new one make 10. Without a state folder `log` stays an empty
                // path.
                PruneLaunchLogs(state, "server", kKeptLogs - 1);
                log = NewLaunchLog(state, "server", std::chrono::system_clock::now());
            }
            const platform::ScriptRun run = platform.runScript(
                {script, gamefiles::ScriptFolder(gameFolder), true}, log, header);
            if (run.outcome != platform::ShellOpenOutcome::Started || !run.process) {
                couldNotStart = true;
                return nullptr;
            }
            Say("log: " + platform::DisplayPath(run.log));
            return run.process;
        },
        [&](const server::FollowerEvent& event) {
            Say("\"" + ForTerminal(launch.serverName) + "\" " + Told(event));
        });
    // Probe and follower are tied together and the settings handed over before start(), so that
    // the first start already runs under them. The two callbacks hold references to Run's locals,
    // which are declared before the follower and so outlive it.
    probe.follow(follower);
    follower.setSettings(following);
    follower.start();
    if (couldNotStart) {
        return kFailed;
    }
    while (follower.following()) {
        if (stopAsked) {
            // Held here so that the wait below can still ask about the process itself after the
            // follower has stopped following it. It may be null when no server runs at that
            // moment.
            const std::shared_ptr<platform::StartedProcess> process = follower.process();
            follower.stop();
            const auto asked = std::chrono::steady_clock::now();
            while ((follower.following() || (process && !process->stillRunning().empty())) &&
                   std::chrono::steady_clock::now() - asked < kLongestStop) {
                // The follower moves on only when it is ticked, so the stop has to be ticked along
                // as well.
                follower.tick();
                std::this_thread::sleep_for(kTurn);
            }
            return kStopped;
        }
        std::this_thread::sleep_for(kTurn);
        // Polled before the tick, so that a reply that came in during the sleep can count in this
        // same turn.
        probe.poll();
        follower.tick();
    }
    return couldNotStart ? kFailed : kServerEnded;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    SetConsoleOutputCP(CP_UTF8);
#else
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
#endif
    std::string why;
    const std::optional<Arguments> arguments = ReadArguments(argc, argv, why);
    if (!arguments) {
        if (!why.empty()) {
            std::cerr << "velmora-server: " << why << "\n";
        }
        std::cerr << kUsage;
        return why.empty() ? kStopped : kRefused;
    }
    try {
        return Run(*arguments);
    } catch (const NameOutsideFolderError& refused) {
        return Refuse(ForTerminal(refused.what()));
    } catch (const std::exception& failed) {
        std::cerr << "velmora-server: " << ForTerminal(failed.what()) << std::endl;
        return kFailed;
    }
}
