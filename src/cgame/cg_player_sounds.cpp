#include "cgame/cg_player_sounds.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "universal/com_vector.h"

namespace {


// Per local client and client number: the looping fire sound is playing.
uint8_t s_fireLoop[1][CG_MAX_CLIENTS];
// The next snapshot whose sights change was sounded, per local client.
int s_adsSoundedSnapTime[1] = {-1};

void PlayOn(int localClientNum, int entnum, const float *origin, const char *alias)
{
    if (!alias || !alias[0])
        return;
    CG_PlaySoundAliasByName(localClientNum, entnum, origin, false, 0, 1.0f, alias);
}

} // namespace

void CG_UpdateLoopingFireSounds(int localClientNum, centity_t *cent)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    const int number = cent->nextState.number;
    if (!cgameGlob || number < 0 || number >= CG_MAX_CLIENTS)
        return;
    uint8_t &loop = s_fireLoop[localClientNum][number];
    if (!cgameGlob->clientinfo[number].infoValid) {
        loop = 0;
        return;
    }
    // A rider of a vehicle that takes his weapons sounds the vehicle's guns, not his own.
    if (BG_WeaponsDisabledInVehicle(cent->nextState.lerp.eFlags))
        return;
    const Weapon weapon = cent->nextState.weapon;
    if (!BG_GetWeaponIndex(weapon) || BG_GetWeaponFireType(weapon) != FIRETYPE_FULLAUTO)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    vec3_t origin;
    CG_GetSoundWeaponOrigin(localClientNum, cent, origin);
    if (!def || !Vec3IsFinite(origin))
        return;
    const bool localView = CG_IsLocalViewEntity(cgameGlob, cent);
    if (cent->nextState.lerp.eFlags & EF_FIRING) {
        if (!loop)
            PlayOn(localClientNum, number, origin, localView ? def->startFireSoundPlayer : def->startFireSound);
        loop = 1;
        PlayOn(localClientNum, number, origin, localView ? def->loopFireSoundPlayer : def->loopFireSound);
    } else if (loop) {
        loop = 0;
        PlayOn(localClientNum, number, origin, localView ? def->loopFireEndSoundPlayer : def->loopFireEndSound);
    }
}

void CG_CheckAdsSounds(int localClientNum, centity_t *cent)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob || !cgameGlob->snap || !cgameGlob->nextSnap ||
        cent->nextState.number != cgameGlob->nextSnap->ps.clientNum)
        return;
    const float from = cgameGlob->snap->ps.fWeaponPosFrac;
    const float to = cgameGlob->nextSnap->ps.fWeaponPosFrac;
    const bool raise = from == 0.0f && to > 0.0f;
    const bool lower = from == 1.0f && to < 1.0f;
    // Once per pair of snapshots, however many frames lie between them.
    if ((!raise && !lower) || s_adsSoundedSnapTime[localClientNum] == cgameGlob->nextSnap->serverTime)
        return;
    const WeaponDef *def = BG_GetKnownWeaponDef(cent->nextState.weapon);
    if (!def)
        return;
    s_adsSoundedSnapTime[localClientNum] = cgameGlob->nextSnap->serverTime;
    PlayOn(localClientNum, cent->nextState.number, cent->pose.origin,
           raise ? def->adsRaiseSoundPlayer : def->adsLowerSoundPlayer);
}

void CG_ResetPlayerSounds()
{
    for (auto &loops : s_fireLoop) {
        for (uint8_t &loop : loops)
            loop = 0;
    }
    for (int &time : s_adsSoundedSnapTime)
        time = -1;
}
