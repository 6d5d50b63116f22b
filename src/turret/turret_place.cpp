// Where a turret's user stands: his turret animation holds one row of yaw steps for each height
// of the gun above him; the rows and steps nearest to where he and the gun are get the weights,
// and the blend's motion from the gun's tag puts his body behind the gun.
#include "turret/turret_use.h"

#include <cmath>

#include "bgame/bg_animscript.h"
#include "bgame/bg_services_game.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_client_think.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr int WEAPCLASS_TURRET = 7;
constexpr int kGroundMask = 0x2818011;
constexpr float kGroundTop = 11.0f;
constexpr float kGroundDrop = 49.0f;
constexpr float kGroundBottom = 60.0f;
constexpr float kWeightBlendTime = 0.2f;

// The yaw step of a row the gun's turn falls on and the share of the step after it.
struct YawStep {
    unsigned int index;
    float frac;
};

// A height row with the step picked and the height of the user's origin at it.
struct HeightRow {
    unsigned int anim;
    YawStep step;
    float height;
};

unsigned int ChildCount(const XAnim_s *anims, unsigned int anim)
{
    const unsigned int count = XAnimGetNumChildren(anims, anim);
    if (!count)
        Com_Error(ERR_DROP, "\x15Player anim '%s' has no children", XAnimGetAnimDebugName(anims, anim));
    return count;
}

YawStep PickYawStep(unsigned int steps, float yaw, float rotateInc)
{
    const float last = static_cast<float>(steps - 1);
    float f = yaw / rotateInc + last * 0.5f;
    f = f > 0.0f ? (f < last ? f : last) : 0.0f;
    const unsigned int k = static_cast<unsigned int>(f);
    return {k, k + 1 < steps ? f - static_cast<float>(k) : 0.0f};
}

HeightRow ReadRow(const XAnim_s *anims, unsigned int row, float yaw, float rotateInc)
{
    HeightRow out = {row, PickYawStep(ChildCount(anims, row), yaw, rotateInc), 0.0f};
    float quat[4];
    vec3_t trans;
    XAnimGetDeltaAtTime(anims, XAnimGetChildAt(anims, row, out.step.index), quat, trans, 0.0f);
    out.height = trans[2];
    if (out.step.frac != 0.0f) {
        XAnimGetDeltaAtTime(anims, XAnimGetChildAt(anims, row, out.step.index + 1), quat, trans, 0.0f);
        out.height += (trans[2] - out.height) * out.step.frac;
    }
    return out;
}

void WeighAtOnce(DObj *obj, unsigned int anim, float weight)
{
    XAnimSetGoalWeightNoParents(obj, anim, weight, 0.0f, 1.0f, 0, 0, false, -1);
}

void WeighRow(DObj *obj, const XAnim_s *anims, const HeightRow &row, float weight)
{
    WeighAtOnce(obj, XAnimGetChildAt(anims, row.anim, row.step.index), 1.0f - row.step.frac);
    if (row.step.frac != 0.0f)
        WeighAtOnce(obj, XAnimGetChildAt(anims, row.anim, row.step.index + 1), row.step.frac);
    WeighAtOnce(obj, row.anim, weight);
}

// Rows are tried from the last; the first at or above the user's height ends the walk and shares
// the weight with the row tried before it. A walk that ends at once or runs past the first row
// weighs its last row fully.
void WeighHeightRows(DObj *obj, unsigned int anim, float height, float yaw, float rotateInc)
{
    const XAnim_s *anims = XAnimGetAnims(obj->tree);
    const unsigned int rows = ChildCount(anims, anim);
    HeightRow row = {};
    HeightRow previous = {};
    bool hasPrevious = false;
    bool stopped = false;
    for (int i = static_cast<int>(rows) - 1; i >= 0; --i) {
        row = ReadRow(anims, XAnimGetChildAt(anims, anim, static_cast<unsigned int>(i)), yaw, rotateInc);
        if (height <= row.height) {
            stopped = true;
            break;
        }
        previous = row;
        hasPrevious = true;
    }
    XAnimClearChildrenGoalWeights(obj->tree, anim, kWeightBlendTime, -1);
    // Two rows of one height have no span to share: the row the walk ended on takes it all.
    if (!stopped || !hasPrevious || row.height == previous.height) {
        WeighRow(obj, anims, row, 1.0f);
        return;
    }
    const float v = (height - previous.height) / (row.height - previous.height);
    WeighRow(obj, anims, row, v);
    WeighRow(obj, anims, previous, 1.0f - v);
}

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
    const WeaponDef *def = turret->s.weapon.weaponData ? BG_GetWeaponDef(turret->s.weapon) : nullptr;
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

    WeighHeightRows(obj, anim, height, tagYaw, rotateInc);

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
