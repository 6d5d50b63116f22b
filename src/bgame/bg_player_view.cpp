/*
 * Decides whether a lying body fits at a place and how far its torso and waist pitch, and derives
 * eye position, view axes, steered angles, sprint time and free-camera limits. For the prone
 * check, BG_CheckProne gathers the inputs in ProneBody and ProneTracer, ProneFeetRoom looks for
 * length behind the player, and ProneBend then finds the floor under knee and feet and measures
 * the bend between them. Collision goes through pmoveHandlers, indexed by side, so the same rules
 * serve each side with its own trace. Apart from s_proneBodyDirection and a per-thread dvar
 * lookup, the functions work on what they are passed.
 */
#include "bgame/bg_player_view.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "win32/win_identity.h"
#include "universal/assertive.h"
#include "universal/com_gameutils.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_path.h"

namespace {

constexpr int kProneContents = 0x810011;
constexpr int kProneContentsAlt = 0x820011;
constexpr float kKneeOffset = 12.0f;
// Half the edge of the cube that the prone traces sweep. A trace ends at the cube's centre, so
// this is added or subtracted to get from there to the surface it touches.
constexpr float kFeetBox = 6.0f;
constexpr float kFeetRetryRise = 22.0f;
constexpr float kFeetStepRise = 18.0f;
constexpr float kClearanceRise = 5.0f;
constexpr float kMinEyeAboveOrigin = 8.0f;
constexpr int kMaxSprintTime = 0x3fff;
constexpr float kHeliPatchTraceDist = 3000.0f;
constexpr int kClientPlatformPc = 0;

// Scales the knee and feet distances in last stand. Being negative, it moves both points to the
// front: 12 becomes -9, or -6 once a zombies check has set it to -0.5.
float s_proneBodyDirection = -0.75f;

// The physics settings' switch; when they are not registered the old clearance rule holds.
bool ProneUsesNewClearance()
{
    // Shared code runs on the server thread and the main thread: each keeps its own lookup.
    thread_local DvarLookup s_lookup{"enable_new_prone_check"};
    const dvar_t *dvar = Dvar_FindCached(&s_lookup);
    // A missing dvar counts as off.
    return dvar && Dvar_GetInt(dvar) != 0;
}

// The traces of one prone check: the side's trace, the entity it passes and the mask.
struct ProneTracer {
    int side;
    int passEntityNum;
    int mask;
};

struct ProneHit {
    bool hit;
    bool startSolid;
    bool walkable;
    float fraction;
    vec3_t end; // where the trace stopped
};

ProneHit ProneTrace(const ProneTracer &tracer, const vec3_t start, float box, const vec3_t end)
{
    const pmoveHandler_t &handler = pmoveHandlers[tracer.side];
    ASSERT((handler.trace));
    // A box of 0 makes this a plain line trace.
    const vec3_t mins = {-box, -box, -box};
    const vec3_t maxs = {box, box, box};
    TraceResults results{};
    // Preset to a full, clear run, so that a side without a trace function reads as no hit.
    results.fraction = 1.0f;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    if (handler.trace)
        handler.trace(&results, start, mins, maxs, end, tracer.passEntityNum, tracer.mask, &params);
    ProneHit hit;
    hit.hit = results.fraction < 1.0f;
    hit.startSolid = results.startsolid != 0;
    // A floor is a surface whose normal rises at least 0.7, as the collision model marks it.
    hit.walkable = results.walkable || (hit.hit && !results.startsolid && results.normal[2] >= 0.7f);
    hit.fraction = results.fraction;
    Vec3Lerp(start, end, results.fraction, hit.end);
    return hit;
}

// Brought into the range around zero, since the results are compared with signed limits such as
// -50 and 70.
float PitchOf(const vec3_t v)
{
    vec3_t angles;
    Vec3ToAngles(v, angles);
    return AngleNormalize180(angles[0]);
}

// The inputs of one check, with the special players' changes applied.
struct ProneBody {
    const player_state_t *ps;
    vec3_t origin;
    float radius;
    float height;
    float h6;
    float knee;
    float feetDist;
    float lowerWaistLimit;
    vec3_t dir;
    bool onGround;
};

// Step 5: room for the feet behind the player; false when it fails outright. Sets the feet
// point and the body length, and whether the trace hit.
bool ProneFeetRoom(const ProneTracer &tracer, const ProneBody &body, vec3_t feet, float *len, bool *hitWall)
{
    vec3_t start;
    vec3_t end;
    Vec3Copy(body.origin, start);
    // With height 30 the cube's centre is at 24 and its top at 30, so the sweep stays within the
    // body's height and clears low steps.
    start[2] += body.h6;
    // The cube's far face, not its centre, should end at feetDist: 50 - 6 gives a reach of 44.
    const float reach = body.feetDist - kFeetBox;
    Vec3Mad(start, reach, body.dir, end);
    ProneHit hit = ProneTrace(tracer, start, kFeetBox, end);
    *hitWall = hit.hit;
    *len = body.feetDist;
    if (hit.hit) {
        // In the air an obstacle behind the player refuses prone at once; only a player on the
        // ground gets the shorter length and the retry.
        if (!body.onGround)
            return false;
        *len = reach * hit.fraction + kFeetBox;
        // The feet must clear the body's own radius by 2. A hit at fraction 0.2 gives 44 * 0.2 + 6
        // = 14.8, less than 17, so it fails.
        if (body.radius + 2.0f > *len)
            return false;
        // Below 24 * 0.7 + 12 = 28.8 the legs are too short for a level sweep, so a rising one is
        // tried. A hit at fraction 0.5 gives 28 and gets here. hitWall stays true even if the
        // retry is clear, which sends ProneBend through ProneFeetGroundStart.
        if (body.h6 * 0.7f + body.knee > *len) {
            vec3_t raised;
            Vec3Sub(end, start, raised);
            raised[2] += kFeetRetryRise;
            Vec3Normalize(raised);
            // The raised direction was normalized, so this sweep is as long as the level one, only
            // tilted upwards.
            Vec3Mad(start, reach, raised, end);
            hit = ProneTrace(tracer, start, kFeetBox, end);
            if (hit.hit) {
                *len = reach * hit.fraction + kFeetBox;
                if (body.h6 * 0.7f + body.knee > *len)
                    return false;
            } else {
                *len = body.feetDist;
            }
        }
    }
    // Comes from whichever trace ran last, and is the centre of the cube, not a point on the
    // floor.
    Vec3Copy(hit.end, feet);
    return true;
}

// Step 7: where the feet-ground trace starts when the feet trace hit; false: not fitting.
bool ProneFeetGroundStart(const ProneTracer &tracer, const ProneBody &body, const vec3_t kneeStart, const vec3_t knee,
                          float qDrop, const vec3_t feet, float len, vec3_t outStart)
{
    // The same as asking that len be at least a quarter of qDrop: with a drop of 24, a length
    // under 6 is refused.
    if (!(-0.75f * qDrop <= len - qDrop))
        return false;
    vec3_t v;
    // Direction of the lower leg, from the knee on the floor to the far upper edge of the cube at
    // the feet.
    Vec3Sub(feet, knee, v);
    Vec3Mad(v, kFeetBox, body.dir, v);
    v[2] += kFeetBox;
    Vec3Normalize(v);
    const float along = body.feetDist - kFeetBox - body.knee;
    vec3_t plain;
    Vec3Mad(body.origin, body.feetDist - kFeetBox, body.dir, plain);
    vec3_t bent;
    Vec3Mad(kneeStart, along, v, bent);
    // Horizontally halfway between a body lying straight and one bent along v, at the height of
    // the bent one.
    const vec3_t end = {(plain[0] + bent[0]) * 0.5f, (plain[1] + bent[1]) * 0.5f, kneeStart[2] + v[2] * along};
    ProneHit hit = ProneTrace(tracer, kneeStart, kFeetBox, end);
    // One retry, lifted by 18 from where the first sweep stopped, gets the legs over a step; a
    // second hit means that the body does not fit.
    if (hit.hit) {
        vec3_t raisedStart;
        vec3_t raisedEnd;
        Vec3Copy(hit.end, raisedStart);
        Vec3Copy(end, raisedEnd);
        raisedStart[2] += kFeetStepRise;
        raisedEnd[2] += kFeetStepRise;
        hit = ProneTrace(tracer, raisedStart, kFeetBox, raisedEnd);
        if (hit.hit)
            return false;
    }
    Vec3Copy(hit.end, outStart);
    return true;
}

bool ProneLineBlocked(const ProneTracer &tracer, const vec3_t from, const vec3_t to)
{
    vec3_t start;
    vec3_t end;
    Vec3Copy(from, start);
    Vec3Copy(to, end);
    // Both ends are lifted by 5 so that the floor they rest on does not itself count as an
    // obstacle.
    start[2] += kClearanceRise;
    end[2] += kClearanceRise;
    return ProneTrace(tracer, start, 0.0f, end).hit;
}

// PRONE_BENT_WRONG: the pitches were computed, but the bend or the clearance refuses the body.
enum ProneResult { PRONE_FITS, PRONE_REFUSED, PRONE_NO_BODY, PRONE_BENT_WRONG };

// Steps 6 to 10 once the standing and feet room passed.
ProneResult ProneBend(const ProneTracer &tracer, const ProneBody &body, const vec3_t feet, float len, bool hitWall,
                      float *torso, float *waist)
{
    vec3_t kneeStart;
    Vec3Mad(body.origin, body.knee, body.dir, kneeStart);
    kneeStart[2] += body.h6;
    // Lets the cube's lower face get 2.5 radii below the origin: 37.5 + 24 - 6 = 55.5 down from a
    // centre at 24.
    const float kneeDrop = body.radius * 2.5f + body.h6 - kFeetBox;
    vec3_t kneeEnd;
    Vec3Copy(kneeStart, kneeEnd);
    kneeEnd[2] -= kneeDrop;
    const ProneHit kneeHit = ProneTrace(tracer, kneeStart, kFeetBox, kneeEnd);
    // No floor under the knee is PRONE_NO_BODY, which the caller still accepts in the air. A floor
    // too steep to walk on is PRONE_REFUSED, which fails in either case.
    if (!kneeHit.hit)
        return PRONE_NO_BODY;
    if (!kneeHit.walkable)
        return PRONE_REFUSED;
    vec3_t knee;
    Vec3Copy(kneeHit.end, knee);
    knee[2] -= kFeetBox;
    // Height from kneeStart to the floor. On level ground the cube drops 18 of 55.5, and adding 6
    // gives 24, the height it started at.
    const float qDrop = kneeDrop * kneeHit.fraction + kFeetBox;
    vec3_t groundStart;
    if (!hitWall)
        Vec3Copy(feet, groundStart);
    else if (!ProneFeetGroundStart(tracer, body, kneeStart, knee, qDrop, feet, len, groundStart))
        return PRONE_NO_BODY;
    vec3_t groundEnd;
    Vec3Copy(groundStart, groundEnd);
    // Reaches as far below the knee as the start is above it, plus the radius: a start 24 above
    // ends 24 + 15 = 39 below.
    groundEnd[2] -= 2.0f * (groundStart[2] - knee[2]) + body.radius;
    const ProneHit feetHit = ProneTrace(tracer, groundStart, kFeetBox, groundEnd);
    if (!feetHit.hit)
        return PRONE_NO_BODY;
    if (!feetHit.walkable)
        return PRONE_REFUSED;
    vec3_t ground;
    Vec3Copy(feetHit.end, ground);
    ground[2] -= kFeetBox;
    vec3_t upper;
    vec3_t lower;
    // Both vectors run from the feet towards the head, so that their pitches can be compared; a
    // straight body has a bend of 0.
    Vec3Sub(body.origin, knee, upper);
    Vec3Sub(knee, ground, lower);
    *torso = PitchOf(upper);
    *waist = PitchOf(lower);
    // Normalized because the difference of two pitches can leave the signed range. A torso of -40
    // with a waist of 20 bends by -60: outside the usual limit of -50, but within the -65 of last
    // stand.
    const float bend = AngleNormalize180(*torso - *waist);
    bool valid = bend >= body.lowerWaistLimit && bend <= 70.0f;
    if (ProneLineBlocked(tracer, body.origin, knee))
        valid = false;
    // A blocked lower line matters only under the old rule. The waist is then laid flat, and the
    // body still fits if the waist was between -20 and 0.
    if (ProneLineBlocked(tracer, knee, ground) && !ProneUsesNewClearance()) {
        const bool slightBend = *waist > -20.0f && *waist < 0.0f;
        *waist = 0.0f;
        if (!slightBend)
            valid = false;
    }
    // The last-stand body lies the other way round, so both pitches change sign. This has to
    // follow the bend test, whose limits apply to the unmirrored values.
    if (body.ps && body.ps->pm_type == PM_LASTSTAND) {
        *torso = -*torso;
        *waist = -*waist;
    }
    return valid ? PRONE_FITS : PRONE_BENT_WRONG;
}

void WritePitches(float *outTorsoPitch, float *outWaistPitch, float torso, float waist)
{
    if (outTorsoPitch)
        *outTorsoPitch = torso;
    if (outWaistPitch)
        *outWaistPitch = waist;
}

// The height is written on a miss as well, so only the return value tells whether a patch was
// found.
bool PM_IsOverHeliPatch(const vec3_t point, float *height, const heli_height_lock_patch_t *patches, int count)
{
    float patchHeight = 0.0f;
    const bool over = CM_TraceHeliPatchesVertical(point, kHeliPatchTraceDist, &patchHeight, 0, patches, count);
    if (height)
        *height = patchHeight;
    return over;
}

} // namespace

// A false result can leave the pitches either untouched or written: a failure of standing room,
// ground or feet room writes nothing, while a refused bend has already stored its values.
bool BG_CheckProne(const player_state_t *ps, int passEntityNum, const vec3_t origin, float radius, float height,
                   float yaw, float *outTorsoPitch, float *outWaistPitch, bool alreadyProne, bool onGround,
                   bool groundOk, int side, bool altMask, float feetDist)
{
    ProneBody body;
    body.ps = ps;
    Vec3Copy(origin, body.origin);
    body.radius = radius;
    body.height = height;
    body.h6 = height - kFeetBox;
    body.knee = kKneeOffset;
    body.feetDist = feetDist;
    body.lowerWaistLimit = -50.0f;
    body.onGround = onGround;
    // Half a turn from the facing, so dir points from the head towards the feet: yaw 90 gives -90
    // degrees, the direction (0, -1, 0).
    const float feetYaw = (yaw - 180.0f) * (static_cast<float>(M_PI) / 180.0f);
    Vec3Set(body.dir, std::cos(feetYaw), std::sin(feetYaw), 0.0f);
    if (ps && ps->pm_type == PM_LASTSTAND) {
        // The body lies in front of the player.
        if (Com_SessionMode_IsZombiesGame())
            s_proneBodyDirection = -0.5f;
        body.lowerWaistLimit = -65.0f;
        body.knee = s_proneBodyDirection * kKneeOffset;
        body.feetDist = s_proneBodyDirection * feetDist;
    }
    // A dive that has not become a slide keeps the body straight; the fit is still judged by the
    // real pitches.
    const bool zeroPitch = ps && (ps->pm_flags & PMF_DIVING) && !BG_IsDtpSliding(ps);
    const ProneTracer tracer = {side, passEntityNum, altMask ? kProneContentsAlt : kProneContents};
    // A player not yet prone must first have room for the full box. Only a start inside something
    // counts here; hitting a ceiling during the rise of 10 does not.
    if (!alreadyProne) {
        const vec3_t mins = {-radius, -radius, 0.0f};
        const vec3_t maxs = {radius, radius, height};
        const vec3_t raised = {origin[0], origin[1], origin[2] + 10.0f};
        TraceResults results{};
        results.fraction = 1.0f;
        IgnoreEntParams params;
        IgnoreEntParams_Init(&params);
        pmoveHandlers[side].trace(&results, origin, mins, maxs, raised, passEntityNum, tracer.mask, &params);
        if (results.startsolid)
            return false;
    }
    if (onGround && !groundOk)
        return false;
    vec3_t feet;
    float len = 0.0f;
    bool hitWall = false;
    if (!ProneFeetRoom(tracer, body, feet, &len, &hitWall))
        return false;
    float torso = 0.0f;
    float waist = 0.0f;
    const ProneResult result = ProneBend(tracer, body, feet, len, hitWall, &torso, &waist);
    if (result == PRONE_REFUSED)
        return false;
    if (result == PRONE_FITS || result == PRONE_BENT_WRONG)
        WritePitches(outTorsoPitch, outWaistPitch, zeroPitch ? 0.0f : torso, zeroPitch ? 0.0f : waist);
    if (result == PRONE_FITS)
        return true;
    // Only PRONE_NO_BODY and PRONE_BENT_WRONG get here. On the ground both refuse; in the air the
    // body is accepted lying flat, which overwrites any pitches stored above.
    if (onGround)
        return false;
    WritePitches(outTorsoPitch, outWaistPitch, 0.0f, 0.0f);
    return true;
}

// Rechecks a player who is already prone on good ground, so the standing room test is skipped and
// a missing floor refuses. The pitches go straight into the player state, even when the bend is
// refused.
bool PM_PlayerFitsProne(pmove_t *pm, const vec3_t origin)
{
    player_state_t *ps = pm->ps;
    return BG_CheckProne(ps, ps->clientNum, origin, 15.0f, 30.0f, ps->proneDirection, &ps->fTorsoPitch,
                         &ps->fWaistPitch, true, true, true, pm->handler, false, 50.0f);
}

// Must not be called for a player on a turret.
void BG_GetPlayerEyePosition(const player_state_t *ps, vec3_t outPos, int time)
{
    ASSERT(!(ps->eFlags & EF_TURRET));
    Vec3Copy(ps->origin, outPos);
    outPos[2] += ps->viewHeightCurrent;
    float speed;
    // On a ladder the bob follows the climbing speed, and only from 500 ms after jumpTime;
    // elsewhere it follows horizontal speed, so falling adds no bob.
    if (ps->pm_flags & PMF_LADDER)
        speed = time - ps->jumpTime > 499 ? ps->velocity[2] : 0.0f;
    else
        speed = Vec2Length(ps->velocity);
    const float phase = BG_GetBobPhase(ps);
    vec3_t right;
    BG_GetPlayerViewDirection(ps, nullptr, right, nullptr);
    outPos[2] += BG_GetVerticalBob(ps, phase, speed);
    Vec3Mad(outPos, BG_GetHorizontalBob(ps, phase, speed), right, outPos);
    if (!(ps->eFlags & EF_VEHICLE))
        Com_OffsetPositionByLean(outPos, ps->viewangles[1], ps->leanf, 16.0f, 20.0f);
    // Comes last so that neither bob nor lean can take the eye lower than 8 above the origin.
    outPos[2] = std::max(outPos[2], ps->origin[2] + kMinEyeAboveOrigin);
}

void BG_GetPlayerViewDirection(const player_state_t *ps, vec3_t forward, vec3_t right, vec3_t up)
{
    AnglesToVectors(ps->viewangles, forward, right, up);
}

void BG_GetViewDirection(float pitch, float yaw, vec3_t forward, vec3_t right, vec3_t up)
{
    const vec3_t angles = {pitch, yaw, 0.0f};
    AnglesToVectors(angles, forward, right, up);
}

// out = a * transpose(b), for 3x3 axes.
static void AxisMultiplyTransposed(const vec3_t a[3], const vec3_t b[3], vec3_t out[3])
{
    // out must be a different array from a and b, because it is written while they are still being
    // read.
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            out[i][k] = a[i][0] * b[k][0] + a[i][1] * b[k][1] + a[i][2] * b[k][2];
    }
}

// Replaces only the roll, with the negated roll of the view as seen from the parent; pitch and yaw
// stay as passed.
void BG_SetLinkedViewRoll(const vec3_t parentAngles, vec3_t inoutAngles)
{
    vec3_t view[3];
    vec3_t parent[3];
    vec3_t relative[3];
    AnglesToAxis(inoutAngles, view);
    AnglesToAxis(parentAngles, parent);
    AxisMultiplyTransposed(view, parent, relative);
    vec3_t angles;
    AxisToAngles(relative, angles);
    // Past vertical the same orientation can be written with a mirrored pitch and half a turn of
    // roll, which the extra 180 makes up for. A relative roll of 30 gives -30 normally and -210
    // here.
    const bool overTheTop = inoutAngles[0] < -90.0f && Dvar_GetFloat(player_view_pitch_up) > 85.0f;
    inoutAngles[2] = overTheTop ? -angles[2] - 180.0f : -angles[2];
}

void BG_ApplyStickToAngles(vec3_t inoutAngles, const user_cmd_t *cmd, int msec)
{
    const bool keyboard = Com_GetClientPlatform() == kClientPlatformPc && cmd->localClientIndex != 0;
    const float pitchRate = keyboard ? 35.0f : 15.0f;
    const float yawRate = keyboard ? 35.0f : 20.0f;
    const float seconds = static_cast<float>(msec) * 0.001f;
    // Full deflection is 127, and both axes are negated. Full forward for 100 ms at a rate of 15
    // gives 0.1 * 15 * -1 = -1.5 degrees of pitch.
    const vec3_t delta = {seconds * pitchRate * (static_cast<float>(cmd->forwardmove) * (-1.0f / 127.0f)),
                          seconds * yawRate * (static_cast<float>(cmd->rightmove) * (-1.0f / 127.0f)), 0.0f};
    vec3_t turn[3];
    vec3_t current[3];
    vec3_t result[3];
    AnglesToAxis(delta, turn);
    AnglesToAxis(inoutAngles, current);
    // transpose(turn) * current
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            result[i][k] = turn[0][i] * current[0][k] + turn[1][i] * current[1][k] + turn[2][i] * current[2][k];
    }
    AxisToAngles(result, inoutAngles);
    // Normalized before clamping: a pitch of 358 is really -2 and must become 1, not 87.
    inoutAngles[0] = std::clamp(AngleNormalize180(inoutAngles[0]), 1.0f, 87.0f);
}

void BG_SteerMissileAngles(const user_cmd_t *cmd, int msec, vec3_t angles)
{
    BG_ApplyStickToAngles(angles, cmd, msec);
}

int BG_GetMaxSprintTime(const player_state_t *ps)
{
    float time;
    if (ps->eFlags & EF_VEHICLE) {
        time = Dvar_GetFloat(vehicle_perk_boost_duration_seconds) * 1000.0f;
    } else if (Dvar_GetFloat(player_sprintTime) == 0.0f) {
        // A zero player_sprintTime switches sprinting off whatever the player's own duration says,
        // and the perk's factor cannot raise it again.
        time = 0.0f;
    } else {
        time = static_cast<float>(ps->sprintState.sprintDuration) * BG_GetWeaponDef(ps->weapon)->sprintDurationScale;
    }
    if (PM_PlayerOrWeaponHasPerk(ps, PERK_LONGERSPRINT))
        time *= Dvar_GetFloat(perk_sprintMultiplier);
    // The duration comes from the player state (a snapshot on the client): a product past the
    // cap, or not a number, is the cap; one below the int range is its least value.
    if (!(time < static_cast<float>(kMaxSprintTime)))
        return kMaxSprintTime;
    // The limit is the float nearest above the least int, 128 away from it, so the cast cannot
    // overflow.
    return time > -2147483520.0f ? static_cast<int>(time) : -2147483520;
}

void BG_FreeCamClipToHeliPatches(vec3_t inoutPos, const vec3_t prevPos, vec3_t outVelocity, const vec3_t fallbackPos,
                                 const heli_height_lock_patch_t *patches, int count)
{
    if (!Dvar_GetBool(bg_freeCamClipToHeliPatch) || count <= 0)
        return;
    if (PM_IsOverHeliPatch(inoutPos, nullptr, patches, count))
        return;
    // Each candidate gives up the movement along one axis, so the camera slides along a patch's
    // edge instead of stopping. Giving up x is tried first, and the velocity is left alone.
    const vec3_t keepY = {prevPos[0], inoutPos[1], inoutPos[2]};
    const vec3_t keepX = {inoutPos[0], prevPos[1], inoutPos[2]};
    for (const float *candidate : {keepY, keepX}) {
        if (PM_IsOverHeliPatch(candidate, nullptr, patches, count)) {
            Vec3Copy(candidate, inoutPos);
            return;
        }
    }
    // Neither slide worked, so the camera goes back to where it was and stops.
    if (PM_IsOverHeliPatch(prevPos, nullptr, patches, count)) {
        Vec3Copy(prevPos, inoutPos);
        Vec3Clear(outVelocity);
        return;
    }
    // Without a fallback the new position stands, even though it is over no patch.
    if (!fallbackPos)
        return;
    Vec3Copy(fallbackPos, inoutPos);
    Vec3Clear(outVelocity);
    float height = 0.0f;
    // Puts the camera 1 below the patch: a height of 500 gives 499. If the fallback is over no
    // patch, its own height is kept.
    if (PM_IsOverHeliPatch(inoutPos, &height, patches, count))
        inoutPos[2] = height - 1.0f;
}
