#include "cgame/cg_player_turret.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_turret_mount.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "qcommon/com_print.h"
#include "universal/com_vector.h"

namespace {

constexpr int kEntityNumNone = 1023;

// The bone the player is linked to on the turret, one above its index (0 for none).
int TurretBoneByte(const entity_state_t *es)
{
    return es->lerp.u.player.vehicleAnimBoneIndex;
}

// to - from taken the short way round, in [-180, 180).
float ShortAngleDelta(float from, float to)
{
    const float delta = to - from;
    return delta - 360.0f * std::floor((delta + 180.0f) / 360.0f);
}

void BlendPlacement(const cg_client_info_t *ci, float frac, const vec3_t origin, const vec3_t angles,
                    centity_t *cent)
{
    for (int i = 0; i < 3; ++i) {
        cent->pose.origin[i] = ci->turretOrigin[i] + (origin[i] - ci->turretOrigin[i]) * frac;
        cent->pose.angles[i] = ci->turretAngles[i] + ShortAngleDelta(ci->turretAngles[i], angles[i]) * frac;
    }
}

} // namespace

bool CG_PositionPlayerOnTurret(int localClientNum, const entity_state_t *es, centity_t *cent, cg_client_info_t *ci)
{
    if (!(es->lerp.eFlags & CG_EF_ON_TURRET))
        return true;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int turretNum = es->otherEntityNum;
    if (!cgameGlob || turretNum < 0 || turretNum >= kEntityNumNone)
        return false;
    centity_t *turret = CG_GetEntity(localClientNum, turretNum);
    DObj *obj = CG_GetEntityDObj(localClientNum, turretNum);
    const int boneByte = TurretBoneByte(es);
    if (!(turret->flags & CENT_FLAG_NEXT_VALID) || !obj || !boneByte)
        return false;
    const int bone = boneByte - 1;
    vec3_t axis[3];
    vec3_t boneOrigin;
    if (!CG_DObjGetWorldBoneMatrix(&turret->pose, obj, bone, axis, boneOrigin)) {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                         "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist\n");
        return false;
    }
    vec3_t boneAngles;
    AxisToAngles(axis, boneAngles);
    if (bone == 0)
        boneAngles[1] += 90.0f;
    vec3_t origin;
    vec3_t angles;
    BG_PlacePlayerOnTurret(turret->pose.origin, boneAngles, boneOrigin, origin, angles);

    const int time = cgameGlob->time;
    const int away = time - ci->turretTime;
    // A player never placed before has nothing to blend from.
    if (ci->turretTime == 0 || away < 0 || away > CG_TURRET_MOUNT_AWAY_MSEC) {
        ci->turretBone = bone;
        ci->turretBlendEnd = 0;
    } else if (bone != ci->turretBone) {
        ci->turretBlendStart = time;
        ci->turretBlendEnd = time + CG_TURRET_BLEND_MSEC;
    }
    if (ci->turretBlendEnd < time || ci->turretBlendEnd <= ci->turretBlendStart) {
        Vec3Copy(origin, cent->pose.origin);
        Vec3Copy(angles, cent->pose.angles);
        Vec3Copy(origin, ci->turretOrigin);
        Vec3Copy(angles, ci->turretAngles);
    } else {
        // A clock that went back inside a blend holds its start.
        float frac = static_cast<float>(time - ci->turretBlendStart) /
                     static_cast<float>(ci->turretBlendEnd - ci->turretBlendStart);
        frac = frac < 0.0f ? 0.0f : frac;
        BlendPlacement(ci, frac, origin, angles, cent);
    }
    ci->turretBone = bone;
    ci->turretTime = time;
    return true;
}
