// The ways one movement step moves the player: walking, the air, water, ladders, and the noclip,
// ufo and spectator flights; the ladder grab, the direction of motion for the animations, the
// last-stand slide decay, the jet-gun recoil push and the push away from other players.
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_slidemove.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "win32/win_identity.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

// Each move turns the command into a wish velocity, has PM_Accelerate bend ps->velocity toward it,
// and then moves the origin. Most moves do that last part through PM_StepSlideMove, while noclip
// and ufo add the velocity to the origin directly. The player state carries velocity, flags and
// timers, and pml holds the view vectors, ground trace and frame time of the step.
// PM_CheckLadderMove sets PMF_LADDER and vLadderVec, which PM_LadderMove then relies on. Walking
// and ladder moves hand the whole step to PM_AirMove once a jump begins. Flattening overwrites the
// view vectors in pml, so pitch has to be read before it.
enum : int {
    // The lean buttons steer up and down in free flight.
    BUTTON_NUM_DOWN = BUTTON_NUM_LEAN_LEFT,
    BUTTON_NUM_UP = BUTTON_NUM_LEAN_RIGHT,
    WEAPON_FIRETYPE_JETGUN = 9,
    PERK_FASTLADDERCLIMB = 17,
    LADDER_GRAB_AFTER_JUMP_MSEC = 300,
};

// Rates handed to PM_Accelerate. Walking picks its own in PM_WalkAcceleration, and water can raise
// its rate to as much as three times the constant.
static constexpr float ACCEL_AIR = 1.0f;
static constexpr float ACCEL_WATER = 2.0f;
static constexpr float ACCEL_PUSH = 2.0f;
static constexpr float ACCEL_FLY = 9.0f;
static constexpr float ACCEL_SPECTATOR = 8.0f;

// Horizontal forward and right, normalised (a zero vector stays zero).
static void PM_FlattenViewVectors(pml_t *pml)
{
    // Normalising after the height is dropped removes the effect of pitch: looking 60 degrees down
    // leaves a horizontal length of 0.5, which is stretched back to 1.
    pml->forward[2] = 0.0f;
    pml->right[2] = 0.0f;
    Vec3Normalize(pml->forward);
    Vec3Normalize(pml->right);
}

// The result is in command units, not speed: a full forward key of 127 with a unit forward vector
// gives length 127. Callers bring it to a speed with a scale.
static void PM_WishVelocity(const pml_t *pml, const user_cmd_t *cmd, vec3_t wishvel)
{
    for (int i = 0; i < 3; ++i)
        wishvel[i] = pml->forward[i] * cmd->forwardmove + pml->right[i] * cmd->rightmove;
}

// Accelerates along wishvel: its direction, its length times scale.
static void PM_AccelerateWish(player_state_t *ps, pml_t *pml, const vec3_t wishvel, float scale, float accel)
{
    vec3_t wishdir;
    // Only the length is scaled, so wishdir stays a unit vector, or zero when there is no input.
    const float wishspeed = Vec3NormalizeTo(wishvel, wishdir) * scale;
    PM_Accelerate(ps, wishdir, pml, wishspeed, accel);
}

static void PM_ApplyPushVolume(player_state_t *ps, pml_t *pml, float accel)
{
    vec3_t direction;
    float force = 0.0f;
    // A push volume acts like a second wish with its own direction and speed, so it works even
    // when no key is held.
    if (CM_PointPushForce(ps->origin, direction, &force))
        PM_Accelerate(ps, direction, pml, force, accel);
}

static bool PM_GroundIsSlickOrIce(const player_state_t *ps, const pml_t *pml)
{
    return (pml->groundTrace.sflags & SURF_SLICK) || (ps->pm_flags & PMF_ICE);
}

static float PM_WalkAcceleration(const player_state_t *ps, const pml_t *pml)
{
    float accel;
    // The order decides: ice or a slick surface wins over knockback, and both win over stance. A
    // prone player on ice gets 2, not 19.
    if (PM_GroundIsSlickOrIce(ps, pml))
        accel = 2.0f;
    else if (ps->pm_flags & PMF_TIME_KNOCKBACK)
        accel = 1.0f;
    else if (PM_GetEffectiveStance(ps) == PM_EFF_STANCE_PRONE)
        accel = 19.0f;
    else if (PM_GetEffectiveStance(ps) == PM_EFF_STANCE_DUCKED)
        accel = 12.0f;
    else
        accel = 9.0f;
    // Applied after the choice, so it quarters whichever rate was picked: standing drops from 9 to
    // 2.25.
    if (ps->pm_flags & PMF_TIME_HARDLANDING)
        accel *= 0.25f;
    return accel;
}

// Stores the angle between the body's or the travel direction and the view yaw, in whole degrees
// from -90 to 90. Call it after the slide move, because travel is measured from previous_origin to
// the new origin.
void PM_SetMovementDir(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    float dir;
    if ((ps->pm_flags & PMF_PRONE) && !(ps->eFlags & EF_TURRET)) {
        dir = AngleDelta(ps->proneDirection, ps->viewangles[1]);
    } else if (ps->pm_flags & PMF_LADDER) {
        // vLadderVec points out of the ladder toward the player, so half a turn is added to get
        // the facing direction. Looking straight at the ladder gives 0.
        dir = AngleDelta(Vec3ToYaw(ps->vLadderVec) + 180.0f, ps->viewangles[1]);
    } else {
        // Cleared first, so the early return below leaves a neutral direction and not the one from
        // the last step.
        ps->movementDir = 0;
        vec3_t moved;
        Vec3Sub(ps->origin, pml->previous_origin, moved);
        const float distance = Vec3Length(moved);
        // Travel counts only with a move key held, on the ground, and above 5 units per second. In
        // a 0.05 s step that means more than 0.25 units.
        if ((!pm->cmd.forwardmove && !pm->cmd.rightmove) || ps->groundEntityNum == ENTITYNUM_NONE ||
            distance == 0.0f || distance <= pml->frametime * 5.0f)
            return;
        dir = std::trunc(AngleDelta(Vec3ToYaw(moved), ps->viewangles[1]));
        // Walking backward turns the angle round so the legs keep facing ahead: straight back is
        // 180 and becomes 0, and 135 becomes -45.
        if (pm->cmd.forwardmove < 0)
            dir = AngleNormalize180(dir + 180.0f);
    }
    int movementDir = static_cast<int>(dir);
    movementDir = movementDir < -90 ? -90 : (movementDir > 90 ? 90 : movementDir);
    ps->movementDir = movementDir;
}

// ---- ground and air ----

void PM_AirMove(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (ps->pm_flags & PMF_DIVING)
        PM_DtpAirMove(ps, pm);
    if (Com_SessionMode_IsZombiesGame() && (ps->otherFlags & POF_AFTERLIFE))
        ps->gravity = static_cast<int>(static_cast<float>(ps->gravity) * Dvar_GetFloat(bg_afterLifeGravityScale));
    PM_Friction(pm, ps, pml);
    const float scale = PM_CmdScale(ps, &pm->cmd);
    PM_FlattenViewVectors(pml);
    vec3_t wishvel;
    PM_WishVelocity(pml, &pm->cmd, wishvel);
    wishvel[2] = 0.0f;
    PM_AccelerateWish(ps, pml, wishvel, scale, ACCEL_AIR);
    PM_ApplyPushVolume(ps, pml, ACCEL_PUSH);
    PM_SlickAccelerate(pml, ps);
    // There can be a ground plane under a player who is not walking. Clipping here takes out the
    // speed into it before the slide move starts.
    if (pml->groundPlane)
        PM_ClipVelocity(ps->velocity, pml->groundTrace.normal, ps->velocity);
    PM_StepSlideMove(pm, pml, 1);
    PM_SetMovementDir(pm, pml);
}

void PM_WalkMove(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (ps->pm_flags & PMF_JUMPING)
        Jump_ApplyLandingSlowdown(ps);
    // The command itself is changed, so everything later in the step sees the weaker strafe,
    // including PM_AirMove after a jump. The fraction is cut off: 127 at a scale of 0.667 becomes
    // 84.
    if (ps->pm_flags & PMF_SPRINTING)
        pm->cmd.rightmove = static_cast<int8_t>(
            static_cast<int>(static_cast<float>(pm->cmd.rightmove) * Dvar_GetFloat(player_sprintStrafeSpeedScale)));
    // The dive check runs only if no jump began. Either one makes this an air step, so ground
    // friction and ground acceleration are skipped.
    if (Jump_Check(pm, pml) || PM_DtpCheck(pm, pml)) {
        PM_AirMove(pm, pml);
        return;
    }
    PM_Friction(pm, ps, pml);
    // The slowdown uses the timer as it stood before this step's countdown. The timer is in
    // milliseconds, so a step of 0.05 s takes off 50, and it stops at 0.
    const float scale = PM_CmdScaleWalk(pm, &pm->cmd) * PM_DamageScale(ps->damageTimer);
    ps->damageTimer += static_cast<int>(pml->frametime * -1000.0f);
    if (ps->damageTimer < 0)
        ps->damageTimer = 0;
    PM_FlattenViewVectors(pml);
    vec3_t wishvel, wishdir;
    PM_WishVelocity(pml, &pm->cmd, wishvel);
    // The speed is taken from the level wish before the direction is tilted along the ground, so a
    // slope does not change the wish speed.
    const float wishspeed = Vec3NormalizeTo(wishvel, wishdir) * scale;
    PM_ProjectVelocity(wishdir, pml->groundTrace.normal, wishdir);
    PM_Accelerate(ps, wishdir, pml, wishspeed, PM_WalkAcceleration(ps, pml));
    PM_ApplyPushVolume(ps, pml, ACCEL_PUSH);
    PM_SlickAccelerate(pml, ps);
    // Gravity is added by hand only on slippery ground or under knockback. It must come before the
    // projection below, which fits the velocity to the ground plane.
    if (PM_GroundIsSlickOrIce(ps, pml) || (ps->pm_flags & PMF_TIME_KNOCKBACK))
        ps->velocity[2] -= static_cast<float>(ps->gravity) * pml->frametime;
    PM_ProjectVelocity(ps->velocity, pml->groundTrace.normal, ps->velocity);
    PM_StepSlideMove(pm, pml, 0);
    PM_SetMovementDir(pm, pml);
}

// ---- water ----

static float PM_WaterAcceleration(const pml_t *pml)
{
    if (Com_IsConsoleClientPlatform())
        return ACCEL_WATER;
    // Short steps get a stronger rate: at 0.004 s the factor is 3 - 0.96 = 2.04, giving 4.08. It
    // falls to 1 at 1/120 s and stays there for longer steps, so the two ranges meet without a
    // jump.
    float e = 3.0f - pml->frametime * 240.0f;
    if (e > 3.0f)
        e = 3.0f;
    if (pml->frametime >= 0.008333334f || e <= 1.0f)
        e = 1.0f;
    return e * ACCEL_WATER;
}

// The rise (or sink) of a motionless swimmer, units per second.
static float PM_WaterFloatSpeed(const player_state_t *ps)
{
    const float m = I_fclamp(ps->moveSpeedScaleMultiplier, 0.5f, 1.5f);
    const float u = Dvar_GetFloat(player_floatSpeed);
    if (m > 1.0f)
        return u * m;
    // A multiplier of 1 rises at half of u, 0.75 hangs still, and 0.5 sinks at half of u. Above 1
    // the branch before applies, so 1.25 rises at 1.25 times u.
    return u * (0.5f - 2.0f * (1.0f - m));
}

void PM_WaterMove(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    PM_Friction(pm, ps, pml);
    const float scale = PM_CmdScale(ps, &pm->cmd) * Dvar_GetFloat(player_waterSpeedScale);
    const float accel = PM_WaterAcceleration(pml);
    vec3_t wishvel;
    // The view vectors are not flattened here, so looking up or down steers the swimmer
    // vertically.
    PM_WishVelocity(pml, &pm->cmd, wishvel);
    // At level 4 an upward wish is dropped while a downward one is kept, so the player can dive
    // but not swim upward by input.
    if (ps->waterLevel == 4 && wishvel[2] >= 0.0f)
        wishvel[2] = 0.0f;
    // Deeper than level 4 and without input, the swimmer drifts. The sign of the speed is turned
    // into a direction, so PM_Accelerate gets a wish speed that is not negative.
    if (ps->waterLevel > 4 && !pm->cmd.forwardmove && !pm->cmd.rightmove) {
        const float u = PM_WaterFloatSpeed(ps);
        const vec3_t up = {0.0f, 0.0f, 1.0f};
        const vec3_t down = {0.0f, 0.0f, -1.0f};
        if (u < 0.0f)
            PM_Accelerate(ps, down, pml, -u, accel);
        else
            PM_Accelerate(ps, up, pml, u, accel);
    }
    PM_AccelerateWish(ps, pml, wishvel, scale, accel);
    PM_ApplyPushVolume(ps, pml, accel);
    // Cleared before the slide move, so the rest of the step treats the swimmer as having no
    // ground.
    pml->walking = 0;
    pml->groundPlane = 0;
    PM_StepSlideMove(pm, pml, 0);
    PM_SetMovementDir(pm, pml);
}

// ---- ladders ----

static void PM_LadderProbe(pmove_t *pm, TraceResults *trace, const vec3_t dir, float reach)
{
    player_state_t *ps = pm->ps;
    // The box is 6 units narrower on each side and starts 8 units up, so low obstacles do not
    // block the probe. Along an axis, a reach of 8 therefore extends only 2 units past the
    // player's own box. The top is held at 8 or more to keep the box valid.
    const vec3_t mins = {pm->mins[0] + 6.0f, pm->mins[1] + 6.0f, 8.0f};
    const vec3_t maxs = {pm->maxs[0] - 6.0f, pm->maxs[1] - 6.0f, pm->maxs[2] > 8.0f ? pm->maxs[2] : 8.0f};
    ASSERT((mins[0] <= maxs[0] && mins[1] <= maxs[1] && mins[2] <= maxs[2]));
    vec3_t end;
    Vec3Mad(ps->origin, reach, dir, end);
    PM_playerTrace(pm, trace, ps->origin, mins, maxs, end, ps->clientNum, pm->tracemask);
}

static bool PM_LadderHit(const pmove_t *pm, const pml_t *pml, const TraceResults *trace)
{
    // On the ground a ladder counts only while forward is pressed, so a player at its foot can
    // back or strafe away. In the air no key is needed.
    return trace->fraction < 1.0f && (trace->sflags & SURF_LADDER) && (!pml->walking || pm->cmd.forwardmove > 0);
}

// A ladder on an entity carries the player with it.
static void PM_TakeLadderMover(player_state_t *ps, const TraceResults *trace)
{
    if (trace->hitType == TRACE_HITTYPE_ENTITY)
        ps->moverEntityNum = Trace_GetEntityHitId(trace);
}

static bool PM_LadderGrabRefused(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    // A jump blocks the grab for 300 ms, or the player would stick to the ladder just left: at 250
    // ms it is still refused. The shield test is a range, so it depends on the order of the weapon
    // states.
    return (ps->pm_flags & (PMF_LADDER_FALL | PMF_PRONE)) ||
           pm->cmd.serverTime - ps->jumpTime < LADDER_GRAB_AFTER_JUMP_MSEC ||
           (ps->weaponstate >= WEAPON_RIOTSHIELD_PREPARE && ps->weaponstate <= WEAPON_RIOTSHIELD_END);
}

void PM_CheckLadderMove(pml_t *pml, pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    // PMF_LADDER_FALL blocks every grab until the player stands on the ground or is in water above
    // level 3.
    if (pml->walking || ps->waterLevel > 3)
        ps->pm_flags &= ~PMF_LADDER_FALL;
    const bool onLadder = (ps->pm_flags & PMF_LADDER) != 0;
    // A running knockback or hard-landing timer prevents a new grab, but does not throw off a
    // player already on a ladder.
    if (ps->pm_time && !onLadder && (ps->pm_flags & (PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK)))
        return;
    const float reach = pml->walking ? 8.0f : 30.0f;
    const bool inAirOnLadder = onLadder && ps->groundEntityNum == ENTITYNUM_NONE;
    vec3_t dir;
    // A climber off the ground is probed along the stored ladder direction, so looking around does
    // not lose the ladder. Otherwise the level view direction is used.
    if (inAirOnLadder) {
        Vec3Negate(ps->vLadderVec, dir);
    } else {
        Vec3Set(dir, pml->forward[0], pml->forward[1], 0.0f);
        Vec3Normalize(dir);
    }
    if (ps->pm_type >= PM_DEAD) {
        ps->groundEntityNum = ENTITYNUM_NONE;
        pml->groundPlane = 0;
        pml->almostGroundPlane = 0;
        pml->walking = 0;
        PM_LeaveLadder(ps);
        return;
    }
    if (PM_LadderGrabRefused(pm)) {
        PM_LeaveLadder(ps);
        return;
    }
    TraceResults trace;
    PM_LadderProbe(pm, &trace, dir, reach);
    if (PM_LadderHit(pm, pml, &trace)) {
        // A climber needs just this one hit, and vLadderVec keeps its value. Only the mover is
        // refreshed.
        if (onLadder) {
            PM_TakeLadderMover(ps, &trace);
            return;
        }
        // A new grab needs a second hit, this time straight into the surface, so a ladder seen at
        // a slant is not taken from too far off. The vector is stored before that test, so only
        // PMF_LADDER tells whether the player is on a ladder.
        Vec3Copy(trace.normal, ps->vLadderVec);
        vec3_t back;
        Vec3Negate(trace.normal, back);
        PM_LadderProbe(pm, &trace, back, reach);
        if (PM_LadderHit(pm, pml, &trace)) {
            PM_TakeLadderMover(ps, &trace);
            ps->pm_flags |= PMF_LADDER;
            return;
        }
    }
    PM_LeaveLadder(ps);
    // The contact was lost in mid-air, for example by climbing past the top, so the jump animation
    // covers the change.
    if (inAirOnLadder)
        BG_RunAnimScriptEvent(pm, ANIM_ET_JUMP, 0, 0, nullptr);
}

// The sideways direction on the ladder.
static void PM_LadderSideDir(const player_state_t *ps, const pml_t *pml, bool console, vec3_t side)
{
    // This is the right-hand side of someone facing the ladder, whatever the view: a ladder vector
    // of (-1, 0) gives (0, -1).
    if (console) {
        Vec3Set(side, -ps->vLadderVec[1], ps->vLadderVec[0], 0.0f);
        Vec3Normalize(side);
        return;
    }
    Vec3Set(side, pml->right[0], pml->right[1], 0.0f);
    Vec3Normalize(side);
    // Projection takes out the part that points into or away from the ladder. The result is not
    // normalised again, so strafing weakens as the view turns along the ladder face.
    ProjectPointOnPlane(side, ps->vLadderVec, side);
}

// Without a side move the sideways speed dies away.
static void PM_LadderDampSide(player_state_t *ps, const pml_t *pml, const vec3_t side)
{
    const float d = ps->velocity[0] * side[0] + ps->velocity[1] * side[1];
    // In a 0.05 s step a sideways speed of 100 loses 80. The loss is at least 1 unit, so a small
    // speed ends at exactly 0 and does not trail off.
    float k = pml->frametime * d * 16.0f;
    if (std::fabs(k) < 1.0f)
        k = k < 0.0f ? -1.0f : 1.0f;
    const float kept = std::fabs(d) <= std::fabs(k) ? 0.0f : d - k;
    ps->velocity[0] += (kept - d) * side[0];
    ps->velocity[1] += (kept - d) * side[1];
}

// Removes the speed toward or away from the ladder, then presses the player in at 50 units per
// second if the motion is at least as much vertical as horizontal. A player at rest gets no press.
static void PM_LadderPressIn(player_state_t *ps)
{
    const float into = ps->velocity[0] * ps->vLadderVec[0] + ps->velocity[1] * ps->vLadderVec[1];
    ps->velocity[0] -= into * ps->vLadderVec[0];
    ps->velocity[1] -= into * ps->vLadderVec[1];
    const float horizontalSq = ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1];
    if (Vec3LengthSq(ps->velocity) != 0.0f && ps->velocity[2] * ps->velocity[2] >= horizontalSq) {
        ps->velocity[0] -= ps->vLadderVec[0] * 50.0f;
        ps->velocity[1] -= ps->vLadderVec[1] * 50.0f;
    }
}

void PM_LadderMove(pml_t *pml, pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    ps->moverTimestamp = pm->cmd.serverTime;
    if (Jump_Check(pm, pml)) {
        PM_AirMove(pm, pml);
        return;
    }
    const bool console = Com_IsConsoleClientPlatform();
    // Must be read before the flattening below clears forward[2]. A level view gives 0.625, full
    // climb starts at 0.15, and below -0.25 the sign flips, so the forward key climbs down.
    float upScale = console ? 1.0f : I_fclamp((pml->forward[2] + 0.25f) * 2.5f, -1.0f, 1.0f);
    PM_FlattenViewVectors(pml);
    vec3_t side;
    PM_LadderSideDir(ps, pml, console, side);
    const float scale = PM_CmdScale(ps, &pm->cmd);
    if (PM_PlayerOrWeaponHasPerk(ps, PERK_FASTLADDERCLIMB))
        upScale *= Dvar_GetFloat(perk_fastLadderClimbMultiplier);
    vec3_t wishvel = {0.0f, 0.0f, upScale * 0.5f * scale * pm->cmd.forwardmove};
    if (pm->cmd.rightmove) {
        const float sideSpeed = scale * 0.2f * pm->cmd.rightmove;
        wishvel[0] += side[0] * sideSpeed;
        wishvel[1] += side[1] * sideSpeed;
        if (!console)
            wishvel[2] += side[2] * sideSpeed;
    }
    PM_AccelerateWish(ps, pml, wishvel, 1.0f, ACCEL_FLY);
    // Without a climb key, gravity brakes the vertical speed toward 0 from both sides, so the
    // player comes to hang still. With gravity 800 and 0.05 s the change is 40: 100 becomes 60,
    // and -30 becomes 0.
    if (!pm->cmd.forwardmove) {
        const float drop = static_cast<float>(ps->gravity) * pml->frametime;
        if (ps->velocity[2] > 0.0f)
            ps->velocity[2] = ps->velocity[2] > drop ? ps->velocity[2] - drop : 0.0f;
        else
            ps->velocity[2] = ps->velocity[2] < -drop ? ps->velocity[2] + drop : 0.0f;
    }
    if (!pm->cmd.rightmove)
        PM_LadderDampSide(ps, pml, side);
    if (!pml->walking)
        PM_LadderPressIn(ps);
    PM_StepSlideMove(pm, pml, 0);
    // Set here because this move does not call PM_SetMovementDir. The limit is 75 degrees, tighter
    // than the 90 used there.
    int dir = static_cast<int>(AngleDelta(Vec3ToYaw(ps->vLadderVec) + 180.0f, ps->viewangles[1]));
    ps->movementDir = dir < -75 ? -75 : (dir > 75 ? 75 : dir);
}

// ---- flying ----

static void PM_FlyFriction(player_state_t *ps, const pml_t *pml)
{
    const float speed = Vec3Length(ps->velocity);
    // Stopping outright below 1 also keeps the division by speed at the end away from zero.
    if (speed < 1.0f) {
        Vec3Clear(ps->velocity);
        return;
    }
    // Below stopspeed the loss no longer shrinks with the speed, so slow flight really stops. With
    // stopspeed 100, friction 5.5 and 0.05 s, a speed of 50 loses 41.25.
    const float control = speed < Dvar_GetFloat(stopspeed) ? Dvar_GetFloat(stopspeed) : speed;
    const float drop = control * Dvar_GetFloat(friction) * 1.5f * pml->frametime;
    float newspeed = speed - drop;
    if (newspeed < 0.0f)
        newspeed = 0.0f;
    Vec3Scale(ps->velocity, newspeed / speed, ps->velocity);
}

// Keyboard-style input on the PC flies with the up and down buttons.
static bool PM_FlyUsesUpDownButtons(const pmove_t *pm)
{
    return Com_GetClientPlatform() == 0 && pm->cmd.localClientIndex != 0;
}

// A button counts as a full key of 127, and holding both cancels to 0.
static float PM_ButtonAxis(const user_cmd_t *cmd, int upButton, int downButton)
{
    float up = 0.0f;
    if (PM_ButtonDown(cmd, upButton))
        up += 127.0f;
    if (PM_ButtonDown(cmd, downButton))
        up -= 127.0f;
    return up;
}

static float PM_FlyScale(const pmove_t *pm, float up)
{
    float scale = PM_CmdScale3D(pm->ps, pm->cmd.forwardmove, pm->cmd.rightmove, up);
    // Sprint and melee give the same boost, and holding both still multiplies by 15 only once.
    if (PM_ButtonDown(&pm->cmd, BUTTON_NUM_SPRINT) || PM_ButtonDown(&pm->cmd, BUTTON_NUM_MELEE))
        scale *= 15.0f;
    return scale;
}

void PM_NoclipMove(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ps->viewHeightTarget = Dvar_GetInt(player_standingViewHeight);
    PM_FlyFriction(ps, pml);
    const float up = PM_FlyUsesUpDownButtons(pm) ? PM_ButtonAxis(&pm->cmd, BUTTON_NUM_UP, BUTTON_NUM_DOWN)
                                                 : PM_ButtonAxis(&pm->cmd, BUTTON_NUM_ATTACK, BUTTON_NUM_LEFT_ATTACK);
    const float scale = PM_FlyScale(pm, up);
    vec3_t wishvel;
    PM_WishVelocity(pml, &pm->cmd, wishvel);
    // Up follows the view's own up vector, so it tilts with the pitch, as forward does here.
    Vec3Mad(wishvel, up, pml->up, wishvel);
    PM_AccelerateWish(ps, pml, wishvel, scale, ACCEL_FLY);
    // No trace is made, so the player passes through walls.
    Vec3Mad(ps->origin, pml->frametime, ps->velocity, ps->origin);
}

// Level forward: (0, 0, 1) x right.
static void PM_LevelForward(const pml_t *pml, vec3_t forward)
{
    // The cross product with the vertical axis has no height, so looking up or down does not
    // change the height of a flight that uses it.
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    Vec3Cross(up, pml->right, forward);
}

void PM_UfoMove(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    ps->viewHeightTarget = Dvar_GetInt(player_standingViewHeight);
    PM_FlyFriction(ps, pml);
    const float up = PM_FlyUsesUpDownButtons(pm)
                         ? PM_ButtonAxis(&pm->cmd, BUTTON_NUM_UP, BUTTON_NUM_DOWN)
                         : PM_ButtonAxis(&pm->cmd, BUTTON_NUM_ATTACK, BUTTON_NUM_ADS) * 0.3f;
    const float scale = PM_FlyScale(pm, up);
    vec3_t forward, wishvel;
    PM_LevelForward(pml, forward);
    for (int i = 0; i < 3; ++i)
        wishvel[i] = forward[i] * pm->cmd.forwardmove + pml->right[i] * pm->cmd.rightmove;
    // Added along the world's vertical axis, unlike the view-relative up in PM_NoclipMove.
    wishvel[2] += up;
    PM_AccelerateWish(ps, pml, wishvel, scale, ACCEL_FLY);
    Vec3Mad(ps->origin, pml->frametime, ps->velocity, ps->origin);
}

void PM_SpectatorMove(pml_t *pml, pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    PM_Friction(pm, ps, pml);
    const float scale = PM_CmdScale(ps, &pm->cmd);
    vec3_t wishvel = {};
    if (scale != 0.0f) {
        vec3_t forward;
        PM_LevelForward(pml, forward);
        // The scale is already applied here, so PM_AccelerateWish gets 1 at the end.
        for (int i = 0; i < 3; ++i)
            wishvel[i] = (forward[i] * pm->cmd.forwardmove + pml->right[i] * pm->cmd.rightmove) * scale;
    }
    if (ps->speed != 0) {
        // The vertical speed has its own scale, worked out for one full button alone. The axis
        // divided by 127 is -1, 0 or 1 and picks the direction.
        const float perButton = PM_CmdScale3D(ps, 0.0f, 0.0f, 127.0f) * 127.0f;
        const float axis = PM_FlyUsesUpDownButtons(pm) ? PM_ButtonAxis(&pm->cmd, BUTTON_NUM_UP, BUTTON_NUM_DOWN)
                                                       : PM_ButtonAxis(&pm->cmd, BUTTON_NUM_ATTACK, BUTTON_NUM_ADS);
        wishvel[2] += axis / 127.0f * perButton;
    }
    PM_AccelerateWish(ps, pml, wishvel, 1.0f, ACCEL_SPECTATOR);
    // Spectators move through the slide move, so unlike noclip and ufo they do collide.
    PM_StepSlideMove(pm, pml, 0);
}

// ---- special velocity rules ----

void PM_LastStandSlide(player_state_t *ps, pml_t *pml)
{
    if (!pml->walking)
        return;
    float speed = Vec3Length(ps->velocity);
    // Each call on the ground takes 20 units off, so 100 becomes 80. A sliding player keeps the
    // full speed.
    const float newSpeed = (ps->pm_flags & PMF_SLIDING) ? speed : speed - 20.0f;
    // Catches a speed of 0 too, before it would be used as a divisor below.
    if (newSpeed <= 0.0f) {
        Vec3Clear(ps->velocity);
        return;
    }
    Vec3Scale(ps->velocity, newSpeed / speed, ps->velocity);
}

void PM_JetgunPush(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (BG_GetWeaponFireType(ps->weapon) != WEAPON_FIRETYPE_JETGUN)
        return;
    if (ps->weaponstate >= WEAPON_RAISING && ps->weaponstate <= WEAPON_DROPPING_ALTSWITCH)
        return;
    if (!PM_ButtonDown(&pm->cmd, BUTTON_NUM_ATTACK) || BG_WeaponOverheated(ps, ps->weapon))
        return;
    const float *f = pml->forward;
    // A forward height above 0.5 means looking more than 30 degrees up, where the recoil would
    // press the player down.
    if (f[2] > 0.5f)
        return;
    // Negative, so the push goes against the view direction. It grows with the spin, reaching 250
    // units per second at a lerp of 1.
    const float push = ps->weaponSpinLerp * -250.0f;
    const float *normal = pml->groundTrace.normal;
    // A zero normal means the trace gave no ground plane. The velocity is replaced, not added to.
    // The height factor is at most -0.5, so at full spin the lift is at least 125, and 250 when
    // looking straight down.
    if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f) {
        Vec3Set(ps->velocity, f[0] * push, f[1] * push, (f[2] < -0.5f ? f[2] : -0.5f) * push);
    } else if (normal[2] > 0.5f) {
        // On ground that is not too steep the recoil is turned along the surface. With a normal
        // height of 0.5 or less the velocity stays as it was.
        Vec3Scale(f, push, ps->velocity);
        PM_ProjectVelocity(ps->velocity, normal, ps->velocity);
    }
}

void PM_PlayerPush(pmove_t *pm, pml_t *pml)
{
    const float amount = Dvar_GetFloat(playerPushAmount);
    // An amount of 0 switches the push off and skips the collision work.
    if (amount == 0.0f)
        return;
    player_state_t *ps = pm->ps;
    GjkCollision_PushPlayers(pm, ps->origin, pm->mins, pm->maxs, pm->tracemask, ps->clientNum, pm->playerCollision,
                             amount, pml->frametime, ps->origin);
}
