/*
 * Starts, repeats and ends the fire sounds of automatic weapons, and sounds the sights going up or
 * down. CG_UpdateLoopingFireSounds compares the firing state in the next snapshot with the bits
 * kept in s_fireLoop: a clear bit that becomes set marks the start, a set bit without firing marks
 * the end. A rider whose weapons are disabled goes through RiderFireLoops instead, which uses the
 * same byte for the vehicle's guns. The state is held for local client 0, and the entry points
 * that use it turn away other numbers before indexing. CG_ResetPlayerSounds returns everything to
 * silence.
 */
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
#include "cgame/cg_vehicle.h"
#include "sound/snd_banks.h"
#include "vehicle/vehicle_def.h"
#include "universal/com_vector.h"

namespace {


// Per local client and client number: the looping fire sound of his weapon (or of the vehicle
// that took it) is playing (bit 0), and those of the vehicle's gunner slots (bits 1 .. 4).
uint8_t s_fireLoop[1][CG_MAX_CLIENTS];
// Bit 0 serves the player's own weapon or the vehicle's main one. Gunner slots take 2 << slot, so
// slot 0 uses 2 and slot 3 uses 16; a further slot needs a free bit in the byte.
constexpr uint8_t kWeaponLoop = 1;
constexpr int kGunnerSlots = 4;
// The next snapshot whose sights change was sounded, per local client.
int s_adsSoundedSnapTime[1] = {-1};

// A weapon may leave a sound unnamed, so a null or empty alias is silence and callers pass the
// field as it is.
void PlayOn(int localClientNum, int entnum, const float *origin, const char *alias)
{
    if (!alias || !alias[0])
        return;
    CG_PlaySoundAliasByName(localClientNum, entnum, origin, false, 0, 1.0f, alias);
}

void StopOn(int localClientNum, int entnum, const char *alias)
{
    if (alias && alias[0])
        CG_StopSoundAlias(localClientNum, entnum, SND_GetAliasId(alias));
}

// A rider whose vehicle took his weapons sounds the vehicle's: its own automatic weapon while it
// fires, and each gunner slot's automatic weapon while that gunner fires.
void RiderFireLoops(int localClientNum, const CgameGlobals *cgameGlob, centity_t *cent, uint8_t &loop,
                    const float *origin)
{
    // The rider's entity number indexes clientinfo here; the caller has already checked its range
    // and that the info is valid.
    const int vehicleNum = cgameGlob->clientinfo[cent->nextState.number].attachedVehEntNum;
    if (vehicleNum < 0 || vehicleNum >= CG_MAX_ENTITIES)
        return;
    const centity_t *vehicle = CG_GetEntity(localClientNum, vehicleNum);
    const bool localView = CG_IsLocalViewEntity(cgameGlob, cent);
    const WeaponDef *own = BG_GetWeaponIndex(vehicle->nextState.weapon) ? BG_GetWeaponDef(vehicle->nextState.weapon)
                                                                        : nullptr;
    if (own && own->fireType == FIRETYPE_FULLAUTO) {
        if (static_cast<uint32_t>(vehicle->nextState.lerp.eFlags) & EF_FIRING) {
            // The loop is requested on each call while the vehicle fires. The bit merely remembers
            // that an end sound is due once the firing stops.
            loop |= kWeaponLoop;
            PlayOn(localClientNum, vehicleNum, origin, localView ? own->loopFireSoundPlayer : own->loopFireSound);
        } else if (loop & kWeaponLoop) {
            loop &= static_cast<uint8_t>(~kWeaponLoop);
            PlayOn(localClientNum, vehicleNum, origin, localView ? own->loopFireEndSoundPlayer : own->loopFireEndSound);
        }
    }
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    if (!def)
        return;
    for (int slot = 0; slot < kGunnerSlots; ++slot) {
        const Weapon weapon = BG_MakeWeapon(def->gunnerWeaponIndex[slot]);
        const WeaponDef *gun = BG_GetWeaponIndex(weapon) ? BG_GetKnownWeaponDef(weapon) : nullptr;
        // A slot without a weapon, or with one that is not fully automatic, is passed over and its
        // bit stays as it was.
        if (!gun || gun->fireType != FIRETYPE_FULLAUTO)
            continue;
        const uint8_t bit = static_cast<uint8_t>(2u << slot);
        const char *start = localView ? gun->startFireSoundPlayer : gun->startFireSound;
        if (CG_VehicleSeatFlag(vehicle, slot)) {
            // The start sound is played on the change from silent to firing, so the bit must be
            // tested before it is set below.
            if (!(loop & bit))
                PlayOn(localClientNum, vehicleNum, origin, start);
            loop |= bit;
            PlayOn(localClientNum, vehicleNum, origin, localView ? gun->loopFireSoundPlayer : gun->loopFireSound);
        } else if (loop & bit) {
            loop &= static_cast<uint8_t>(~bit);
            PlayOn(localClientNum, vehicleNum, origin, localView ? gun->loopFireEndSoundPlayer : gun->loopFireEndSound);
            // The start sound may still be running after a short burst, so it is stopped along
            // with the loop's end.
            StopOn(localClientNum, vehicleNum, start);
        }
    }
}

} // namespace

bool CG_RiderSoundsVehicleFire(int localClientNum, int vehicleNum)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob)
        return false;
    // One matching rider is enough, and he need not be firing: being attached with his weapons
    // disabled decides it.
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        const cg_client_info_t &ci = cgameGlob->clientinfo[i];
        if (ci.infoValid && ci.attachedVehEntNum == vehicleNum &&
            BG_WeaponsDisabledInVehicle(CG_GetEntity(localClientNum, i)->nextState.lerp.eFlags))
            return true;
    }
    return false;
}

void CG_UpdateLoopingFireSounds(int localClientNum, centity_t *cent)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    const int number = cent->nextState.number;
    if (!cgameGlob || number < 0 || number >= CG_MAX_CLIENTS)
        return;
    uint8_t &loop = s_fireLoop[localClientNum][number];
    // Clearing the byte here keeps the next player in this slot from inheriting a loop and
    // sounding an end for shots he did not fire.
    if (!cgameGlob->clientinfo[number].infoValid) {
        loop = 0;
        return;
    }
    // A rider of a vehicle that takes his weapons sounds the vehicle's guns, not his own.
    if (BG_WeaponsDisabledInVehicle(cent->nextState.lerp.eFlags)) {
        vec3_t origin;
        CG_GetSoundWeaponOrigin(localClientNum, cent, origin);
        // An origin that is not finite skips the whole update, leaving the bits for a later call
        // to settle.
        if (Vec3IsFinite(origin))
            RiderFireLoops(localClientNum, cgameGlob, cent, loop, origin);
        return;
    }
    const Weapon weapon = cent->nextState.weapon;
    if (!BG_GetWeaponIndex(weapon) || BG_GetWeaponFireType(weapon) != FIRETYPE_FULLAUTO)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    vec3_t origin;
    CG_GetSoundWeaponOrigin(localClientNum, cent, origin);
    if (!def || !Vec3IsFinite(origin))
        return;
    const bool localView = CG_IsLocalViewEntity(cgameGlob, cent);
    // Over the calls silent, firing, firing, silent this gives nothing, then start and loop, then
    // loop, then the end sound once.
    if (cent->nextState.lerp.eFlags & EF_FIRING) {
        if (!(loop & kWeaponLoop))
            PlayOn(localClientNum, number, origin, localView ? def->startFireSoundPlayer : def->startFireSound);
        loop |= kWeaponLoop;
        PlayOn(localClientNum, number, origin, localView ? def->loopFireSoundPlayer : def->loopFireSound);
    } else if (loop & kWeaponLoop) {
        loop &= static_cast<uint8_t>(~kWeaponLoop);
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
    // The sound belongs to leaving an end position, not to arriving at one. From 0.0 to 0.3
    // raises, from 0.3 to 0.6 is silent, and from 1.0 to 0.8 lowers; both cannot hold at once.
    const bool raise = from == 0.0f && to > 0.0f;
    const bool lower = from == 1.0f && to < 1.0f;
    // Once per pair of snapshots, however many frames lie between them.
    if ((!raise && !lower) || s_adsSoundedSnapTime[localClientNum] == cgameGlob->nextSnap->serverTime)
        return;
    const WeaponDef *def = BG_GetKnownWeaponDef(cent->nextState.weapon);
    if (!def)
        return;
    // Noted after the definition is found, so a weapon without one does not use up the snapshot's
    // turn.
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
