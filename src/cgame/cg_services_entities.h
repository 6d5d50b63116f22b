#pragma once
// The client game's entity record as the client destructibles use it. The dedicated server has
// no client game, so nothing here is filled in there.
#include <cstdint>

#include "bgame/bg_entity_state.h"

struct Destructible;

enum : int {
    CG_HIDE_PART_WORDS = 5,
};

struct centity_t {
    entity_state_t nextState;
    vec3_t poseOrigin;
    vec3_t poseAngles;
    Destructible *destructible;
    uint32_t hidePartBits[CG_HIDE_PART_WORDS];
    // The entity's loop sound alias id and its fade, 0 for none.
    uint32_t loopSound;
    int loopSoundFade;
    uint8_t destructiblePoseID;
};

// The client game's current time; 0 while no client game runs.
int CG_GetClientTime(int localClientNum);
// The local client's view origin and forward direction; false while no client game runs.
bool CG_GetViewOriginAndForward(int localClientNum, vec3_t origin, vec3_t forward);
// The current snapshot's time offset; negative while there is no snapshot.
int CG_GetSnapshotTimeOffset(int localClientNum);
