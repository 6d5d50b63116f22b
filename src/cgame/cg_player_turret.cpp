/*
 * Places a player who mans a turret and blends his leg animation to fit it.
 * CG_PositionPlayerOnTurret seats him by the turret's bone, easing from the last settled placement
 * kept in his client info when the bone changes. CG_UpdatePlayerTurretAnims measures the gun's
 * turn and the player's height in the turret's frame, lets CG_WeighPlayerTurretRows weigh a grid
 * of animations, reads the blended motion back as his placement and drops his feet to the ground.
 * In that grid the rows stand for heights and the columns for turns of the gun.
 */
#include "cgame/cg_player_turret.h"

#include <cmath>

#include "bgame/bg_animscript.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_turret_mount.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_trace.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr int kFirstNonClientEntity = 18;
constexpr int kWeaponClassTurret = 7;
constexpr int kFeetTraceMask = 0x2818011;
constexpr float kFeetTraceTop = 11.0f;
constexpr float kFeetTraceBottom = 60.0f;
constexpr const char *kTurretTagWarning =
    "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist\n";

// The bone the player is linked to on the turret, one above its index (0 for none).
int TurretBoneByte(const entity_state_t *es)
{
    return es->lerp.u.player.vehicleAnimBoneIndex;
}

// to - from taken the short way round, in [-180, 180).
float ShortAngleDelta(float from, float to)
{
    const float delta = to - from;
    // From 350 to 10 the plain difference is -340; the floor gives -1, so the result is 20 and the
    // turn passes through 0. A difference of exactly 180 comes out as -180.
    return delta - 360.0f * std::floor((delta + 180.0f) / 360.0f);
}

// Starts from the placement stored in ci, which must stay unchanged while the blend runs. A frac
// of 0 gives that placement, 1 the new one.
void BlendPlacement(const cg_client_info_t *ci, float frac, const vec3_t origin, const vec3_t angles,
                    centity_t *cent)
{
    for (int i = 0; i < 3; ++i) {
        cent->pose.origin[i] = ci->turretOrigin[i] + (origin[i] - ci->turretOrigin[i]) * frac;
        cent->pose.angles[i] = ci->turretAngles[i] + ShortAngleDelta(ci->turretAngles[i], angles[i]) * frac;
    }
}

// The gun's tag in the turret's own frame.
struct RelativeTag {
    vec3_t origin;
    float yaw;
};

// The column of a row the gun's turn falls on, and the share of the next column.
struct ColumnPick {
    unsigned int index;
    float frac;
};

// Needs at least one column and a rotateInc other than 0. The middle column stands for a yaw of 0.
// With 5 columns and 20 degrees each, a yaw of 30 gives 1.5 + 2 = 3.5, so column 3 with half of
// column 4; a yaw of 100 gives 7 and is held at column 4.
ColumnPick PickColumn(unsigned int columns, float yaw, float rotateInc)
{
    const float last = static_cast<float>(columns - 1);
    float at = yaw / rotateInc + last * 0.5f;
    // Not a number counts as the first column.
    at = at > 0.0f ? (at < last ? at : last) : 0.0f;
    const unsigned int index = static_cast<unsigned int>(at);
    // A share other than 0 promises that the next column exists. RowHeight and WeighRow rely on
    // this when they fetch index + 1.
    return {index, index + 1 < columns ? at - static_cast<float>(index) : 0.0f};
}

// The number of children of a row; a row without any is a drop error naming it.
unsigned int RowColumns(const XAnim_s *anims, unsigned int row)
{
    const unsigned int columns = XAnimGetNumChildren(anims, row);
    if (!columns)
        Com_Error(ERR_DROP, "\x15Player anim '%s' has no children", XAnimGetAnimDebugName(anims, row));
    return columns;
}

// The row's height at the chosen turn: its columns' start translations blended.
float RowHeight(const XAnim_s *anims, unsigned int row, const ColumnPick &pick)
{
    float quat[4];
    vec3_t trans;
    XAnimGetDeltaAtTime(anims, XAnimGetChildAt(anims, row, pick.index), quat, trans, 0.0f);
    float z = trans[2];
    if (pick.frac != 0.0f) {
        XAnimGetDeltaAtTime(anims, XAnimGetChildAt(anims, row, pick.index + 1), quat, trans, 0.0f);
        // Column heights of 10 and 14 with a share of 0.25 give 11.
        z += (trans[2] - z) * pick.frac;
    }
    return z;
}

void WeighAtOnce(DObj *obj, unsigned int anim, float weight)
{
    XAnimSetGoalWeightNoParents(obj, anim, weight, 0.0f, 1.0f, 0, 0, false, -1);
}

// The column weights add up to 1 within the row, and the row's own weight carries its share of the
// height blend. That lets two rows be mixed without touching their columns' proportions.
void WeighRow(DObj *obj, const XAnim_s *anims, unsigned int row, const ColumnPick &pick, float weight)
{
    WeighAtOnce(obj, XAnimGetChildAt(anims, row, pick.index), 1.0f - pick.frac);
    if (pick.frac != 0.0f)
        WeighAtOnce(obj, XAnimGetChildAt(anims, row, pick.index + 1), pick.frac);
    WeighAtOnce(obj, row, weight);
}

// Offset and direction are both taken along the turret's axes, so a tilted or turned turret gives
// the same values as a level one. The yaw is in degrees and ignores the gun's pitch as long as it
// does not point straight along the turret's up axis.
void RelativeTagOf(const centity_t *turret, const vec3_t tagAxis[3], const vec3_t tagOrigin, const vec3_t turretAxis[3],
                   RelativeTag *rel)
{
    vec3_t offset;
    Vec3Sub(tagOrigin, turret->pose.origin, offset);
    AxisTransformVec3(turretAxis, offset, rel->origin);
    vec3_t forward;
    AxisTransformVec3(turretAxis, tagAxis[0], forward);
    rel->yaw = std::atan2(forward[1], forward[0]) * (180.0f / 3.14159265358979f);
}

// The player's placement from the blend's motion, carried from the turret's frame to the world.
void PlaceFromDelta(DObj *obj, unsigned int legsAnim, const centity_t *turret, const vec3_t turretAxis[3],
                    const RelativeTag &rel, centity_t *cent)
{
    float quat[4];
    vec3_t delta;
    XAnimCalcAbsDelta(obj, legsAnim, quat, delta);
    // The motion is authored relative to the gun, so it is turned by the gun's yaw before the
    // tag's offset is added. At 90 degrees a motion of (10, 0) becomes (0, 10).
    const float yawRad = rel.yaw * (3.14159265358979f / 180.0f);
    const float c = std::cos(yawRad);
    const float s = std::sin(yawRad);
    const vec3_t local = {rel.origin[0] + delta[0] * c - delta[1] * s, rel.origin[1] + delta[0] * s + delta[1] * c,
                          rel.origin[2] + delta[2]};
    vec3_t world;
    AxisTransformVector(turretAxis, local, world);
    Vec3Add(turret->pose.origin, world, cent->pose.origin);
    // Takes the turn about the up axis out of the quaternion, whose scalar part is quat[3].
    const float deltaYaw = std::atan2(2.0f * (quat[3] * quat[2] + quat[0] * quat[1]),
                                      1.0f - 2.0f * (quat[1] * quat[1] + quat[2] * quat[2]));
    const float yaw = deltaYaw * (180.0f / 3.14159265358979f) + rel.yaw;
    const vec3_t localAngles = {0.0f, yaw, 0.0f};
    vec3_t localAxis[3];
    AnglesToAxis(localAngles, localAxis);
    vec3_t worldAxis[3];
    // The facing is carried over as axes rather than by adding yaws, so the player leans with a
    // turret standing on a slope.
    for (int i = 0; i < 3; ++i)
        AxisTransformVector(turretAxis, localAxis[i], worldAxis[i]);
    AxisToAngles(worldAxis, cent->pose.angles);
}

// The feet go down onto what lies under the turret's base.
void DropToGround(const centity_t *turret, centity_t *cent)
{
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    // The trace's heights hang on the turret, not on the player. For a turret at height 100 it
    // runs from 89 down to 40, and a hit at fraction 0.5 puts the feet at 64.5. Without a hit the
    // height from the animation stays.
    const vec3_t start = {cent->pose.origin[0], cent->pose.origin[1], turret->pose.origin[2] - kFeetTraceTop};
    const vec3_t end = {cent->pose.origin[0], cent->pose.origin[1], turret->pose.origin[2] - kFeetTraceBottom};
    TraceResults trace;
    CG_TraceCapsule(&trace, start, zero, zero, end, cent->nextState.number, kFeetTraceMask);
    if (trace.fraction < 1.0f)
        cent->pose.origin[2] = start[2] + (end[2] - start[2]) * trace.fraction;
}

} // namespace

// Finds the two neighbouring rows whose heights enclose the player's and shares the weight between
// them. The rows are walked from last to first, which expects heights that rise in that order. The
// caller must pass a finite height and yaw and a rotateInc other than 0.
void CG_WeighPlayerTurretRows(DObj *obj, unsigned int legsAnim, float height, float yaw, float rotateInc)
{
    const XAnim_s *anims = XAnimGetAnims(obj->tree);
    const unsigned int rows = XAnimGetNumChildren(anims, legsAnim);
    if (!rows)
        return;
    int stop = -1;
    int previous = -1;
    float z = 0.0f;
    float previousZ = 0.0f;
    ColumnPick pick = {0, 0.0f};
    for (int i = static_cast<int>(rows) - 1; i >= 0; --i) {
        const unsigned int row = XAnimGetChildAt(anims, legsAnim, static_cast<unsigned int>(i));
        const unsigned int columns = RowColumns(anims, row);
        const ColumnPick rowPick = PickColumn(columns, yaw, rotateInc);
        const float rowZ = RowHeight(anims, row, rowPick);
        // Keeps the row passed just before, so that after the loop previous and stop are the rows
        // below and at or above the height.
        if (stop >= 0) {
            previous = stop;
            previousZ = z;
        }
        stop = i;
        z = rowZ;
        pick = rowPick;
        if (rowZ >= height)
            break;
    }
    // Must come before the new weights are set: rows chosen in an earlier call would otherwise
    // keep their share, and clearing later would wipe the new ones.
    XAnimClearChildrenGoalWeights(obj->tree, legsAnim, 0.0f, -1);
    const unsigned int stopRow = XAnimGetChildAt(anims, legsAnim, static_cast<unsigned int>(stop));
    // True when the first row visited is already high enough or when no row is. The height then
    // lies outside the grid and the nearest end row takes all the weight.
    const bool walkEnd = previous < 0 || z < height;
    // Two rows of one height share nothing: the stopping row takes everything.
    const float span = z - previousZ;
    // With the lower row at 0, the stopping row at 10 and a height of 4, the stopping row gets 0.4
    // and the lower one 0.6.
    const float frac = walkEnd || span == 0.0f ? 1.0f : (height - previousZ) / span;
    WeighRow(obj, anims, stopRow, pick, frac);
    if (!walkEnd && frac != 1.0f) {
        const unsigned int previousRow = XAnimGetChildAt(anims, legsAnim, static_cast<unsigned int>(previous));
        const unsigned int columns = XAnimGetNumChildren(anims, previousRow);
        ColumnPick previousPick = pick;
        // The lower row takes over the stopping row's columns but may have fewer. Column 3 with a
        // share of 0.5 becomes column 2 without a share in a row of 3 columns, and column 3
        // without a share in a row of 4.
        if (previousPick.index >= columns)
            previousPick = {columns - 1, 0.0f};
        else if (previousPick.index + 1 >= columns)
            previousPick.frac = 0.0f;
        WeighRow(obj, anims, previousRow, previousPick, 1.0f - frac);
    }
}

// True means the pose stands, including when the player is not animating on a vehicle and nothing
// was done. False means he could not be placed, and his pose and blend state are unchanged.
bool CG_PositionPlayerOnTurret(int localClientNum, const entity_state_t *es, centity_t *cent, cg_client_info_t *ci)
{
    if (!(es->lerp.eFlags & EF_VEHICLE_ANIMATING))
        return true;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int turretNum = es->otherEntityNum;
    if (!cgameGlob || turretNum < 0 || turretNum >= ENTITYNUM_NONE)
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
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "%s", kTurretTagWarning);
        return false;
    }
    vec3_t boneAngles;
    AxisToAngles(axis, boneAngles);
    // The first bone's facing is a quarter turn away from what the placement expects; the other
    // bones are used as they are.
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
    // The second test keeps the division below from a zero or negative length. At the end time
    // itself the blend still runs, with a fraction of 1.
    if (ci->turretBlendEnd < time || ci->turretBlendEnd <= ci->turretBlendStart) {
        Vec3Copy(origin, cent->pose.origin);
        Vec3Copy(angles, cent->pose.angles);
        // Stored just while no blend runs, so BlendPlacement keeps a fixed starting point.
        Vec3Copy(origin, ci->turretOrigin);
        Vec3Copy(angles, ci->turretAngles);
    } else {
        // A clock that went back inside a blend holds its start.
        float frac = static_cast<float>(time - ci->turretBlendStart) /
                     static_cast<float>(ci->turretBlendEnd - ci->turretBlendStart);
        frac = frac < 0.0f ? 0.0f : frac;
        BlendPlacement(ci, frac, origin, angles, cent);
    }
    // Recorded on every successful placement, blending or not. Otherwise the next call would see
    // the same bone change again and restart the blend.
    ci->turretBone = bone;
    ci->turretTime = time;
    return true;
}

void CG_UpdatePlayerTurretAnims(int localClientNum, centity_t *cent)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int turretNum = cent->nextState.otherEntityNum;
    const int clientNum = cent->nextState.clientNum;
    if (!cgameGlob || turretNum < kFirstNonClientEntity || turretNum >= ENTITYNUM_NONE || clientNum >= BG_MAX_CLIENTS)
        return;
    const clientinfo_t &ci = cgameGlob->bgs.clientinfo[clientNum];
    // The toggle bit is not part of the animation's index and has to go before the index is used
    // in the tree; 0 then means no animation.
    const unsigned int legsAnim = static_cast<unsigned int>(ci.legs.animationNumber) & ~ANIM_TOGGLEBIT;
    if (!ci.infoValid || !legsAnim || !ci.legs.animation || !(ci.legs.animation->flags & ANIMFL_TURRET))
        return;
    centity_t *turret = CG_GetEntity(localClientNum, turretNum);
    DObj *turretObj = CG_GetEntityDObj(localClientNum, turretNum);
    DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    if (!(turret->flags & CENT_FLAG_NEXT_VALID) || !turretObj || !obj || !obj->tree)
        return;
    vec3_t tagAxis[3];
    vec3_t tagOrigin;
    const unsigned int tag = SL_FindString("tag_weapon");
    if (!tag || !CG_DObjGetWorldTagMatrix(&turret->pose, turretObj, tag, tagAxis, tagOrigin)) {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "%s", kTurretTagWarning);
        return;
    }
    // With no time passed outside a demo, the weights and the pose stay as they are.
    if (!cgameGlob->frametime && !Demo_IsPlaying())
        return;
    // The turret's weapon comes from the snapshot and its file: one that is no turret's, or that
    // turns its gunner by nothing, leaves him as he is.
    const Weapon weapon = turret->nextState.weapon;
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    const XAnim_s *anims = XAnimGetAnims(obj->tree);
    // The increment divides the gun's yaw in PickColumn, so 0 and values that are not finite are
    // turned away here, as is an animation index beyond the player's tree.
    if (!def || def->weaponClass != kWeaponClassTurret || !std::isfinite(def->animHorRotateInc) ||
        def->animHorRotateInc == 0.0f || !anims || legsAnim >= anims->size)
        return;
    vec3_t turretAxis[3];
    AnglesToAxis(turret->pose.angles, turretAxis);
    RelativeTag rel;
    RelativeTagOf(turret, tagAxis, tagOrigin, turretAxis, &rel);
    vec3_t offset;
    Vec3Sub(cent->pose.origin, turret->pose.origin, offset);
    // The player's height above the gun's tag, measured along the turret's up axis. It must be
    // read before PlaceFromDelta overwrites the pose: 5 above the turret's origin with the tag at
    // 30 gives -25.
    const float height = Vec3Dot(offset, turretAxis[2]) - rel.origin[2];
    if (!std::isfinite(height) || !std::isfinite(rel.yaw))
        return;
    // These three steps depend on their order: the weights decide the motion that PlaceFromDelta
    // reads, and DropToGround traces at the x and y it has written.
    CG_WeighPlayerTurretRows(obj, legsAnim, height, rel.yaw, def->animHorRotateInc);
    PlaceFromDelta(obj, legsAnim, turret, turretAxis, rel, cent);
    DropToGround(turret, cent);
}
