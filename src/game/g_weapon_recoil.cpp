/*
 * Replays the weapon-fire events that a movement step queued and turns each into a kick of the
 * player's view. G_ApplyWeaponRecoilEvents walks the new part of the event ring, and
 * G_ApplyWeaponRecoilEvent computes each kick from the client's slot in s_weaponRecoil. That slot
 * is handed out by pointer through G_GetWeaponRecoilState, so gunKick can change between shots.
 */
#include "game/g_weapon_recoil.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_random.h"
#include "bgame/bg_weapon_aim.h"
#include "game/g_bot_threat.h"
#include "game/g_local.h"
#include "universal/assertive.h"

static WeaponRecoilState s_weaponRecoil[MAX_GENTITY_CLIENTS];

static bool G_IsWeaponFireEvent(int event)
{
    return (event >= EV_FIRE_WEAPON && event <= EV_FIRE_WEAPON_LASTSHOT_LEFT) || event == EV_FIRE_WEAPON_MOUNTED_TURRET;
}

void G_ApplyWeaponRecoilEvent(game_client_t *client, int event)
{
    if (!G_IsWeaponFireEvent(event))
        return;
    player_state_t *ps = &client->ps;
    const int clientNum = ps->clientNum;
    ASSERT((clientNum >= 0 && clientNum < MAX_GENTITY_CLIENTS));
    if (clientNum < 0 || clientNum >= MAX_GENTITY_CLIENTS)
        return;
    WeaponRecoilState *recoil = &s_weaponRecoil[clientNum];
    // The seed of the command, as the client's prediction draws it.
    int32_t seed = ps->commandTime;
    // The generator works on this local copy, so commandTime stays unchanged.
    BG_SeedRandom(&seed);
    BG_CalcWeaponRecoil(ps, recoil->gunKick, recoil->viewKick, &recoil->lastKickTime, true, &recoil->recoilReduction,
                        &seed);
    for (int i = 0; i < 3; ++i)
        ps->delta_angles[i] += recoil->viewKick[i];
    Bot_ApplyWeaponKick(clientNum, recoil->viewKick);
}

void G_ApplyWeaponRecoilEvents(game_client_t *client, int oldEventSequence)
{
    const player_state_t *ps = &client->ps;
    const int sequence = ps->predictableEventSequence;
    // The ring keeps the last MAX_PS_EVENTS events; the counter wraps at 256.
    const int count = std::min((sequence - oldEventSequence) & 0xFF, static_cast<int>(MAX_PS_EVENTS));
    // With an old counter of 254 and a new one of 2, count is (2 - 254) & 0xFF = 4 and i runs from
    // -2 to 1. The mask maps negative values to the right slots as long as MAX_PS_EVENTS is a
    // power of two.
    for (int i = sequence - count; i < sequence; ++i)
        G_ApplyWeaponRecoilEvent(client, ps->predictableEvents[i & (MAX_PS_EVENTS - 1)]);
}

WeaponRecoilState *G_GetWeaponRecoilState(int clientNum)
{
    ASSERT((clientNum >= 0 && clientNum < MAX_GENTITY_CLIENTS));
    return &s_weaponRecoil[clientNum];
}

void G_ClearWeaponRecoilStates()
{
    std::memset(s_weaponRecoil, 0, sizeof(s_weaponRecoil));
}
