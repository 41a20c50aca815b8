/*
 * Turns a mode index into option flags and a command-line code without keeping any state; index 3,
 * for example, gives the team, artefact and activation-return options, no respawn by time, and
 * "cta".
 */
#include "server/GameModeRules.h"

namespace velmora::server {

GameModeRules RulesOfMode(int mode) {
    return {
        .respawnByTime = mode == Deathmatch || mode == TeamDeathmatch,
        .teamOptions = mode == TeamDeathmatch || mode == CaptureTheArtefact,
        .artefactOptions = mode == ArtefactHunt || mode == CaptureTheArtefact,
        .activationReturn = mode == CaptureTheArtefact,
    };
}

std::string_view ModeCode(int mode) {
    switch (mode) {
        case TeamDeathmatch:
            return "tdm";
        case ArtefactHunt:
            return "ah";
        case CaptureTheArtefact:
            return "cta";
        default:
            return "dm";
    }
}

}  // namespace velmora::server
