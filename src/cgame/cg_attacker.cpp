/*
 * Answers where an attacker looks from, along which axes, and with what weapon. Two helpers choose
 * the source, either the local player's own state or the entity's, and the public functions turn a
 * failed choice into a fixed fallback. Only local client 0 is looked up; any other index gets the
 * same answer as having no client game.
 */
#include "cgame/cg_attacker.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "universal/com_vector.h"

namespace {

// Where an attacker looks from and along: the local player's own view in first person, else the
// player entity's pose; false without a client game or with no such entity.
bool AttackerView(int localClientNum, int entNum, vec3_t origin, vec3_t angles)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob || entNum < 0 || entNum >= CG_MAX_ENTITIES)
        return false;
    // The predicted state is read only once a snapshot exists. In third person the camera is not
    // at the player's eyes, so the entity's pose serves instead.
    if (cgameGlob->snap && entNum == cgameGlob->predictedPlayerState.clientNum && !cgameGlob->renderingThirdPerson) {
        Vec3Copy(cgameGlob->refdef.vieworg, origin);
        Vec3Copy(cgameGlob->refdefViewAngles, angles);
        return true;
    }
    const centity_t *cent = CG_GetEntity(localClientNum, entNum);
    Vec3Copy(cent->pose.origin, origin);
    Vec3Copy(cent->pose.angles, angles);
    return true;
}

} // namespace

void CG_GetAttackerEyePosition(int localClientNum, int entNum, float out[3])
{
    vec3_t angles;
    // AttackerView leaves its outputs unwritten when it fails, so the zeros have to be stored
    // here.
    if (!AttackerView(localClientNum, entNum, out, angles))
        out[0] = out[1] = out[2] = 0.0f;
}

const CgameGlobals *CG_IsLocalPlayerInPlay(int localClientNum, int entNum)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob || !cgameGlob->snap)
        return nullptr;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool own = entNum == ps.clientNum && !(ps.otherFlags & POF_OTHER_CLIENT);
    // Returning the record instead of a flag gives the caller the very state that passed the test.
    return own && (ps.otherFlags & POF_IN_PLAY) ? cgameGlob : nullptr;
}

void CG_GetAttackerViewAxes(int localClientNum, int entNum, float axes[3][3])
{
    vec3_t origin;
    vec3_t angles;
    if (AttackerView(localClientNum, entNum, origin, angles)) {
        AnglesToVectors(angles, axes[0], axes[1], axes[2]);
        return;
    }
    // Identity axes: axes[0] is (1, 0, 0), axes[1] is (0, 1, 0) and axes[2] is (0, 0, 1).
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            axes[i][j] = i == j ? 1.0f : 0.0f;
    }
}

namespace {

// The weapon an attacker holds: the local player's predicted one, else the entity's; none
// without a client game or with no such entity.
Weapon HeldWeapon(int localClientNum, int entNum)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob || entNum < 0 || entNum >= CG_MAX_ENTITIES)
        return Weapon{};
    // Unlike the view, the weapon comes from the predicted state in third person too, since the
    // camera does not change what is held.
    if (cgameGlob->snap && entNum == cgameGlob->predictedPlayerState.clientNum)
        return cgameGlob->predictedPlayerState.weapon;
    return CG_GetEntity(localClientNum, entNum)->nextState.weapon;
}

} // namespace

const WeaponDef *CG_GetAttackerMeleeWeapon(int localClientNum, int entNum)
{
    Weapon weapon = HeldWeapon(localClientNum, entNum);
    if (!BG_IsKnownWeapon(weapon))
        return nullptr;
    // The test above keeps unknown weapons away from both the melee query and the alternate
    // lookup.
    if (!BG_WeaponIsMeleeCapable(weapon))
        weapon = BG_GetAltWeapon(weapon);
    return BG_GetKnownWeaponDef(weapon);
}

const WeaponDef *CG_GetAttackerWeapon(int localClientNum, int entNum)
{
    return BG_GetKnownWeaponDef(HeldWeapon(localClientNum, entNum));
}
