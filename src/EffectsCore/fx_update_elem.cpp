/*
 * Moves, ages and removes the elements of an effect over a time window, and starts the child
 * effects that follow from that: on impact, along the path, attached and on death.
 * FX_UpdateEffectElems and FX_UpdateTrail walk the handle lists and free what the per-element
 * updates report as finished. Each per-element update first calls FX_SetupUpdate, which rebuilds
 * the element's random seed and life span and clips the window to that life; a position step then
 * runs for what is left. The FxUpdateElem carries this state between the steps and points at the
 * element's own origin, so moving it writes straight into the element.
 */
#include "EffectsCore/fx_update_elem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_random.h"
#include "EffectsCore/fx_update.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

// Working state of one element update, built on the stack. The caller fills atRestFraction,
// elemOrigin and elemBaseVel; FX_SetupUpdate fills the rest except posWorld, which the position
// step sets. orient, msecElapsed and normTimeUpdateEnd are valid just when the setup returns
// FxWindow::Run.
struct FxUpdateElem {
    FxEffect *effect;
    const FxEffectDef *effectDef;
    const FxElemDef *elemDef;
    int elemDefIndex;
    // 255 means still moving; a lower value is the part of the life at which the element came to
    // rest, and makes the collision path leave it where it is.
    int atRestFraction;
    FxOrientation orient;
    int randomSeed;
    int sequence;
    float msecLifeSpan;
    int msecElemBegin;
    int msecElemEnd;
    int msecUpdateBegin;
    int msecUpdateEnd;
    float msecElapsed;
    float normTimeUpdateEnd;
    // In the space of orient, not the world, so an element can follow its effect; FX_StorePosition
    // converts back into it.
    float *elemOrigin;
    float *elemBaseVel;
    float posWorld[3];
    // Whether the last collision sub-step hit a walkable surface; FX_UpdateElement asks for it
    // before it lets a colliding element rest.
    bool onGround;
};

// Contents colliding elements stop at, and with item clip.
constexpr int FX_COLLISION_CONTENTS = 0x2811;
constexpr int FX_COLLISION_CONTENTS_ITEM_CLIP = 0x2C11;
// Longest stretch traced as one straight line. A window of 120 ms is traced in steps of 50, 50 and
// 20, so a curved fall is followed closely.
constexpr int FX_COLLISION_STEP_MSEC = 50;
// Emission distances come from effect files: one element update emits at most this many effects.
constexpr int FX_EMIT_LIMIT_PER_UPDATE = FX_SPAWN_WORKER_LIMIT;

void FX_WorldTrace(TraceResults *results, const float start[3], const float end[3], const float mins[3],
                   const float maxs[3], int contentMask)
{
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(contentMask));
    CM_BoxTrace(results, start, end, mins, maxs, contentMask, &params);
}

} // namespace

int FX_AtRestFraction(int msec, int msecElemBegin, float msecLifeSpan)
{
    // Life is mapped to 0..255 with a slight bias before rounding up. For 500 ms of a 1000 ms
    // life, 127.5 - 0.25 rounds up to 128. msecLifeSpan must not be 0; FX_SetupUpdate ends
    // elements without a life before they get here.
    const float fraction = std::ceil(static_cast<float>(msec - msecElemBegin) * 255.0f / msecLifeSpan - 0.25f);
    return static_cast<int>(std::clamp(fraction, 0.0f, 255.0f));
}

// ---- Child effects ----

// Spawns def at origin facing along forward (a basis is made around it).
static FxUniqueHandle FX_SpawnChildAlong(FxSystem *system, const FxEffect *effect, const FxEffectDef *def,
                                         const float origin[3], const float forward[3], int msecBegin)
{
    FxSpawnRequest request;
    FX_InitSpawnParams(&request, system->localClientNum, def, msecBegin);
    float axis[3][3];
    Vec3Copy(forward, axis[0]);
    // A zero direction cannot give a basis, so the child then faces along +x.
    if (Vec3Normalize(axis[0]) == 0.0f)
        Vec3Set(axis[0], 1.0f, 0.0f, 0.0f);
    Vec3MakeOrthoBasis(axis[0], axis[1], axis[2]);
    AxisToQuat(axis, request.quat);
    Vec3Copy(origin, request.origin);
    request.owner = effect->owner;
    return FX_QueueSpawnRequest(system, &request);
}

// ---- Motion ----

// Displacement from birth to normalized time t along one frame's velocity graph.
static void FX_VelocityDisplacement(const FxUpdateElem *update, const FxElemVelStateSample *samples, bool world,
                                    float t, bool endOfInterval, float out[3])
{
    const int intervals = update->elemDef->velIntervalCount;
    const float scaled = static_cast<float>(intervals) * t;
    // On a sample boundary both neighbouring intervals fit, and endOfInterval picks the earlier
    // one. With 4 intervals and t = 0.5, scaled is 2: floor gives k = 2 with u = 0, ceil - 1 gives
    // k = 1 with u = 1. The clamp handles t = 0 at the end side (k = -1) and t = 1 at the start
    // side (k = 4).
    int k = endOfInterval ? static_cast<int>(std::ceil(scaled)) - 1 : static_cast<int>(std::floor(scaled));
    k = std::clamp(k, 0, intervals - 1);
    const float u = scaled - static_cast<float>(k);
    const FxElemVelStateInFrame &s0 = world ? samples[k].world : samples[k].local;
    // Reads sample k + 1, so the graph must hold one more sample than it has intervals.
    const FxElemVelStateInFrame &s1 = world ? samples[k + 1].world : samples[k + 1].local;
    // Velocity runs linearly from v0 to v1 inside the interval; w0 and w1 are the integrals of (1
    // - u) and u. At u = 0.5 they are 0.375 and 0.125, and they add up to u.
    const float w0 = u - u * u * 0.5f;
    const float w1 = u * u * 0.5f;
    for (int a = 0; a < 3; ++a) {
        // One draw per axis from the element's seed serves both velocities and the running total,
        // so the element keeps to the same curve within its random range from one update to the
        // next.
        const float r = FX_RandomFloat(update->randomSeed, FXRAND_VELOCITY_X + a);
        const float v0 = s0.velocity[a] + s0.velocityAmplitude[a] * r;
        const float v1 = s1.velocity[a] + s1.velocityAmplitude[a] * r;
        const float d = s0.totalDelta[a] + s0.totalDeltaAmplitude[a] * r;
        out[a] = update->msecLifeSpan * (d + v0 * w0 + v1 * w1);
    }
}

static void FX_GraphDelta(const FxUpdateElem *update, bool world, float t0, float t1, float out[3])
{
    float p0[3];
    float p1[3];
    // t0 takes the interval that starts there and t1 the one that ends there, so both ends are
    // evaluated from inside the window.
    FX_VelocityDisplacement(update, update->elemDef->velSamples, world, t0, false, p0);
    FX_VelocityDisplacement(update, update->elemDef->velSamples, world, t1, true, p1);
    Vec3Sub(p1, p0, out);
}

// posLocal moves by the local graph; posWorld is it in the world plus the world graph.
static void FX_IntegrateVelocity(const FxUpdateElem *update, float t0, float t1, float posLocal[3], float posWorld[3])
{
    const FxElemDef *elemDef = update->elemDef;
    // The interval count has to be positive: FX_VelocityDisplacement clamps its index to intervals
    // - 1.
    const bool graphs = elemDef->velSamples && elemDef->velIntervalCount > 0;
    float delta[3];
    if (graphs && (elemDef->flags & FX_ELEM_HAS_VELOCITY_GRAPH_LOCAL)) {
        FX_GraphDelta(update, false, t0, t1, delta);
        Vec3Add(posLocal, delta, posLocal);
    }
    FX_OrientationPosToWorld(&update->orient, posLocal, posWorld);
    // The world graph's part goes into posWorld alone. A caller that uses this flag has to convert
    // posWorld back with FX_StorePosition, or the movement is lost at the next update.
    if (graphs && (elemDef->flags & FX_ELEM_HAS_VELOCITY_GRAPH_WORLD)) {
        FX_GraphDelta(update, true, t0, t1, delta);
        Vec3Add(posWorld, delta, posWorld);
    }
}

static float FX_GravityScale(const FxUpdateElem *update)
{
    // Drawn from the seed, so each call for one element gives the same scale; FX_ImpactResponse
    // relies on that to take back exactly what FX_IntegrateElem applied.
    return FX_RandomInRange(update->randomSeed, FXRAND_GRAVITY, &update->elemDef->gravity);
}

// The world position at msecTo from the stored position at msecFrom; gravity changes the base velocity.
static void FX_IntegrateElem(FxUpdateElem *update, int msecFrom, int msecTo, float posWorld[3])
{
    // Works on a copy: elemOrigin stays as it was until the caller stores the result, while
    // elemBaseVel is changed here at once. Calling this twice for the same stretch therefore
    // applies gravity twice.
    float posLocal[3];
    Vec3Copy(update->elemOrigin, posLocal);
    const float life = update->msecLifeSpan;
    const float t0 = std::clamp(static_cast<float>(msecFrom - update->msecElemBegin) / life, 0.0f, 1.0f);
    const float t1 = std::clamp(static_cast<float>(msecTo - update->msecElemBegin) / life, 0.0f, 1.0f);
    FX_IntegrateVelocity(update, t0, t1, posLocal, posWorld);
    const float dt = static_cast<float>(msecTo - msecFrom) * 0.001f;
    // Uses the velocity from before gravity; the half term below then gives the exact fall for
    // constant acceleration. With a scale of 1 and 50 ms, dt is 0.05, g is 40 units per second and
    // the extra drop is 40 * 0.05 * 0.5 = 1 unit.
    Vec3Mad(posWorld, dt, update->elemBaseVel, posWorld);
    if (update->elemDef->flags & FX_ELEM_HAS_GRAVITY) {
        const float g = FX_GravityScale(update) * 800.0f * dt;
        update->elemBaseVel[2] -= g;
        posWorld[2] -= g * dt * 0.5f;
    }
}

static void FX_StorePosition(FxUpdateElem *update, const float posWorld[3])
{
    FX_OrientationPosFromWorld(&update->orient, posWorld, update->elemOrigin);
}

// The velocity at msec, refused (zero) when it is not a sane number.
static void FX_ImpactVelocity(const FxUpdateElem *update, int msec, float velocity[3])
{
    FX_GetVelocityAtTime(update->elemDef, update->randomSeed, update->msecLifeSpan,
                         static_cast<float>(msec - update->msecElemBegin), &update->orient, update->elemBaseVel,
                         velocity);
    const float lengthSq = Vec3LengthSq(velocity);
    // The limit is on the squared length, so it refuses speeds of a million units per second and
    // above, as well as NaN and infinity, before they can reach the base velocity.
    if (!std::isfinite(lengthSq) || lengthSq >= 1e12f)
        Vec3Clear(velocity);
}

// Outcome of one impact: the time the trace goes on from, and whether the element died or rests.
struct FxImpact {
    // Equal to the end of the step when nothing is left to trace in it.
    int msecResume;
    bool died;
    bool rested;
};

// Handles one hit within [msecFrom, msecTo]: the element dies, comes to rest, or bounces and goes
// on from the returned time. It starts the impact effect itself and leaves elemOrigin at the point
// of contact in each case. It expects FX_IntegrateElem to have just run over the same stretch.
static FxImpact FX_ImpactResponse(FxSystem *system, FxUpdateElem *update, const TraceResults &trace, int msecFrom,
                                  int msecTo, const float start[3], const float end[3])
{
    const FxElemDef *elemDef = update->elemDef;
    const float f = trace.fraction;
    for (int k = 0; k < 3; ++k)
        update->posWorld[k] = start[k] + (end[k] - start[k]) * f;
    int msecOnImpact = msecFrom + static_cast<int>(std::floor(static_cast<float>(msecTo - msecFrom) * f));
    // Keeps the impact before the end of the step, so a bounce resumes no later than msecTo.
    msecOnImpact = std::min(msecOnImpact, msecTo - 1);
    const FxEffectDef *onImpact = elemDef->effectOnImpact.handle;
    const bool dieOnTouch = (elemDef->flags & FX_ELEM_DIE_ON_TOUCH) != 0;
    // Dying on touch starts the impact effect at whatever speed; the bounce path below asks for
    // more than 1 unit per second, which keeps an element that is settling from starting one at
    // each tiny contact.
    if (dieOnTouch || msecOnImpact == update->msecElemEnd) {
        if (onImpact)
            FX_SpawnChildAlong(system, update->effect, onImpact, update->posWorld, trace.normal, msecOnImpact);
        FX_StorePosition(update, update->posWorld);
        return {msecTo, dieOnTouch, false};
    }
    // Takes back the gravity FX_IntegrateElem applied for this whole step: 800 * 0.001 is 0.8 per
    // millisecond. For 50 ms and a scale of 1 that is the same 40 units per second.
    if (elemDef->flags & FX_ELEM_HAS_GRAVITY)
        update->elemBaseVel[2] += FX_GravityScale(update) * 0.8f * static_cast<float>(msecTo - msecFrom);
    float velocity[3];
    FX_ImpactVelocity(update, msecOnImpact, velocity);
    const float elasticity = FX_RandomInRange(update->randomSeed, FXRAND_ELASTICITY, &elemDef->reflectionFactor);
    if (onImpact && Vec3LengthSq(velocity) > 1.0f)
        FX_SpawnChildAlong(system, update->effect, onImpact, update->posWorld, trace.normal, msecOnImpact);
    float damped[3];
    Vec3Scale(velocity, elasticity, damped);
    // A hit in the same millisecond the stretch began means the element is pressed against the
    // surface. If it is slow and the ground is walkable it rests; otherwise the time is pushed on
    // by 1 ms, because resuming at msecFrom would make the caller's loop repeat without end. From
    // 100 to 150 with fraction 0.01, the impact falls on 100 and the trace resumes at 101.
    if (msecOnImpact == msecFrom) {
        if (Vec3LengthSq(damped) <= 1.0f && trace.normal[2] > WALKABLE_NORMAL_Z) {
            update->atRestFraction = FX_AtRestFraction(msecOnImpact + 1, update->msecElemBegin, update->msecLifeSpan);
            float *baseVel = update->elemBaseVel;
            if (baseVel[0] * baseVel[0] + baseVel[1] * baseVel[1] < 1.0f)
                Vec3Clear(baseVel);
            FX_StorePosition(update, update->posWorld);
            return {msecTo, false, true};
        }
        ++msecOnImpact;
    }
    // Mirrors the damped velocity at the surface. The change is added to the base velocity instead
    // of assigned, since velocity may also hold a part that comes from the graphs. On flat ground,
    // with z at -100 and elasticity 0.5: damped is -50, along is -100, the mirrored z is +50, and
    // the base velocity gains 150.
    const float along = 2.0f * Vec3Dot(damped, trace.normal);
    for (int k = 0; k < 3; ++k)
        update->elemBaseVel[k] += (damped[k] - along * trace.normal[k]) - velocity[k];
    FX_StorePosition(update, update->posWorld);
    return {msecOnImpact, false, false};
}

static bool FX_UpdateCollidingPosition(FxSystem *system, FxUpdateElem *update)
{
    // An element at rest is not traced again; its world position is still recomputed, as its
    // effect may have moved.
    if (update->atRestFraction != 255) {
        FX_OrientationPosToWorld(&update->orient, update->elemOrigin, update->posWorld);
        return true;
    }
    const FxElemDef *elemDef = update->elemDef;
    const int mask = (elemDef->flags & FX_ELEM_USE_ITEM_CLIP) ? FX_COLLISION_CONTENTS_ITEM_CLIP : FX_COLLISION_CONTENTS;
    FX_OrientationPosToWorld(&update->orient, update->elemOrigin, update->posWorld);
    for (int stepBegin = update->msecUpdateBegin; stepBegin < update->msecUpdateEnd;) {
        const int stepEnd = stepBegin + FX_COLLISION_STEP_MSEC < update->msecUpdateEnd
                                ? stepBegin + FX_COLLISION_STEP_MSEC
                                : update->msecUpdateEnd;
        // Runs again within a step after each bounce, from the time of the impact to the same step
        // end. FX_ImpactResponse returns a later time than it was given, which is what ends this
        // loop.
        for (int from = stepBegin; from < stepEnd;) {
            // Cleared for each trace, so a bounce followed by free flight counts as being in the
            // air.
            update->onGround = false;
            float start[3];
            float end[3];
            Vec3Copy(update->posWorld, start);
            FX_IntegrateElem(update, from, stepEnd, end);
            TraceResults trace;
            FX_WorldTrace(&trace, start, end, elemDef->collMins, elemDef->collMaxs, mask);
            // A trace that starts in solid or gives no usable fraction counts as a free move, so
            // an element born inside a wall can leave it instead of sticking.
            if (trace.startsolid || trace.allsolid || trace.fraction >= 1.0f || !std::isfinite(trace.fraction)) {
                Vec3Copy(end, update->posWorld);
                FX_StorePosition(update, end);
                break;
            }
            if (trace.normal[2] > WALKABLE_NORMAL_Z)
                update->onGround = true;
            const FxImpact impact = FX_ImpactResponse(system, update, trace, from, stepEnd, start, end);
            if (impact.died)
                return false;
            if (impact.rested)
                return true;
            from = impact.msecResume;
        }
        stepBegin = stepEnd;
    }
    return true;
}

static bool FX_UpdateElementPosition(FxSystem *system, FxUpdateElem *update)
{
    const uint32_t flags = update->elemDef->flags;
    if (FX_IsPhysicsModelElem(update->elemDef)) {
        // Physics moves it; the sounds and effects it starts go where its body is.
        float quat[4];
        FX_GetElemPhysicsPose(update->elemOrigin, update->posWorld, quat);
        return true;
    }
    if (flags & FX_ELEM_USE_COLLISION)
        return FX_UpdateCollidingPosition(system, update);
    // Without a world graph or gravity the whole movement is in local space, so elemOrigin is
    // advanced in place and needs no trip through the world and back.
    if (!(flags & (FX_ELEM_HAS_VELOCITY_GRAPH_WORLD | FX_ELEM_HAS_GRAVITY))) {
        // Only colliding and falling elements gain a base velocity.
        const float life = update->msecLifeSpan;
        const float t0 = static_cast<float>(update->msecUpdateBegin - update->msecElemBegin) / life;
        FX_IntegrateVelocity(update, t0, update->normTimeUpdateEnd, update->elemOrigin, update->posWorld);
        return true;
    }
    FX_IntegrateElem(update, update->msecUpdateBegin, update->msecUpdateEnd, update->posWorld);
    // The world graph and gravity act in world space, so the result has to be converted back into
    // the element's space.
    FX_StorePosition(update, update->posWorld);
    return true;
}

// ---- Emission, attachment, death ----

static void FX_EmitAlongPath(FxSystem *system, FxUpdateElem *update, FxElem *elem, const float originBefore[3])
{
    const FxElemDef *elemDef = update->elemDef;
    if (FX_IsPhysicsModelElem(elemDef))
        return;
    FxOrientation prev;
    // The start is placed with the effect's previous frame and the end with its current one, so
    // the path includes the movement of the effect itself, even for an element that stays still
    // within it.
    FX_GetOrientation(elemDef, &update->effect->frameAtSpawn, &update->effect->framePrev, update->randomSeed, &prev);
    float start[3];
    FX_OrientationPosToWorld(&prev, originBefore, start);
    float path[3];
    Vec3Sub(update->posWorld, start, path);
    const float dist = Vec3Length(path);
    if (dist == 0.0f || !std::isfinite(dist))
        return;
    const float variance = elemDef->emitDistVariance.amplitude;
    const float base = FX_RandomInRange(update->randomSeed, FXRAND_EMIT_DIST, &elemDef->emitDist) +
                       elemDef->emitDistVariance.base;
    // Steps run from base to base plus variance, and this longest step is the unit of the stored
    // residual. The negated comparisons below refuse NaN too.
    const float maxDistPerEmit = base + variance;
    // Distances come from effect files: a step that does not advance would never end.
    if (!(base > 0.0f) || !(maxDistPerEmit > 0.0f) || !std::isfinite(maxDistPerEmit))
        return;
    // One draw of the shared generator per step, whatever the variance.
    auto draw = [variance]() { return static_cast<float>(I_rand()) / 32768.0f * variance; };
    // The residual is the distance covered since the last emission, in 256ths of the longest step,
    // so spacing carries over between updates. With base 10, variance 6 and a residual of 128,
    // last is -8; a draw of 1 puts the next emission at 3.
    float last = -static_cast<float>(elem->emitResidual) * maxDistPerEmit / 256.0f;
    float next = last + base + draw();
    const int span = update->msecUpdateEnd - update->msecUpdateBegin;
    for (int emitted = 0; next <= dist && emitted < FX_EMIT_LIMIT_PER_UPDATE; ++emitted) {
        // A large residual with a small draw can place the emission before the path. With base 10,
        // variance 6 and a residual of 240, last is -15 and a draw of 0 gives -5, so it is emitted
        // at the start.
        next = std::max(next, 0.0f);
        const float t = next / dist;
        float origin[3];
        Vec3Mad(start, t, path, origin);
        // Each child begins when the element passed its point: a quarter along the path of a 40 ms
        // window is 10 ms in.
        const int msecBegin = update->msecUpdateBegin + static_cast<int>(std::floor(static_cast<float>(span) * t));
        FX_SpawnChildAlong(system, update->effect, elemDef->effectEmitted.handle, origin, path, msecBegin);
        last = next;
        next = last + base + draw();
    }
    // Rounded and clamped: a residual a little over maxDistPerEmit would round to 256 and wrap to 0.
    const float residual = (dist - last) * 256.0f / maxDistPerEmit;
    // When the loop stopped at its limit, the distance left over is cut to 255 here, so a backlog
    // does not build up for later updates.
    elem->emitResidual = static_cast<uint8_t>(std::clamp(std::nearbyint(residual), 0.0f, 255.0f));
}

static void FX_UpdateAttachedEffect(FxSystem *system, FxUpdateElem *update, FxElem *elem, bool alive)
{
    // The handle may outlive its effect. If the lookup fails, a living element starts a new one
    // below and replaces the handle; a dying element moves an existing effect a last time but does
    // not start one.
    if (elem->attachedEffect) {
        if (FxEffect *attached = FX_EffectFromUniqueHandle(system, elem->attachedEffect)) {
            FX_LockEffect(attached);
            // Moves just the origin; the attached effect keeps the orientation it was started with
            // as far as this update goes.
            Vec3Copy(update->posWorld, attached->frameNow.origin);
            FX_UnlockEffect(attached);
            return;
        }
    }
    if (!alive)
        return;
    FxSpawnRequest request;
    FX_InitSpawnParams(&request, system->localClientNum, update->elemDef->effectAttached.handle,
                       update->msecUpdateBegin);
    FX_GetEffectQuatForRunMode(update->effect, &update->effect->frameNow, update->elemDef, &update->orient,
                               request.quat);
    Vec3Copy(update->posWorld, request.origin);
    request.groundEntNum = update->effect->groundEntNum;
    elem->attachedEffect = FX_QueueSpawnRequest(system, &request);
}

static void FX_SpawnDeathEffect(FxSystem *system, const FxUpdateElem *update, const FxElem *elem)
{
    const FxEffectDef *onDeath = update->elemDef->effectOnDeath.handle;
    if (!onDeath)
        return;
    const FxEffect *effect = update->effect;
    FxOrientation orient;
    // Computed here because update->orient is not filled in when FX_SetupUpdate returned Dies.
    FX_GetOrientation(update->elemDef, &effect->frameAtSpawn, &effect->frameNow, update->randomSeed, &orient);
    FxSpawnRequest request;
    FX_InitSpawnParams(&request, system->localClientNum, onDeath, update->msecUpdateBegin);
    FX_OrientationPosToWorld(&orient, elem->origin, request.origin);
    AxisToQuat(orient.axis, request.quat);
    // For a physics model the stored origin is what gives access to its body, not a position, so
    // the origin computed above is replaced by the body's.
    if (FX_IsPhysicsModelElem(update->elemDef)) {
        float bodyQuat[4];
        FX_GetElemPhysicsPose(elem->origin, request.origin, bodyQuat);
    }
    request.owner = effect->owner;
    FX_QueueSpawnRequest(system, &request);
}

// ---- The element update ----

enum class FxWindow { NotBorn, Dies, Empty, Run };

// Steps shared by every element update: seed, life, and the part of the window it lives in.
static FxWindow FX_SetupUpdate(FxUpdateElem *update, FxEffect *effect, const FxEffectDef *effectDef,
                               const FxElemDef *elemDef, int defIndex, int sequence, int msecElemBegin,
                               float windFraction, int msecUpdateBegin, int msecUpdateEnd)
{
    update->effect = effect;
    update->effectDef = effectDef;
    update->elemDef = elemDef;
    update->elemDefIndex = defIndex;
    update->sequence = sequence;
    // Derived from the effect's seed, the birth time and the sequence, so each update gets the
    // same random values again without storing them in the element. Changing any of the three
    // would change its life and its path halfway.
    update->randomSeed = static_cast<int>(FX_ElemRandomSeed(effect->randomSeed, msecElemBegin, sequence));
    update->msecElemBegin = msecElemBegin;
    const int life = FX_GetElemLifeSpan(update->randomSeed, windFraction, elemDef);
    update->msecLifeSpan = static_cast<float>(life);
    update->msecElemEnd = msecElemBegin + life;
    update->msecUpdateBegin = msecUpdateBegin;
    update->msecUpdateEnd = msecUpdateEnd;
    update->onGround = false;
    if (msecUpdateEnd < msecElemBegin)
        return FxWindow::NotBorn;
    // A life of 0 or less (files may say so) has nothing to run.
    if (life <= 0)
        return FxWindow::Dies;
    // Most elements end as soon as the window reaches their death. One that emits gets a last run
    // clipped to its end, so its path is filled up to there: born at 1000 with a life of 500, a
    // window of 1480 to 1530 becomes 1480 to 1500.
    if (msecUpdateEnd >= update->msecElemEnd) {
        if (!elemDef->effectEmitted.handle)
            return FxWindow::Dies;
        update->msecUpdateEnd = update->msecElemEnd;
        update->msecUpdateBegin = std::min(update->msecUpdateBegin, update->msecElemEnd);
    }
    // An element born inside the window starts at its birth, not at the window's start.
    update->msecUpdateBegin = std::max(update->msecUpdateBegin, msecElemBegin);
    // Nothing to run, for example when the element is born exactly at the window's end. Stopping
    // here also keeps zero-length steps out of the integration.
    if (update->msecUpdateBegin == update->msecUpdateEnd)
        return FxWindow::Empty;
    update->msecElapsed = static_cast<float>(update->msecUpdateEnd - msecElemBegin);
    update->normTimeUpdateEnd = update->msecElapsed / update->msecLifeSpan;
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, update->randomSeed, &update->orient);
    return FxWindow::Run;
}

static bool FX_ElemDefIndexValid(const FxEffectDef *effectDef, int defIndex)
{
    return defIndex < FX_EffectElemDefCount(effectDef);
}

// True keeps the element. On false the caller has to unlink and free it; this function does not
// touch the list.
bool FX_UpdateElement(FxSystem *system, FxEffect *effect, const FxEffectDef *effectDef, FxElem *elem,
                      int msecUpdateBegin, int msecUpdateEnd)
{
    if (!FX_ElemDefIndexValid(effectDef, elem->defIndex))
        return false;
    const FxElemDef *elemDef = &effectDef->elemDefs[elem->defIndex];
    FxUpdateElem update;
    update.atRestFraction = elem->atRestFraction;
    update.elemOrigin = elem->origin;
    update.elemBaseVel = elem->baseVel;
    const FxWindow window =
        FX_SetupUpdate(&update, effect, effectDef, elemDef, elem->defIndex, elem->sequence, elem->msecBegin,
                       fx_byteToFloat[elem->windFraction], msecUpdateBegin, msecUpdateEnd);
    if (window == FxWindow::NotBorn)
        return true;
    if (window == FxWindow::Empty)
        return update.msecUpdateBegin < update.msecElemEnd;
    // Stays false for FxWindow::Dies, which skips the movement and goes straight to the death
    // effect.
    bool keep = false;
    if (window == FxWindow::Run) {
        float originBefore[3];
        // Taken before the move, for the emission path and for the test below that the element has
        // stopped.
        Vec3Copy(elem->origin, originBefore);
        keep = FX_UpdateElementPosition(system, &update);
        if (elemDef->effectEmitted.handle) {
            FX_EmitAlongPath(system, &update, elem, originBefore);
            // The clipped last run of an emitter is over: it has emitted to its end and now dies.
            if (update.msecUpdateEnd == update.msecElemEnd)
                keep = false;
        }
        // Comes after the emitter's end is settled, so a dying element does not start a new
        // attached effect.
        if (elemDef->effectAttached.handle)
            FX_UpdateAttachedEffect(system, &update, elem, keep);
        // True in the window that contains the birth, as the setup moved the start there; later
        // windows start later, so the sound plays once.
        if (update.msecUpdateBegin == update.msecElemBegin && elemDef->spawnSound)
            FX_QueueSoundAction(system, elemDef->spawnSound, update.posWorld);
        if (keep) {
            // An element whose stored origin did not change is marked at rest. A colliding one
            // must also be on the ground, or it would be frozen for good at a moment when it
            // merely hangs in the air.
            if (update.atRestFraction == 255 && !memcmp(originBefore, elem->origin, sizeof(originBefore)) &&
                (!(elemDef->flags & FX_ELEM_USE_COLLISION) || update.onGround))
                update.atRestFraction =
                    FX_AtRestFraction(update.msecUpdateEnd, update.msecElemBegin, update.msecLifeSpan);
            elem->atRestFraction = static_cast<uint8_t>(update.atRestFraction);
            return true;
        }
    }
    FX_SpawnDeathEffect(system, &update, elem);
    return false;
}

// Ages an element that is not drawn: it checks the lifetime and leaves position and velocity
// alone. It starts no sound and no child effect, so an element that ends while culled has no death
// effect.
bool FX_UpdateElementCulled(FxEffect *effect, FxElem *elem, const FxEffectDef *effectDef, int msecUpdateBegin,
                            int msecUpdateEnd)
{
    if (!FX_ElemDefIndexValid(effectDef, elem->defIndex))
        return false;
    FxUpdateElem update;
    update.atRestFraction = elem->atRestFraction;
    update.elemOrigin = elem->origin;
    update.elemBaseVel = elem->baseVel;
    switch (FX_SetupUpdate(&update, effect, effectDef, &effectDef->elemDefs[elem->defIndex], elem->defIndex,
                           elem->sequence, elem->msecBegin, fx_byteToFloat[elem->windFraction], msecUpdateBegin,
                           msecUpdateEnd)) {
    case FxWindow::NotBorn:
        return true;
    case FxWindow::Dies:
        return false;
    default:
        // A carried emitter ends at its death time; the rest keeps its rest fraction.
        return update.msecUpdateEnd < update.msecElemEnd;
    }
}

// The list was changed under the walk: print what it holds.
static void FX_ReportBrokenElemList(FxSystem *system, const FxEffect *effect, int elemClass, int pass,
                                    int msecUpdateBegin, int msecUpdateEnd)
{
    const FxEffectDef *def = effect->def;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "---- EFFECT ABOUT TO ASSERT ----\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "effect '%s' spawned at %i pass %i\n", def->name, effect->msecBegin, pass);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "looping from %i to %i, first existing is %i\n", effect->msecBegin,
               effect->msecBegin + def->msecLoopingLife, effect->msecBegin);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "update period is from %d to %d (%d ms)\n", msecUpdateBegin, msecUpdateEnd,
               msecUpdateEnd - msecUpdateBegin);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "here's the active elem list:\n");
    int shown = 0;
    // The count limit ends the walk even if the broken list loops back on itself.
    for (uint16_t h = effect->firstElemHandle[elemClass]; h != FX_HANDLE_NONE && shown < FX_ELEM_LIMIT; ++shown) {
        const FxElem *elem = FX_ElemFromHandle(system, h);
        // Uses the fixed part of the life span, so the printed death time leaves out the random
        // part.
        const int life = FX_ElemDefIndexValid(def, elem->defIndex) ? def->elemDefs[elem->defIndex].lifeSpanMsec.base : 0;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "  elem %i def %i seq %i spawn %i die %i\n", h, elem->defIndex,
                   elem->sequence, elem->msecBegin, elem->msecBegin + life);
        h = elem->nextElemHandleInEffect;
    }
    ASSERT_MSG(false, "Big bad effects assert.  Include assert log.");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "this would have happened.\n");
}

// Updates the list from firstHandle up to stopHandle, which is left out, and frees the elements
// that ended. Returns how many were kept over all passes.
int FX_UpdateEffectElems(FxSystem *system, FxEffect *effect, const FxEffectDef *effectDef, int msecUpdateBegin,
                         int msecUpdateEnd, uint16_t firstHandle, uint16_t stopHandle, int elemClass, bool culled)
{
    int kept = 0;
    uint16_t first = firstHandle;
    uint16_t stop = stopHandle;
    for (int pass = 0;; ++pass) {
        for (uint16_t handle = first; handle != stop;) {
            if (handle == FX_HANDLE_NONE) {
                FX_ReportBrokenElemList(system, effect, elemClass, pass, msecUpdateBegin, msecUpdateEnd);
                break;
            }
            FxElem *elem = FX_ElemFromHandle(system, handle);
            // Read before the update, since the element may be freed and its link is then no
            // longer valid.
            const uint16_t next = elem->nextElemHandleInEffect;
            const bool keep = culled ? FX_UpdateElementCulled(effect, elem, effectDef, msecUpdateBegin, msecUpdateEnd)
                                     : FX_UpdateElement(system, effect, effectDef, elem, msecUpdateBegin, msecUpdateEnd);
            if (keep) {
                ++kept;
            } else {
                // Keeps first on a live element, because it is compared with the list head below
                // and becomes the stop of the next pass.
                if (handle == first)
                    first = next;
                FX_FreeElem(system, handle, effect, effectDef, elemClass);
            }
            handle = next;
        }
        // Elements ahead of first, such as ones added at the head during the walk, get a pass of
        // their own. If D was put before C, B, A while these were walked, the next pass runs from
        // D up to C; if C was freed, first is B and the pass stops there. It ends when the head is
        // the element last started from.
        const uint16_t head = effect->firstElemHandle[elemClass];
        if (head == first)
            return kept;
        stop = first;
        first = head;
    }
}

// ---- Trails ----

bool FX_UpdateTrailElement(FxSystem *system, FxEffect *effect, const FxEffectDef *effectDef, FxTrail *trail,
                           FxTrailElem *trailElem, int msecUpdateBegin, int msecUpdateEnd)
{
    if (!FX_ElemDefIndexValid(effectDef, trail->defIndex))
        return false;
    const FxElemDef *elemDef = &effectDef->elemDefs[trail->defIndex];
    // A trail element stores just the vertical base velocity, as an integer in thousandths: 1500
    // stands for 1.5. x and y start from zero at each update.
    float baseVel[3] = {0.0f, 0.0f, static_cast<float>(trailElem->baseVelZ) * 0.001f};
    FxUpdateElem update;
    // Not 255, so with FX_ELEM_USE_COLLISION the position step treats the element as resting and
    // does not trace it.
    update.atRestFraction = 0;
    update.elemOrigin = trailElem->origin;
    update.elemBaseVel = baseVel;
    switch (FX_SetupUpdate(&update, effect, effectDef, elemDef, trail->defIndex, trailElem->sequence,
                           trailElem->msecBegin, 0.0f, msecUpdateBegin, msecUpdateEnd)) {
    case FxWindow::NotBorn:
        return true;
    case FxWindow::Dies:
        return false;
    case FxWindow::Empty:
        return update.msecUpdateBegin < update.msecElemEnd;
    case FxWindow::Run:
        break;
    }
    const bool keep = FX_UpdateElementPosition(system, &update);
    const float z = std::trunc(baseVel[2] * 999.99994f);
    // Clamped before the cast, as a value outside the 16-bit range would not convert properly; a
    // value that is not finite becomes 0.
    trailElem->baseVelZ = static_cast<int16_t>(std::isfinite(z) ? std::clamp(z, -32768.0f, 32767.0f) : 0.0f);
    return keep;
}

bool FX_UpdateTrail(uint16_t startHandle, FxEffect *effect, FxSystem *system, const FxEffectDef *effectDef,
                    FxTrail *trail, int msecUpdateBegin, int msecUpdateEnd, uint16_t stopHandle,
                    const FxSpatialFrame *frameNow)
{
    bool freed = false;
    // True until a living element is met. After that, dead elements are left in the list, so a
    // trail is shortened from its oldest end and does not break in the middle.
    bool allDead = true;
    uint16_t lastDead = FX_HANDLE_NONE;
    uint16_t handle = startHandle == FX_HANDLE_NONE ? trail->firstElemHandle : startHandle;
    // Stops at the end of the list as well as at stopHandle, and the step limit ends the walk if
    // the links form a loop.
    for (int steps = 0; handle != stopHandle && handle != FX_HANDLE_NONE && steps < FX_TRAIL_ELEM_LIMIT; ++steps) {
        FxTrailElem *trailElem = FX_TrailElemFromHandle(system, handle);
        const uint16_t next = trailElem->nextTrailElemHandle;
        const bool keep =
            FX_UpdateTrailElement(system, effect, effectDef, trail, trailElem, msecUpdateBegin, msecUpdateEnd);
        // A dead run at the old end is freed up to its last element, which the geometry fades to.
        if (allDead && lastDead != FX_HANDLE_NONE && trail->firstElemHandle == lastDead) {
            FX_FreeTrailElem(system, lastDead, effect, trail);
            freed = true;
        }
        if (keep) {
            allDead = false;
            lastDead = FX_HANDLE_NONE;
        } else if (allDead) {
            // Not freed yet: that happens when the walk reaches the next element, or after the
            // loop if this is the trail's last one. If the walk stops at stopHandle first, it
            // stays until a later update.
            lastDead = handle;
        }
        handle = next;
    }
    // The whole trail has died, so no next element came to release this last one.
    if (allDead && lastDead != FX_HANDLE_NONE && lastDead == trail->lastElemHandle &&
        trail->firstElemHandle == lastDead) {
        FX_FreeTrailElem(system, lastDead, effect, trail);
        freed = true;
    }
    // While the effect still has looping elements to spawn, the newest element is held at the
    // effect's current spawn point and travelled distance, so the trail stays joined to the moving
    // effect.
    if (trail->lastElemHandle != FX_HANDLE_NONE && !allDead &&
        (effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS) &&
        FX_ElemDefIndexValid(effectDef, trail->defIndex)) {
        FxTrailElem *newest = FX_TrailElemFromHandle(system, trail->lastElemHandle);
        newest->spawnDist = effect->distanceTraveled;
        // The same seed as at the element's birth, so a random spawn offset comes out the same and
        // the trail's end does not jitter.
        const int seed = static_cast<int>(FX_ElemRandomSeed(effect->randomSeed, newest->msecBegin, newest->sequence));
        float basis[2][3];
        FX_GetSpawnPointWorld(frameNow, &effectDef->elemDefs[trail->defIndex], seed, newest->origin, basis);
    }
    return freed;
}
