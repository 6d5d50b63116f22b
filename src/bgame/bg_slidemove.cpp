// The player's box through the world for one movement step: the slide move clips the velocity
// against every surface it runs into (four bumps at most), and the step slide move tries the same
// move raised by a step, keeps whichever gets further and presses the player back onto the ground.
#include "bgame/bg_slidemove.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "bgame/bg_pmove.h"
#include "physics/phys_gjk_geoms.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "zk/physics/include/phys_avl_tree.h"

enum : int {
    SLIDE_MAX_CLIP_PLANES = 8,
    SLIDE_MAX_BUMPS = 4,
};

static constexpr float STEP_HEIGHT_STANDING = 18.0f;
static constexpr float STEP_HEIGHT_PRONE = 10.0f;
static constexpr float STEP_DOWN_EXTRA = 9.0f;
static constexpr float SLIDE_SAME_PLANE_DOT = 0.999f;
static constexpr float SLIDE_OPPOSING_DOT = 0.1f;

static bool PM_UsesConvexCollision()
{
    return Dvar_GetInt(phys_player_collision_mode) == 1;
}

float PM_SortClipPlanes(const vec3_t velocity, int planeCount, const vec3_t *planes, int *permutation)
{
    ASSERT((planeCount >= 1 && planeCount <= SLIDE_MAX_CLIP_PLANES));
    ASSERT((planes && permutation));
    float dots[SLIDE_MAX_CLIP_PLANES];
    for (int i = 0; i < planeCount; ++i) {
        const float dot = Vec3Dot(velocity, planes[i]);
        int at = i;
        while (at > 0 && dots[at - 1] > dot) {
            dots[at] = dots[at - 1];
            permutation[at] = permutation[at - 1];
            --at;
        }
        dots[at] = dot;
        permutation[at] = i;
    }
    return dots[0];
}

// The velocities of one bump clipped against the sorted planes; false when three planes wedge the
// player.
static bool PM_ClipAgainstPlanes(const vec3_t velocity, const vec3_t endVelocity, int planeCount,
                                 const vec3_t *planes, const int *order, vec3_t clipVelocity,
                                 vec3_t endClipVelocity)
{
    const float *p0 = planes[order[0]];
    PM_ClipVelocity(velocity, p0, clipVelocity);
    PM_ClipVelocity(endVelocity, p0, endClipVelocity);
    for (int j = 1; j < planeCount; ++j) {
        const float *pj = planes[order[j]];
        if (Vec3Dot(clipVelocity, pj) >= SLIDE_OPPOSING_DOT)
            continue;
        PM_ClipVelocity(clipVelocity, pj, clipVelocity);
        PM_ClipVelocity(endClipVelocity, pj, endClipVelocity);
        if (Vec3Dot(clipVelocity, p0) >= 0.0f)
            continue;
        // Along the crease of the two planes.
        vec3_t dir;
        Vec3Cross(p0, pj, dir);
        Vec3Normalize(dir);
        Vec3Scale(dir, Vec3Dot(dir, velocity), clipVelocity);
        Vec3Scale(dir, Vec3Dot(dir, endVelocity), endClipVelocity);
        for (int k = 1; k < planeCount; ++k) {
            if (k != j && Vec3Dot(clipVelocity, planes[order[k]]) < SLIDE_OPPOSING_DOT)
                return false;
        }
    }
    return true;
}

// Seeds the plane list with the ground and the direction of travel; returns the count.
static int PM_SeedClipPlanes(const player_state_t *ps, const pml_t *pml, vec3_t *planes)
{
    int count = 0;
    if (pml->groundPlane)
        Vec3Copy(pml->groundTrace.normal, planes[count++]);
    Vec3NormalizeTo(ps->velocity, planes[count++]);
    return count;
}

static void PM_ApplySlideGravity(const player_state_t *ps, const pml_t *pml, vec3_t velocity, vec3_t endVelocity)
{
    Vec3Copy(velocity, endVelocity);
    endVelocity[2] -= static_cast<float>(ps->gravity) * pml->frametime;
    velocity[2] = (velocity[2] + endVelocity[2]) * 0.5f;
    if (pml->groundPlane)
        PM_ClipVelocity(velocity, pml->groundTrace.normal, velocity);
}

int PM_SlideMoveTraced(pmove_t *pm, pml_t *pml, int gravity)
{
    player_state_t *ps = pm->ps;
    vec3_t primalVelocity, endVelocity = {};
    Vec3Copy(ps->velocity, primalVelocity);
    if (gravity)
        PM_ApplySlideGravity(ps, pml, ps->velocity, endVelocity);
    vec3_t planes[SLIDE_MAX_CLIP_PLANES];
    int numPlanes = PM_SeedClipPlanes(ps, pml, planes);
    float timeLeft = pml->frametime;
    int bump = 0;
    for (; bump < SLIDE_MAX_BUMPS; ++bump) {
        vec3_t end;
        Vec3Mad(ps->origin, timeLeft, ps->velocity, end);
        TraceResults trace;
        PM_playerTrace(pm, &trace, ps->origin, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
        if (trace.allsolid) {
            ps->velocity[2] = 0.0f;
            return 1;
        }
        if (trace.fraction > 0.0f) {
            vec3_t moved;
            Vec3Sub(end, ps->origin, moved);
            Vec3Mad(ps->origin, trace.fraction, moved, ps->origin);
        }
        if (trace.fraction == 1.0f)
            break;
        PM_AddTouchEnt(pm, Trace_GetEntityHitId(&trace));
        timeLeft -= timeLeft * trace.fraction;
        if (numPlanes >= SLIDE_MAX_CLIP_PLANES) {
            Vec3Clear(ps->velocity);
            return 1;
        }
        int same = 0;
        while (same < numPlanes && Vec3Dot(trace.normal, planes[same]) <= SLIDE_SAME_PLANE_DOT)
            ++same;
        if (same < numPlanes) {
            // The same surface again: nudge off it.
            PM_ClipVelocity(ps->velocity, trace.normal, ps->velocity);
            Vec3Add(trace.normal, ps->velocity, ps->velocity);
            continue;
        }
        Vec3Copy(trace.normal, planes[numPlanes++]);
        int order[SLIDE_MAX_CLIP_PLANES];
        const float smallest = PM_SortClipPlanes(ps->velocity, numPlanes, planes, order);
        if (smallest >= SLIDE_OPPOSING_DOT)
            continue;
        if (-smallest > pml->impactSpeed)
            pml->impactSpeed = -smallest;
        vec3_t clipVelocity, endClipVelocity;
        if (!PM_ClipAgainstPlanes(ps->velocity, endVelocity, numPlanes, planes, order, clipVelocity,
                                  endClipVelocity)) {
            Vec3Clear(ps->velocity);
            return 1;
        }
        Vec3Copy(clipVelocity, ps->velocity);
        Vec3Copy(endClipVelocity, endVelocity);
    }
    if (gravity)
        Vec3Copy(endVelocity, ps->velocity);
    if (ps->pm_time)
        Vec3Copy(primalVelocity, ps->velocity);
    return bump != 0;
}

int PM_SlideMove(pmove_t *pm, pml_t *pml, int gravity)
{
    if (PM_UsesConvexCollision())
        return GjkCollision_PlayerSlideMove(pm, pml, gravity);
    return PM_SlideMoveTraced(pm, pml, gravity);
}

int PM_ProneStepCheck(pmove_t *pm, const vec3_t startOrigin, const vec3_t startVelocity)
{
    player_state_t *ps = pm->ps;
    if (!(ps->pm_flags & PMF_PRONE))
        return 1;
    if (PM_PlayerFitsProne(pm, ps->origin))
        return 1;
    if (PM_PlayerFitsProne(pm, startOrigin)) {
        Vec3Copy(startOrigin, ps->origin);
        Vec3Copy(startVelocity, ps->velocity);
        return 0;
    }
    return 1;
}

// ---- the step slide move ----

struct step_slide_t {
    vec3_t startOrigin;
    vec3_t startVelocity;
    vec3_t downOrigin; // the plain result
    vec3_t downVelocity;
    float stepHeight;
    float stepped;
    bool startedOnGround;
    bool jumpStepping;
};

static void PM_RestorePlainResult(player_state_t *ps, const step_slide_t *step)
{
    Vec3Copy(step->downOrigin, ps->origin);
    Vec3Copy(step->downVelocity, ps->velocity);
}

static void PM_StepProbe(pmove_t *pm, TraceResults *trace, const vec3_t start, const vec3_t end)
{
    player_state_t *ps = pm->ps;
    if (PM_UsesConvexCollision()) {
        float hitFraction = 1.0f;
        GjkCollision_GroundTrace(pm->playerCollision, trace, start, end, pm->mins, pm->maxs, ps->clientNum,
                                 pm->tracemask, &hitFraction);
        return;
    }
    PM_playerTrace(pm, trace, start, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
}

static bool PM_StepSurfaceWalkable(const TraceResults *trace)
{
    if (PM_UsesConvexCollision())
        return trace->walkable != 0;
    return trace->walkable || trace->normal[2] >= 0.3f;
}

// False when the move ends in the air before any stepping.
static bool PM_StepAllowedInAir(pmove_t *pm, int clipped, step_slide_t *step)
{
    player_state_t *ps = pm->ps;
    if (ps->groundEntityNum != PMOVE_ENTITYNUM_NONE)
        return true;
    if ((ps->pm_flags & PMF_JUMPING) && ps->pm_time)
        Jump_ClearState(ps);
    if (clipped && (ps->pm_flags & PMF_JUMPING) && Jump_GetStepHeight(ps, step->startOrigin, &step->stepHeight)) {
        if (step->stepHeight < 1.0f)
            return false;
        step->jumpStepping = true;
        return true;
    }
    return (ps->pm_flags & PMF_LADDER) && ps->velocity[2] > 0.0f;
}

static void PM_StepUp(pmove_t *pm, pml_t *pml, int gravity, int clipped, step_slide_t *step)
{
    player_state_t *ps = pm->ps;
    step->stepped = 0.0f;
    if (!clipped && !(pml->groundPlane && pml->groundTrace.normal[2] < 0.9f))
        return;
    vec3_t up;
    Vec3Copy(step->startOrigin, up);
    up[2] += step->stepHeight + 1.0f;
    TraceResults trace;
    PM_playerTrace(pm, &trace, step->startOrigin, pm->mins, pm->maxs, up, ps->clientNum, pm->tracemask);
    step->stepped = (step->stepHeight + 1.0f) * trace.fraction - 1.0f;
    if (step->stepped < 1.0f) {
        step->stepped = 0.0f;
        return;
    }
    Vec3Copy(step->startOrigin, ps->origin);
    ps->origin[2] += step->stepped;
    Vec3Copy(step->startVelocity, ps->velocity);
    PM_SlideMove(pm, pml, gravity);
}

// False when the plain result was restored and the move ends.
static bool PM_StepDown(pmove_t *pm, step_slide_t *step)
{
    player_state_t *ps = pm->ps;
    if (!step->startedOnGround && step->stepped == 0.0f)
        return true;
    vec3_t down;
    Vec3Copy(ps->origin, down);
    down[2] -= step->stepped + (step->startedOnGround ? STEP_DOWN_EXTRA : 0.0f);
    TraceResults trace;
    PM_StepProbe(pm, &trace, ps->origin, down);
    if (Trace_GetEntityHitId(&trace) < Dvar_GetInt(com_maxclients)) {
        // Never onto another player's head.
        PM_RestorePlainResult(ps, step);
        return false;
    }
    if (trace.fraction < 1.0f) {
        if (!PM_StepSurfaceWalkable(&trace)) {
            PM_RestorePlainResult(ps, step);
            return false;
        }
        vec3_t moved;
        Vec3Sub(down, ps->origin, moved);
        Vec3Mad(ps->origin, trace.fraction, moved, ps->origin);
        PM_ProjectVelocity(ps->velocity, trace.normal, ps->velocity);
    } else if (step->stepped != 0.0f) {
        ps->origin[2] -= step->stepped;
    }
    return true;
}

static float PM_StepProgress(const vec3_t origin, const step_slide_t *step)
{
    return (origin[0] - step->startOrigin[0]) * step->startVelocity[0] +
           (origin[1] - step->startOrigin[1]) * step->startVelocity[1];
}

// Keeps the plain result when the step got no further.
static void PM_ChooseStepResult(pmove_t *pm, step_slide_t *step)
{
    player_state_t *ps = pm->ps;
    const bool plainFarEnough = PM_StepProgress(step->downOrigin, step) + 0.001f >= PM_StepProgress(ps->origin, step);
    if (!plainFarEnough && !(step->jumpStepping && Jump_ReachedMaxHeight(ps))) {
        if (step->jumpStepping)
            Jump_ClampVelocity(ps, step->downOrigin);
        return;
    }
    PM_RestorePlainResult(ps, step);
    if (!step->startedOnGround)
        return;
    vec3_t down;
    Vec3Copy(ps->origin, down);
    down[2] -= STEP_DOWN_EXTRA;
    TraceResults trace;
    PM_StepProbe(pm, &trace, ps->origin, down);
    if (trace.fraction >= 1.0f)
        return;
    vec3_t moved;
    Vec3Sub(down, ps->origin, moved);
    Vec3Mad(ps->origin, trace.fraction, moved, ps->origin);
    if (PM_UsesConvexCollision())
        PM_ProjectVelocity(ps->velocity, trace.normal, ps->velocity);
    else
        PM_ClipVelocity(ps->velocity, trace.normal, ps->velocity);
}

// Stair smoothing for the view, the slowdown of a step and its footstep.
static void PM_SmoothStep(pmove_t *pm, pml_t *pml, const step_slide_t *step)
{
    player_state_t *ps = pm->ps;
    const float delta = ps->origin[2] - step->downOrigin[2];
    if (std::fabs(delta) <= 0.5f)
        return;
    const int n = static_cast<int>(I_rint(delta));
    if (n == 0)
        return;
    const int now = pm->cmd.serverTime;
    if (pm->stepTime < now || pm->stepTime > now + 1000) {
        pm->stepChange += delta;
        pm->stepTime = now;
    }
    const float scale =
        (1.0f - std::fabs(ps->origin[2] - step->startOrigin[2]) / step->stepHeight) * 0.8f + 0.19999999f;
    Vec3Scale(ps->velocity, scale, ps->velocity);
    pm->xyspeed = std::sqrt(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
    if (std::abs(n) <= 3 || ps->groundEntityNum == PMOVE_ENTITYNUM_NONE)
        return;
    const int oldCycle = ps->bobCycle;
    int half = std::abs(n) / 2;
    if (half > 4)
        half = 4;
    ps->bobCycle = (oldCycle + static_cast<int>(static_cast<float>(half) * 1.25f + 7.0f)) & 0xFF;
    PM_FootstepEvent(pm, pml, oldCycle, ps->bobCycle, PM_FootstepsAudible(pm, pml));
}

void PM_StepSlideMove(pmove_t *pm, pml_t *pml, int gravity)
{
    player_state_t *ps = pm->ps;
    if ((ps->pm_flags & PMF_LADDER) || (!pml->groundPlane && (ps->pm_flags & PMF_JUMPING) && ps->pm_time))
        Jump_ClearState(ps);
    step_slide_t step = {};
    step.startedOnGround = pml->groundPlane && !(ps->pm_flags & PMF_LADDER);
    Vec3Copy(ps->origin, step.startOrigin);
    Vec3Copy(ps->velocity, step.startVelocity);
    const int clipped = PM_SlideMove(pm, pml, gravity);
    if (!clipped && ps->pm_type == PM_LASTSTAND && (ps->pm_flags & PMF_SLIDING))
        return;
    step.stepHeight = (ps->pm_flags & PMF_PRONE) ? STEP_HEIGHT_PRONE : STEP_HEIGHT_STANDING;
    if (!PM_StepAllowedInAir(pm, clipped, &step))
        return;
    Vec3Copy(ps->origin, step.downOrigin);
    Vec3Copy(ps->velocity, step.downVelocity);
    PM_StepUp(pm, pml, gravity, clipped, &step);
    if (!PM_StepDown(pm, &step))
        return;
    PM_ChooseStepResult(pm, &step);
    if (!step.startedOnGround || ps->pm_type >= PM_DEAD)
        return;
    if (!PM_ProneStepCheck(pm, step.startOrigin, step.startVelocity))
        return;
    PM_SmoothStep(pm, pml, &step);
}

// ---- the convex-shape collision contexts ----

namespace {

enum : int {
    GJK_CONTEXT_POOL_SIZE = 256,
    GJK_LOCK_FREE = 0,
    GJK_LOCK_HELD = 1,
    GJK_MAX_CANDIDATES = 256,
    // The contents of every player clip: what a command gathers.
    GJK_GATHER_CONTENTS = 0x3818813,
};

// How far around the origin a command gathers geometry.
constexpr float GJK_GATHER_REACH = 512.0f;

struct gjk_collision_client_info_t {
    phys_avl_node<gjk_collision_client_info_t> node;
    phys_avl_key key;
    std::atomic<int> lock;
    int isServer;
    gjk_polygon_cylinder_t shape;
    vec3_t shapeMins;
    vec3_t shapeMaxs;
    vec3_t lastOrigin;
    uint16_t candidates[GJK_MAX_CANDIDATES];
    int candidateCount;
    gjk_collision_client_info_t *nextFree;
};

struct GjkContextAccessor {
    static phys_avl_key get_avl_key(const gjk_collision_client_info_t *info) { return info->key; }
    static void set_avl_key(gjk_collision_client_info_t *info, phys_avl_key key) { info->key = key; }
    static phys_avl_node<gjk_collision_client_info_t> *get_avl_node(gjk_collision_client_info_t *info)
    {
        return &info->node;
    }
};

// One side's contexts; the in-use word catches a second thread or re-entry.
struct GjkContextMap {
    phys_avl_tree<gjk_collision_client_info_t, GjkContextAccessor> tree;
    int count;
    std::atomic<int> inUse;
};

} // namespace

static gjk_collision_client_info_t s_gjkContextPool[GJK_CONTEXT_POOL_SIZE];
static gjk_collision_client_info_t *s_gjkContextFree;
static int s_gjkContextPoolUsed;
static GjkContextMap s_gjkContextMaps[2];

static const vec3_t s_playerBoxMins = {-15.0f, -15.0f, 0.0f};
static const vec3_t s_playerBoxMaxs = {15.0f, 15.0f, 70.0f};

static GjkContextMap *GjkCollision_Map(int isServer)
{
    return &s_gjkContextMaps[isServer ? 1 : 0];
}

static phys_avl_key GjkCollision_Key(const void *owner)
{
    return {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)), 0};
}

static void GjkCollision_EnterMap(GjkContextMap *map)
{
    int expected = 0;
    const bool entered = map->inUse.compare_exchange_strong(expected, 1);
    ASSERT((entered));
}

static void GjkCollision_LeaveMap(GjkContextMap *map)
{
    map->inUse.store(0);
}

static gjk_collision_client_info_t *GjkCollision_CreateContext(GjkContextMap *map, const gjk_collision_client_t *client)
{
    gjk_collision_client_info_t *info = s_gjkContextFree;
    if (info)
        s_gjkContextFree = info->nextFree;
    else if (s_gjkContextPoolUsed < GJK_CONTEXT_POOL_SIZE)
        info = &s_gjkContextPool[s_gjkContextPoolUsed++];
    else
        return nullptr;
    info->lock.store(GJK_LOCK_FREE);
    info->isServer = client->isServer;
    Vec3Clear(info->lastOrigin);
    info->nextFree = nullptr;
    Vec3Copy(s_playerBoxMins, info->shapeMins);
    Vec3Copy(s_playerBoxMaxs, info->shapeMaxs);
    Phys_GjkBuildPolygonCylinderFromBounds(s_playerBoxMins, s_playerBoxMaxs, GJK_CHARACTER_MARGIN, &info->shape);
    if (!map->tree.insert(GjkCollision_Key(client->key), info)) {
        info->nextFree = s_gjkContextFree;
        s_gjkContextFree = info;
        return nullptr;
    }
    ++map->count;
    return info;
}

static gjk_collision_client_info_t *GjkCollision_Find(const gjk_collision_client_t *client)
{
    return GjkCollision_Map(client->isServer)->tree.find(GjkCollision_Key(client->key));
}

// The world brushes of the gather contents around the origin, for the whole command.
static void GjkCollision_GatherProximity(gjk_collision_client_info_t *info, const vec3_t origin)
{
    info->candidateCount = 0;
    if (!cm.info.brushes)
        return;
    for (int i = 0; i < cm.info.numBrushes && info->candidateCount < GJK_MAX_CANDIDATES; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[i];
        if (!(brush->contents & GJK_GATHER_CONTENTS))
            continue;
        bool near = true;
        for (int axis = 0; axis < 3 && near; ++axis)
            near = brush->mins[axis] <= origin[axis] + GJK_GATHER_REACH &&
                   brush->maxs[axis] >= origin[axis] - GJK_GATHER_REACH;
        if (near)
            info->candidates[info->candidateCount++] = static_cast<uint16_t>(i);
    }
}

void GjkCollision_Begin(gjk_collision_client_t *client, const vec3_t origin)
{
    ASSERT((client));
    GjkContextMap *map = GjkCollision_Map(client->isServer);
    GjkCollision_EnterMap(map);
    gjk_collision_client_info_t *info = GjkCollision_Find(client);
    if (!info)
        info = GjkCollision_CreateContext(map, client);
    if (info) {
        int expected = GJK_LOCK_FREE;
        const bool locked = info->lock.compare_exchange_strong(expected, GJK_LOCK_HELD);
        ASSERT((locked));
        GjkCollision_GatherProximity(info, origin);
    }
    GjkCollision_LeaveMap(map);
}

void GjkCollision_End(gjk_collision_client_t *client, const vec3_t origin)
{
    ASSERT((client));
    GjkContextMap *map = GjkCollision_Map(client->isServer);
    GjkCollision_EnterMap(map);
    gjk_collision_client_info_t *info = GjkCollision_Find(client);
    ASSERT((info));
    if (info) {
        ASSERT((info->lock.load() == GJK_LOCK_HELD));
        Vec3Copy(origin, info->lastOrigin);
        info->lock.store(GJK_LOCK_FREE);
    }
    GjkCollision_LeaveMap(map);
}

static void GjkCollision_FreeContext(GjkContextMap *map, gjk_collision_client_info_t *info)
{
    ASSERT((info->lock.load() == GJK_LOCK_FREE));
    --map->count;
    info->nextFree = s_gjkContextFree;
    s_gjkContextFree = info;
}

static void GjkCollision_ClearMap(GjkContextMap *map)
{
    GjkCollision_EnterMap(map);
    while (map->tree.m_root)
        GjkCollision_FreeContext(map, map->tree.remove(map->tree.m_root->key));
    GjkCollision_LeaveMap(map);
}

void GjkCollision_ClearServer()
{
    GjkCollision_ClearMap(GjkCollision_Map(1));
}

void GjkCollision_ClearLocalClient(int localClientNum)
{
    ASSERT((localClientNum == 0));
    GjkCollision_ClearMap(GjkCollision_Map(0));
}

const gjk_polygon_cylinder_t *GjkCollision_GetShape(const gjk_collision_client_t *client)
{
    const gjk_collision_client_info_t *info = GjkCollision_Find(client);
    return info && info->lock.load() == GJK_LOCK_HELD ? &info->shape : nullptr;
}

int GjkCollision_GetContextCount(int isServer)
{
    return GjkCollision_Map(isServer)->count;
}

// ---- the convex-shape queries ----

static gjk_collision_client_info_t *GjkCollision_LockedContext(const gjk_collision_client_t *client)
{
    if (!client)
        return nullptr;
    gjk_collision_client_info_t *info = GjkCollision_Find(client);
    return info && info->lock.load() == GJK_LOCK_HELD ? info : nullptr;
}

// Rebuilds the shape when a query asks for other bounds than it was built from.
static void GjkCollision_SetupShape(gjk_collision_client_info_t *info, const vec3_t mins, const vec3_t maxs)
{
    if (VecNCompareEpsilon(mins, info->shapeMins, 0.0f, 3) && VecNCompareEpsilon(maxs, info->shapeMaxs, 0.0f, 3))
        return;
    Vec3Copy(mins, info->shapeMins);
    Vec3Copy(maxs, info->shapeMaxs);
    Phys_GjkBuildPolygonCylinderFromBounds(mins, maxs, GJK_CHARACTER_MARGIN, &info->shape);
}

// The surface flags of the brush face a contact normal points out of.
static int GjkCollision_BrushSurfaceFlags(const CollisionBrush *brush, const vec3_t normal)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (normal[axis] > 0.999f)
            return brush->axialSurfaceFlags[1][axis];
        if (normal[axis] < -0.999f)
            return brush->axialSurfaceFlags[0][axis];
    }
    int bestSide = -1;
    float bestDot = -2.0f;
    for (uint32_t i = 0; i < brush->numsides; ++i) {
        const float dot = Vec3Dot(brush->sides[i].plane->normal, normal);
        if (dot > bestDot) {
            bestDot = dot;
            bestSide = static_cast<int>(i);
        }
    }
    return bestSide >= 0 ? brush->sides[bestSide].surfaceFlags : 0;
}

struct gjk_trace_hit_t {
    gjk_sweep_t sweep;
    const CollisionBrush *brush;
};

// The first contact of the shape swept over the gathered brushes of the mask: the smallest time,
// the deeper of two at time 0.
static bool GjkCollision_Sweep(gjk_collision_client_info_t *info, const vec3_t start, const vec3_t end,
                               int contentMask, gjk_trace_hit_t *first)
{
    vec3_t move;
    Vec3Sub(end, start, move);
    const vec3_t brushOrigin = {0.0f, 0.0f, 0.0f};
    bool hit = false;
    info->shape.m_mode = gjk_polygon_cylinder_t::MODE_POLYGON;
    for (int i = 0; i < info->candidateCount; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[info->candidates[i]];
        if (!(brush->contents & contentMask))
            continue;
        const gjk_brush_t geom(brush);
        gjk_sweep_t sweep;
        if (!PhysGjk_Sweep(&info->shape, start, move, &geom, brushOrigin, GJK_SKIN, &sweep))
            continue;
        const bool better = !hit || sweep.fraction < first->sweep.fraction ||
                            (sweep.fraction == 0.0f && first->sweep.fraction == 0.0f &&
                             sweep.contact.distance < first->sweep.contact.distance);
        if (better) {
            first->sweep = sweep;
            first->brush = brush;
            hit = true;
        }
    }
    return hit;
}

// A contact is walkable when it lies at the foot of the shape and its normal or the touched face
// faces up enough.
static bool GjkCollision_IsWalkableContact(const gjk_collision_client_info_t *info, const gjk_trace_hit_t *hit,
                                           const vec3_t start, const vec3_t end)
{
    vec3_t at, local;
    Vec3Sub(end, start, at);
    Vec3Mad(start, hit->sweep.fraction, at, at);
    Vec3Sub(hit->sweep.contact.pointA, at, local);
    if (!info->shape.is_bottom_contact(local))
        return false;
    if (hit->sweep.contact.normal[2] >= GJK_WALKABLE_UP_DOT)
        return true;
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    return Phys_GjkBrushFaceWalkable(hit->brush, hit->sweep.contact.pointB, up);
}

static void GjkCollision_ContactToTrace(const gjk_collision_client_info_t *info, const gjk_trace_hit_t *hit,
                                        const vec3_t start, const vec3_t end, TraceResults *result)
{
    result->fraction = hit->sweep.fraction;
    Vec3Copy(hit->sweep.contact.normal, result->normal);
    result->contents = static_cast<uint32_t>(hit->brush->contents);
    result->sflags = GjkCollision_BrushSurfaceFlags(hit->brush, hit->sweep.contact.normal);
    result->hitType = TRACE_HITTYPE_ENTITY;
    result->hitId = ENTITYNUM_WORLD;
    result->startsolid = hit->sweep.fraction == 0.0f && hit->sweep.contact.distance < 0.0f;
    result->walkable = GjkCollision_IsWalkableContact(info, hit, start, end);
}

static void GjkCollision_ClearTrace(TraceResults *result)
{
    *result = {};
    result->fraction = 1.0f;
    result->hitId = ENTITYNUM_NONE;
    result->partIndex = TRACE_PART_INDEX_NONE;
}

void GjkCollision_Trace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start, const vec3_t end,
                        const vec3_t mins, const vec3_t maxs, int passEntityNum, int contentMask)
{
    GjkCollision_ClearTrace(result);
    gjk_collision_client_info_t *info = GjkCollision_LockedContext(context);
    if (!info)
        return;
    GjkCollision_SetupShape(info, mins, maxs);
    gjk_trace_hit_t hit;
    if (GjkCollision_Sweep(info, start, end, contentMask, &hit))
        GjkCollision_ContactToTrace(info, &hit, start, end, result);
}

void GjkCollision_GroundTrace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start,
                              const vec3_t end, const vec3_t mins, const vec3_t maxs, int passEntityNum,
                              int contentMask, float *hitFraction)
{
    GjkCollision_Trace(context, result, start, end, mins, maxs, passEntityNum, contentMask);
    *hitFraction = result->fraction;
}

int GjkCollision_PushOut(gjk_collision_client_t *context, vec3_t origin, const vec3_t mins, const vec3_t maxs,
                         int contentMask)
{
    gjk_collision_client_info_t *info = GjkCollision_LockedContext(context);
    if (!info)
        return 0;
    GjkCollision_SetupShape(info, mins, maxs);
    info->shape.m_mode = gjk_polygon_cylinder_t::MODE_POLYGON;
    static thread_local gjk_contact_plane_set_t set;
    set.count = 0;
    const vec3_t brushOrigin = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < info->candidateCount; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[info->candidates[i]];
        if (!(brush->contents & contentMask))
            continue;
        const gjk_brush_t geom(brush);
        gjk_distance_t contact;
        PhysGjk_Distance(&info->shape, origin, &geom, brushOrigin, &contact);
        if (contact.distance >= 0.0f)
            continue;
        gjk_contact_plane_t *plane = set.Add();
        if (!plane)
            break;
        Vec3Copy(contact.normal, plane->normal);
        Vec3Copy(contact.pointA, plane->point);
        plane->planeConst = Vec3Dot(contact.normal, contact.pointB);
        plane->gap = -contact.distance;
    }
    if (!set.count)
        return 0;
    const vec3_t stay = {0.0f, 0.0f, 0.0f};
    vec3_t push;
    Phys_GjkSolvePlanes(stay, &set, push);
    Vec3Add(origin, push, origin);
    return 1;
}
