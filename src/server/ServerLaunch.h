#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gamefiles/LaunchScript.h"
#include "i18n/Messages.h"

namespace velmora::server {

// What the create button reads from the window to start a dedicated server.
struct ServerLaunch {
    // Server tab.
    std::string serverName;  // edt1
    std::string password;    // edt3
    int mode = 0;            // selection index of cbb1
    int maxPlayers = 0;      // se1
    std::string host;        // edt4
    int selectedMaps = 0;    // entries of lst2
    std::string startMapId;  // the first of them, by MapNameLang; empty when not listed there

    // Options tab.
    bool internet = false;              // rb2, not rb1
    int weather = 0;                    // selection index of cbb2
    std::string weatherFactor;          // edt8
    bool spectatorTeamOnly = false;     // chk11
    bool spectatorFreeFlight = false;   // chk12
    bool spectatorFirstPerson = false;  // chk13
    bool spectatorThirdPerson = false;  // chk14
    bool spectatorFreeLook = false;     // chk15
    bool noAnomalies = false;           // chk16
    int anomalyTime = 0;                // se16
    int warmUp = 0;                     // se15
    bool pdaHunt = false;               // chk5
    int timeLimit = 0;                  // se10
    int fragLimit = 0;                  // se9
    int damageBlock = 0;                // se6
    bool damageIndicator = false;       // chk3
    bool voting = false;                // chk2
    int forcedRespawn = 0;              // se4
    bool autoBalance = false;           // chk6
    bool autoSwap = false;              // chk7
    bool teamIcons = false;             // chk8
    bool playerNames = false;           // chk9
    std::string friendlyFire;           // text of cbb3
    int artefactCount = 0;              // se12
    int artefactStayTime = 0;           // se11
    int artefactRespawnDelta = 0;       // se13
    int artefactReturnTime = 0;         // se7
    bool activationReturn = false;      // chk4
    int reinforcement = 0;              // se5

    // Program settings tab.
    std::string serverScript;  // edt9
    std::string clientScript;  // edt10
    std::string fsgameCopy;    // edt11
    std::string userFile;      // edt16
    std::string gameFolder;    // edt2
    std::string serverFolder;  // edt15
    std::string clientPort;    // edt13
    std::string queryPort;     // edt14
    std::string serverPort;    // edt12
    std::string adminName;     // edt17
};

// The message of the first required field that is empty, in the create button's order, or
// nothing when all are filled. A text of blanks counts as filled.
std::optional<i18n::MessageId> FirstMissingField(const ServerLaunch& launch);

// The dedicated server's command line, in the program's code page: the engine with the server's
// configuration files, the server part with the options of the mode, and the client part.
std::string ServerCommandLine(const ServerLaunch& launch);

// The values that the command line holds as typed, each with its settings key.
std::vector<gamefiles::ScriptField> ServerCommandFields(const ServerLaunch& launch);

}  // namespace velmora::server
