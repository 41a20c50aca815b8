/*
 * Checks how a launch record turns into the dedicated server's command line, which required field
 * is reported as missing first, and which option groups each game mode has. The command-line tests
 * start from the record built by Arena(), change a few fields and compare the text whole, as one
 * mode's slice, or by short fragments. The fragments carry neighbouring tokens and slashes, so
 * they pin the order of options as well as their presence. The required-field test starts from a
 * default record instead. A changed value in Arena() therefore breaks expected texts in several
 * tests at once.
 */
#include "server/ServerLaunch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "server/GameModeRules.h"

namespace velmora::server {
namespace {

// The worked example: a local deathmatch server named Arena.
ServerLaunch Arena() {
    // Fields not assigned here keep the record's own defaults, and the expected texts rely on that
    // too: weather is left alone and the line must still say estime=9:00.
    ServerLaunch launch;
    launch.serverName = "Arena";
    launch.host = "192.168.0.10";
    // The count and the start map are separate facts. The required-field check goes by the count,
    // while an empty startMapId still gives a line, with nothing between "server(" and the next
    // slash.
    launch.selectedMaps = 1;
    launch.startMapId = "mp_agroprom";
    launch.fsgameCopy = "fsgame_sv.ltx";
    launch.userFile = "user_sv.ltx";
    launch.maxPlayers = 32;
    launch.serverPort = "5445";
    launch.queryPort = "5447";
    launch.weatherFactor = "1.0";
    // These three flags together come out as spectrmds=14. The cases further down give 1 for free
    // flight alone and 31 for all five, which leaves 16 for the team-only flag: 14 + 1 + 16 = 31.
    launch.spectatorFirstPerson = true;
    launch.spectatorThirdPerson = true;
    launch.spectatorFreeLook = true;
    launch.noAnomalies = true;
    launch.pdaHunt = true;
    launch.damageIndicator = true;
    launch.adminName = "Admin";
    launch.clientPort = "5446";
    launch.fragLimit = 30;
    launch.friendlyFire = "1.00";
    launch.serverScript = "server.bat";
    launch.clientScript = "client.bat";
    launch.gameFolder = "C:\\Games\\G";
    launch.serverFolder = "server";
    return launch;
}

// Compares the whole line, so a changed space, slash or token order fails here even where the
// fragment tests would still pass. The scripts, the game folder and the friendly fire value are
// set in Arena() but must not show up in a deathmatch line.
TEST(ServerLaunchTest, TheWorkedExampleComesOutByteForByte) {
    EXPECT_EQ(ServerCommandLine(Arena()),
              "dedicated\\xrEngine.exe -nosound -i -silent_error_mode -fsltx ..\\fsgame_sv.ltx "
              "-ltx user_sv.ltx -start server(mp_agroprom/dm/ver=1.0/public=0/hname=Arena/"
              "maxplayers=32/portsv=5445/portgs=5447/estime=9:00/etimef=1.0/spectrmds=14/ans=0/"
              "warmup=0/pdahunt=1/timelimit=0/fraglimit=30/dmgblock=0/dmbi=1/vote=0/frcrspwn=0) "
              "client(192.168.0.10/name=Admin/portcl=5446)");
}

TEST(ServerLaunchTest, EachModeHasExactlyItsOwnOptions) {
    struct Case {
        int mode;
        std::string serverPart;  // from the mode code to the end of the server part
    };
    // One record serves all the modes and only its mode changes in the loop, so a difference
    // between two slices can come from nothing but the mode. Options of every mode are filled in
    // to prove that the foreign ones stay off the line.
    ServerLaunch launch = Arena();
    // The duration is written only while anomalies are on: this pair gives ans=1/anslen=3, where
    // Arena() alone gives ans=0 and no anslen.
    launch.noAnomalies = false;
    launch.anomalyTime = 3;
    launch.forcedRespawn = 5;
    launch.autoBalance = true;
    launch.teamIcons = true;
    launch.friendlyFire = "0.50";
    launch.artefactCount = 10;
    launch.artefactStayTime = 4;
    launch.artefactRespawnDelta = 30;
    launch.artefactReturnTime = 45;
    launch.activationReturn = true;
    launch.reinforcement = 20;
    // The stretch that follows the mode code in every mode, including the unknown one. A new
    // option that all modes share belongs here, at its exact place in the order.
    const std::string common =
        "/ver=1.0/public=0/hname=Arena/maxplayers=32/portsv=5445/portgs=5447/estime=9:00/"
        "etimef=1.0/spectrmds=14/ans=1/anslen=3/warmup=0/pdahunt=1/timelimit=0";
    // The frag limit and forced respawn belong to the two deathmatch modes. Both artefact modes
    // write anum and reinf, but the stay time of 4 and the delta of 30 appear only for
    // ArtefactHunt, and the return time of 45 only for CaptureTheArtefact.
    const Case cases[] = {
        {Deathmatch, "dm" + common + "/fraglimit=30/dmgblock=0/dmbi=1/vote=0/frcrspwn=5) "},
        {TeamDeathmatch, "tdm" + common +
                             "/fraglimit=30/dmgblock=0/dmbi=1/vote=0/frcrspwn=5/abalance=1/"
                             "aswap=0/fi=1/fn=0/ffire=0.50) "},
        {ArtefactHunt,
         "ah" + common + "/dmgblock=0/dmbi=1/vote=0/anum=10/astime=4/ardelta=30/reinf=20) "},
        {CaptureTheArtefact, "cta" + common +
                                 "/dmgblock=0/dmbi=1/vote=0/abalance=1/aswap=0/fi=1/fn=0/"
                                 "ffire=0.50/anum=10/artrettime=45/actret=1/reinf=20) "},
        // A typed text that names no mode: the deathmatch code and none of the modes' options.
        {-1, "dm" + common + "/dmgblock=0/dmbi=1/vote=0) "},
    };
    for (const auto& c : cases) {
        launch.mode = c.mode;
        const std::string line = ServerCommandLine(launch);
        // The searched text is 19 characters long, so the slice begins right after its slash, at
        // the mode code. It ends just before "client(", which is why each expected text closes
        // with a bracket and a space. Another start map would need another length here.
        const std::size_t start = line.find("server(mp_agroprom/") + 19;
        const std::size_t end = line.find("client(");
        EXPECT_EQ(line.substr(start, end - start), c.serverPart) << c.mode;
    }
}

TEST(ServerLaunchTest, OptionalTokensComeAndGoWithTheirValues) {
    struct Case {
        const char* name;
        std::function<void(ServerLaunch&)> change;
        // An empty absent text means there is nothing to rule out. It has to be skipped in the
        // loop, because searching for an empty string succeeds at position 0 and the check would
        // fail every time.
        std::string present, absent;
    };
    const Case cases[] = {
        {"an internet server", [](ServerLaunch& l) { l.internet = true; },
         "/public=1/battleye=1/hname=", "public=0"},
        {"a local server", [](ServerLaunch&) {}, "/public=0/hname=", "battleye"},
        {"no spectator mode",
         [](ServerLaunch& l) {
             l.spectatorFirstPerson = l.spectatorThirdPerson = l.spectatorFreeLook = false;
         },
         "/ans=0/", "spectrmds"},
        {"all five spectator modes",
         [](ServerLaunch& l) { l.spectatorTeamOnly = l.spectatorFreeFlight = true; },
         "/spectrmds=31/", ""},
        {"free flight alone",
         [](ServerLaunch& l) {
             l.spectatorFirstPerson = l.spectatorThirdPerson = l.spectatorFreeLook = false;
             l.spectatorFreeFlight = true;
         },
         "/spectrmds=1/", ""},
        {"anomalies on",
         [](ServerLaunch& l) {
             l.noAnomalies = false;
             l.anomalyTime = 7;
         },
         "/ans=1/anslen=7/warmup=", "ans=0"},
        {"a password", [](ServerLaunch& l) { l.password = "secret"; }, "/psw=secret/portsv=", ""},
        {"no password and no ports",
         [](ServerLaunch& l) {
             l.serverPort.clear();
             l.queryPort.clear();
         },
         "/maxplayers=32/estime=", "psw="},
        {"no player limit", [](ServerLaunch& l) { l.maxPlayers = 0; },
         "/hname=Arena/portsv=", "maxplayers"},
        {"a start map the language does not list", [](ServerLaunch& l) { l.startMapId.clear(); },
         "-start server(/dm/ver=1.0/", ""},
        {"each weather's clock", [](ServerLaunch& l) { l.weather = 3; }, "/estime=16:00/", ""},
        {"night", [](ServerLaunch& l) { l.weather = 2; }, "/estime=1:00/", ""},
        {"clouds", [](ServerLaunch& l) { l.weather = 1; }, "/estime=13:00/", ""},
        {"a typed weather", [](ServerLaunch& l) { l.weather = -1; }, "/estime=9:00/", ""},
        {"values as typed",
         [](ServerLaunch& l) {
             l.weatherFactor = " 2,5 ";
             l.serverName = "A B";
         },
         "/hname=A B/", ""},
    };
    for (const auto& c : cases) {
        // A fresh record for each case keeps one case's change from leaking into the next.
        ServerLaunch launch = Arena();
        c.change(launch);
        const std::string line = ServerCommandLine(launch);
        EXPECT_NE(line.find(c.present), std::string::npos) << c.name << ": " << line;
        if (!c.absent.empty()) {
            EXPECT_EQ(line.find(c.absent), std::string::npos) << c.name << ": " << line;
        }
    }
}

TEST(ServerLaunchTest, TheRequiredFieldsAreCheckedInOrder) {
    // Filling the fields one by one in the order of the checks: each time the next one is named.
    const std::pair<std::function<void(ServerLaunch&)>, i18n::MessageId> steps[] = {
        {[](ServerLaunch& l) { l.serverName = " "; }, i18n::MessageIsServerNameInput},
        {[](ServerLaunch& l) { l.host = "h"; }, i18n::MessageIsIPInput},
        {[](ServerLaunch& l) { l.selectedMaps = 1; }, i18n::MessageIsMapSelected},
        {[](ServerLaunch& l) { l.serverScript = "s.bat"; }, i18n::MessageIsServerScriptNameInput},
        {[](ServerLaunch& l) { l.clientScript = "c.bat"; }, i18n::MessageIsClientScriptNameInput},
        {[](ServerLaunch& l) { l.fsgameCopy = "f.ltx"; }, i18n::MessageIsFsgameCopyInput},
        {[](ServerLaunch& l) { l.userFile = "u.ltx"; }, i18n::MessageIsUserCopyInput},
        {[](ServerLaunch& l) { l.gameFolder = "G"; }, i18n::MessageIsGameFolderInput},
        {[](ServerLaunch& l) { l.serverFolder = "s"; }, i18n::MessageIsServerFolderInput},
        {[](ServerLaunch& l) { l.clientPort = "1"; }, i18n::MessageIsClientPortInput},
    };
    // Nothing is filled yet, so the first message must be the one for the server name. Each step
    // then checks before it fills: once the name is a single blank, the next expected message is
    // the one for the host, which also proves that the blank was accepted.
    ServerLaunch launch;
    for (const auto& [fill, message] : steps) {
        EXPECT_EQ(FirstMissingField(launch), message);
        fill(launch);
    }
    EXPECT_EQ(FirstMissingField(launch), std::nullopt) << "a text of blanks counts as filled";
}

// Each typed value on the line is checked on its own, so that a refusal can name its field; a
// value the mode leaves off the line is not checked.
TEST(ServerLaunchTest, EveryTypedValueOnTheLineIsAFieldWithItsKey) {
    ServerLaunch launch = Arena();
    // Arena() has no password, so one is set to bring its field onto the line and into the counts
    // below.
    launch.password = "secret";
    for (const int mode : {0, 1, 2, 3}) {
        launch.mode = mode;
        const std::string line = ServerCommandLine(launch);
        const auto fields = ServerCommandFields(launch);
        for (const auto& field : fields) {
            EXPECT_NE(line.find(field.text), std::string::npos) << field.setting;
        }
        const bool friendlyFire = std::any_of(fields.begin(), fields.end(), [](const auto& f) {
            return f.setting == "FriendlyDamage";
        });
        EXPECT_EQ(friendlyFire, line.find("/ffire=") != std::string::npos) << mode;
        // Modes 1 and 3 have the team options and so one field more, the friendly fire value: 12
        // against 11. A new typed value on the line changes these counts.
        EXPECT_EQ(fields.size(), friendlyFire ? 12u : 11u) << mode;
    }
}

TEST(GameModeRulesTest, EachModeEnablesItsGroups) {
    struct Case {
        int mode;
        // The braces below fill this struct by position, in the order its members are declared.
        // Reordering members of the same type would still compile but change what each row means.
        GameModeRules rules;
    };
    // The numbers on both sides of the valid range, -1 and 4, must enable no group at all.
    const Case cases[] = {
        {0, {true, false, false, false}},   {1, {true, true, false, false}},
        {2, {false, false, true, false}},   {3, {false, true, true, true}},
        {-1, {false, false, false, false}}, {4, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        const GameModeRules rules = RulesOfMode(c.mode);
        EXPECT_EQ(rules.respawnByTime, c.rules.respawnByTime) << c.mode;
        EXPECT_EQ(rules.teamOptions, c.rules.teamOptions) << c.mode;
        EXPECT_EQ(rules.artefactOptions, c.rules.artefactOptions) << c.mode;
        EXPECT_EQ(rules.activationReturn, c.rules.activationReturn) << c.mode;
    }
}

}  // namespace
}  // namespace velmora::server
