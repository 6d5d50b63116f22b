/*
 * Turns a player's view angles, movement direction and lean into swinging legs yaw, torso yaw and
 * torso pitch, then into bone angles for the model. BG_PlayerAngles advances the swings held in
 * clientinfo_t through BG_SwingAngle, whose step scales with the frame time in bgs.
 * BG_ComputeAimBlend reads those swings and builds a target pose without changing them.
 * BG_UpdateAimBlend calls it and moves the stored blend toward that target at a limited speed, so
 * a sudden change of stance or lean is spread over several frames.
 */
#include "bgame/bg_player_angles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "ik/ik_system.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    MOVETYPE_IDLE = 1,
    MOVETYPE_CLIMBUP = 5,
    MOVETYPE_CLIMBDOWN = 6,
    MOVETYPE_SWIM = 24,
    LAST_GUNNER_SEAT = 4,
    BONE_BACK_LOW = 0,
    BONE_BACK_MID = 1,
    BONE_BACK_UP = 2,
    BONE_NECK = 3,
    BONE_HEAD = 4,
    BONE_PELVIS = 5,
};

constexpr float LEAN_ROLL = 50.0f;
// A 50 ms step lets each blend angle move at most 15 degrees.
constexpr float AIM_BLEND_DEGREES_PER_MSEC = 0.3f;
constexpr float LEAN_OFFSET_UNITS_PER_MSEC = 0.1f;

bool IsClimbing(int moveType)
{
    return moveType == MOVETYPE_CLIMBUP || moveType == MOVETYPE_CLIMBDOWN;
}

// Flattens the curve near full lean: 0.5 gives 0.5 * 1.5 = 0.75, -0.5 gives -0.75 and 1 stays 1.
// NaN becomes 0 so that it can't spread into the bone angles.
float EasedLean(float lean)
{
    if (std::isnan(lean))
        return 0.0f;
    return lean * (2.0f - std::fabs(lean));
}

float Vec2Component(const dvar_t *dvar, int i)
{
    float v[2];
    Dvar_GetVec2(dvar, v);
    return v[i];
}

bool Firing(const clientinfo_t *ci)
{
    return BG_GetConditionRaw(ci, ANIM_COND_FIRING) != 0;
}

// The legs animation's flags, none for a number outside the animation table.
uint32_t LegsAnimFlags(const entity_state_t *es)
{
    const anim_script_data_t &script = bgs->animData->animScriptData;
    const int index = es->un2.anim.legsAnim & ~ANIM_TOGGLEBIT;
    return index >= 0 && index < script.numAnimations ? script.animations[index].flags : 0;
}

// Notes when the teleport bit flips, for ForceSwings to compare against. With bg_teleportAlignTime
// at 0 or less, neither the time nor the bit is updated.
void UpdateTeleport(clientinfo_t *ci, const entity_state_t *es)
{
    const uint8_t bit = static_cast<uint8_t>(es->lerp.eFlags & EF_TELEPORT_BIT);
    if (Dvar_GetInt(bg_teleportAlignTime) > 0 && bit != ci->teleportBit) {
        ci->teleportTime = bgs->time;
        ci->teleportBit = bit;
    }
}

// Marks swings as already running, which makes BG_SwingAngle skip its start tolerance. With an
// align time of 200, a teleport at time 1000 forces them through time 1199. Firing forces the
// torso alone, so the legs may still rest within their tolerance.
void ForceSwings(clientinfo_t *ci, const entity_state_t *es)
{
    const int eFlags = es->lerp.eFlags;
    const int moveType = es->lerp.u.player.moveType;
    const int alignTime = Dvar_GetInt(bg_teleportAlignTime);
    if ((eFlags & EF_TURRET) || IsClimbing(moveType) || (eFlags & EF_MANTLE) || moveType != MOVETYPE_IDLE ||
        (alignTime > 0 && bgs->time - alignTime < ci->teleportTime)) {
        ci->legs.yawing = 1;
        ci->torso.yawing = 1;
        ci->torso.pitching = 1;
    } else if (Firing(ci)) {
        ci->torso.yawing = 1;
        ci->torso.pitching = 1;
    }
}

// Yaws to swing toward, and the most degrees the torso may trail; the legs use a fixed 150
// instead.
struct SwingTargets {
    float torso;
    float legs;
    float clamp;
};

SwingTargets Destinations(const clientinfo_t *ci, const entity_state_t *es, float yaw)
{
    const int eFlags = es->lerp.eFlags;
    const float move = ci->lerpMoveDir;
    SwingTargets t{yaw, yaw, 90.0f};
    if (eFlags & EF_DEAD)
        return t;
    // A clamp of 0 leaves no lag: BG_SwingAngle puts the torso right on its target.
    if (IsClimbing(es->lerp.u.player.moveType))
        return {yaw + move, yaw + move, 0.0f};
    if (eFlags & EF_MANTLE)
        return t;
    t.clamp = 45.0f;
    if (ci->suspendProneYaw)
        return t;
    if (eFlags & EF_PRONE) {
        t.clamp = 90.0f;
        // A full turn is spread over 255 steps, so 51 gives 72 degrees.
        t.legs = static_cast<float>(es->lerp.u.player.proneLegsAngle) * 360.0f / 255.0f;
        return t;
    }
    t.legs = yaw + move;
    // While firing, the torso keeps to the view yaw and trails by at most 45 degrees; otherwise it
    // takes a share of the movement direction, unless EF_ADS is set.
    if (!Firing(ci)) {
        t.torso = (eFlags & EF_ADS) ? yaw : yaw + Dvar_GetFloat(player_move_factor_on_torso) * move;
        t.clamp = 90.0f;
    }
    return t;
}

void SwingLegs(clientinfo_t *ci, const entity_state_t *es, float legsDest, float yaw, float speed)
{
    ASSERT(bgs->animData->animScriptData.animations);
    const int eFlags = es->lerp.eFlags;
    float tolerance = 0.0f;
    if (!(eFlags & EF_DEAD)) {
        // A strafe animation points the legs along the view, not the movement. The tolerance stays
        // 0 here, so even a small difference starts a swing.
        if (LegsAnimFlags(es) & (ANIMFL_STRAFE_LEFT | ANIMFL_STRAFE_RIGHT)) {
            ci->legs.yawing = 0;
            legsDest = yaw;
        } else if (!ci->legs.yawing) {
            const dvar_t *dvar = (eFlags & EF_PRONE)       ? bg_legYawProneTolerance
                                 : (eFlags & EF_CROUCHING) ? bg_legYawCrouchTolerance
                                                           : bg_legYawTolerance;
            tolerance = Dvar_GetFloat(dvar);
        }
    }
    BG_SwingAngle(&ci->legs.yawing, legsDest, tolerance, 150.0f, speed, &ci->legs.yawAngle);
}

void SwingTorsoPitch(clientinfo_t *ci, const entity_state_t *es)
{
    float pitch = ci->playerAngles[0];
    // The pitch must be signed before it is scaled: 350 becomes -10, which doubles to -20.
    if (pitch > 180.0f)
        pitch -= 360.0f;
    float target = pitch * (IK_GetPitchSetting() ? 1.0f : 2.0f);
    if ((es->lerp.eFlags & (EF_DEAD | EF_MANTLE | int{EF_TURRET})) || IsClimbing(es->lerp.u.player.moveType))
        target = 0.0f;
    BG_SwingAngle(&ci->torso.pitching, target, 0.0f, 45.0f, 0.15f, &ci->torso.pitchAngle);
}

// States in which the view doesn't bend the body: turrets without EF2_REMOTE_CONTROL, vehicle
// seats up to 4, and swimming unless moveTypeKeepsAim is set.
bool AimBlendIsZero(const clientinfo_t *ci, const entity_state_t *es)
{
    const int eFlags = es->lerp.eFlags;
    if ((eFlags & EF_TURRET) && !(es->lerp.eFlags2 & EF2_REMOTE_CONTROL))
        return true;
    if ((eFlags & EF_VEHICLE) && es->lerp.u.player.vehicleSeat <= LAST_GUNNER_SEAT)
        return true;
    return ci->moveType == MOVETYPE_SWIM && !ci->moveTypeKeepsAim;
}

// BG_SwingAngle stores the pitch as 0 to 360, so it is made signed before its sign is tested or it
// is halved: 340 reads as -20, and a prone player gets -10. Prone drops positive pitch altogether.
float TorsoPitch(const clientinfo_t *ci, const entity_state_t *es)
{
    float tp = ci->torso.pitchAngle;
    if (IsClimbing(static_cast<int>(ci->moveType)) && !ci->moveTypeKeepsAim)
        tp = 0.0f;
    if (es->lerp.eFlags & EF_PRONE) {
        const float a = AngleNormalize180(tp);
        tp = a < 0.0f ? a * 0.5f : 0.0f;
    }
    if (BG_GetWeaponIndex(es->weapon) && BG_GetWeaponDef(es->weapon)->weaponType == WEAPTYPE_RIOTSHIELD)
        tp = AngleNormalize180(tp) * 0.5f;
    return tp;
}

void ScaledBone(const dvar_t *dvar, float pitch, float yaw, float roll, float *out)
{
    float scale[3];
    Dvar_GetVec3(dvar, scale);
    out[0] = scale[0] * pitch;
    out[1] = scale[1] * yaw;
    out[2] = scale[2] * roll;
}

struct AimAngles {
    vec3_t legs;
    vec3_t torso;
    vec3_t head;
    float leanE;
    float shift;
    bool crouched;
};

// Gives each back bone 0.3 of the torso yaw, so 30 degrees makes 9 per bone and 27 in all, while
// the torso pitch goes to the upper bone alone. The head roll is halved in place, so this must run
// before the neck and head are scaled.
void ProneBack(const entity_state_t *es, AimAngles *a, aim_blend_t *out, bool haveWaist, float d, float e)
{
    if (a->leanE != 0.0f)
        a->head[2] *= 0.5f;
    a->legs[0] = es->un2.anim.fWaistPitch;
    const float t = a->torso[1];
    const float r = a->torso[2];
    const float q = 0.3f * t;
    const float tp = a->torso[0];
    const vec3_t low = {haveWaist ? d : 0.0f, q - 1.2f * r, 0.3f * r};
    const vec3_t mid = {0.0f, q - 0.2f * r, 0.2f * r};
    const vec3_t up = {tp, q + r, -0.2f * r};
    const vec3_t pelvis = {haveWaist ? e : 0.0f, 0.0f, 0.0f};
    Vec3Copy(low, out->bones[BONE_BACK_LOW]);
    Vec3Copy(mid, out->bones[BONE_BACK_MID]);
    Vec3Copy(up, out->bones[BONE_BACK_UP]);
    Vec3Copy(pelvis, out->bones[BONE_PELVIS]);
    const float radians = t * static_cast<float>(M_PI / 180.0);
    // Applies when torso yaw and lean share a sign: at 60 degrees and an eased lean of 0.5,
    // another 0.5 * 0.5 * 16 = 4 units are subtracted.
    if (std::sin(radians) * a->leanE > 0.0f)
        a->shift -= (1.0f - std::cos(radians)) * a->leanE * 16.0f;
}

// Weights the torso and head roll in place, so it too must run before the neck and head are
// scaled.
void StandingBack(AimAngles *a, aim_blend_t *out, bool haveWaist, float d, float e)
{
    if (a->leanE != 0.0f) {
        // The lean dvars hold a pair: component 0 for negative lean, 1 for positive.
        const int side = a->leanE > 0.0f ? 1 : 0;
        const float w = Vec2Component(a->crouched ? player_lean_rotate_crouch : player_lean_rotate, side);
        a->torso[2] *= w;
        a->head[2] *= w;
    }
    a->legs[2] = a->leanE * LEAN_ROLL * 0.075f;
    const float tp = a->torso[0];
    const float t = a->torso[1];
    const float r = a->torso[2];
    ScaledBone(player_AimBlend_Back_Low, tp, t, r, out->bones[BONE_BACK_LOW]);
    if (haveWaist)
        out->bones[BONE_BACK_LOW][0] += d;
    ScaledBone(player_AimBlend_Back_Mid, tp, t, r, out->bones[BONE_BACK_MID]);
    ScaledBone(player_AimBlend_Back_Up, tp, t, r, out->bones[BONE_BACK_UP]);
    ScaledBone(player_AimBlend_Pelvis, tp, t, r, out->bones[BONE_PELVIS]);
    // Replaces the scaled pitch, so it has to follow the ScaledBone call for the pelvis.
    if (haveWaist)
        out->bones[BONE_PELVIS][0] = e;
}

// At full lean, torso and head get 46.25 of the 50 degrees of roll, and StandingBack gives the
// legs the other 3.75. The old rolls are overwritten, so this must follow the subtractions in
// BG_ComputeAimBlend.
void LeanShift(AimAngles *a)
{
    a->torso[2] = a->leanE * LEAN_ROLL * 0.925f;
    a->head[2] = a->torso[2];
    a->shift = 0.0f;
    if (a->leanE == 0.0f)
        return;
    const int side = a->leanE > 0.0f ? 1 : 0;
    a->shift = -(Vec2Component(a->crouched ? player_lean_shift_crouch : player_lean_shift, side) * a->leanE);
}

// With a step of 15, going from 10 to 40 gives 25 and then exactly 40.
float Approach(float value, float target, float maxStep)
{
    const float diff = target - value;
    if (diff > maxStep)
        return value + maxStep;
    if (diff < -maxStep)
        return value - maxStep;
    return target;
}

// Counts up while prone and down otherwise, within 0 to 500 ms. The entity number indexes the
// array, so numbers outside the client range are skipped.
void UpdateProneBlendTime(const entity_state_t *es, int dt)
{
    if (!bgs || es->number < 0 || es->number >= BG_MAX_CLIENTS)
        return;
    int &time = bgs->proneBlendTime[es->number];
    time = (es->lerp.eFlags & EF_PRONE) ? std::min(time + dt, static_cast<int>(PRONE_BLEND_MAX_MSEC))
                                        : std::max(time - dt, 0);
}

} // namespace

// The swinging flag lasts between frames: once set, swingTol is ignored until a step reaches dest
// and clears it.
void BG_SwingAngle(int *swinging, float dest, float swingTol, float clampTol, float speed, float *angle)
{
    if (!*swinging) {
        if (std::fabs(AngleNormalize180(*angle - dest)) <= swingTol)
            return;
        *swinging = 1;
    }
    float swing = AngleNormalize180(dest - *angle);
    // The step grows with distance beyond 10 degrees. With a 50 ms frame and speed 0.2, 40 degrees
    // off gives scale 2 and a 20 degree step, while 6 degrees off gives the floor of 0.5 and 5
    // degrees.
    const float scale = std::max(std::fabs(swing) * 0.05f, 0.5f);
    const float step = static_cast<float>(bgs->frametime) * scale * speed;
    if (swing >= 0.0f) {
        if (swing > step)
            swing = step;
        else
            *swinging = 0;
    } else {
        if (swing < -step)
            swing = -step;
        else
            *swinging = 0;
    }
    *angle = AngleNormalize360(*angle + swing);
    // Measured again after the step, as the limit applies to what remains: with a limit of 45 and
    // 60 degrees left, the angle jumps to 45 short of dest.
    const float rest = AngleNormalize180(dest - *angle);
    if (rest > clampTol)
        *angle = AngleNormalize360(dest - clampTol);
    else if (rest < -clampTol)
        *angle = AngleNormalize360(dest + clampTol);
}

// The teleport time must be current before ForceSwings reads it, and the forced flags must be set
// before the swings run.
void BG_PlayerAngles(clientinfo_t *ci, const entity_state_t *es)
{
    ASSERT(bgs);
    const float yaw = AngleNormalize360(ci->playerAngles[1]);
    const float speed = Dvar_GetFloat((es->lerp.eFlags & EF_PRONE) ? bg_proneSwingSpeed : bg_swingSpeed);
    UpdateTeleport(ci, es);
    ForceSwings(ci, es);
    const SwingTargets dest = Destinations(ci, es, yaw);
    BG_SwingAngle(&ci->torso.yawing, dest.torso, 0.0f, dest.clamp, speed, &ci->torso.yawAngle);
    SwingLegs(ci, es, dest.legs, yaw, speed);
    // On a turret or while climbing, the swing results are overwritten so that torso and legs
    // don't lag.
    if (es->lerp.eFlags & EF_TURRET) {
        ci->torso.yawAngle = yaw;
        ci->legs.yawAngle = yaw;
    } else if (IsClimbing(es->lerp.u.player.moveType)) {
        ci->torso.yawAngle = yaw + ci->lerpMoveDir;
        ci->legs.yawAngle = yaw + ci->lerpMoveDir;
    }
    SwingTorsoPitch(ci, es);
}

void BG_ComputeAimBlend(const clientinfo_t *ci, const entity_state_t *es, aim_blend_t *out)
{
    std::memset(out, 0, sizeof(*out));
    if (AimBlendIsZero(ci, es))
        return;
    AimAngles a{};
    a.legs[1] = ci->legs.yawAngle;
    a.torso[0] = TorsoPitch(ci, es);
    a.torso[1] = ci->torso.yawAngle;
    Vec3Copy(ci->playerAngles, a.head);
    a.leanE = EasedLean(ci->lerpLean);
    a.crouched = (es->lerp.eFlags & EF_CROUCHING) != 0;
    // The head needs the torso's absolute angles, so it is subtracted before the torso is made
    // relative to the legs.
    AnglesSubtract(a.head, a.torso, a.head);
    AnglesSubtract(a.torso, a.legs, a.torso);
    LeanShift(&a);
    if (!(es->lerp.eFlags & EF_DEAD))
        a.legs[1] = AngleNormalize180(a.legs[1] - ci->playerAngles[1]);
    const float torsoPitch = es->un2.anim.fTorsoPitch;
    const float waistPitch = es->un2.anim.fWaistPitch;
    const bool haveWaist = torsoPitch != 0.0f || waistPitch != 0.0f;
    // The two are opposites: torso pitch 20 and waist pitch 5 give 15 for the low back and -15 for
    // the pelvis.
    const float d = AngleNormalize180(torsoPitch - waistPitch);
    const float e = AngleNormalize180(waistPitch - torsoPitch);
    if (es->lerp.eFlags & EF_PRONE)
        ProneBack(es, &a, out, haveWaist, d, e);
    else
        StandingBack(&a, out, haveWaist, d, e);
    ScaledBone(player_AimBlend_Neck, a.head[0], a.head[1], a.head[2], out->bones[BONE_NECK]);
    ScaledBone(player_AimBlend_Head, a.head[0], a.head[1], a.head[2], out->bones[BONE_HEAD]);
    Vec3Copy(a.legs, out->legs);
    out->leanOffset[1] = a.shift;
}

void BG_UpdateAimBlend(const entity_state_t *es, clientinfo_t *ci, int dt)
{
    UpdateProneBlendTime(es, dt);
    aim_blend_t target;
    BG_ComputeAimBlend(ci, es, &target);
    const float maxStep = static_cast<float>(dt) * AIM_BLEND_DEGREES_PER_MSEC;
    for (int b = 0; b < AIM_BLEND_BONES; ++b)
        for (int i = 0; i < 3; ++i)
            ci->aimBlend.bones[b][i] = Approach(ci->aimBlend.bones[b][i], target.bones[b][i], maxStep);
    for (int i = 0; i < 3; ++i)
        ci->aimBlend.legs[i] = Approach(ci->aimBlend.legs[i], target.legs[i], maxStep);
    vec3_t diff;
    Vec3Sub(target.leanOffset, ci->aimBlend.leanOffset, diff);
    const float length = Vec3Length(diff);
    if (length == 0.0f)
        return;
    // Moves along a straight line rather than per axis: 50 ms allows 5 units, so an offset 20
    // units away gives f = 0.25. The return above keeps the length from being 0 here.
    const float f = static_cast<float>(dt) * LEAN_OFFSET_UNITS_PER_MSEC / length;
    if (f < 1.0f)
        Vec3Mad(ci->aimBlend.leanOffset, f, diff, ci->aimBlend.leanOffset);
    else
        Vec3Copy(target.leanOffset, ci->aimBlend.leanOffset);
}
