#pragma once
// What the player and corpse handlers ask of parts of the client game not built yet: the
// minigun's barrel bone and the looping fire and sights sounds. Each does nothing of
// its own and counts its calls for the tests.
#include <cstdint>

struct centity_t;
struct ClientEntityPose;
struct DObj;

void CG_UpdateLoopingFireSounds(int localClientNum, centity_t *cent);
void CG_CheckAdsSounds(int localClientNum, centity_t *cent);

enum CgPlayerStandIn : int {
    CG_PLAYER_STANDIN_FIRE_SOUNDS,
    CG_PLAYER_STANDIN_ADS_SOUNDS,
    CG_PLAYER_STANDIN_COUNT,
};
int CG_PlayerStandInCalls(CgPlayerStandIn which);
void CG_ResetPlayerStandInCallsForTest();
