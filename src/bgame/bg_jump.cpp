/*
 * Starts jumps, limits how high one can carry the player and charges for landing. Jump_Check runs
 * the refusals, the button and the ground test, then the start, the sound event, the ladder push
 * and the animation. The later steps share PMF_JUMPING, jumpOriginZ and pm_time: a start leaves
 * the flag set with a zero timer, the landing writes a slowdown window into the timer, and
 * friction and the next jump size their penalty from it.
 */
#include "bgame/bg_jump.h"

#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_pmove.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

// Jump_RegisterDvars hands out the addresses of these pointers through the table below, so it has
// to run before the functions that read them.
const dvar_t *jump_height;
const dvar_t *jump_stepSize;
const dvar_t *jump_slowdownEnable;
const dvar_t *jump_ladderPushVel;
const dvar_t *jump_spreadAdd;

namespace {

constexpr float JUMP_LOW_LANDING_HEIGHT = 18.0f;
constexpr int JUMP_SLOWDOWN_FULL_MSEC = 1700;

const bgDvarRow_t s_jumpDvarRows[] = {
    {"jump_height", DVAR_TYPE_FLOAT, DvarValue{.value = 39.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "The maximum height of a player's jump", &jump_height},
    {"jump_stepSize", DVAR_TYPE_FLOAT, DvarValue{.value = 18.0f}, DvarLimits{.value = {0.0f, 64.0f}}, 0x80, "The maximum step up to the top of a jump arc", &jump_stepSize},
    {"jump_slowdownEnable", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Slow player movement after jumping", &jump_slowdownEnable, true, DvarValue{.enabled = false}, 0x80},
    {"jump_ladderPushVel", DVAR_TYPE_FLOAT, DvarValue{.value = 128.0f}, DvarLimits{.value = {0.0f, 1024.0f}}, 0x80, "The velocity of a jump off of a ladder", &jump_ladderPushVel},
    {"jump_spreadAdd", DVAR_TYPE_FLOAT, DvarValue{.value = 64.0f}, DvarLimits{.value = {0.0f, 512.0f}}, 0x80, "The amount of spread scale to add as a side effect of jumping", &jump_spreadAdd},
};

// The refusals that need no look at the buttons or the ground.
bool Jump_IsRefused(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    if (ps->pm_flags & (PMF_NO_JUMP | PMF_FROZEN | PMF_MANTLE))
        return true;
    // Counted from the start of the last jump: after one at 10000 the next is possible from 10500
    // on.
    if (pm->cmd.serverTime - ps->jumpTime < JUMP_REPEAT_MSEC)
        return true;
    if (ps->pm_type >= PM_DEAD)
        return true;
    // Stance matters only with a ground entity; without one a crouched player is not refused here.
    return ps->groundEntityNum != ENTITYNUM_NONE && PM_GetEffectiveStance(ps) != PM_EFF_STANCE_DEFAULT;
}

// Every jump needs a fresh press: a held button is cleared from the command.
bool Jump_FreshPress(pmove_t *pm)
{
    if (!PM_ButtonDown(&pm->cmd, BUTTON_NUM_JUMP))
        return false;
    if (PM_ButtonDown(&pm->oldcmd, BUTTON_NUM_JUMP)) {
        // This edits pm->cmd itself, so code that reads the command later also sees the button as
        // up.
        PM_ClearButton(&pm->cmd, BUTTON_NUM_JUMP);
        return false;
    }
    return true;
}

bool Jump_GroundAllows(const pmove_t *pm, const pml_t *pml)
{
    if (pml->groundTrace.sflags & SURF_SLICK)
        return false;
    const int groundEntity = pm->ps->groundEntityNum;
    if (groundEntity == ENTITYNUM_NONE || groundEntity == ENTITYNUM_WORLD)
        return true;
    const pmoveHandler_t &handler = pmoveHandlers[pm->handler];
    // A handler without the callback lets the player jump from any entity.
    return !handler.canStandOn || handler.canStandOn(pm->localClientNum, groundEntity);
}

} // namespace

void Jump_RegisterDvars()
{
    BG_RegisterDvarRows(s_jumpDvarRows, static_cast<int>(ARRAY_COUNT(s_jumpDvarRows)));
}

float Jump_GetHeight()
{
    return Dvar_GetFloat(jump_height);
}

void Jump_ClearState(player_state_t *ps)
{
    ps->pm_flags &= ~PMF_JUMPING;
    ps->jumpOriginZ = 0.0f;
}

void Jump_SetSlowdownState(player_state_t *ps)
{
    if (ps->pm_time)
        return;
    ps->pm_flags |= PMF_JUMPING;
    ps->pm_time = JUMP_SLOWDOWN_WINDOW_LOW;
}

bool Jump_Check(pmove_t *pm, pml_t *pml)
{
    ASSERT(pm);
    ASSERT(pm->ps);
    // The refusals come first, so a refused player's held button stays in the command.
    if (Jump_IsRefused(pm) || !Jump_FreshPress(pm) || !Jump_GroundAllows(pm, pml))
        return false;
    player_state_t *ps = pm->ps;
    Jump_Start(pm, pml, Jump_GetHeight());
    // Has to precede the ladder push, which clears the PMF_LADDER flag that the event reads.
    Jump_AddEvent(ps, pml);
    if (ps->pm_flags & PMF_LADDER)
        Jump_PushOffLadder(ps, pml);
    BG_RunAnimScriptEvent(pm, ANIM_ET_JUMP, 0, 1, &pml->holdrand);
    return true;
}

void Jump_Start(pmove_t *pm, pml_t *pml, float height)
{
    player_state_t *ps = pm->ps;
    // Speed squared is 2gh: gravity 800 and height 39 give 62400, a start of about 250 units per
    // second.
    float speedSquared = static_cast<float>(ps->gravity) * 2.0f * height;
    if ((ps->pm_flags & PMF_JUMPING) && ps->pm_time <= JUMP_SLOWDOWN_WINDOW_LOW) {
        const float factor = Jump_GetSlowdownFactor(ps);
        ASSERT(factor != 0.0f);
        // Height goes with the square of the speed, so a factor of 2.5 cuts a jump of 39 to 15.6.
        speedSquared /= factor;
    }
    pml->walking = 0;
    pml->groundPlane = 0;
    pml->almostGroundPlane = 0;
    ps->groundEntityNum = ENTITYNUM_NONE;
    ps->jumpTime = pm->cmd.serverTime;
    ps->jumpOriginZ = ps->origin[2];
    ps->velocity[2] = std::sqrt(speedSquared);
    // The landing and knockback flags belong to the timer that is zeroed next. PMF_JUMPING with a
    // zero timer then stands for a jump that has not landed.
    ps->pm_flags = (ps->pm_flags & ~(PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK)) | PMF_JUMPING;
    ps->pm_time = 0;
    ps->sprintState.sprintButtonUpRequired = 0;
    ps->aimSpreadScale += Dvar_GetFloat(jump_spreadAdd);
    if (ps->aimSpreadScale > 255.0f)
        ps->aimSpreadScale = 255.0f;
}

void Jump_PushOffLadder(player_state_t *ps, pml_t *pml)
{
    ASSERT(ps->pm_flags & PMF_LADDER);
    // Three quarters of the speed leave about 56% of the height.
    ps->velocity[2] *= 0.75f;
    vec3_t dir = {pml->forward[0], pml->forward[1], 0.0f};
    Vec3Normalize(dir);
    const float into = Vec3Dot(ps->vLadderVec, dir);
    // A player who faces the ladder is mirrored off it: dir (-1, 0) with a ladder vector of (1, 0)
    // gives into -1 and a new dir of (1, 0). One who faces away jumps straight ahead.
    if (Vec3Dot(ps->vLadderVec, pml->forward) < 0.0f) {
        Vec3Mad(dir, -2.0f * into, ps->vLadderVec, dir);
        Vec3Normalize(dir);
    }
    const float push = Dvar_GetFloat(jump_ladderPushVel);
    ps->velocity[0] = dir[0] * push;
    ps->velocity[1] = dir[1] * push;
    ps->pm_flags &= ~PMF_LADDER;
}

void Jump_AddEvent(player_state_t *ps, pml_t *pml)
{
    const int surfaceType = (ps->pm_flags & PMF_LADDER) ? JUMP_LADDER_SURFACE_TYPE : PM_GroundSurfaceType(ps, pml);
    // A surface type of 0 sends no event.
    if (surfaceType)
        BG_AddPredictableEventToPlayerstate(EV_JUMP, static_cast<unsigned int>(surfaceType), ps);
}

bool Jump_ApplyLandingSlowdown(player_state_t *ps)
{
    ASSERT(ps->pm_flags & PMF_JUMPING);
    float factor = 1.0f;
    if (ps->pm_time > JUMP_SLOWDOWN_WINDOW_LOW) {
        Jump_ClearState(ps);
        factor = 0.65f;
    } else if (ps->pm_time == 0) {
        // With a jump from z 100, landing at 110 sets 1800 and keeps 0.65 of the velocity; landing
        // at 120 sets 1200 and keeps 0.5.
        const bool low = ps->origin[2] < ps->jumpOriginZ + JUMP_LOW_LANDING_HEIGHT;
        ps->pm_time = low ? JUMP_SLOWDOWN_WINDOW_LOW : JUMP_SLOWDOWN_WINDOW_HIGH;
        factor = low ? 0.65f : 0.5f;
    }
    // The flag and timer above change even with the setting off; only the velocity and the answer
    // depend on it.
    const bool enabled = Dvar_GetBool(jump_slowdownEnable);
    if (enabled)
        Vec3Scale(ps->velocity, factor, ps->velocity);
    return enabled;
}

float Jump_GetSlowdownFactor(const player_state_t *ps)
{
    ASSERT(ps->pm_flags & PMF_JUMPING);
    ASSERT(ps->pm_time <= JUMP_SLOWDOWN_WINDOW_LOW);
    if (!Dvar_GetBool(jump_slowdownEnable))
        return 1.0f;
    // Rises from 1 at time 0 to 2.5 at 1700, where the constant takes over; 850 gives 1.75.
    if (ps->pm_time < JUMP_SLOWDOWN_FULL_MSEC)
        return static_cast<float>(ps->pm_time) * 1.5f * 0.00058823527f + 1.0f;
    return 2.5f;
}

float Jump_GetFrictionScale(player_state_t *ps)
{
    // Handled here because Jump_GetSlowdownFactor asserts a timer inside the window.
    if (ps->pm_time > JUMP_SLOWDOWN_WINDOW_LOW) {
        Jump_ClearState(ps);
        return 1.0f;
    }
    return Jump_GetSlowdownFactor(ps);
}

bool Jump_GetStepHeight(player_state_t *ps, const vec3_t startOrigin, float *stepHeight)
{
    const float top = ps->jumpOriginZ + Jump_GetHeight();
    if (top <= startOrigin[2])
        return false;
    *stepHeight = Dvar_GetFloat(jump_stepSize);
    // With a jump from z 0, height 39 and step 18, a start at 30 may step only 9. At 39 or above
    // the answer is false and stepHeight is not written.
    if (startOrigin[2] + *stepHeight > top)
        *stepHeight = top - startOrigin[2];
    return true;
}

bool Jump_ReachedMaxHeight(const player_state_t *ps)
{
    return ps->origin[2] >= ps->jumpOriginZ + Jump_GetHeight();
}

void Jump_ClampVelocity(player_state_t *ps, const vec3_t plainOrigin)
{
    // Only a move that ended higher than plainOrigin is limited.
    if (ps->origin[2] <= plainOrigin[2])
        return;
    const float room = ps->jumpOriginZ + Jump_GetHeight() - ps->origin[2];
    // Also keeps a negative room out of the square root.
    if (room < 0.1f) {
        ps->velocity[2] = 0.0f;
        return;
    }
    // The speed that gravity uses up over the room left: 9 units at gravity 800 allow sqrt(14400)
    // = 120.
    const float cap = std::sqrt(static_cast<float>(ps->gravity) * 2.0f * room);
    if (ps->velocity[2] > cap)
        ps->velocity[2] = cap;
}
