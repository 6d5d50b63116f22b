/*
 * Holds the per-thread bgs pointer, null on each new thread, and recognises the server side by
 * comparing that pointer with the address of level_bgs.
 */
#include "bgame/bg_services_game.h"

#include "game/g_main.h"
#include "universal/q_shared.h"

thread_local bgs_t *bgs;

bool BG_IsServerState()
{
    return bgs == &level_bgs;
}

bool BG_IsWeaponRaising(const player_state_t *ps)
{
    return false;
}

bool BG_IsNightVisionOn(const player_state_t *ps)
{
    return false;
}

