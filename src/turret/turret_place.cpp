// Where a turret's user stands: his turret animation holds one row of yaw steps for each height
// of the gun above him; the rows and steps nearest to where he and the gun are get the weights,
// and the blend's motion from the gun's tag puts his body behind the gun.
#include "turret/turret_use.h"

#include <cmath>

#include "bgame/bg_animscript.h"
#include "bgame/bg_state.h"
#include "bgame/bg_turret_rows.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_client_think.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr int kGroundMask = 0x2818011;
constexpr float kGroundTop = 11.0f;
constexpr float kGroundDrop = 49.0f;
constexpr float kGroundBottom = 60.0f;

// The user's current animation when it is a turret animation his instance plays; 0 otherwise.
unsigned int TurretAnimOf(const game_entity_t *user, const DObj *obj)
{
    const anim_data_t *data = level_bgs.animData;
    const int clientNum = user->s.number;
    if (!data || !obj || !obj->tree || clientNum < 0 || clientNum >= BG_MAX_CLIENTS)
        return 0;
    const clientinfo_t &ci = level_bgs.clientinfo[clientNum];
    const int anim = ci.legs.animationNumber & ~ANIM_TOGGLEBIT;
    const anim_script_data_t &script = data->animScriptData;
    if (!ci.infoValid || anim <= 0 || anim >= script.numAnimations || !(script.animations[anim].flags & ANIMFL_TURRET))
        return 0;
    const XAnim_s *anims = XAnimGetAnims(obj->tree);
    return anims && static_cast<unsigned int>(anim) < anims->size ? static_cast<unsigned int>(anim) : 0;
}

// The degrees of gun turn one yaw step stands for; 0 when the turret's weapon gives none.
float RotateIncOf(const game_entity_t *turret)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(turret->s.weapon);
    if (!def || def->weaponClass != WEAPCLASS_TURRET || !std::isfinite(def->animHorRotateInc))
        return 0.0f;
    return def->animHorRotateInc;
}

// The feet go down onto what lies under the turret's base.
void DropToGround(const game_entity_t *turret, game_entity_t *user)
{
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const float top = turret->r.currentOrigin[2] - kGroundTop;
    const vec3_t start = {user->r.currentOrigin[0], user->r.currentOrigin[1], top};
    const vec3_t end = {start[0], start[1], turret->r.currentOrigin[2] - kGroundBottom};
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, start, zero, zero, end, user->s.number, kGroundMask, &params);
    if (trace.fraction >= 1.0f)
        return;
    const float z = top - kGroundDrop * trace.fraction;
    user->r.currentOrigin[2] = z;
    user->client->ps.origin[2] = z;
}

} // namespace

void Turret_PlaceUser(game_entity_t *turret, game_entity_t *user)
{
    DObj *obj = Com_GetServerDObj(user->s.number);
    const unsigned int anim = TurretAnimOf(user, obj);
    if (!anim || !Com_GetServerDObj(turret->s.number))
        return;
    const DObjAnimMat *tag = scr_const.tag_weapon ? G_DObjGetLocalTagMatrix(turret, scr_const.tag_weapon) : nullptr;
    if (!tag) {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                         "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist\n");
        return;
    }
    // The weapon file and the animations are data: a step of no turn or heights that are not
    // numbers leave the user where the movement put him.
    const float rotateInc = RotateIncOf(turret);
    vec3_t tagAxis[3];
    G_BoneMatrixToAxis(tag, tagAxis);
    const float tagYaw = Vec3ToSignedYaw(tagAxis[0]);
    vec3_t turretAxis[3];
    AnglesToAxis(turret->r.currentAngles, turretAxis);
    vec3_t offset;
    Vec3Sub(user->r.currentOrigin, turret->r.currentOrigin, offset);
    const float height = Vec3Dot(turretAxis[2], offset) - tag->trans[2];
    if (rotateInc == 0.0f || !std::isfinite(height) || !std::isfinite(tagYaw))
        return;

    BG_WeighTurretRows(obj, anim, height, tagYaw, rotateInc);

    float quat[4];
    vec3_t delta;
    XAnimCalcAbsDelta(obj, anim, quat, delta);
    Vec2Rotate(delta, tagYaw);
    const vec3_t local = {delta[0] + tag->trans[0], delta[1] + tag->trans[1], delta[2] + tag->trans[2]};
    const vec3_t localAngles = {0.0f, tagYaw + YawFromQuatZW(quat), 0.0f};
    if (!std::isfinite(local[0]) || !std::isfinite(local[1]) || !std::isfinite(local[2]) ||
        !std::isfinite(localAngles[1]))
        return;
    vec3_t world;
    AxisTransformVector(turretAxis, local, world);
    Vec3Add(turret->r.currentOrigin, world, user->r.currentOrigin);
    player_state_t *ps = &user->client->ps;
    Vec3Copy(user->r.currentOrigin, ps->origin);
    vec3_t localAxis[3];
    AnglesToAxis(localAngles, localAxis);
    vec3_t worldAxis[3];
    for (int i = 0; i < 3; ++i)
        AxisTransformVector(turretAxis, localAxis[i], worldAxis[i]);
    AxisToAngles(worldAxis, user->r.currentAngles);
    Vec3Copy(user->r.currentAngles, user->s.lerp.apos.trBase);

    DropToGround(turret, user);

    // The entity state takes the body's turn on the gun as its view; the player keeps his own.
    vec3_t deltaAxis[3];
    QuatToAxis(quat, deltaAxis);
    vec3_t bodyAxis[3];
    AxisMultiply(deltaAxis, tagAxis, bodyAxis);
    vec3_t viewangles;
    Vec3Copy(ps->viewangles, viewangles);
    AxisToAngles(bodyAxis, ps->viewangles);
    G_WriteClientEntityState(user);
    Vec3Copy(viewangles, ps->viewangles);
    SV_LinkEntity(user);
}
