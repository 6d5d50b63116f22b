#include "cgame/cg_services_attacker.h"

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
    if (!AttackerView(localClientNum, entNum, out, angles))
        out[0] = out[1] = out[2] = 0.0f;
}

void CG_GetAttackerViewAxes(int localClientNum, int entNum, float axes[3][3])
{
    vec3_t origin;
    vec3_t angles;
    if (AttackerView(localClientNum, entNum, origin, angles)) {
        AnglesToVectors(angles, axes[0], axes[1], axes[2]);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            axes[i][j] = i == j ? 1.0f : 0.0f;
    }
}

const WeaponDef *CG_GetAttackerMeleeWeapon(int, int)
{
    return nullptr;
}

const WeaponDef *CG_GetAttackerWeapon(int, int)
{
    return nullptr;
}
