/*
 * Compares the mode index with the modes that use each group of options, so index 3 sets every
 * rule but respawnByTime.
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

}  // namespace velmora::server
