/*
 * Chooses the loop sound of a rotating turret, one for the local view and one for everybody else,
 * and plays it at the turret's entity.
 */
#include "cgame/cg_turret_sound.h"

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"

namespace {

bool BelongsToLocalView(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    const int number = cent->nextState.number;
    // Before the first snapshot only the view-locked entity can match.
    return (cgameGlob->nextSnap && cgameGlob->nextSnap->ps.clientNum == number) ||
           cgameGlob->predictedPlayerState.viewlocked_entNum == number;
}

} // namespace

const char *CG_TurretRotateLoopSound(int localClientNum, const centity_t *cent, const WeaponDef *weapDef)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !weapDef || !(cent->nextState.lerp.u.turret.flags & CG_TURRET_FLAG_ROTATING))
        return nullptr;
    return BelongsToLocalView(cgameGlob, cent) ? weapDef->rotateLoopSoundPlayer : weapDef->rotateLoopSound;
}

// True only when there is no sound to play and the entity belongs to the local view; after playing
// it returns false.
bool CG_TurretRotateSound(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    const char *alias = CG_TurretRotateLoopSound(localClientNum, cent, BG_GetWeaponDef(cent->nextState.weapon));
    if (!alias)
        return BelongsToLocalView(cgameGlob, cent);
    // An empty alias plays nothing, yet still returns false, unlike a null one in the local view.
    if (alias[0])
        CG_PlaySoundAliasByName(localClientNum, cent->nextState.number, cent->pose.origin, false, 0, 1.0f, alias);
    return false;
}
