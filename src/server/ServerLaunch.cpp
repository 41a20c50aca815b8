/*
 * Turns the values read from the window into the command line of a dedicated server.
 * FirstMissingField() is the check for required fields; ServerCommandLine() does not repeat it and
 * joins whatever it is given. The line consists of the engine's switches, a server(...) part whose
 * options depend on the game mode, and a client(...) part. ServerCommandFields() lists typed
 * values from that same line by settings key, so a change to the options in one has to be matched
 * in the other.
 */
#include "server/ServerLaunch.h"

#include "server/GameModeRules.h"

namespace velmora::server {

namespace {

std::string Flag(std::string_view option, bool on) {
    return "/" + std::string(option) + (on ? "=1" : "=0");
}

std::string Option(std::string_view option, std::string_view value) {
    return "/" + std::string(option) + "=" + std::string(value);
}

std::string Option(std::string_view option, int value) {
    return Option(option, std::to_string(value));
}

// The game's clock at the start of each weather.
std::string_view StartTime(int weather) {
    // Any index outside 1 to 3, including 0 and a missing selection, starts at 9:00.
    switch (weather) {
        case 1:
            return "13:00";
        case 2:
            return "1:00";
        case 3:
            return "16:00";
        default:
            return "9:00";
    }
}

// Packs the five switches into one number, a separate bit for each, so the sum is unambiguous:
// first person (2) with free look (4) gives 6, and all five give 31. With none set the result is
// 0, and ServerPart() leaves the option out.
int SpectatorModes(const ServerLaunch& launch) {
    return (launch.spectatorTeamOnly ? 16 : 0) + (launch.spectatorFreeFlight ? 1 : 0) +
           (launch.spectatorFirstPerson ? 2 : 0) + (launch.spectatorThirdPerson ? 8 : 0) +
           (launch.spectatorFreeLook ? 4 : 0);
}

// Builds one slash-separated list. Option() and Flag() bring their own leading slash, whereas the
// public option is a bare literal and relies on the slash that ends "/ver=1.0/". Values go in
// unescaped, so a slash or a closing bracket typed into a field becomes part of the syntax.
std::string ServerPart(const ServerLaunch& launch) {
    const int mode = launch.mode;
    const bool deathmatches = mode == Deathmatch || mode == TeamDeathmatch;
    const bool teams = mode == TeamDeathmatch || mode == CaptureTheArtefact;
    const bool artefacts = mode == ArtefactHunt || mode == CaptureTheArtefact;

    std::string part = "server(" + launch.startMapId;
    part += "/" + std::string(ModeCode(mode)) + "/ver=1.0/";
    part += launch.internet ? "public=1/battleye=1" : "public=0";
    part += Option("hname", launch.serverName);
    // A count of 0 means that no limit is passed at all; the password and the two ports below are
    // likewise left out when empty, not sent as blank options.
    if (launch.maxPlayers != 0) {
        part += Option("maxplayers", launch.maxPlayers);
    }
    if (!launch.password.empty()) {
        part += Option("psw", launch.password);
    }
    if (!launch.serverPort.empty()) {
        part += Option("portsv", launch.serverPort);
    }
    if (!launch.queryPort.empty()) {
        part += Option("portgs", launch.queryPort);
    }
    part += Option("estime", StartTime(launch.weather));
    part += Option("etimef", launch.weatherFactor);
    if (const int spectators = SpectatorModes(launch); spectators != 0) {
        part += Option("spectrmds", spectators);
    }
    // The field says "no anomalies" while the option says whether they are on, hence the negation.
    // The duration follows only when they are on.
    part += Flag("ans", !launch.noAnomalies);
    if (!launch.noAnomalies) {
        part += Option("anslen", launch.anomalyTime);
    }
    part += Option("warmup", launch.warmUp);
    part += Flag("pdahunt", launch.pdaHunt);
    part += Option("timelimit", launch.timeLimit);
    if (deathmatches) {
        part += Option("fraglimit", launch.fragLimit);
    }
    part += Option("dmgblock", launch.damageBlock);
    part += Flag("dmbi", launch.damageIndicator);
    part += Flag("vote", launch.voting);
    if (deathmatches) {
        part += Option("frcrspwn", launch.forcedRespawn);
    }
    if (teams) {
        part += Flag("abalance", launch.autoBalance);
        part += Flag("aswap", launch.autoSwap);
        part += Flag("fi", launch.teamIcons);
        part += Flag("fn", launch.playerNames);
        part += Option("ffire", launch.friendlyFire);
    }
    if (artefacts) {
        part += Option("anum", launch.artefactCount);
    }
    if (mode == ArtefactHunt) {
        part += Option("astime", launch.artefactStayTime);
        part += Option("ardelta", launch.artefactRespawnDelta);
    }
    if (mode == CaptureTheArtefact) {
        part += Option("artrettime", launch.artefactReturnTime);
        part += Flag("actret", launch.activationReturn);
    }
    if (artefacts) {
        part += Option("reinf", launch.reinforcement);
    }
    // The closing blank separates this part from "client(", which ServerCommandLine() appends
    // directly.
    return part + ") ";
}

}  // namespace

std::optional<i18n::MessageId> FirstMissingField(const ServerLaunch& launch) {
    // The order of the rows decides which message comes first when several fields are empty. The
    // map row counts selected entries; startMapId can still be empty when it passes. The password,
    // the server and query ports and the admin name are not checked.
    const std::pair<bool, i18n::MessageId> checks[] = {
        {launch.serverName.empty(), i18n::MessageIsServerNameInput},
        {launch.host.empty(), i18n::MessageIsIPInput},
        {launch.selectedMaps < 1, i18n::MessageIsMapSelected},
        {launch.serverScript.empty(), i18n::MessageIsServerScriptNameInput},
        {launch.clientScript.empty(), i18n::MessageIsClientScriptNameInput},
        {launch.fsgameCopy.empty(), i18n::MessageIsFsgameCopyInput},
        {launch.userFile.empty(), i18n::MessageIsUserCopyInput},
        {launch.gameFolder.empty(), i18n::MessageIsGameFolderInput},
        {launch.serverFolder.empty(), i18n::MessageIsServerFolderInput},
        {launch.clientPort.empty(), i18n::MessageIsClientPortInput},
    };
    for (const auto& [missing, message] : checks) {
        if (missing) {
            return message;
        }
    }
    return std::nullopt;
}

std::string ServerCommandLine(const ServerLaunch& launch) {
    std::string line = "dedicated\\xrEngine.exe -nosound -i -silent_error_mode -fsltx ..\\";
    line += launch.fsgameCopy + " -ltx " + launch.userFile + " -start ";
    line += ServerPart(launch);
    line += "client(" + launch.host + "/name=" + launch.adminName + "/portcl=" + launch.clientPort +
            ")";
    return line;
}

// Numbers and switches are not listed, only texts, among them the start map's id. The password and
// the ports are listed even when empty, although the command line then omits them.
std::vector<gamefiles::ScriptField> ServerCommandFields(const ServerLaunch& launch) {
    std::vector<gamefiles::ScriptField> fields = {
        {"Namefsgameltx", launch.fsgameCopy},
        {"Nameuserltx", launch.userFile},
        {"MapNameLang", launch.startMapId},
        {"ServerName", launch.serverName},
        {"SrvPassword", launch.password},
        {"ServerPort", launch.serverPort},
        {"GameServerPort", launch.queryPort},
        {"ETimeF", launch.weatherFactor},
        {"Host", launch.host},
        {"AdminName", launch.adminName},
        {"ClientPort", launch.clientPort},
    };
    // The same two modes as teams in ServerPart(), since the command line holds the friendly fire
    // value only for them.
    if (launch.mode == TeamDeathmatch || launch.mode == CaptureTheArtefact) {
        fields.push_back({"FriendlyDamage", launch.friendlyFire});
    }
    return fields;
}

}  // namespace velmora::server
