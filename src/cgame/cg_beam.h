#pragma once
// The laser beam of a player aiming a remote-mortar target: a looping effect on a client-only
// entity placed where the view's line meets the world.
#include "cgame/cg_local.h"

// The player's beam: its end-point entity (0 for none) and running effect (0 for none).
struct CgBeamState {
    int entnum;
    int effect;
};
const CgBeamState *CG_GetBeamState(int localClientNum, int clientNum);

void CG_DrawBeamEffect(int localClientNum, centity_t *cent);
void CG_FreeBeamEffect(int localClientNum, centity_t *cent);
// Every player's beam (a new snapshot, a map restart).
void CG_FreeAllBeamEffects(int localClientNum);
