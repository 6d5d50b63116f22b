#include "bgame/bg_services_anim.h"

static thread_local bgs_t *s_currentState;

bgs_t *BG_GetCurrentState()
{
    return s_currentState;
}

void BG_SetCurrentState(bgs_t *state)
{
    s_currentState = state;
}
