#pragma once
// What the player handler asks of parts of the client game not built yet: the looping fire
// and sights sounds. Each does nothing of its own and counts its calls for the tests.
struct centity_t;

void CG_UpdateLoopingFireSounds(int localClientNum, centity_t *cent);
void CG_CheckAdsSounds(int localClientNum, centity_t *cent);

enum CgPlayerStandIn : int {
    CG_PLAYER_STANDIN_FIRE_SOUNDS,
    CG_PLAYER_STANDIN_ADS_SOUNDS,
    CG_PLAYER_STANDIN_COUNT,
};
int CG_PlayerStandInCalls(CgPlayerStandIn which);
void CG_ResetPlayerStandInCallsForTest();
