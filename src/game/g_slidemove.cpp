/*
 * Moves a box through the world for one frame, sliding along what it hits and stepping over low
 * obstacles. G_SlideMove traces ahead, collects the planes it touches and bends the velocity along
 * them until the time is used up. G_StepSlideMove runs that slide first and, if it was blocked,
 * repeats it from a raised start and drops the result back down. Origin and velocity belong to the
 * caller and are changed in place through the params.
 */
#include "game/g_slidemove.h"

#include <cstring>

#include "bgame/bg_vehicle_move.h"
#include "game/g_local.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr int MAX_BUMPS = 4;
// With ground, two places are taken before the first trace (the ground and the starting
// direction), which leaves room for three hits; without ground there is room for four.
constexpr int MAX_CLIP_PLANES = 5;
constexpr float GRAVITY = 800.0f;
constexpr float STEP_HEIGHT = 18.0f;
// The least upward part of a normal that counts as walkable, a slope of about 45 degrees.
constexpr float MIN_WALK_NORMAL = 0.7f;
constexpr vec3_t ZERO = {0.0f, 0.0f, 0.0f};

void Trace(const stepslide_params_t *params, const vec3_t start, const vec3_t end, TraceResults *trace)
{
    // Cleared and set to a full fraction first, so the result reads as an unblocked move until the
    // trace says otherwise.
    std::memset(trace, 0, sizeof(*trace));
    trace->fraction = 1.0f;
    IgnoreEntParams ignore;
    IgnoreEntParams_Init(&ignore);
    G_TraceCapsule(trace, start, params->mins, params->maxs, end, params->passEntityNum, params->clipMask, &ignore);
}

// The point a fraction of the way along: from 10 to 30 with 0.25 gives 15. Each component is read
// before it is written, so out may be the same vector as start, as the callers here rely on.
void EndPosition(const vec3_t start, const vec3_t end, float fraction, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + fraction * (end[i] - start[i]);
}

// The planes the move has touched, the ground first when there is one.
struct ClipPlanes {
    vec3_t normals[MAX_CLIP_PLANES];
    int count = 0;

    // Does not test for room: count must be below MAX_CLIP_PLANES, which G_SlideMove checks before
    // it adds a hit.
    void Add(const vec3_t normal) { Vec3Copy(normal, normals[count++]); }
};

// Clips both velocities against the planes they run into; false when they are boxed in.
bool ClipAgainstPlanes(const stepslide_params_t *params, const ClipPlanes &planes, vec3_t primal)
{
    float *velocity = params->velocity;
    for (int i = 0; i < planes.count; ++i) {
        // A velocity leaving the plane by at least 0.1 needs no clipping. Moving at (100, 0, 0)
        // against a normal of (-1, 0, 0) gives -100, so that plane is handled.
        if (Vec3Dot(velocity, planes.normals[i]) >= 0.1f)
            continue;
        vec3_t clipped;
        vec3_t clippedPrimal;
        // primal is the velocity the move ends with under gravity. It gets the same clips as the
        // travelling velocity, or the next frame would start by running into these planes again.
        params->clipVelocity(velocity, planes.normals[i], clipped);
        params->clipVelocity(primal, planes.normals[i], clippedPrimal);
        for (int j = 0; j < planes.count; ++j) {
            if (j == i || Vec3Dot(clipped, planes.normals[j]) >= 0.1f)
                continue;
            // Input and output are the same vector here, so the callback must allow that.
            params->clipVelocity(clipped, planes.normals[j], clipped);
            params->clipVelocity(clippedPrimal, planes.normals[j], clippedPrimal);
            // Clipping to the second plane did not push the move back into the first, so this pair
            // is settled.
            if (Vec3Dot(clipped, planes.normals[i]) >= 0.0f)
                continue;
            // Along the crease of the two planes.
            vec3_t dir;
            // The cross product runs along both planes. Normals (-1, 0, 0) and (0.6, -0.8, 0) give
            // (0, 0, 1) once normalised, so a velocity of (100, 50, -20) keeps only its part along
            // that line, (0, 0, -20).
            Vec3Cross(planes.normals[i], planes.normals[j], dir);
            Vec3Normalize(dir);
            Vec3Scale(dir, Vec3Dot(dir, velocity), clipped);
            Vec3Scale(dir, Vec3Dot(dir, primal), clippedPrimal);
            // A third plane that the crease move does not clearly leave closes the last way out.
            // The velocity is not yet written at this point; the caller sets it to zero.
            for (int k = 0; k < planes.count; ++k) {
                if (k != i && k != j && Vec3Dot(clipped, planes.normals[k]) < 0.1f)
                    return false;
            }
        }
        Vec3Copy(clipped, velocity);
        Vec3Copy(clippedPrimal, primal);
        // One pass is enough: the inner loop has already tried the result against the other
        // planes.
        break;
    }
    return true;
}

} // namespace

// True when something got in the way, false when the first trace ran the full distance.
// hitEntityNum holds the last thing hit, or ENTITYNUM_NONE.
bool G_SlideMove(stepslide_params_t *params)
{
    ASSERT(params->mins && params->maxs && params->origin && params->velocity && params->clipVelocity);
    ASSERT(!params->hasGround || params->groundNormal);
    params->hitEntityNum = ENTITYNUM_NONE;
    // The whole move is handed over in this mode; none of the plane clipping below runs.
    if (params->useGjk) {
        const vehicle_gjk_slide_t slide{params->gjkKey,        true,
                                        params->gjkDef,        params->gjkCollisionMap,
                                        params->passEntityNum, params->clipMask,
                                        params->mins,          params->maxs,
                                        params->origin,        params->velocity};
        return BG_VehicleGjkSlideMove(&slide, params->applyGravity != 0, params->frameTime);
    }
    float *velocity = params->velocity;
    vec3_t primal;
    Vec3Copy(velocity, primal);
    if (params->applyGravity) {
        // The move uses the average of the speeds before and after gravity. From rest with a frame
        // of 0.05, primal becomes -40 and the average -20, a fall of 1 unit, which is exact for
        // constant gravity.
        primal[2] = velocity[2] - GRAVITY * params->frameTime;
        velocity[2] = (velocity[2] + primal[2]) * 0.5f;
        if (params->hasGround)
            params->clipVelocity(velocity, params->groundNormal, velocity);
    }
    ClipPlanes planes;
    if (params->hasGround)
        planes.Add(params->groundNormal);
    vec3_t unit;
    Vec3NormalizeTo(velocity, unit);
    // The starting direction counts as a plane too, which keeps later clipping from turning the
    // move back against where it was heading.
    planes.Add(unit);
    float timeLeft = params->frameTime;
    int bump = 0;
    for (; bump < MAX_BUMPS; ++bump) {
        vec3_t end;
        Vec3Mad(params->origin, timeLeft, velocity, end);
        TraceResults trace;
        Trace(params, params->origin, end, &trace);
        // The box starts inside something solid, so no distance is covered. The vertical speed is
        // dropped, unless the caller asks to keep it, so that falling speed does not build up
        // while stuck.
        if (trace.allsolid) {
            if (!params->keepVerticalWhenStuck)
                velocity[2] = 0.0f;
            if (params->stuckOut)
                *params->stuckOut = 1;
            return true;
        }
        if (trace.fraction > 0.0f)
            EndPosition(params->origin, end, trace.fraction, params->origin);
        if (trace.fraction == 1.0f)
            break;
        // Only the unused part of the time is left: 0.05 after a fraction of 0.4 leaves 0.03.
        timeLeft -= timeLeft * trace.fraction;
        params->hitEntityNum = trace.hitId;
        // Full only when ground was given and three other planes were hit before; the move then
        // stops dead.
        if (planes.count >= MAX_CLIP_PLANES) {
            Vec3Copy(ZERO, velocity);
            return true;
        }
        bool samePlane = false;
        for (int i = 0; i < planes.count; ++i) {
            // Nearly the same plane, within about 8 degrees, as one already clipped against.
            // Adding it again would change nothing, so the velocity is nudged off the surface by
            // one unit along its normal, and the bump is still used up.
            if (Vec3Dot(trace.normal, planes.normals[i]) > 0.99f) {
                params->clipVelocity(velocity, trace.normal, velocity);
                Vec3Add(trace.normal, velocity, velocity);
                samePlane = true;
                break;
            }
        }
        if (samePlane)
            continue;
        planes.Add(trace.normal);
        if (!ClipAgainstPlanes(params, planes, primal)) {
            Vec3Copy(ZERO, velocity);
            return true;
        }
    }
    // The averaged speed was for travelling only; the caller gets the speed reached at the end of
    // the frame. The early returns above skip this.
    if (params->applyGravity)
        Vec3Copy(primal, velocity);
    return bump != 0;
}

bool G_StepSlideMove(stepslide_params_t *params)
{
    vec3_t startOrigin;
    vec3_t startVelocity;
    // Saved because the first slide overwrites both, and the second attempt must begin from the
    // same state.
    Vec3Copy(params->origin, startOrigin);
    Vec3Copy(params->velocity, startVelocity);
    if (!G_SlideMove(params))
        return false;
    vec3_t down;
    Vec3Copy(startOrigin, down);
    down[2] -= STEP_HEIGHT;
    TraceResults trace;
    Trace(params, startOrigin, down, &trace);
    // When the slide leaves the box rising, a step is tried only with walkable ground within 18
    // units below the start; otherwise a jump against a wall would climb it.
    if (params->velocity[2] > 0.0f && (trace.fraction == 1.0f || trace.normal[2] < MIN_WALK_NORMAL))
        return true;
    vec3_t up;
    Vec3Copy(startOrigin, up);
    up[2] += STEP_HEIGHT;
    Trace(params, startOrigin, up, &trace);
    // No room to rise at all: the result of the first slide stands.
    if (trace.allsolid)
        return true;
    // The height really gained. A ceiling 9 units up gives a fraction of 0.5 and a step of 9, and
    // the drop below uses the same height.
    const float stepSize = trace.fraction * STEP_HEIGHT;
    EndPosition(startOrigin, up, trace.fraction, params->origin);
    // Without this the second slide would start from the already clipped velocity and apply
    // gravity twice. From here on its result replaces the first one, hitEntityNum included.
    Vec3Copy(startVelocity, params->velocity);
    G_SlideMove(params);
    Vec3Copy(params->origin, down);
    down[2] -= stepSize;
    Trace(params, params->origin, down, &trace);
    // A drop that starts in solid leaves the box at its raised place.
    if (!trace.allsolid)
        EndPosition(params->origin, down, trace.fraction, params->origin);
    // Landed on something within the step height: the velocity is turned along that surface.
    if (trace.fraction < 1.0f)
        params->clipVelocity(params->velocity, trace.normal, params->velocity);
    return true;
}
