/*
 * Gets and sets the thread-local bgs pointer; neither call allocates or frees a state.
 */
#include "bgame/bg_services_anim.h"

bgs_t *BG_GetCurrentState()
{
    return bgs;
}

void BG_SetCurrentState(bgs_t *state)
{
    bgs = state;
}
