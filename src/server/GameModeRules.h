#pragma once

#include <string_view>

namespace velmora::server {

// The game modes by their index in the mode list: deathmatch, team deathmatch, artefact hunt,
// capture the artefact. Any other index (a typed text that names no mode) counts as deathmatch
// for the command line and matches none of the modes' rules.
enum GameMode { Deathmatch = 0, TeamDeathmatch = 1, ArtefactHunt = 2, CaptureTheArtefact = 3 };

// Which options of the options tab a mode uses. Respawn by time (the spawn time and the frag
// limit) and reinforcements are each other's alternative.
struct GameModeRules {
    bool respawnByTime = false;     // rb3 checked and enabled, se4 and se9; otherwise rb4, se5
    bool teamOptions = false;       // cbb3, chk6, chk7, chk8, chk9
    bool artefactOptions = false;   // se11, se12, se13, se7
    bool activationReturn = false;  // chk4
};

GameModeRules RulesOfMode(int mode);

// The mode's code on the server's command line, which its replies report as its game type.
std::string_view ModeCode(int mode);

// How many modes there are.
inline constexpr int kGameModes = 4;

}  // namespace velmora::server
