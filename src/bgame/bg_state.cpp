/*
 * Holds each thread's own pointer to a shared-game state, null until one is set.
 */
#include "bgame/bg_state.h"

#include "game/g_main.h"
#include "universal/q_shared.h"

thread_local bgs_t *bgs;

bool BG_IsServerState()
{
    return bgs == &level_bgs;
}

bgs_t *BG_GetCurrentState()
{
    return bgs;
}

void BG_SetCurrentState(bgs_t *state)
{
    bgs = state;
}
