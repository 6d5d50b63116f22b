/*
 * Works out a player's stance, collision box height, eye height, prone body direction, view angles
 * and lean from one command and the state left by earlier ones. PM_CheckDuck settles the stance:
 * forced cases come first, then the situation and the buttons choose the stance bits, the bits
 * choose a target eye height, and PM_ViewHeightAdjust moves the current height toward it along
 * timed curves. PM_UpdateViewAngles works separately from the player state alone, turning command
 * angles into a view and bending prone body and view toward each other. What links commands lives
 * in player_state_t: pm_flags, the viewHeight fields, proneDirection and delta_angles. Anything
 * that turns the view here must also change delta_angles, because the next command rebuilds the
 * view from them.
 */
#include "bgame/bg_stance.h"

#include <cmath>
#include <cstdlib>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_state.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_gameutils.h"
#include "universal/com_vector.h"

namespace {

// The ANIM_ET values are passed to the animation script as event numbers. The MAXS_Z values are
// box tops above the origin, in the same units as eye heights, which is why a dive can compare the
// two directly.
enum : int {
    ANIM_ET_PRONE_TO_CROUCH = 10,
    ANIM_ET_STAND_TO_CROUCH = 11,
    ANIM_ET_CROUCH_TO_STAND = 12,
    ANIM_ET_PRONE_TO_STAND = 13,
    ANIM_ET_PRONE_TO_SPRINT = 14,
    ANIM_ET_STAND_TO_LASTSTAND = 28,
    ANIM_ET_CROUCH_TO_LASTSTAND = 29,
    ANIM_ET_PRONE_TO_LASTSTAND = 30,
    // Standing has no bit of its own: it is the state with both of these clear.
    PM_STANCE_BITS = PMF_PRONE | PMF_DUCKED,
    STAND_MAXS_Z = 70,
    CROUCH_MAXS_Z = 50,
    PRONE_MAXS_Z = 30,
    // Why a stance was refused, the parameter of the refusal events.
    STANCE_REFUSED_NO_ROOM = 1,
    STANCE_REFUSED_NO_ROOM_TO_CROUCH = 2,
    STANCE_REFUSED_PRONE = 3,
    // Besides stopping the lean, this flag makes PM_StanceFrozen report a frozen stance.
    OTHERFLAG_NO_LEAN = 0x400,
    // Exempts a PM_NORMAL_LINKED player from the view clamp, unless another condition in
    // LinkedView applies.
    LINKFLAG_VIEW_FREE = 0x1,
    // Puts the view under the linked clamp, and also lets a dead player's view keep following the
    // command.
    LINKFLAG_NO_MOVE = 0x4,
    VEHICLE_TYPE_NO_LEAN = 6,
};

// Size used when the fit is tested again after going prone. PM_CanProne takes the radius from
// pm->maxs instead, which PM_CheckDuck has just set to the same 15.
constexpr float PRONE_FIT_RADIUS = 15.0f;
constexpr float PRONE_FIT_HEIGHT = 30.0f;
// Degrees per second, as is the pitch speed below.
constexpr float PRONE_YAW_SPEED = 55.0f;
constexpr float PRONE_PITCH_SPEED = 70.0f;
// Units per second, used just for target heights that have no curve, that is, other than standing,
// crouch and prone.
constexpr float VIEWHEIGHT_SPEED = 180.0f;

// Each entry pairs a percentage of the lerp time with a fraction of the way from the lower height
// to the higher one. A curve going down therefore runs from 1 to 0. The entry with -1 ends the
// table, and percentages must rise strictly because their difference is a divisor.
const viewLerpWaypoint_s s_viewLerp_StandCrouch[] = {
    {0, 1.0f}, {1, 0.975f}, {4, 0.925f}, {30, 0.8f}, {80, 0.2f}, {90, 0.075f}, {95, 0.025f}, {100, 0.0f}, {-1, 0.0f},
};
const viewLerpWaypoint_s s_viewLerp_CrouchStand[] = {
    {0, 0.0f}, {5, 0.025f}, {10, 0.075f}, {20, 0.2f}, {70, 0.8f}, {96, 0.925f}, {99, 0.975f}, {100, 1.0f}, {-1, 0.0f},
};
// Not a steady fall: the fraction dips to 0.138 at half time, climbs back to 0.241 at 70 percent
// and then drops to 0.
const viewLerpWaypoint_s s_viewLerp_CrouchProne[] = {
    {0, 1.0f}, {11, 0.931f}, {22, 0.759f}, {34, 0.483f}, {45, 0.172f}, {50, 0.138f}, {55, 0.172f}, {70, 0.241f}, {90, 0.207f}, {100, 0.0f}, {-1, 0.0f},
};
// The negative fraction at 5 percent puts the eye slightly below prone height before it rises.
const viewLerpWaypoint_s s_viewLerp_ProneCrouch[] = {
    {0, 0.0f}, {5, -0.034f}, {30, 0.345f}, {50, 0.483f}, {67, 0.69f}, {83, 0.79f}, {100, 1.0f}, {-1, 0.0f},
};

// Comes from a dvar, unlike the crouch and prone heights, so a target set earlier can stop
// matching it. PM_ViewHeightAdjust then treats that target as a height without a curve.
int StandingViewHeight()
{
    return Dvar_GetInt(player_standingViewHeight);
}

// PM_LASTSTAND_TRANSITION does not count here; code that cares about it tests it separately.
bool InLastStandFamily(const player_state_t *ps)
{
    return ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_REVIVEE;
}

void PlayStanceAnim(pmove_t *pm, pml_t *pml, int event)
{
    BG_RunAnimScriptEvent(pm, event, 0, 1, &pml->holdrand);
}

void AddStanceEvent(player_state_t *ps, int event, unsigned int parm = 0)
{
    BG_AddPredictableEventToPlayerstate(event, parm, ps);
}

// Player clip contents are taken out, so clip brushes overhead do not keep a player from rising
// and do not stop the settling traces.
int StanceMask(const pmove_t *pm)
{
    return pm->tracemask & ~CONTENTS_PLAYERCLIP_MASK;
}

// Only the top of the box varies; the width is that of pm, so PM_CheckDuck must have set pm->mins
// and pm->maxs before this is called.
bool BoxFits(pmove_t *pm, float maxsZ)
{
    const vec3_t maxs = {pm->maxs[0], pm->maxs[1], maxsZ};
    return PM_PositionFits(pm->ps->origin, pm->mins, maxs, pm, pm->ps->origin, StanceMask(pm));
}

bool StandingBoxFits(pmove_t *pm)
{
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, static_cast<float>(STAND_MAXS_Z)};
    return PM_PositionFits(pm->ps->origin, mins, maxs, pm, pm->ps->origin, StanceMask(pm));
}

void LerpPoint(const vec3_t from, const vec3_t to, float fraction, vec3_t out)
{
    vec3_t delta;
    Vec3Sub(to, from, delta);
    Vec3Mad(from, fraction, delta, out);
}

// stanceBits must stay within PM_STANCE_BITS, since other bits would be switched on in pm_flags
// and not cleared by the next call.
void SetStanceBits(player_state_t *ps, int stanceBits)
{
    ps->pm_flags = (ps->pm_flags & ~PM_STANCE_BITS) | stanceBits;
}

// The player is made to stand at once (vehicles, deep water, sprint).
void ForceStand(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    SetStanceBits(ps, 0);
    ps->viewHeightTarget = StandingViewHeight();
    AddStanceEvent(ps, EV_STANCE_FORCE_STAND);
    // Needed here because PM_CheckDuck returns as soon as a forced stance applies and so does not
    // reach its own height adjustment.
    PM_ViewHeightAdjust(pm, pml);
}

// A spectator gets a small box around the origin with the eye at the origin itself. The zero
// current height also makes PM_ViewHeightAdjust jump straight to the new height when the player
// later leaves this state.
void SpectatorStance(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    Vec3Set(pm->mins, -8.0f, -8.0f, -8.0f);
    Vec3Set(pm->maxs, 8.0f, 8.0f, 16.0f);
    SetStanceBits(ps, 0);
    ps->eFlags &= ~EF_STANCE_BITS;
    if (PM_ButtonDown(&pm->cmd, BUTTON_NUM_PRONE)) {
        PM_ClearButton(&pm->cmd, BUTTON_NUM_PRONE);
        AddStanceEvent(ps, EV_STANCE_FORCE_STAND);
    }
    ps->viewHeightTarget = 0;
    ps->viewHeightCurrent = 0.0f;
}

// The zombies game may refuse stances; a refused request becomes an allowed one. Returns false when
// no stance is allowed at all (the game ends).
bool ApplyRefusedStances(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    const bool noStand = ps->pm_flags & PMF_STAND_DISABLED;
    const bool noCrouch = ps->pm_flags & PMF_CROUCH_DISABLED;
    const bool noProne = ps->pm_flags & PMF_PRONE_DISABLED;
    if (!noStand && !noCrouch && !noProne)
        return true;
    // Once this has returned, at least one stance is allowed, and the choices below rely on it to
    // find one.
    if (noStand && noCrouch && noProne)
        return false;
    const bool lowered = ps->pm_flags & PM_STANCE_BITS;
    const bool wantsProne = PM_ButtonDown(&pm->cmd, BUTTON_NUM_PRONE);
    const bool wantsCrouch = PM_ButtonDown(&pm->cmd, BUTTON_NUM_CROUCH);
    int forced = -1; // 0 stand, 1 crouch, 2 prone
    // Refused prone: a lowered player, or one who may not stand, gets crouch if that is allowed;
    // otherwise he stands. If both standing and prone are disabled, crouch must be allowed, so the
    // result is 1.
    if (wantsProne && noProne)
        forced = ((lowered || noStand) && !noCrouch) ? 1 : 0;
    else if (wantsCrouch && noCrouch)
        forced = ((lowered || noProne) && !noStand) ? 0 : 2;
    else if (!wantsProne && !wantsCrouch && noStand)
        forced = ((!noProne && (ps->pm_flags & PMF_PRONE)) || noCrouch) ? 2 : 1;
    if (forced < 0)
        return true;
    // Both buttons go up first, so no more than one is down afterwards. A forced stand presses
    // neither, which StanceFromInput reads as a wish to stand.
    PM_ClearButton(&pm->cmd, BUTTON_NUM_PRONE);
    PM_ClearButton(&pm->cmd, BUTTON_NUM_CROUCH);
    if (forced == 2)
        PM_SetButton(&pm->cmd, BUTTON_NUM_PRONE);
    else if (forced == 1)
        PM_SetButton(&pm->cmd, BUTTON_NUM_CROUCH);
    // Indexed by forced, so the order has to stay stand, crouch, prone.
    static const int events[] = {EV_STANCE_FORCE_STAND, EV_STANCE_FORCE_CROUCH, EV_STANCE_FORCE_PRONE};
    AddStanceEvent(ps, events[forced]);
    return true;
}

// Returns the stance the player already has when prone is refused. On the ground the refusal is
// flagged and reported; in the air it is silent.
int ProneRequest(pmove_t *pm, int stance)
{
    player_state_t *ps = pm->ps;
    if (PM_CanProne(pm))
        return PMF_PRONE;
    if (ps->groundEntityNum != ENTITYNUM_NONE) {
        ps->pm_flags |= PMF_NO_PRONE;
        if (ps->pm_type != PM_LASTSTAND)
            AddStanceEvent(ps, EV_STANCE_INVALID, STANCE_REFUSED_PRONE);
        // While BUTTON_NUM_12 is down, the event naming the stance he keeps is held back. The
        // other stance functions treat that button the same way when there is no room.
        if (!PM_ButtonDown(&pm->cmd, BUTTON_NUM_12))
            AddStanceEvent(ps, stance ? EV_STANCE_FORCE_CROUCH : EV_STANCE_FORCE_STAND);
    }
    return stance;
}

int CrouchRequest(pmove_t *pm, pml_t *pml, int stance)
{
    player_state_t *ps = pm->ps;
    if (ps->waterLevel > 2)
        AddStanceEvent(ps, EV_STANCE_FORCE_STAND);
    // Rising from prone needs a taller box, so room is tested. Going from standing to crouch
    // shrinks the box and needs no test.
    if (stance & PMF_PRONE) {
        if (BoxFits(pm, CROUCH_MAXS_Z)) {
            if (!InLastStandFamily(ps) && ps->groundEntityNum != ENTITYNUM_NONE)
                PlayStanceAnim(pm, pml, ANIM_ET_PRONE_TO_CROUCH);
            return PMF_DUCKED;
        }
        if (!PM_ButtonDown(&pm->cmd, BUTTON_NUM_12))
            AddStanceEvent(ps, EV_STANCE_FORCE_PRONE, STANCE_REFUSED_NO_ROOM_TO_CROUCH);
        return stance;
    }
    if (!(ps->eFlags & EF_VEHICLE)) {
        if (Dvar_GetBool(bg_playStandToCrouchAnims) && !(stance & PMF_DUCKED))
            PlayStanceAnim(pm, pml, ANIM_ET_STAND_TO_CROUCH);
        return PMF_DUCKED;
    }
    return stance;
}

// With neither stance button down the player wants to stand. From prone he takes the tallest
// stance that fits: under a ceiling 60 units up the 70 unit box fails and the 50 unit box fits, so
// he crouches. Later commands come through the ducked case and try again to stand.
int NoStanceButton(pmove_t *pm, pml_t *pml, int stance)
{
    player_state_t *ps = pm->ps;
    const bool hold = PM_ButtonDown(&pm->cmd, BUTTON_NUM_12);
    if (stance & PMF_PRONE) {
        if (StandingBoxFits(pm)) {
            PlayStanceAnim(pm, pml, ANIM_ET_PRONE_TO_STAND);
            return 0;
        }
        if (BoxFits(pm, CROUCH_MAXS_Z)) {
            if (!InLastStandFamily(ps))
                PlayStanceAnim(pm, pml, ANIM_ET_PRONE_TO_CROUCH);
            return PMF_DUCKED;
        }
        if (!hold)
            AddStanceEvent(ps, EV_STANCE_FORCE_PRONE, STANCE_REFUSED_NO_ROOM);
        return stance;
    }
    if (stance & PMF_DUCKED) {
        // Staying ducked here is what keeps a player low under an obstacle after he lets go of the
        // button.
        if (!StandingBoxFits(pm)) {
            if (!hold)
                AddStanceEvent(ps, EV_STANCE_FORCE_CROUCH, STANCE_REFUSED_NO_ROOM);
            return stance;
        }
        if (Dvar_GetBool(bg_playStandToCrouchAnims))
            PlayStanceAnim(pm, pml, ANIM_ET_CROUCH_TO_STAND);
    }
    return 0;
}

// The stance the player's buttons ask for, from the stance he has.
int StanceFromInput(pmove_t *pm, pml_t *pml, int stance)
{
    player_state_t *ps = pm->ps;
    // On a ladder the stance buttons are dropped from the command, so the code below sees no
    // request and tries to stand.
    if ((ps->pm_flags & PMF_LADDER) &&
        (PM_ButtonDown(&pm->cmd, BUTTON_NUM_PRONE) || PM_ButtonDown(&pm->cmd, BUTTON_NUM_CROUCH))) {
        PM_ClearButton(&pm->cmd, BUTTON_NUM_PRONE);
        PM_ClearButton(&pm->cmd, BUTTON_NUM_CROUCH);
        AddStanceEvent(ps, EV_STANCE_FORCE_STAND);
    }
    // Has to run before the buttons are read, since it may swap the requested stance for another
    // one.
    if (Com_SessionMode_IsZombiesGame() && !ApplyRefusedStances(pm))
        Com_Error(ERR_DROP, "\x15" "All stances disallowed for player");
    // Prone is looked at first and wins when both buttons are down.
    if (PM_ButtonDown(&pm->cmd, BUTTON_NUM_PRONE) && !(ps->pm_flags & PMF_FROZEN))
        return ProneRequest(pm, stance);
    if (PM_ButtonDown(&pm->cmd, BUTTON_NUM_CROUCH))
        return CrouchRequest(pm, pml, stance);
    return NoStanceButton(pm, pml, stance);
}

int StanceFromTurret(const player_state_t *ps)
{
    // EF_TURRET masks more than one bit, so the masked value is compared as a whole; a pattern
    // that is neither prone nor duck means standing.
    const int turret = ps->eFlags & EF_TURRET;
    if (turret == EF_TURRET_PRONE)
        return PMF_PRONE;
    if (turret == EF_TURRET_DUCK)
        return PMF_DUCKED;
    return 0;
}

// Rewrites the command as well as the state, so later readers of the buttons see a prone request.
// Setting the target to prone directly skips the crouch step, and since UpdateViewHeightTarget
// then finds it already there, it neither resets the torso nor starts the slowdown.
void ForceDiveProne(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    PM_ClearButton(&pm->cmd, BUTTON_NUM_SPRINT);
    PM_ClearButton(&pm->cmd, BUTTON_NUM_CROUCH);
    PM_SetButton(&pm->cmd, BUTTON_NUM_PRONE);
    ps->eFlags &= ~EF_CROUCHING;
    ps->pm_flags &= ~PMF_DUCKED;
    ps->viewHeightTarget = PRONE_VIEWHEIGHT;
    AddStanceEvent(ps, EV_STANCE_FORCE_PRONE);
}

// The stance bits from the situation: a turret, a vehicle, a frozen stance, the last stand, a dive,
// or else the player's input.
int StanceFromSituation(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    const int previous = ps->pm_flags & PM_STANCE_BITS;
    // The order of these tests is the priority. A remote controlled turret leaves the player his
    // own stance, while a frozen stance wins over the last stand and keeps the previous bits.
    if ((ps->eFlags & EF_TURRET) && !(ps->eFlags2 & EF2_REMOTE_CONTROL))
        return StanceFromTurret(ps);
    if (ps->eFlags & EF_VEHICLE)
        return 0;
    if (PM_StanceFrozen(ps))
        return previous;
    if (InLastStandFamily(ps))
        return PMF_DUCKED;
    if ((ps->pm_flags & PMF_DIVING) || !PM_DtpAllowsMovement(pm)) {
        ForceDiveProne(pm);
        return PMF_PRONE;
    }
    return StanceFromInput(pm, pml, previous);
}

void ResetTorso(pmove_t *pm)
{
    BG_StartBodyPartAnim(pm->ps, 0, ANIM_BP_TORSO, 0, 0, 0, 1);
    // Holds for the current move only, as PM_CheckDuck clears it at the start.
    pm->proneChange = 1;
}

// The target eye height follows the stance bits, always passing through crouch.
void UpdateViewHeightTarget(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // A nonzero lerp time means a height change is running. The target is left alone until it
    // ends, so a new request must still be held at that point to take effect.
    if (ps->viewHeightLerpTime != 0)
        return;
    const int standing = StandingViewHeight();
    // The old target tells which stance he fell from. It is then overwritten, so the animation is
    // not started again on the next command.
    if (InLastStandFamily(ps)) {
        if (ps->viewHeightTarget == standing)
            PlayStanceAnim(pm, pml, ANIM_ET_STAND_TO_LASTSTAND);
        else if (ps->viewHeightTarget == CROUCH_VIEWHEIGHT)
            PlayStanceAnim(pm, pml, ANIM_ET_CROUCH_TO_LASTSTAND);
        else if (ps->viewHeightTarget == PRONE_VIEWHEIGHT)
            PlayStanceAnim(pm, pml, ANIM_ET_PRONE_TO_LASTSTAND);
        ps->viewHeightTarget = LASTSTAND_VIEWHEIGHT;
        return;
    }
    if (ps->pm_flags & PMF_PRONE) {
        // From standing, the first pass aims at crouch and a later one, after that lerp, at prone.
        // The torso reset and the slowdown belong to that second step.
        if (ps->viewHeightTarget == standing) {
            ps->viewHeightTarget = CROUCH_VIEWHEIGHT;
        } else if (ps->viewHeightTarget != PRONE_VIEWHEIGHT) {
            ps->viewHeightTarget = PRONE_VIEWHEIGHT;
            ResetTorso(pm);
            Jump_SetSlowdownState(ps);
        }
        return;
    }
    // On the way up prone also goes to crouch first, even when the bits already ask for standing.
    if (ps->viewHeightTarget == PRONE_VIEWHEIGHT) {
        ps->viewHeightTarget = CROUCH_VIEWHEIGHT;
        ResetTorso(pm);
    } else {
        ps->viewHeightTarget = (ps->pm_flags & PMF_DUCKED) ? CROUCH_VIEWHEIGHT : standing;
    }
}

// Writes the bits again from the effective stance, so that the box, the entity flags and pm_flags
// agree with one another even where the request is still ahead of the eye height.
void StanceBitsFollowTarget(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    switch (PM_GetEffectiveStance(ps)) {
    case PM_EFF_STANCE_PRONE:
        pm->maxs[2] = PRONE_MAXS_Z;
        ps->eFlags = (ps->eFlags & ~EF_CROUCHING) | EF_PRONE;
        SetStanceBits(ps, PMF_PRONE);
        break;
    case PM_EFF_STANCE_DUCKED:
        pm->maxs[2] = CROUCH_MAXS_Z;
        ps->eFlags = (ps->eFlags & ~EF_PRONE) | EF_CROUCHING;
        SetStanceBits(ps, PMF_DUCKED);
        break;
    default:
        pm->maxs[2] = STAND_MAXS_Z;
        ps->eFlags &= ~EF_STANCE_BITS;
        SetStanceBits(ps, 0);
        break;
    }
    // During a dive the box top follows the eye down in steps: an eye at 45 gives a box of 50, and
    // one at 29 gives a box of 30.
    if (ps->pm_flags & PMF_DIVING)
        pm->maxs[2] = ps->viewHeightCurrent < static_cast<float>(PRONE_MAXS_Z)    ? PRONE_MAXS_Z
                      : ps->viewHeightCurrent < static_cast<float>(CROUCH_MAXS_Z) ? CROUCH_MAXS_Z
                                                                                  : STAND_MAXS_Z;
}

// Just gone prone: settle onto the ground within reach and lay the body along the view.
void SettleProne(pmove_t *pm)
{
    player_state_t *ps = pm->ps;
    if (pm->cmd.forwardmove || pm->cmd.rightmove) {
        ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
        PM_ExitAds(ps);
    }
    // The traces test the stance mask; the physics world hears of each box with the player's
    // full set of contents.
    const int mask = StanceMask(pm);
    vec3_t start, end;
    Vec3Copy(ps->origin, start);
    Vec3Copy(ps->origin, end);
    end[2] += 10.0f;
    TraceResults trace;
    // The box is lifted by up to 10 units, then lowered no further than where it began. The origin
    // returns to its old place, or stays higher if something blocks the way down.
    PM_trace(pm, &trace, start, pm->mins, pm->maxs, end, ps->clientNum, mask, PLAYER_TRACE_CONTENTS_ALLOWED);
    LerpPoint(start, end, trace.fraction, ps->origin);
    Vec3Copy(ps->origin, end);
    PM_trace(pm, &trace, end, pm->mins, pm->maxs, start, ps->clientNum, mask, PLAYER_TRACE_CONTENTS_ALLOWED);
    LerpPoint(end, start, trace.fraction, ps->origin);

    ps->proneDirection = ps->viewangles[1];
    Vec3Copy(ps->origin, end);
    // A quarter unit probe downward finds the surface under the body. Without a usable hit the
    // body is laid flat, with a pitch of 0.
    end[2] -= 0.25f;
    PM_trace(pm, &trace, ps->origin, pm->mins, pm->maxs, end, ps->clientNum, mask, PLAYER_TRACE_CONTENTS_ALLOWED);
    if (!trace.startsolid && trace.fraction < 1.0f && ps->pm_type != PM_LASTSTAND) {
        ASSERT(Vec3LengthSq(trace.normal) != 0.0f);
        ps->proneDirectionPitch = PitchForYawOnNormal(ps->proneDirection, trace.normal);
    } else {
        ps->proneDirectionPitch = 0.0f;
    }
    // The torso takes the ground pitch, but no further from the view pitch than the cap.
    // ProneViewRules holds the view within the same cap of the torso, so starting outside it would
    // make the view jump on going prone.
    const float d = AngleDelta(ps->proneDirectionPitch, ps->viewangles[0]);
    if (d < -PRONE_TORSO_PITCH_CAP)
        ps->proneTorsoPitch = ps->viewangles[0] - PRONE_TORSO_PITCH_CAP;
    else if (d > PRONE_TORSO_PITCH_CAP)
        ps->proneTorsoPitch = ps->viewangles[0] + PRONE_TORSO_PITCH_CAP;
    else
        ps->proneTorsoPitch = ps->proneDirectionPitch;
}

// The forced stances of step 4 to 7 of the machine; true when one applied.
bool ForcedStance(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // A dead player keeps the box height of the stance he died in; with no stance bits set the box
    // stays at the standing height.
    if (ps->pm_type >= PM_DEAD) {
        ps->viewHeightTarget = DEAD_VIEWHEIGHT;
        if (ps->pm_flags & PMF_DUCKED)
            pm->maxs[2] = CROUCH_MAXS_Z;
        else if (ps->pm_flags & PMF_PRONE)
            pm->maxs[2] = PRONE_MAXS_Z;
        PM_ViewHeightAdjust(pm, pml);
        return true;
    }
    // Water of level 1 already lifts a prone player to crouch, and level 4 makes him stand at
    // once. PMF_NO_PRONE is raised along with it.
    if ((ps->pm_flags & PMF_PRONE) && ps->waterLevel >= 1) {
        ps->viewHeightTarget = CROUCH_VIEWHEIGHT;
        AddStanceEvent(ps, EV_STANCE_FORCE_CROUCH);
        if (!InLastStandFamily(ps) && ps->pm_type != PM_LASTSTAND_TRANSITION)
            PlayStanceAnim(pm, pml, ANIM_ET_PRONE_TO_CROUCH);
        ps->pm_flags = (ps->pm_flags & ~PMF_PRONE) | PMF_NO_PRONE;
        if (ps->waterLevel >= 4) {
            SetStanceBits(ps, 0);
            ps->viewHeightTarget = StandingViewHeight();
            AddStanceEvent(ps, EV_STANCE_FORCE_STAND);
        }
        PM_ViewHeightAdjust(pm, pml);
        return true;
    }
    if ((ps->pm_flags & PM_STANCE_BITS) && ((ps->eFlags & EF_VEHICLE) || ps->waterLevel > 2)) {
        ForceStand(pm, pml);
        return true;
    }
    if (ps->pm_flags & PMF_SPRINTING) {
        if (ps->pm_flags & PMF_PRONE)
            PlayStanceAnim(pm, pml, ANIM_ET_PRONE_TO_SPRINT);
        // Cleared here because a forced stance skips StanceBitsFollowTarget, which otherwise keeps
        // these flags in step.
        ps->eFlags &= ~EF_STANCE_BITS;
        ForceStand(pm, pml);
        return true;
    }
    return false;
}

} // namespace

// When this is true StanceFromSituation returns the previous bits and does not read the stance
// buttons.
bool PM_StanceFrozen(const player_state_t *ps)
{
    return (ps->pm_flags & (PMF_FROZEN | PMF_FROZEN_HARD)) || (ps->otherFlags & OTHERFLAG_NO_LEAN) ||
           PM_WeaponFreezesMovement(ps) || ps->weaponstate == WEAPON_DEPLOYING ||
           ps->vehicleState.entity != ENTITYNUM_NONE;
}

bool PM_CanProne(pmove_t *pm)
{
    ASSERT(pm);
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    if (BG_WeaponBlocksProne(ps->weapon))
        return false;
    // A player who is already prone passes without a new fit test; PM_UpdateProneOrientation and
    // the view rules keep testing him. The weapon check stands above this and so applies to him
    // too.
    if (ps->pm_flags & PMF_PRONE)
        return true;
    if (ps->groundEntityNum == ENTITYNUM_NONE || ps->waterLevel != 0)
        return false;
    return BG_CheckProne(ps, ps->clientNum, ps->origin, pm->maxs[0], PRONE_FIT_HEIGHT, ps->viewangles[1],
                         &ps->fTorsoPitch, &ps->fWaistPitch, false, true, true, pm->handler, false, 50.0f);
}

void PM_CheckDuck(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    // The box and proneChange start afresh on each call, so nothing carries over from an earlier
    // move.
    pm->proneChange = 0;
    if (ps->pm_type == PM_SPECTATOR) {
        SpectatorStance(pm);
        return;
    }
    Vec3Set(pm->mins, -15.0f, -15.0f, 0.0f);
    Vec3Set(pm->maxs, 15.0f, 15.0f, static_cast<float>(STAND_MAXS_Z));
    // Read before the bits change, so that SettleProne below runs just on the move in which the
    // player becomes prone.
    const bool wasProne = ps->pm_flags & PMF_PRONE;
    if (ForcedStance(pm, pml))
        return;
    // The order matters: the bits choose the target, the target starts or steers the lerp, and the
    // last call brings the bits and the box back in line with the result.
    SetStanceBits(ps, StanceFromSituation(pm, pml));
    UpdateViewHeightTarget(pm, pml);
    PM_ViewHeightAdjust(pm, pml);
    StanceBitsFollowTarget(pm);
    if ((ps->pm_flags & PMF_PRONE) && !wasProne)
        SettleProne(pm);
    // In the last stand the body has no lag and points where the view points.
    if (ps->pm_type == PM_LASTSTAND && (ps->pm_flags & PMF_PRONE))
        ps->proneDirection = ps->viewangles[1];
}

// Milliseconds for one part of the change. Crouch is reached from two sides: 200 from standing,
// 400 from prone. The result must not be 0, since LerpPercent divides by it.
int PM_GetViewHeightLerpTime(const player_state_t *ps, int target, int down)
{
    if (target == PRONE_VIEWHEIGHT)
        return 600;
    if (target == CROUCH_VIEWHEIGHT)
        return down ? 200 : 400;
    return 200;
}

// Finds the table segment that holds iFrac and interpolates within it. On the stand to crouch
// curve 55 lies halfway between 30 (0.8) and 80 (0.2), giving 0.5; with heights of 40 and 60 the
// eye is at 50.
float PM_LerpViewHeightTable(float highVal, int iFrac, const viewLerpWaypoint_s *table, float lowVal)
{
    ASSERT(highVal > lowVal);
    ASSERT(iFrac < 100);
    if (iFrac == 0)
        return lowVal;
    const viewLerpWaypoint_s *prev = table;
    const viewLerpWaypoint_s *curr = table + 1;
    // Looking one entry ahead keeps curr off the -1 terminator.
    while (curr[1].iPercent != -1 && curr->iPercent < iFrac) {
        prev = curr;
        ++curr;
    }
    ASSERT((curr->iPercent - prev->iPercent) > 0);
    const float t = static_cast<float>(iFrac - prev->iPercent) / static_cast<float>(curr->iPercent - prev->iPercent);
    const float frac = prev->fFrac + (curr->fFrac - prev->fFrac) * t;
    return lowVal + frac * (highVal - lowVal);
}

namespace {

float ViewHeightAtPercent(const player_state_t *ps, int percent, int standing)
{
    const float stand = static_cast<float>(standing);
    const float crouch = static_cast<float>(CROUCH_VIEWHEIGHT);
    const float prone = static_cast<float>(PRONE_VIEWHEIGHT);
    // The lerp target picks the curve and its two end heights. Crouch needs the direction too,
    // because it is the lower end coming from standing and the upper end coming from prone.
    if (ps->viewHeightLerpTarget == PRONE_VIEWHEIGHT)
        return PM_LerpViewHeightTable(crouch, percent, s_viewLerp_CrouchProne, prone);
    if (ps->viewHeightLerpTarget == CROUCH_VIEWHEIGHT)
        return ps->viewHeightLerpDown ? PM_LerpViewHeightTable(stand, percent, s_viewLerp_StandCrouch, crouch)
                                      : PM_LerpViewHeightTable(crouch, percent, s_viewLerp_ProneCrouch, prone);
    return PM_LerpViewHeightTable(stand, percent, s_viewLerp_CrouchStand, crouch);
}

int LerpPercent(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const int length = PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown);
    // 50 ms into a 200 ms lerp gives 25. Values of 100 and more are passed on as the sign that the
    // lerp is over, while a start time ahead of the command counts as 0.
    const int percent = (pm->cmd.serverTime - ps->viewHeightLerpTime) * 100 / length;
    return percent < 0 ? 0 : percent;
}

// A lerp running against the new target turns round and continues from the same height.
void ReverseLerp(pmove_t *pm, int percent, int standing)
{
    player_state_t *ps = pm->ps;
    const bool up = !ps->viewHeightLerpDown;
    // Acts only if the new target lies on the side the lerp is moving away from; a target further
    // along the same way waits for the next lerp.
    if (!((ps->viewHeightTarget < ps->viewHeightLerpTarget && up) ||
          (ps->viewHeightTarget > ps->viewHeightLerpTarget && !up)))
        return;
    ps->viewHeightLerpDown = up ? 1 : 0;
    percent = 100 - percent;
    // The new end is the height the running lerp started from, so the eye stays on the same part
    // of the path.
    if (up)
        ps->viewHeightLerpTarget = ps->viewHeightLerpTarget == standing ? CROUCH_VIEWHEIGHT : PRONE_VIEWHEIGHT;
    else
        ps->viewHeightLerpTarget = ps->viewHeightLerpTarget == PRONE_VIEWHEIGHT ? CROUCH_VIEWHEIGHT : standing;
    // A turn at 0 percent has nothing left to travel and is finished at once.
    if (percent >= 100) {
        ps->viewHeightLerpTime = 0;
        ps->viewHeightCurrent = static_cast<float>(ps->viewHeightLerpTarget);
        return;
    }
    const int length = PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown);
    // The start time is set back so that LerpPercent gives the mirrored value. Crouch to stand
    // turned at 30 percent becomes stand to crouch at 70, so its start lies about 140 ms back out
    // of 200; both curves have the fraction 0.32 there.
    ps->viewHeightLerpTime = pm->cmd.serverTime - static_cast<int>(static_cast<float>(length) * static_cast<float>(percent) * 0.01f);
}

// Starts one part of the way, not the whole of it: prone from above crouch height, and standing
// from below it, aim at crouch first. The lerp target may therefore differ from viewHeightTarget
// until the last part.
void StartLerp(pmove_t *pm, int standing)
{
    player_state_t *ps = pm->ps;
    const float current = ps->viewHeightCurrent;
    const float crouch = static_cast<float>(CROUCH_VIEWHEIGHT);
    ps->viewHeightLerpTime = pm->cmd.serverTime;
    if (ps->viewHeightTarget == PRONE_VIEWHEIGHT) {
        ps->viewHeightLerpDown = 1;
        ps->viewHeightLerpTarget = current <= crouch ? PRONE_VIEWHEIGHT : CROUCH_VIEWHEIGHT;
    } else if (ps->viewHeightTarget == CROUCH_VIEWHEIGHT) {
        ps->viewHeightLerpDown = current > crouch ? 1 : 0;
        ps->viewHeightLerpTarget = CROUCH_VIEWHEIGHT;
    } else if (ps->viewHeightTarget == standing) {
        ps->viewHeightLerpDown = 0;
        ps->viewHeightLerpTarget = current >= crouch ? standing : CROUCH_VIEWHEIGHT;
    } else {
        ASSERT_MSG(false, "View height lerp to %i reached bad place\n", ps->viewHeightTarget);
        ps->viewHeightLerpTime = 0;
    }
}

} // namespace

void PM_ViewHeightAdjust(pmove_t *pm, pml_t *pml)
{
    ASSERT(pm);
    player_state_t *ps = pm->ps;
    ASSERT(ps);
    // A zero on either side means there is no height to move from or to, so the eye jumps without
    // a lerp.
    if (ps->viewHeightTarget == 0 || ps->viewHeightCurrent == 0.0f) {
        ps->viewHeightCurrent = static_cast<float>(ps->viewHeightTarget);
        return;
    }
    const float target = static_cast<float>(ps->viewHeightTarget);
    if (ps->viewHeightCurrent == target && ps->viewHeightLerpTime == 0)
        return;
    // Holds the spread scale at 255 for as long as the eye is above its target; rising does not
    // touch it.
    if (Dvar_GetBool(bg_ads) && target < ps->viewHeightCurrent)
        ps->aimSpreadScale = 255.0f;
    const int standing = StandingViewHeight();
    if (ps->viewHeightTarget != PRONE_VIEWHEIGHT && ps->viewHeightTarget != CROUCH_VIEWHEIGHT &&
        ps->viewHeightTarget != standing) {
        // Heights without a curve cancel a running lerp and move at constant speed, 9 units in a
        // 50 ms frame. The fmin and fmax stop the eye exactly on the target.
        ps->viewHeightLerpTime = 0;
        const float step = pml->frametime * VIEWHEIGHT_SPEED;
        if (ps->viewHeightCurrent < target)
            ps->viewHeightCurrent = std::fmin(ps->viewHeightCurrent + step, target);
        else
            ps->viewHeightCurrent = std::fmax(ps->viewHeightCurrent - step, target);
        return;
    }
    if (ps->viewHeightLerpTime != 0) {
        int percent = LerpPercent(pm);
        if (percent >= 100) {
            // The last stand transition has no timer of its own here; it ends together with the
            // height lerp.
            if (ps->pm_type == PM_LASTSTAND_TRANSITION)
                ps->pm_type = PM_NORMAL;
            ps->viewHeightLerpTime = 0;
            ps->viewHeightCurrent = static_cast<float>(ps->viewHeightLerpTarget);
        } else {
            ps->viewHeightCurrent = ViewHeightAtPercent(ps, percent, standing);
        }
        if (ps->viewHeightLerpTime != 0 && ps->viewHeightTarget != ps->viewHeightLerpTarget)
            ReverseLerp(pm, percent, standing);
    }
    // Runs in the same call that ended the previous part, so two parts follow without a pause. A
    // prone target from standing height takes 200 ms to crouch and then 600 ms to prone.
    if (ps->viewHeightLerpTime == 0 && ps->viewHeightCurrent != target)
        StartLerp(pm, standing);
}

namespace {

// The body pitch of the ground along a yaw, 0 without ground.
float GroundPitchAlong(const pml_t *pml, float yaw)
{
    return pml->groundPlane ? PitchForYawOnNormal(yaw, pml->groundTrace.normal) : 0.0f;
}

// Turns the shorter way round and lands on the target once it is within maxStep, so it does not
// swing back and forth across it.
void TurnPitchToward(float *pitch, float target, float maxStep)
{
    const float d = AngleDelta(target, *pitch);
    if (std::fabs(d) <= maxStep)
        *pitch = target;
    else
        *pitch += d > 0.0f ? maxStep : -maxStep;
    *pitch = AngleNormalize180(*pitch);
}

bool ProneFitsAt(pmove_t *pm, float yaw, bool onGround, bool walkable, float distance, float *torso, float *waist)
{
    player_state_t *ps = pm->ps;
    return BG_CheckProne(ps, ps->clientNum, ps->origin, PRONE_FIT_RADIUS, PRONE_FIT_HEIGHT, yaw, torso, waist, true,
                         onGround, walkable, pm->handler, false, distance);
}

} // namespace

void PM_UpdateProneOrientation(pmove_t *pm, pml_t *pml)
{
    player_state_t *ps = pm->ps;
    if (!(ps->pm_flags & PMF_PRONE))
        return;
    const bool lastStandView = ps->viewHeightTarget == LASTSTAND_VIEWHEIGHT;
    // This branching reports that the body no longer fits but leaves the stance bits alone. In the
    // air a fit test decides, or water above level 1; on the ground it is a slope too steep to
    // walk on, or a last stand body bent by more than 50 degrees.
    if (ps->groundEntityNum == ENTITYNUM_NONE) {
        if (lastStandView) {
            AddStanceEvent(ps, EV_STANCE_FORCE_CROUCH);
        } else {
            const bool walkable = pml->groundPlane ? pml->groundTrace.walkable != 0 : true;
            if (!ProneFitsAt(pm, ps->proneDirection, false, walkable, 50.0f, &ps->fTorsoPitch, &ps->fWaistPitch) ||
                ps->waterLevel > 1) {
                AddStanceEvent(ps, EV_STANCE_FORCE_CROUCH);
                ps->pm_flags |= PMF_NO_PRONE;
            }
        }
    } else if ((pml->groundPlane && !pml->groundTrace.walkable) ||
               (lastStandView && (std::fabs(ps->fTorsoPitch) > 50.0f || std::fabs(ps->fWaistPitch) > 50.0f))) {
        AddStanceEvent(ps, EV_STANCE_FORCE_CROUCH);
    }
    // At 70 degrees a second a 50 ms frame turns at most 3.5 degrees, which smooths the change
    // from one slope to another. Without ground both pitches ease back to 0.
    const float maxStep = pml->frametime * PRONE_PITCH_SPEED;
    // The body pitch is measured along the body yaw and the torso pitch along the view yaw, since
    // the two can differ by up to the yaw cap.
    const float bodyYaw = ps->pm_type == PM_LASTSTAND ? ps->viewangles[1] : ps->proneDirection;
    TurnPitchToward(&ps->proneDirectionPitch, GroundPitchAlong(pml, bodyYaw), maxStep);
    TurnPitchToward(&ps->proneTorsoPitch, GroundPitchAlong(pml, ps->viewangles[1]), maxStep);
}

namespace {

// The view input of one command.
struct ViewStep {
    player_state_t *ps;
    const user_cmd_t *cmd;
    int msec;
    uint8_t handler;
    int localClientNum;
};

// Moves the view yaw by delta, keeping command plus delta_angles equal to the view.
void ShiftViewYaw(player_state_t *ps, float delta)
{
    // Without this the next CommandAngles would undo the turn.
    ps->delta_angles[1] += delta;
    ps->viewangles[1] = AngleNormalize360(ps->viewangles[1] + delta);
}

// Holds an angle within cap of a base: the excess goes into delta_angles.
void CapAngle(player_state_t *ps, int axis, float base, float cap, bool wrap360)
{
    const float d = AngleDelta(ps->viewangles[axis], base);
    if (d > cap) {
        // With a base of 10, a cap of 30 and a view of 50 the excess is 10: delta_angles drops by
        // 10 and the view becomes 40. The player can then turn back at once, without first
        // unwinding the excess.
        ps->delta_angles[axis] -= d - cap;
        ps->viewangles[axis] = wrap360 ? AngleNormalize360(base + cap) : AngleNormalize180(base + cap);
    } else if (d < -cap) {
        ps->delta_angles[axis] -= d + cap;
        ps->viewangles[axis] = wrap360 ? AngleNormalize360(base - cap) : AngleNormalize180(base - cap);
    }
}

void CommandAngles(player_state_t *ps, const user_cmd_t *cmd)
{
    for (int axis = 0; axis < 2; ++axis) {
        // Command angles are 16 bit fractions of a full turn, so 16384 is 90 degrees.
        float angle = AngleNormalize180(static_cast<float>(cmd->angles[axis]) * (360.0f / 65536.0f) + ps->delta_angles[axis]);
        if (axis == 0) {
            const float up = -Dvar_GetFloat(player_view_pitch_up);
            const float down = Dvar_GetFloat(player_view_pitch_down);
            const float clamped = angle < up ? up : (angle > down ? down : angle);
            if (clamped != angle) {
                // Up is negative. With a lower limit of 85, a command at 80 and a delta of 10 ask
                // for 90; the delta becomes 5, so that command plus delta lands exactly on the
                // limit.
                ps->delta_angles[0] = clamped - static_cast<float>(cmd->angles[0]) * (360.0f / 65536.0f);
                angle = clamped;
            }
        }
        ps->viewangles[axis] = AngleNormalize180(angle);
    }
}

void LookAtLockedEntity(const ViewStep &v)
{
    player_state_t *ps = v.ps;
    const int entityNum = Dvar_GetInt(player_viewLockEnt);
    const pmoveHandler_t &handler = pmoveHandlers[v.handler];
    vec3_t target, targetAngles;
    // Entity number 0 means no lock, and a handler may lack the lookup. In these cases the view
    // stays as the command set it.
    if (!entityNum || !handler.getEntityOrigin || !handler.getEntityOrigin(v.localClientNum, entityNum, target, targetAngles))
        return;
    const vec3_t eye = {ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};
    vec3_t dir, angles;
    Vec3Sub(target, eye, dir);
    Vec3ToAngles(dir, angles);
    for (int axis = 0; axis < 2; ++axis) {
        const float change = AngleDelta(angles[axis], ps->viewangles[axis]);
        ps->delta_angles[axis] += change;
        ps->viewangles[axis] = AngleNormalize180(ps->viewangles[axis] + change);
    }
}

// These views are held around viewAngleClampBase, and the mantle, ladder and prone limits are not
// applied to them.
bool LinkedView(const player_state_t *ps)
{
    return (ps->pm_type == PM_NORMAL_LINKED && !(ps->linkFlags & LINKFLAG_VIEW_FREE)) ||
           (ps->linkFlags & LINKFLAG_NO_MOVE) || (ps->eFlags & (EF_TURRET | EF_VEHICLE));
}

void ClampLinkedView(player_state_t *ps)
{
    for (int axis = 0; axis < 2; ++axis)
        if (ps->viewAngleClampRange[axis] < 180.0f)
            CapAngle(ps, axis, ps->viewAngleClampBase[axis], ps->viewAngleClampRange[axis], true);
}

bool PlayerFitsProneAt(const ViewStep &v, pmove_t *pm, float yaw)
{
    // The null pointers make this a plain test that leaves the torso and waist pitch in the player
    // state alone.
    return ProneFitsAt(pm, yaw, v.ps->groundEntityNum != ENTITYNUM_NONE, true, 55.0f, nullptr, nullptr);
}

bool ProneYawFits(const ViewStep &v, pmove_t *pm, float yaw)
{
    player_state_t *ps = v.ps;
    const float dd = AngleDelta(yaw, ps->viewangles[1]);
    const float f = std::fabs(dd) / 240.0f;
    // The tested yaw works out as the view yaw plus f times the difference. With a view of 0 and a
    // body yaw of 60, f is 0.25, so 15 is tested at a distance of 51.25. The difference stays
    // within 180, which keeps f at 0.75 or below.
    return ProneFitsAt(pm, AngleNormalize360(yaw - (1.0f - f) * dd), ps->groundEntityNum != ENTITYNUM_NONE, true,
                       (1.0f - f) * 50.0f + f * 55.0f, &ps->fTorsoPitch, &ps->fWaistPitch);
}

// The body turns toward the view at 55 degrees a second where it fits; returns whether blocked.
bool TurnBodyTowardView(const ViewStep &v, pmove_t *pm, float cap)
{
    player_state_t *ps = v.ps;
    const float d = AngleDelta(ps->proneDirection, ps->viewangles[1]);
    const bool moving = v.cmd->forwardmove || v.cmd->rightmove;
    // A player lying still may twist to within 5 degrees of the cap before the body follows. Once
    // he moves, any difference makes it turn.
    if (!(std::fabs(d) > cap - 5.0f || (moving && d != 0.0f)))
        return false;
    const float step = static_cast<float>(v.msec) * PRONE_YAW_SPEED * 0.001f;
    // A 50 ms command turns the body by 2.75 degrees. If less than a step remains, the body takes
    // the view yaw itself and does not overshoot.
    float candidate = step > std::fabs(d) ? ps->viewangles[1] : AngleNormalize360(ps->proneDirection + (d > 0.0f ? -step : step));
    // Tries the full step, then backs off a degree at a time toward the present body yaw. The last
    // try is that yaw itself, and success there still counts as blocked, because the body did not
    // turn.
    for (bool last = false;;) {
        if (ProneYawFits(v, pm, candidate)) {
            // The bent pose fits, but the body must also fit straight along both the view and the
            // new yaw; if it does not, no smaller step is tried.
            if (PlayerFitsProneAt(v, pm, ps->viewangles[1]) && PlayerFitsProneAt(v, pm, candidate)) {
                ps->proneDirection = candidate;
                return last;
            }
            return true;
        }
        if (last)
            return true;
        const float back = AngleDelta(ps->proneDirection, candidate);
        if (std::fabs(back) <= 1.0f) {
            candidate = ps->proneDirection;
            last = true;
        } else {
            candidate = AngleNormalize360(candidate + (back > 0.0f ? 1.0f : -1.0f));
        }
    }
}

// Where the body cannot follow, the view turns back toward it a degree at a time.
bool TurnViewTowardBody(const ViewStep &v, pmove_t *pm)
{
    player_state_t *ps = v.ps;
    float d = AngleDelta(ps->proneDirection, ps->viewangles[1]);
    if (d == 0.0f)
        return false;
    float h = ps->proneDirection;
    bool blocked = false;
    for (bool last = false;;) {
        const bool playerFits = PlayerFitsProneAt(v, pm, h);
        if (playerFits && ProneYawFits(v, pm, h)) {
            ps->proneDirection = h;
            return blocked;
        }
        if (last)
            return true;
        // The remaining difference shrinks by a degree on each pass, and the final turn covers
        // what is left, so the loop ends with the view on the body yaw.
        const float turn = std::fabs(d) <= 1.0f ? d : (d > 0.0f ? 1.0f : -1.0f);
        last = std::fabs(d) <= 1.0f;
        ShiftViewYaw(ps, turn);
        blocked = true;
        d = AngleDelta(ps->proneDirection, ps->viewangles[1]);
        if (!playerFits)
            h = AngleNormalize360(h + d);
    }
}

void ProneBlockedView(const ViewStep &v, float oldYaw, float startYaw)
{
    player_state_t *ps = v.ps;
    ps->pm_flags |= PMF_NO_PRONE;
    if (ps->pm_type != PM_LASTSTAND)
        AddStanceEvent(ps, EV_STANCE_INVALID, STANCE_REFUSED_PRONE);
    const float fromOld = AngleDelta(ps->viewangles[1], oldYaw);
    const float startFromOld = AngleDelta(startYaw, oldYaw);
    // If the view ended within a degree of the old yaw, on the side the player was pushing toward,
    // 98 percent of that change is taken back. A net turn of 0.5 leaves 0.01, so pushing against
    // an obstacle does not make the view creep.
    if (std::fabs(fromOld) <= 1.0f && fromOld * startFromOld > 0.0f)
        ShiftViewYaw(ps, -fromOld * 0.98f);
}

void ProneViewRules(const ViewStep &v, float oldYaw)
{
    player_state_t *ps = v.ps;
    ASSERT(!(ps->eFlags & EF_TURRET));
    // The prone-fit test needs a movement record; the view update gets the player state alone.
    pmove_t pm = {};
    // The rest of this record, the box included, stays zero. Helpers called from here may
    // therefore use just these three fields, as ProneFitsAt does with its fixed size.
    pm.ps = ps;
    pm.handler = v.handler;
    pm.localClientNum = v.localClientNum;
    const float cap = Dvar_GetFloat(bg_prone_yawcap);
    const float startYaw = ps->viewangles[1];
    bool blocked = TurnBodyTowardView(v, &pm, cap);
    // The call stands left of the || so that it runs even when the body turn was already blocked.
    blocked = TurnViewTowardBody(v, &pm) || blocked;
    // The cap comes after both turns, as it is measured from the body yaw they settled on.
    CapAngle(ps, 1, ps->proneDirection, cap, true);
    if (blocked)
        ProneBlockedView(v, oldYaw, startYaw);
    CapAngle(ps, 0, ps->proneTorsoPitch, PRONE_TORSO_PITCH_CAP, false);
}

} // namespace

void PM_UpdateViewAngles(int localClientNum, player_state_t *ps, int msec, const user_cmd_t *cmd, uint8_t handler)
{
    if (ps->pm_type == PM_FROZEN)
        return;
    const ViewStep v = {ps, cmd, msec, handler, localClientNum};
    if (ps->pm_type >= PM_DEAD && !(ps->eFlags2 & EF2_REMOTE_CONTROL) && !(ps->linkFlags & LINKFLAG_NO_MOVE)) {
        // 999 marks a yaw not yet taken. It is stored once, in whole degrees, and the view angles
        // are not updated from the command after death.
        if (ps->deathYaw == 999)
            ps->deathYaw = static_cast<int>(AngleNormalize360(static_cast<float>(cmd->angles[1]) * (360.0f / 65536.0f) + ps->delta_angles[1]));
        PM_UpdateLean(ps, msec, cmd, handler);
        return;
    }
    // Saved before the command is applied; ProneBlockedView measures the net turn against it.
    const float oldYaw = ps->viewangles[1];
    CommandAngles(ps, cmd);
    if (ps->pm_type == PM_NOCLIP || ps->pm_type == PM_UFO)
        return;
    LookAtLockedEntity(v);
    if (LinkedView(ps)) {
        const bool passenger = (ps->eFlags & EF_VEHICLE) && ps->vehiclePos >= 1 && ps->vehiclePos <= 4;
        if (passenger)
            PM_UpdateLean(ps, msec, cmd, handler);
        // Passengers are clamped by the other handlers but not by the server one, which leaves
        // with the command's angles.
        if (passenger && handler == PMOVE_HANDLER_SERVER)
            return;
        ClampLinkedView(ps);
        return;
    }
    if (ps->pm_flags & PMF_MANTLE) {
        Mantle_CapViewYaw(ps);
        return;
    }
    const float ladderCap = Dvar_GetFloat(bg_ladder_yawcap);
    // The view is held around the direction opposite vLadderVec, and only off the ground. A cap of
    // 0 switches the limit off.
    if ((ps->pm_flags & PMF_LADDER) && ps->groundEntityNum == ENTITYNUM_NONE && ladderCap != 0.0f)
        CapAngle(ps, 1, Vec3ToYaw(ps->vLadderVec) + 180.0f, ladderCap, true);
    // bgs may be null and clientNum is an array index, so both are checked before the lookup.
    const bool suspended = bgs && ps->clientNum >= 0 && ps->clientNum < BG_MAX_CLIENTS &&
                           bgs->clientinfo[ps->clientNum].suspendProneYaw;
    if ((ps->pm_flags & PMF_PRONE) && ps->vehicleState.entity == ENTITYNUM_NONE && !suspended)
        ProneViewRules(v, oldYaw);
    if (ps->pm_type != PM_SPECTATOR)
        PM_UpdateLean(ps, msec, cmd, handler);
}

namespace {

int LeanInput(const player_state_t *ps, const user_cmd_t *cmd)
{
    if (ps->weaponstate == WEAPON_DEPLOYING || (ps->otherFlags & OTHERFLAG_NO_LEAN) || (ps->pm_flags & PMF_FROZEN_HARD))
        return 0;
    // Right counts as positive. Both buttons together cancel out and give no lean.
    int lean = 0;
    if (PM_ButtonDown(cmd, BUTTON_NUM_LEAN_RIGHT))
        lean += 1;
    if (PM_ButtonDown(cmd, BUTTON_NUM_LEAN_LEFT))
        lean -= 1;
    if (ps->pm_type >= PM_DEAD || (ps->groundEntityNum == ENTITYNUM_NONE && ps->pm_type != PM_NORMAL_LINKED))
        return 0;
    return lean;
}

// A lean that would put the eye into a wall is cut back to the room there is.
void ClipLeanToRoom(player_state_t *ps, uint8_t handler)
{
    const vec3_t eye = {ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};
    vec3_t leaned;
    Vec3Copy(eye, leaned);
    // The probe goes to the full lean on the current side, not to the present one, so the room
    // found does not depend on how far the player has leaned.
    Com_OffsetPositionByLean(leaned, ps->viewangles[1], ps->leanf < 0.0f ? -1.0f : 1.0f, 16.0f, 20.0f);
    const vec3_t mins = {-8.0f, -8.0f, -8.0f};
    const vec3_t maxs = {8.0f, 8.0f, 8.0f};
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    pmoveHandlers[handler].trace(&trace, eye, mins, maxs, leaned, ps->clientNum, PLAYER_TRACE_CONTENTS_ALLOWED, &params);
    const float room = Com_LeanLimitFromFraction(trace.fraction);
    // Only the size is cut; the sign keeps the side.
    if (room < std::fabs(ps->leanf))
        ps->leanf = ps->leanf < 0.0f ? -room : room;
}

} // namespace

void PM_UpdateLean(player_state_t *ps, int msec, const user_cmd_t *cmd, uint8_t handler)
{
    int lean = LeanInput(ps, cmd);
    if (ps->eFlags & (EF_TURRET | EF_VEHICLE)) {
        // For these passengers the crouch button drives a one sided lean from 0 to 1 that takes
        // 400 ms, so 50 ms adds 0.125. It skips the wall check below.
        if ((ps->eFlags & EF_VEHICLE) && ps->vehiclePos >= 1 && ps->vehiclePos <= 4 && ps->vehicleType != VEHICLE_TYPE_NO_LEAN) {
            const float step = static_cast<float>(msec) / 400.0f;
            const float leanf = ps->leanf + (PM_ButtonDown(cmd, BUTTON_NUM_CROUCH) ? step : -step);
            ps->leanf = leanf < 0.0f ? 0.0f : (leanf > 1.0f ? 1.0f : leanf);
            return;
        }
        // Other turret and vehicle users have their input dropped, which brings an existing lean
        // back to the middle at the normal rate.
        lean = 0;
    }
    // Prone halves the reach, and so does the last stand out of water.
    const bool low = ps->viewHeightTarget == PRONE_VIEWHEIGHT ||
                     (ps->viewHeightTarget == LASTSTAND_VIEWHEIGHT && ps->waterLevel == 0);
    const float limit = low ? 0.25f : 0.5f;
    if (lean) {
        const float target = static_cast<float>(lean) * limit;
        // The step grows with the limit, so reaching either limit from the middle takes 350 ms.
        // Crossing from one side to the other takes twice that.
        const float step = static_cast<float>(msec) * limit / 350.0f;
        const float d = target - ps->leanf;
        ps->leanf = std::fabs(d) <= step ? target : ps->leanf + (d > 0.0f ? step : -step);
    } else {
        // Returning is quicker, 280 ms from the limit, and stops exactly at 0.
        const float step = static_cast<float>(msec) * limit / 280.0f;
        ps->leanf = std::fabs(ps->leanf) <= step ? 0.0f : ps->leanf + (ps->leanf > 0.0f ? -step : step);
    }
    // Comes after the step, so a lean on its way back is checked against the walls as well.
    if (ps->leanf != 0.0f)
        ClipLeanToRoom(ps, handler);
}
