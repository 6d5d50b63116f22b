/*
 * Moves an actor's capsule for one time step: it finds the ground, turns the animation's
 * displacement into a velocity, slides along what it hits and tries a step up when blocked. Each
 * step begins by clearing the shared g_apl and the hit and touch records; the ground trace then
 * fills g_apl for the move that follows, so the order is fixed and steps cannot nest. Traces go to
 * the GJK collision, which needs a context around the step, or to the plain capsule trace.
 * Footstep and foliage noise is made by a separate call that reads the same physics record.
 */
#include "game/actor_physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_movers.h"
#include "game/actor.h"
#include "game/actor_events.h"
#include "game/g_avoid.h"
#include "game/g_enthandle.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "physics/phys_colgeom_visitor.h"
#include "qcommon/cm_brush_point.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

namespace {

enum : int {
    FOOTSTEP_INTERVAL = 500,
    MAX_CLIP_PLANES = 5,
    MAX_BUMPS = 4,
    FOLIAGE_CONTENTS = 2,
    FOLIAGE_EVENT = 1,
};

constexpr float GROUND_LIFT = 0.25f;
constexpr float MIN_WALK_NORMAL = 0.3f;
// Removes slightly more than the part of a velocity that runs into a plane, so the result points a
// little away from the surface.
constexpr float OVERBOUNCE = 1.001f;
constexpr float STEP_SIZE = 18.0f;
constexpr float SMALL_STEP_SIZE = 10.0f;
constexpr float LEAVE_GROUND_SPEED = 10.0f;
// For unit normals this is an angle of about 8 degrees.
constexpr float SAME_PLANE_DOT = 0.99f;
// A velocity leaving a plane more slowly than this still counts as running into it.
constexpr float CLIP_DOT = 0.1f;
constexpr float STEP_CLEARED_HEIGHT = 0.1f;
constexpr float DOG_HEAD_RADIUS = 27.0f;
constexpr float DOG_HEAD_AHEAD = 40.0f;
constexpr float DOG_HEAD_HEIGHT = 50.0f;
constexpr float DOG_HEAD_QUERY = 60.0f;

// The step in progress: zeroed at the start of every step, saved and restored with the record
// around the trial step.
struct actor_physics_local_t {
    float fFrameTime;
    // Can be set without bGroundPlane: an actor held in solid counts as walking although no plane
    // was found.
    int32_t bWalking;
    int32_t bGroundPlane;
    TraceResults groundTrace;
    // Starts as the actor's own mask and may lose the player clip bit for the rest of the step.
    uint32_t iStepClipMask;
    float fStepSize;
    uint8_t reserved[128 - 80];
};
static_assert(sizeof(actor_physics_local_t) == 128);

actor_physics_local_t g_apl;
bool s_aplRegistered;

bool Actor_UsesGjk()
{
    // While the dvar pointer is null the answer is no and the capsule trace is used.
    return phys_ai_collision_mode && Dvar_GetInt(phys_ai_collision_mode) == 1;
}

void Actor_EndPoint(const vec3_t start, const vec3_t end, float fraction, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + (end[i] - start[i]) * fraction;
}

void Actor_TraceCapsule(TraceResults *trace, const vec3_t start, const vec3_t end, const actor_physics_t *phys,
                        uint32_t mask)
{
    if (Actor_UsesGjk()) {
        // Actor_WithCollisionContext sets this for the length of its step and nulls it afterwards,
        // so in this mode a trace has to run inside such a step.
        ASSERT(phys->pGjkContext);
        GjkCollision_Trace(phys->pGjkContext, trace, start, end, phys->vMins, phys->vMaxs, phys->iEntNum,
                           static_cast<int>(mask));
        return;
    }
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(trace, start, phys->vMins, phys->vMaxs, end, phys->iEntNum, static_cast<int>(mask), &params);
}

void Actor_GroundProbe(actor_physics_t *phys, const vec3_t start, const vec3_t end, float *sweepFraction)
{
    *sweepFraction = 1.0f;
    if (Actor_UsesGjk()) {
        ASSERT(phys->pGjkContext);
        GjkCollision_GroundTrace(phys->pGjkContext, &g_apl.groundTrace, start, end, phys->vMins, phys->vMaxs,
                                 phys->iEntNum, static_cast<int>(g_apl.iStepClipMask), sweepFraction);
        return;
    }
    // With the capsule trace the sweep fraction is simply the trace's own; the GJK probe fills it
    // separately.
    Actor_TraceCapsule(&g_apl.groundTrace, start, end, phys, g_apl.iStepClipMask);
    *sweepFraction = g_apl.groundTrace.fraction;
}

// The first hit wins: later calls return until iHitEntnum is ENTITYNUM_NONE again, which the start
// of a step and the trial step see to. Position and normal are stored for x and y alone, and a
// null normal is stored as zero.
void Actor_RecordHit(actor_physics_t *phys, int entnum, const float *normal, bool stuck)
{
    if (phys->iHitEntnum != ENTITYNUM_NONE)
        return;
    phys->iHitEntnum = entnum;
    phys->vHitPos[0] = phys->vOrigin[0];
    phys->vHitPos[1] = phys->vOrigin[1];
    phys->vHitNormal[0] = normal ? normal[0] : 0.0f;
    phys->vHitNormal[1] = normal ? normal[1] : 0.0f;
    phys->bHitStuck = stuck ? 1 : 0;
}

// Passing true keeps the plane of a slope too steep to walk on, so the air move still clips
// against it; bWalking is cleared either way.
void Actor_LeaveGround(actor_physics_t *phys, bool groundPlane)
{
    phys->wGroundEntNum = ENTITYNUM_NONE;
    g_apl.bGroundPlane = groundPlane ? 1 : 0;
    g_apl.bWalking = 0;
}

void Actor_GroundTrace(actor_physics_t *phys)
{
    const bool groundMoves = G_EntNumHasEFlag2Bit31(phys->wGroundEntNum, level.num_entities);
    // An actor that stands and does not rise is probed a full step down, which keeps it on stairs
    // and downward slopes. In the air the reach is 0.25, so a floor further below does not catch
    // it early. With origin z 100 and step size 18 the probe runs from 100.25 to 82.
    const float depth = (groundMoves || (phys->vVelocity[2] <= 0.0f && phys->wGroundEntNum != ENTITYNUM_NONE))
                            ? g_apl.fStepSize
                            : GROUND_LIFT;
    vec3_t start;
    vec3_t end;
    Vec3Copy(phys->vOrigin, start);
    start[2] += GROUND_LIFT;
    Vec3Copy(phys->vOrigin, end);
    end[2] -= depth;
    float sweep;
    Actor_GroundProbe(phys, start, end, &sweep);
    // A reference, so each new probe below refreshes what the tests read.
    TraceResults &trace = g_apl.groundTrace;
    if (trace.startsolid) {
        // An actor inside a player clip records the touch and then loses that bit from the step
        // mask, so the later traces of this step pass through the clip as well.
        if (trace.contents & ACTOR_CLIP_PLAYER_CLIP) {
            Actor_AddTouchEnt(phys, Trace_GetEntityHitId(&trace));
            g_apl.iStepClipMask &= ~ACTOR_CLIP_PLAYER_CLIP;
            Actor_GroundProbe(phys, start, end, &sweep);
        }
        // The lift itself may have put the capsule into a low ceiling, so the probe is tried once
        // more from the unlifted origin.
        if (trace.startsolid) {
            Vec3Copy(phys->vOrigin, start);
            Actor_GroundProbe(phys, start, end, &sweep);
        }
        // Still solid: the entity that holds the actor becomes its ground, without a plane. The
        // startsolid left in groundTrace is what lets the slide move report the actor as stuck.
        if (trace.startsolid) {
            phys->wGroundEntNum = Trace_GetEntityHitId(&trace);
            g_apl.bGroundPlane = 0;
            g_apl.bWalking = 1;
            return;
        }
    }
    if (trace.fraction == 1.0f) {
        Actor_LeaveGround(phys, false);
        return;
    }
    // The dot product is the speed away from the surface. Walking up a slope runs along the plane
    // and gives about 0, while a jump at 200 from a flat floor gives 200 and leaves the ground.
    // Ground with the entity flag is exempt.
    if (phys->vVelocity[2] > 0.0f && Vec3Dot(phys->vVelocity, trace.normal) > LEAVE_GROUND_SPEED && !groundMoves) {
        Actor_LeaveGround(phys, false);
        return;
    }
    if (!trace.walkable) {
        Actor_LeaveGround(phys, true);
        if (trace.normal[0] != 0.0f || trace.normal[1] != 0.0f)
            Actor_RecordHit(phys, Trace_GetEntityHitId(&trace), trace.normal, false);
        return;
    }
    // The height at which the sweep stopped: from 100.25 to 82 with a sweep of 0.5 it is 91.125.
    const float groundZ = start[2] + (end[2] - start[2]) * sweep;
    const bool pullsDown = phys->ePhysicsType == AIPHYS_ZONLY || phys->ePhysicsType == AIPHYS_MOVE_TO_POINT;
    // Other modes are moved only when they are above the ground; these two also take a ground
    // height that lies slightly above the origin.
    if (phys->vOrigin[2] > groundZ || pullsDown)
        phys->vOrigin[2] = groundZ;
    g_apl.bGroundPlane = 1;
    g_apl.bWalking = 1;
    phys->wGroundEntNum = Trace_GetEntityHitId(&trace);
    Actor_AddTouchEnt(phys, phys->wGroundEntNum);
}

// Runs the whole slide in the GJK library. The input carries the physics record so that OnContact
// can note hits and touches during the move. SLIDEMOVE_STUCK is not among the results, so the
// callers' stuck branches serve the traced slide.
int Actor_SlideMoveGjk(actor_physics_t *phys, bool gravity)
{
    ASSERT(phys->pGjkContext);
    ai_gjk_slide_move_input_t input;
    input.origin = phys->vOrigin;
    input.velocity = phys->vVelocity;
    input.gravity = static_cast<int>(phys->fGravity);
    input.applyGravity = gravity;
    input.mins = phys->vMins;
    input.maxs = phys->vMaxs;
    input.contentMask = static_cast<int>(g_apl.iStepClipMask);
    input.passEntityNum = phys->iEntNum;
    input.frameTime = g_apl.fFrameTime;
    input.physics = phys;
    gjk_slide_move_result_t result;
    const int clipped = GjkCollision_SlideMove(phys->pGjkContext, &input, &result);
    Vec3Copy(result.origin, phys->vOrigin);
    Vec3Copy(result.velocity, phys->vVelocity);
    phys->bHitStuck = 0;
    return clipped ? SLIDEMOVE_CLIPPED : SLIDEMOVE_COMPLETE;
}

// The surfaces one slide has to respect. Entry i of walkable belongs to entry i of normals, and
// the slide stops before count could pass MAX_CLIP_PLANES.
struct clip_planes_t {
    vec3_t normals[MAX_CLIP_PLANES];
    bool walkable[MAX_CLIP_PLANES];
    int count;
};

// The planes the velocity meets; false when it must stop dead.
bool Actor_ClipAgainstPlanes(actor_physics_t *phys, const clip_planes_t &planes, vec3_t endVelocity, int hitEnt)
{
    // Deals with the first plane the velocity runs into and then returns. The end velocity gets
    // the same clips, so that the speed kept after a fall agrees with the path taken.
    for (int i = 0; i < planes.count; ++i) {
        if (Vec3Dot(phys->vVelocity, planes.normals[i]) >= CLIP_DOT)
            continue;
        vec3_t clipped;
        vec3_t endClipped;
        Actor_ClipVelocity(planes.normals[i], phys->vVelocity, clipped, planes.walkable[i], OVERBOUNCE);
        Actor_ClipVelocity(planes.normals[i], endVelocity, endClipped, planes.walkable[i], OVERBOUNCE);
        // Clipping against one plane can push the velocity into another, so the result is clipped
        // against each other plane it now meets.
        for (int j = 0; j < planes.count; ++j) {
            if (j == i || Vec3Dot(clipped, planes.normals[j]) >= CLIP_DOT)
                continue;
            Actor_ClipVelocity(planes.normals[j], clipped, clipped, planes.walkable[j], OVERBOUNCE);
            Actor_ClipVelocity(planes.normals[j], endClipped, endClipped, planes.walkable[j], OVERBOUNCE);
            if (Vec3Dot(clipped, planes.normals[i]) >= 0.0f)
                continue;
            // Both planes push against each other, so only motion along their common edge is left.
            // With steep planes (1,0,0) and (-0.8,0.6,0), velocity (-100,-50,-20) still runs into
            // the first after both clips; the edge is (0,0,1) and (0,0,-20) remains.
            vec3_t crease;
            Vec3Cross(planes.normals[i], planes.normals[j], crease);
            Vec3Normalize(crease);
            Vec3Scale(crease, Vec3Dot(crease, phys->vVelocity), clipped);
            Vec3Scale(crease, Vec3Dot(crease, endVelocity), endClipped);
            for (int k = 0; k < planes.count; ++k) {
                // A third plane blocks the edge too, so the actor is in a corner with no way out
                // and the slide ends.
                if (k != i && k != j && Vec3Dot(clipped, planes.normals[k]) < CLIP_DOT) {
                    Vec3Clear(phys->vVelocity);
                    return false;
                }
            }
        }
        // With no blocking hit on record yet, the horizontal change in velocity serves as the
        // normal. It points the way the actor was pushed but need not have length 1.
        if (phys->iHitEntnum == ENTITYNUM_NONE) {
            const float delta[2] = {clipped[0] - phys->vVelocity[0], clipped[1] - phys->vVelocity[1]};
            Actor_RecordHit(phys, hitEnt, delta, false);
        }
        Vec3Copy(clipped, phys->vVelocity);
        Vec3Copy(endClipped, endVelocity);
        return true;
    }
    return true;
}

int Actor_SlideMoveTraced(actor_physics_t *phys, bool gravity, bool skipGroundClip)
{
    vec3_t endVelocity;
    Vec3Copy(phys->vVelocity, endVelocity);
    // The move uses the mean of the speeds at the start and end of the step, while endVelocity
    // keeps the full fall. At rest with gravity 800 and 0.05 s, the end speed is -40 and the move
    // runs at -20, which is 1 unit down.
    if (gravity) {
        endVelocity[2] -= phys->fGravity * g_apl.fFrameTime;
        phys->vVelocity[2] = (phys->vVelocity[2] + endVelocity[2]) * 0.5f;
        if (!skipGroundClip && g_apl.bGroundPlane)
            Actor_ClipVelocity(g_apl.groundTrace.normal, phys->vVelocity, phys->vVelocity, g_apl.groundTrace.walkable,
                               OVERBOUNCE);
    }
    clip_planes_t planes = {};
    // The ground goes in first, so that a clip against a wall cannot turn the velocity down into
    // the floor.
    if (g_apl.bGroundPlane) {
        Vec3Copy(g_apl.groundTrace.normal, planes.normals[planes.count]);
        planes.walkable[planes.count++] = g_apl.groundTrace.walkable;
    }
    // The starting direction acts as a plane as well, which keeps later clips from turning the
    // actor back against its own motion.
    Vec3NormalizeTo(phys->vVelocity, planes.normals[planes.count]);
    planes.walkable[planes.count++] = phys->vVelocity[2] > 0.7f;
    float timeLeft = g_apl.fFrameTime;
    int bump = 0;
    for (; bump < MAX_BUMPS; ++bump) {
        vec3_t end;
        Vec3Mad(phys->vOrigin, timeLeft, phys->vVelocity, end);
        TraceResults trace;
        Actor_TraceCapsule(&trace, phys->vOrigin, end, phys, g_apl.iStepClipMask);
        const int hitEnt = Trace_GetEntityHitId(&trace);
        if (trace.fraction > 0.0f) {
            vec3_t start;
            Vec3Copy(phys->vOrigin, start);
            Actor_EndPoint(start, end, trace.fraction, phys->vOrigin);
        }
        // Leaving before the increment keeps bump at the number of blocked traces, which decides
        // the return value below.
        if (trace.fraction == 1.0f)
            break;
        // No room to move at all. Stuck is reported only if this is the first trace and the ground
        // probe was solid too; otherwise it is a clipped move with a stuck hit. The vertical speed
        // is dropped in both cases.
        if (trace.fraction == 0.0f && trace.startsolid) {
            phys->vVelocity[2] = 0.0f;
            if (!bump && g_apl.groundTrace.startsolid)
                return SLIDEMOVE_STUCK;
            Actor_RecordHit(phys, hitEnt, nullptr, true);
            return SLIDEMOVE_CLIPPED;
        }
        phys->bHitSomething = 1;
        if (!trace.walkable && (trace.normal[0] != 0.0f || trace.normal[1] != 0.0f))
            Actor_RecordHit(phys, hitEnt, trace.normal, false);
        Actor_AddTouchEnt(phys, hitEnt);
        // With 0.05 s left and a hit at fraction 0.4, the next trace has 0.03 s to use.
        timeLeft -= timeLeft * trace.fraction;
        if (planes.count >= MAX_CLIP_PLANES) {
            Vec3Clear(phys->vVelocity);
            return SLIDEMOVE_CLIPPED;
        }
        bool samePlane = false;
        for (int i = 0; i < planes.count; ++i) {
            if (Vec3Dot(trace.normal, planes.normals[i]) > SAME_PLANE_DOT) {
                samePlane = true;
                break;
            }
        }
        // The surface was already clipped against, yet the trace met it again, usually through
        // rounding. Adding its normal nudges the velocity one unit per second outward and uses up
        // a bump instead of storing the plane twice.
        if (samePlane) {
            if (trace.fraction == 0.0f)
                Actor_RecordHit(phys, hitEnt, trace.normal, false);
            Vec3Add(phys->vVelocity, trace.normal, phys->vVelocity);
            continue;
        }
        Vec3Copy(trace.normal, planes.normals[planes.count]);
        planes.walkable[planes.count++] = trace.walkable;
        if (!Actor_ClipAgainstPlanes(phys, planes, endVelocity, hitEnt))
            return SLIDEMOVE_CLIPPED;
    }
    // Without this the actor would keep the mean speed and lose half of the step's gravity. The
    // early returns above skip it.
    if (gravity)
        Vec3Copy(endVelocity, phys->vVelocity);
    return bump ? SLIDEMOVE_CLIPPED : SLIDEMOVE_COMPLETE;
}

// skipGroundClip has an effect only in the traced slide; the GJK slide does not receive it.
int Actor_SlideMove(actor_physics_t *phys, bool gravity, bool skipGroundClip)
{
    return Actor_UsesGjk() ? Actor_SlideMoveGjk(phys, gravity) : Actor_SlideMoveTraced(phys, gravity, skipGroundClip);
}

// Both records have to be restored together: a trial slide changes position, velocity and hits in
// one and the ground flag in the other.
struct actor_step_save_t {
    actor_physics_t phys;
    actor_physics_local_t local;
};

void Actor_RestoreStep(actor_physics_t *phys, const actor_step_save_t &saved)
{
    *phys = saved.phys;
    g_apl = saved.local;
}

bool Actor_TraceHitsWalkable(const actor_physics_t *phys, const vec3_t start, float down)
{
    vec3_t end;
    Vec3Copy(start, end);
    end[2] -= down;
    TraceResults trace;
    Actor_TraceCapsule(&trace, start, end, phys, g_apl.iStepClipMask);
    return trace.fraction < 1.0f && trace.walkable;
}

// Steps 6.5 to 6.7: the stepped move lands, or is undone.
int Actor_LandStep(actor_physics_t *phys, const actor_step_save_t &saved, const vec3_t startOrigin, float stepHeight)
{
    // Goes down by the height really climbed, which a low ceiling may have made less than the step
    // size.
    vec3_t down;
    Vec3Copy(phys->vOrigin, down);
    down[2] -= stepHeight;
    TraceResults trace;
    Actor_TraceCapsule(&trace, phys->vOrigin, down, phys, g_apl.iStepClipMask);
    if (!trace.startsolid) {
        vec3_t from;
        Vec3Copy(phys->vOrigin, from);
        Actor_EndPoint(from, down, trace.fraction, phys->vOrigin);
    }
    if (trace.fraction < 1.0f) {
        // The step would end on a surface too steep to stand on, so the plain slide's result comes
        // back.
        if (trace.normal[2] < MIN_WALK_NORMAL) {
            Actor_RestoreStep(phys, saved);
            return 1;
        }
        Actor_ClipVelocity(trace.normal, phys->vVelocity, phys->vVelocity, trace.walkable, OVERBOUNCE);
    }
    // Ending higher than both the start and the plain slide means the obstacle was climbed, so it
    // no longer counts as blocking. From z 0, landing at 8 clears the hit and landing at 0.05
    // keeps it.
    if (phys->vOrigin[2] > std::max(startOrigin[2], saved.phys.vOrigin[2]) + STEP_CLEARED_HEIGHT)
        phys->iHitEntnum = ENTITYNUM_NONE;
    return 1;
}

// Slides once and, if blocked, again from step height, keeping the better of the two. The result
// is 0 only when the actor cannot move out of solid; a step that was undone still returns 1.
int Actor_StepSlideMove(actor_physics_t *phys, bool gravity, bool skipGroundClip)
{
    vec3_t startOrigin;
    vec3_t startVelocity;
    Vec3Copy(phys->vOrigin, startOrigin);
    Vec3Copy(phys->vVelocity, startVelocity);
    const int result = Actor_SlideMove(phys, gravity, skipGroundClip);
    if (result == SLIDEMOVE_COMPLETE)
        return 1;
    if (result == SLIDEMOVE_STUCK)
        return 0;
    ASSERT_MSG(result == SLIDEMOVE_CLIPPED, "(moveResult == SLIDEMOVE_CLIPPED)");
    // A rising actor that is not walking may step only with walkable ground close below its start,
    // so a jump against a ledge gains no extra height.
    if (phys->vVelocity[2] > 0.0f && !g_apl.bWalking && !Actor_TraceHitsWalkable(phys, startOrigin, g_apl.fStepSize))
        return 1;
    vec3_t up;
    Vec3Copy(startOrigin, up);
    up[2] += g_apl.fStepSize;
    TraceResults trace;
    Actor_TraceCapsule(&trace, startOrigin, up, phys, g_apl.iStepClipMask);
    if (trace.allsolid)
        return trace.fraction == 0.0f ? 0 : 1;
    // Has to be taken after the first slide and before the resets below, since the slide's result
    // is the fallback.
    const actor_step_save_t saved = {*phys, g_apl};
    phys->iHitEntnum = ENTITYNUM_NONE;
    // The raised capsule has left the ground, so the trial slide must not clip against the old
    // plane.
    g_apl.bGroundPlane = 0;
    // A ceiling that stops the upward trace halfway turns a step of 18 into one of 9.
    const float stepHeight = g_apl.fStepSize * trace.fraction;
    Vec3Copy(startOrigin, phys->vOrigin);
    phys->vOrigin[2] += stepHeight;
    Vec3Copy(startVelocity, phys->vVelocity);
    if (Actor_SlideMove(phys, gravity, skipGroundClip) == SLIDEMOVE_STUCK) {
        Actor_RestoreStep(phys, saved);
        return 1;
    }
    // The point an unblocked move would reach; the result nearer to it horizontally is kept. With
    // 10 units wanted, a slide that stops at 2 scores 64 and a step that gets to 9 scores 1, so
    // the step stays. A tie goes to the step.
    vec3_t target;
    Vec3Mad(startOrigin, g_apl.fFrameTime, startVelocity, target);
    const float steppedDistSq = (phys->vOrigin[0] - target[0]) * (phys->vOrigin[0] - target[0]) +
                                (phys->vOrigin[1] - target[1]) * (phys->vOrigin[1] - target[1]);
    const float slidDistSq = (saved.phys.vOrigin[0] - target[0]) * (saved.phys.vOrigin[0] - target[0]) +
                             (saved.phys.vOrigin[1] - target[1]) * (saved.phys.vOrigin[1] - target[1]);
    if (steppedDistSq > slidDistSq) {
        Actor_RestoreStep(phys, saved);
        return 1;
    }
    return Actor_LandStep(phys, saved, startOrigin, stepHeight);
}

// A displacement of 5 units over 0.05 s becomes 100 units per second. The animation's vertical
// part is dropped, and the assert on iMsec guards the division.
void Actor_SetWishVelocity(actor_physics_t *phys)
{
    phys->vVelocity[0] = phys->prevanimdelta[0] / g_apl.fFrameTime;
    phys->vVelocity[1] = phys->prevanimdelta[1] / g_apl.fFrameTime;
    phys->vVelocity[2] = 0.0f;
}

int Actor_WalkMove(actor_physics_t *phys)
{
    Actor_SetWishVelocity(phys);
    vec3_t wish;
    Vec3Copy(phys->vVelocity, wish);
    const float wishSpeed = std::sqrt(wish[0] * wish[0] + wish[1] * wish[1]);
    const float *n = g_apl.groundTrace.normal;
    // Tilts the motion onto the slope without changing its heading. On normal (-0.6,0,0.8),
    // velocity (100,0,0) becomes (80,0,60).
    if (g_apl.groundTrace.walkable) {
        const float vx = phys->vVelocity[0];
        const float vy = phys->vVelocity[1];
        phys->vVelocity[2] = -(vx * n[0] + vy * n[1]);
        phys->vVelocity[0] = vx * n[2];
        phys->vVelocity[1] = vy * n[2];
    } else {
        Actor_ClipVelocity(n, phys->vVelocity, phys->vVelocity, false, OVERBOUNCE);
    }
    // Gives back the speed the tilt took: going across that slope, (0,100,0) shrinks to (0,80,0)
    // and is scaled up to 100 again. A velocity that no longer points along the wish is left as it
    // is.
    if (phys->vVelocity[0] * wish[0] + phys->vVelocity[1] * wish[1] > 0.0f) {
        const float length = Vec3Length(phys->vVelocity);
        if (length > 0.0f)
            Vec3Scale(phys->vVelocity, wishSpeed / length, phys->vVelocity);
    }
    if (phys->vVelocity[0] == 0.0f && phys->vVelocity[1] == 0.0f && g_apl.bGroundPlane)
        return 1;
    // Walking needs no gravity, because the ground trace has already set the actor down on the
    // floor.
    return Actor_StepSlideMove(phys, false, false);
}

int Actor_AirMove(actor_physics_t *phys)
{
    if (g_apl.bGroundPlane)
        Actor_ClipVelocity(g_apl.groundTrace.normal, phys->vVelocity, phys->vVelocity, g_apl.groundTrace.walkable,
                           OVERBOUNCE);
    return Actor_StepSlideMove(phys, true, false);
}

// Clears what a move accumulates. A hit left over from the last step would block Actor_RecordHit,
// and bOnGround stays 0 for the modes that skip the ground record.
void Actor_BeginStep(actor_physics_t *phys)
{
    ASSERT_MSG(phys->iMsec > 0, "(pPhys->iMsec > 0)");
    phys->iHitEntnum = ENTITYNUM_NONE;
    phys->iTouchEntCount = 0;
    phys->bHitSomething = 0;
    std::memset(&g_apl, 0, sizeof(g_apl));
    g_apl.iStepClipMask = phys->iClipMask;
    g_apl.fFrameTime = static_cast<float>(phys->iMsec) * 0.001f;
    g_apl.fStepSize = phys->bSmallStep ? SMALL_STEP_SIZE : STEP_SIZE;
    phys->bOnGround = 0;
    phys->fGroundNormalZ = 0.0f;
}

// A big dog's head is a sphere ahead of its body: the world's brushes it overlaps push the actor
// back, each seeing the head where the ones before moved it.
void Actor_DogHeadPushOut(actor_physics_t *phys)
{
    const game_entity_t *ent = &g_entities[phys->iEntNum];
    vec3_t forward;
    AnglesToVectors(ent->r.currentAngles, forward, nullptr, nullptr);
    vec3_t centre;
    Vec3Mad(phys->vOrigin, DOG_HEAD_AHEAD, forward, centre);
    centre[2] += DOG_HEAD_HEIGHT;
    // The box reaches 60 units while the head's radius is 27, so brushes that matter only after
    // earlier pushes have moved the centre are gathered too.
    const vec3_t mins = {centre[0] - DOG_HEAD_QUERY, centre[1] - DOG_HEAD_QUERY, centre[2] - DOG_HEAD_QUERY};
    const vec3_t maxs = {centre[0] + DOG_HEAD_QUERY, centre[1] + DOG_HEAD_QUERY, centre[2] + DOG_HEAD_QUERY};
    static_colgeom_visitor_t visitor;
    visitor.clear();
    visitor.intersect_box(mins, maxs, static_cast<int>(ACTOR_GEOM_CONTENTS));
    vec3_t total = {};
    for (int i = 0; i < visitor.m_brush_count; ++i) {
        vec3_t nearest;
        CM_BrushClosestPoint(centre, visitor.m_brushes[i], nearest);
        vec3_t away;
        Vec3Sub(centre, nearest, away);
        const float dist = Vec3Length(away);
        // At distance 0 there is no direction to push in and the scale below would divide by zero.
        if (dist >= DOG_HEAD_RADIUS || dist <= 0.0f)
            continue;
        vec3_t push;
        // Pushes out by the overlap: at distance 20 the scale is 7 / 20, which makes the push 7
        // units long.
        Vec3Scale(away, (DOG_HEAD_RADIUS - dist) / dist, push);
        Vec3Add(centre, push, centre);
        Vec3Add(total, push, total);
    }
    Vec3Add(phys->vOrigin, total, phys->vOrigin);
}

int Actor_MoveByMode(actor_physics_t *phys)
{
    // These two modes return before the ground trace, so wGroundEntNum keeps its earlier value.
    // Noclip adds the displacement without a trace; no-gravity slides with all three axes of it.
    switch (phys->ePhysicsType) {
    case AIPHYS_NOCLIP:
        Vec3Add(phys->vOrigin, phys->prevanimdelta, phys->vOrigin);
        return 1;
    case AIPHYS_NOGRAVITY:
        Vec3Scale(phys->prevanimdelta, 1.0f / g_apl.fFrameTime, phys->vVelocity);
        Actor_SlideMove(phys, false, true);
        return 1;
    default:
        break;
    }
    Actor_GroundTrace(phys);
    switch (phys->ePhysicsType) {
    // Takes the air move even on walkable ground, so gravity keeps pulling the actor along the
    // slope.
    case AIPHYS_SLIDE:
        Actor_AirMove(phys);
        return 1;
    case AIPHYS_ZONLY:
    case AIPHYS_MOVE_TO_POINT:
        // The velocity is built anew each step, so falling speed does not add up from one step to
        // the next in these modes.
        Actor_SetWishVelocity(phys);
        return Actor_StepSlideMove(phys, true, true);
    default:
        return g_apl.bWalking ? Actor_WalkMove(phys) : Actor_AirMove(phys);
    }
}

} // namespace

// The GJK slide's counterpart of Actor_RecordHit: the first sideways contact wins as well, but the
// contact point is stored instead of the actor's origin.
void ai_gjk_slide_move_input_t::OnContact(const TraceResults &touched, const vec3_t point)
{
    physics->bHitSomething = 1;
    const int entnum = Trace_GetEntityHitId(&touched);
    Actor_AddTouchEnt(physics, entnum);
    // Floors and ceilings block nothing: only a contact that pushes sideways is the blocking hit.
    if (physics->iHitEntnum != ENTITYNUM_NONE || (touched.normal[0] == 0.0f && touched.normal[1] == 0.0f))
        return;
    physics->iHitEntnum = entnum;
    Vec3Copy(point, physics->vHitPos);
    Vec3Copy(touched.normal, physics->vHitNormal);
}

void Actor_InitPhysics(actor_physics_t *phys, int entnum, const vec3_t mins, const vec3_t maxs)
{
    // The record is shared by all actors, so it is registered with the memory tracker once.
    if (!s_aplRegistered) {
        track_static_alloc(&g_apl, sizeof(g_apl), "g_apl", TRACK_AI);
        s_aplRegistered = true;
    }
    std::memset(phys, 0, sizeof(*phys));
    phys->iEntNum = entnum;
    phys->ePhysicsType = AIPHYS_BAD;
    phys->iMsec = 50;
    phys->bIsAlive = 1;
    phys->iClipMask = ACTOR_CLIP_MASK;
    phys->iHitEntnum = ENTITYNUM_NONE;
    // Starting on the world makes the first ground trace probe a full step down, so an actor
    // placed slightly above the floor settles on it.
    phys->wGroundEntNum = ENTITYNUM_WORLD;
    Vec3Copy(mins, phys->vMins);
    Vec3Copy(maxs, phys->vMaxs);
}

void Actor_InitGjkContext(actor_physics_t *phys, gjk_collision_client_t *context)
{
    context->key = phys;
    context->isServer = 1;
    context->gatherFilter = nullptr;
    context->gatherContents = static_cast<int32_t>(ACTOR_GEOM_CONTENTS);
    context->passEntityNum = phys->iEntNum;
    context->queryKind = GJK_QUERY_KIND_PLAYER;
    context->geometry = nullptr;
    context->transform = nullptr;
    context->shapeDesc = nullptr;
}

int Actor_Physics(actor_physics_t *phys)
{
    Actor_BeginStep(phys);
    const int result = Actor_MoveByMode(phys);
    // The noclip, no-gravity and slide moves leave the push-out and the ground record alone.
    if (phys->ePhysicsType == AIPHYS_NOCLIP || phys->ePhysicsType == AIPHYS_NOGRAVITY ||
        phys->ePhysicsType == AIPHYS_SLIDE)
        return result;
    // Runs after the move, so the push starts from the final position.
    if (const actor_t *actor = g_entities[phys->iEntNum].actor; actor && actor->species == AI_SPECIES_BIGDOG)
        Actor_DogHeadPushOut(phys);
    // bGroundPlane is also set for slopes too steep to walk on, hence the separate test of the
    // normal.
    if (g_apl.bGroundPlane && g_apl.groundTrace.normal[2] >= MIN_WALK_NORMAL) {
        phys->bOnGround = 1;
        phys->fGroundNormalZ = g_apl.groundTrace.normal[2];
        // Takes the six bits from bit 20 up: flags of 0x00500000 give ground type 5.
        phys->groundtype = (static_cast<uint32_t>(g_apl.groundTrace.sflags) >> 20) & 0x3f;
    } else {
        phys->groundtype = 0;
    }
    return result;
}

int Actor_RunPhysics(actor_physics_t *phys)
{
    const int result = Actor_Physics(phys);
    if (render_actor_collision && Dvar_GetBool(render_actor_collision))
        BG_GjkDrawCapsule(phys->vOrigin, phys->vMins, phys->vMaxs);
    const game_entity_t *ent = &g_entities[phys->iEntNum];
    // Has to follow the move, so that the avoidance slot gets the new position and velocity.
    Avoid_UpdateSlot(ent->avoidHandle, phys->vOrigin, phys->vVelocity);
    return result;
}

// The context lives on this stack frame, so the step must not keep its address; the pointer is
// nulled before the frame ends. Begin gets the origin before the step and End the one after it.
void Actor_WithCollisionContext(actor_physics_t *phys, const std::function<void()> &step)
{
    gjk_collision_client_t context;
    Actor_InitGjkContext(phys, &context);
    phys->pGjkContext = &context;
    GjkCollision_Begin(&context, phys->vOrigin);
    step();
    GjkCollision_End(&context, phys->vOrigin);
    phys->pGjkContext = nullptr;
}

int Actor_RunPhysicsWithContext(actor_physics_t *phys)
{
    int result = 0;
    Actor_WithCollisionContext(phys, [&] { result = Actor_RunPhysics(phys); });
    return result;
}

void Actor_ClipVelocity(const vec3_t normal, const vec3_t in, vec3_t out, bool walkable, float overbounce)
{
    // Motion at least as horizontal as it is vertical is tilted onto walkable ground instead of
    // being cut short by it. x and y are copied first because callers pass the same array as in
    // and out.
    if (walkable && in[0] * in[0] + in[1] * in[1] >= in[2] * in[2]) {
        const float x = in[0];
        const float y = in[1];
        out[2] = -(x * normal[0] + y * normal[1]);
        out[0] = x * normal[2];
        out[1] = y * normal[2];
        return;
    }
    float backoff = Vec3Dot(in, normal);
    // Both cases leave a small outward speed. Against a floor, -100 gives a backoff of -100.1 and
    // leaves 0.1; moving away at 100 gives about 99.9 and also leaves 0.1.
    backoff = backoff < 0.0f ? backoff * overbounce : backoff / overbounce;
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] - normal[i] * backoff;
}

// Keeps each entity once. The world is left out, and once the list is full further entities are
// dropped silently.
void Actor_AddTouchEnt(actor_physics_t *phys, int entnum)
{
    if (entnum == ENTITYNUM_WORLD || phys->iTouchEntCount >= ACTOR_MAX_TOUCH_ENTS)
        return;
    for (int i = 0; i < phys->iTouchEntCount; ++i) {
        if (phys->iTouchEnts[i] == entnum)
            return;
    }
    phys->iTouchEnts[phys->iTouchEntCount++] = entnum;
}

int Actor_FootstepEvents(actor_physics_t *phys)
{
    const int timer = phys->iFootstepTimer;
    // Cleared before the early return, so time in the air or in another mode starts the count
    // afresh.
    phys->iFootstepTimer = 0;
    const int mode = phys->eStepType;
    const bool walking = mode == AIPHYS_NORMAL || mode == AIPHYS_NORMAL_ANIM || mode == AIPHYS_ZONLY ||
                         mode == AIPHYS_MOVE_TO_POINT;
    if (phys->wGroundEntNum == ENTITYNUM_NONE || !walking)
        return 0;
    phys->iFootstepTimer = timer + phys->iMsec;
    if (phys->iFootstepTimer < FOOTSTEP_INTERVAL)
        return 0;
    game_entity_t *ent = &g_entities[phys->iEntNum];
    ASSERT(ent->r.inuse && ent->actor && ent->sentient);
    Actor_BroadcastPointEvent(ent, AI_EV_FOOTSTEP, Sentient_EnemyTeamMask(ent->sentient->eTeam), phys->vOrigin,
                              0.0f);
    // Keeps the remainder so the rhythm does not drift: 470 plus a step of 50 is 520, which sends
    // the event and leaves 20.
    phys->iFootstepTimer %= FOOTSTEP_INTERVAL;
    return 1;
}

static void Actor_FoliageSounds(actor_physics_t *phys)
{
    const float speed = std::sqrt(phys->vVelocity[0] * phys->vVelocity[0] + phys->vVelocity[1] * phys->vVelocity[1]);
    const float minSpeed = Dvar_GetFloat(bg_foliagesnd_minspeed);
    if (minSpeed > speed) {
        // After a long enough slow spell the last sound is forgotten, so the next fast move need
        // not wait out the interval.
        if (Dvar_GetInt(bg_foliagesnd_resetinterval) + phys->iFoliageSoundTime < level.time)
            phys->iFoliageSoundTime = 0;
        return;
    }
    const float range = Dvar_GetFloat(bg_foliagesnd_maxspeed) - minSpeed;
    ASSERT_MSG(range > 0.0f, "(foliagesnd_maxspeed - foliagesnd_minspeed > 0)");
    const float f = std::min(1.0f, (speed - minSpeed) / range);
    const int slow = Dvar_GetInt(bg_foliagesnd_slowinterval);
    const int fast = Dvar_GetInt(bg_foliagesnd_fastinterval);
    // Goes from the slow to the fast interval as speed rises. With intervals 600 and 200 and a
    // speed midway between the limits, f is 0.5 and the interval 400 ms.
    const int interval = static_cast<int>(static_cast<float>(slow) + static_cast<float>(fast - slow) * f);
    if (phys->iFoliageSoundTime + interval >= level.time)
        return;
    vec3_t mins;
    vec3_t maxs;
    // The capsule is shrunk so that merely brushing the edge of foliage makes no sound.
    Vec3Scale(phys->vMins, 0.75f, mins);
    maxs[0] = phys->vMaxs[0] * 0.75f;
    maxs[1] = phys->vMaxs[1] * 0.75f;
    maxs[2] = phys->vMaxs[2] * 0.9f;
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    // Start and end are the same point, so this only asks whether the capsule overlaps foliage,
    // which startsolid answers.
    G_TraceCapsule(&trace, phys->vOrigin, mins, maxs, phys->vOrigin, phys->iEntNum, FOLIAGE_CONTENTS, &params);
    if (!trace.startsolid)
        return;
    G_AddEntityEvent(&g_entities[phys->iEntNum], FOLIAGE_EVENT, 0);
    // Set only when a sound was made, so an actor still outside foliage is tested again on the
    // next call.
    phys->iFoliageSoundTime = level.time;
}

void Actor_MovementNoise(actor_physics_t *phys)
{
    if (phys->bIsAlive)
        Actor_FootstepEvents(phys);
    // Cleared after the footsteps have read it, so a step type counts for one call and must be set
    // again before the next. A dead actor makes no footsteps but can still rustle foliage.
    phys->eStepType = AIPHYS_BAD;
    Actor_FoliageSounds(phys);
}
