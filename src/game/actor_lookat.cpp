/*
 * Supplies default state callbacks, two of which forward to the state table, and steers an actor's
 * head yaw toward a point. The setters store wishes in self->lookAt: a target, a turn speed and
 * yaw limits that may blend over time. Actor_UpdateLookAt reads them, picks a wanted offset from
 * the body's yaw and moves yawOffset one think step toward it. The head stays still until the anim
 * nodes have been set.
 */
#include "game/actor_lookat.h"

#include <algorithm>
#include <cmath>

#include "clientscript/scr_vm_errors.h"
#include "game/sentient.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

constexpr float SPAWN_MAX_TURN_SPEED = 120.0f;
constexpr float SPAWN_YAW_LIMIT = 90.0f;
constexpr float MIN_TURN_SPEED = 20.0f;
constexpr float INSTANT_RATE = 9999.0f;
constexpr float THINK_SECONDS = 0.05f;
constexpr float SNAP_ANGLE = 1.0f;

const AIStateFuncs &CurrentFuncs(const actor_t *self, int levels)
{
    ASSERT(self->state.stateLevel < levels);
    const int state = self->state.eState[self->state.stateLevel];
    ASSERT(state > AIS_INVALID && state < AIS_COUNT);
    return AIFuncTable[self->species][state];
}

void TakeSpeed(actor_t *self, float speed)
{
    // A speed of 20 or less is ignored and the previous one stays, so callers can pass 0 to mean
    // no change.
    if (speed > MIN_TURN_SPEED)
        self->lookAt.maxTurnSpeed = speed;
}

bool Tracking(const actor_lookat_t &l)
{
    // A zero limit on either side ends tracking even while active is set; the head then returns to
    // the centre.
    return l.active && l.yawLimit[0] != 0.0f && l.yawLimit[1] != 0.0f;
}

// The head's wanted yaw offset: toward the target within the limit, else the centre.
float WantedOffset(actor_t *self)
{
    const actor_lookat_t &l = self->lookAt;
    if (!Tracking(l))
        return 0.0f;
    vec3_t eye;
    Sentient_GetEyePosition(self->sentient, eye);
    const float toTarget = RadToDeg(std::atan2(l.target[1] - eye[1], l.target[0] - eye[0]));
    const float limit = Actor_LookAtLimit(self, 1);
    return std::clamp(AngleDelta(self->ent->r.currentAngles[1], toTarget), -limit, limit);
}

// One step of the speed controller toward a target on the positive side.
float StepSpeed(float v, float e, float maxSpeed)
{
    if (e >= 0.0f) {
        // Far from the target the speed grows by a twentieth of the maximum; close to it, it is
        // halved but kept at 10 or more. With v 26 and e 2, 2 is not above 2.6, so v becomes 13; 2
        // is above 1.3, so v ends at 20.1.
        if (e > 0.1f * v)
            v += 0.05f * maxSpeed;
        else if ((v *= 0.5f) < 10.0f)
            v = 10.0f;
        else if (e > 0.1f * v)
            v = 10.0f * e + 0.1f;
    } else {
        if (e < -0.1f * v)
            v -= 0.05f * maxSpeed;
        else if ((v *= 1.5f) > -10.0f)
            v = -10.0f;
        else if (e < -0.1f * v)
            v = -10.0f * e - 0.1f;
    }
    return std::min(v, 0.22f * maxSpeed);
}

} // namespace

void Actor_Generic_Finish(actor_t *, int)
{
}

void Actor_Generic_Suspend(actor_t *self, int pushedState)
{
    const PixNamedEventScope event("genericsuspend");
    const auto finish = CurrentFuncs(self, AI_STATE_LEVELS).pfnFinish;
    ASSERT_MSG(finish, "((AIFuncTable[self->species][self->state.eState[self->state.stateLevel]].pfnFinish))");
    finish(self, pushedState);
}

bool Actor_Generic_Resume(actor_t *self, int poppedState)
{
    // Resuming runs the state's own start callback with the popped state as argument. The level
    // must be below the top one, because the state just popped sat above it.
    const auto start = CurrentFuncs(self, AI_STATE_LEVELS - 1).pfnStart;
    ASSERT_MSG(start, "((AIFuncTable[self->species][self->state.eState[self->state.stateLevel]].pfnStart))");
    return start(self, poppedState);
}

void Actor_Generic_Touch(actor_t *self, game_entity_t *other)
{
    // Only a client that the actor's own move ran into drops the path; being brushed by one from
    // elsewhere does not.
    if (other && other->client && other->s.number == self->Physics.iHitEntnum)
        Actor_ClearPath(self);
}

void Actor_LookAtInit(actor_t *self)
{
    actor_lookat_t &l = self->lookAt;
    l = {};
    l.maxTurnSpeed = SPAWN_MAX_TURN_SPEED;
    l.yawLimit[0] = l.yawLimit[1] = SPAWN_YAW_LIMIT;
}

void Actor_SetLookAtAnimNodes(actor_t *self, const uint16_t *nodes)
{
    actor_lookat_t &l = self->lookAt;
    std::copy(nodes, nodes + 3, l.animNodes);
    // Ends a limit blend in progress: with no time remaining, both limits stand at their targets
    // at once.
    l.limitRate[0] = l.limitRate[1] = 0.0f;
    l.limitBlendEnd = level.time;
    l.nodesSet = 1;
}

void Actor_SetLookAt(actor_t *self, const vec3_t point, float speed)
{
    actor_lookat_t &l = self->lookAt;
    if (!l.nodesSet) {
        Scr_Error(SCRIPTINSTANCE_SERVER, "LookAt Called without setLookAtAnimNodes being called first.", false);
        return;
    }
    Vec3Copy(point, l.target);
    TakeSpeed(self, speed);
    l.active = 1;
    l.maxTurnSpeed = std::max(l.maxTurnSpeed, MIN_TURN_SPEED);
}

float Actor_LookAtLimit(const actor_t *self, int limit)
{
    const actor_lookat_t &l = self->lookAt;
    // Works back from the target by the time left. Going from 90 to 30 over 2 seconds, the rate is
    // -0.03 per millisecond, so with 1000 ms left the limit is 30 + 30 = 60.
    const float remaining = static_cast<float>(std::max(l.limitBlendEnd - level.time, 0));
    return std::clamp(l.yawLimit[limit] - remaining * l.limitRate[limit], 0.0f, 180.0f);
}

void Actor_SetLookAtYawLimits(actor_t *self, float first, float second, float seconds)
{
    actor_lookat_t &l = self->lookAt;
    // Repeating the same targets leaves a running blend and its end time alone.
    if (first == l.yawLimit[0] && second == l.yawLimit[1])
        return;
    // Both present values must be read before the targets, end time and rates they depend on are
    // overwritten, so a new blend starts where the old one had got to.
    const float current[2] = {Actor_LookAtLimit(self, 0), Actor_LookAtLimit(self, 1)};
    l.yawLimit[0] = first;
    l.yawLimit[1] = second;
    l.limitBlendEnd = level.time + static_cast<int>(seconds * 1000.0f);
    for (int i = 0; i < 2; ++i)
        l.limitRate[i] = seconds == 0.0f ? INSTANT_RATE : (l.yawLimit[i] - current[i]) * 0.001f / seconds;
}

void Actor_StopLookAt(actor_t *self, float speed)
{
    // The offset is kept, and Actor_UpdateLookAt goes on turning the head until it is back at
    // zero.
    self->lookAt.active = 0;
    TakeSpeed(self, speed);
}

void Actor_UpdateLookAt(actor_t *self)
{
    actor_lookat_t &l = self->lookAt;
    if (!l.nodesSet || (!Tracking(l) && l.yawOffset == 0.0f))
        return;
    float target = WantedOffset(self);
    float e = target - l.yawOffset;
    if (std::fabs(e) < SNAP_ANGLE) {
        l.yawOffset = target;
        l.yawSpeed = 0.0f;
        return;
    }
    // The controller works on the positive side, so speed and error are mirrored for a target on
    // the negative side. For a centred target the side is taken from the error: offset 30 and
    // target 0 give e -30, mirrored to 30.
    const bool negative = target < 0.0f || (target == 0.0f && e < 0.0f);
    const float sign = negative ? -1.0f : 1.0f;
    const float v = StepSpeed(l.yawSpeed * sign, e * sign, l.maxTurnSpeed) * sign;
    l.yawSpeed = v;
    const float before = l.yawOffset;
    l.yawOffset += THINK_SECONDS * v;
    // The product is zero or negative when this step reached or crossed the target; stopping there
    // prevents swinging back and forth around it.
    if ((before - target) * (l.yawOffset - target) <= 0.0f) {
        l.yawOffset = target;
        l.yawSpeed = 0.0f;
    }
}
