// The player's box through the world for one movement step: the slide move clips the velocity
// against every surface it runs into (four bumps at most), and the step slide move tries the same
// move raised by a step, keeps whichever gets further and presses the player back onto the ground.
// In collision mode 1 the player is a convex shape instead: the slide, the traces and the push out
// sweep the shape against what his context's collision query gathers for each of them (the
// world's brushes and partitions and the entities around the sweep, shared by the command's
// queries), and turn the nearest hits into trace results and contact planes.
#include "bgame/bg_slidemove.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "cgame/cg_entity_record.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "game/g_local.h"
#include "physics/phys_geom_ids.h"
#include "physics/phys_gjk_query.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_slide_support.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_geom_build.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "server/sv_world.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"
#include "zk/physics/include/collision/phys_gjk_cache.h"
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

static int PM_SlideMoveConvex(pmove_t *pm, pml_t *pml, int gravity);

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
        return PM_SlideMoveConvex(pm, pml, gravity);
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
    if (ps->groundEntityNum != ENTITYNUM_NONE)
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
    if (std::abs(n) <= 3 || ps->groundEntityNum == ENTITYNUM_NONE)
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
    // GJK pair data kept per context; pairs past it run without.
    GJK_PAIR_CACHE_SIZE = 96,
    // Room for the pieces of a collision map a context sweeps, built at each command.
    GJK_PIECE_ARENA_BYTES = 2048,
    // The contents of a player's body.
    GJK_CHARACTER_CONTENTS = 0x2000000,
};

// The owner's gather filter as the gather reads it: the world primitives its trace options list, or
// the whole world tree (as a trace walks it) when they list none.
class gjk_gather_filter_t final : public gjk_proximity_data_t {
public:
    void refresh(const vec3_t, const vec3_t, uint32_t contents, const vec3_t) override
    {
        m_mask = contents;
        const bool listed = m_params && m_params->prims && m_params->primCount > 0;
        m_prims = listed ? m_params->prims : nullptr;
        m_prim_count = listed ? m_params->primCount : 0;
        overflow = !listed;
    }

    const IgnoreEntParams *m_params = nullptr;
};

// The pieces of a model's collision map a context sweeps for one command, made in storage of
// its own. A map whose pieces do not all fit is not swept: the cylinder from the bounds is.
class gjk_piece_arena_t final : public gjk_collision_visitor {
public:
    void *alloc(uint32_t size, uint32_t alignment, bool) override
    {
        const uint32_t start = (m_used + alignment - 1) & ~(alignment - 1);
        if (start + size > sizeof(m_bytes)) {
            m_failed = true;
            return nullptr;
        }
        m_used = start + size;
        return m_bytes + start;
    }
    bool is_temp_allocator() override { return true; }
    void get_query_bounds(phys_vec3 *mins, phys_vec3 *maxs) override
    {
        *mins = phys_vec3(-3.4e38f, -3.4e38f, -3.4e38f);
        *maxs = phys_vec3(3.4e38f, 3.4e38f, 3.4e38f);
    }
    bool begin_geom(const void *) override { return true; }
    void add_geom(gjk_base_t *geom) override
    {
        if (!geom)
            return;
        geom->m_next = m_head;
        m_head = geom;
    }
    bool test_bounds(const phys_vec3 &, const phys_vec3 &, const void *) override { return true; }
    void push_geom(gjk_base_t *geom) override { add_geom(geom); }

    void reset()
    {
        m_head = nullptr;
        m_used = 0;
        m_failed = false;
    }
    // The map's pieces; false (and nothing kept) when it has none or they do not all fit.
    bool build(const CollmapGeomList *map)
    {
        reset();
        create_gjk_collmap_geoms(map, GJK_SURFACE_TYPE_DEFAULT, -1, map->contents, nullptr, this);
        if (m_failed || !m_head)
            reset();
        return m_head != nullptr;
    }
    const gjk_base_t *first() const { return m_head; }

private:
    alignas(16) unsigned char m_bytes[GJK_PIECE_ARENA_BYTES];
    uint32_t m_used = 0;
    bool m_failed = false;
    gjk_base_t *m_head = nullptr;
};

struct gjk_collision_client_info_t {
    phys_avl_node<gjk_collision_client_info_t> node;
    phys_avl_key key;
    std::atomic<int> lock;
    int isServer;
    int passEntityNum;
    int passOwnerNum;
    // The command's gather filter and contents, for the gathers of every query of the command.
    gjk_gather_filter_t gatherFilter;
    uint32_t gatherContents;
    // The description's geometry that the command's queries sweep in place of the shape, and its
    // offset from the origin.
    const gjk_base_t *geometry;
    vec3_t geometryOffset;
    gjk_polygon_cylinder_t shape;
    // The moving shape of a context made with a cylinder from its bounds; else the shape moves.
    gjk_cylinder_t cylinder;
    bool cylinderShape;
    // The command's pieces of the collision map of a context made with one: swept in place of
    // the cylinder while the map has pieces.
    gjk_piece_arena_t pieces;
    uint32_t shapeId; // the shape's key in the pair cache: a geometry id of its own
    vec3_t shapeMins;
    vec3_t shapeMaxs;
    vec3_t lastOrigin;
    // The world and entity geometry the character's queries gather for its command.
    gjk_query_output query;
    // The shape's GJK pair data with each candidate, kept across commands while touched.
    phys_gjk_cache_system pairCache;
    phys_gjk_cache_info pairRecords[GJK_PAIR_CACHE_SIZE];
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

static void GjkCollision_DrawProximity(gjk_collision_client_info_t *info);

// Contexts are built when first handed out: built all at start-up, their constructors would
// make most of the pool's pages resident for nothing.
alignas(gjk_collision_client_info_t) static unsigned char
    s_gjkContextPool[GJK_CONTEXT_POOL_SIZE * sizeof(gjk_collision_client_info_t)];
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

// An upright cylinder that, with its margin and the skin, fills the box: centred on the box's
// middle, as wide as its wider horizontal extent.
static void GjkCollision_CylinderFromBounds(const vec3_t mins, const vec3_t maxs, gjk_cylinder_t *out)
{
    const float shrink = GJK_CHARACTER_MARGIN - GJK_SKIN;
    out->m_axis = 2;
    out->m_half_height = std::max(0.5f * (maxs[2] - mins[2]) - shrink, 1.0f);
    out->m_radius = std::max(0.5f * std::max(maxs[0] - mins[0], maxs[1] - mins[1]) - shrink, 1.0f);
    out->m_geom_radius = GJK_CHARACTER_MARGIN;
    out->m_axes = phys_mat33_identity();
    out->m_position = phys_vec3(0.5f * (mins[0] + maxs[0]), 0.5f * (mins[1] + maxs[1]), 0.5f * (mins[2] + maxs[2]));
}

// The context's shape, of the type it was made with, from a box.
static void GjkCollision_BuildShape(gjk_collision_client_info_t *info, const vec3_t mins, const vec3_t maxs)
{
    Vec3Copy(mins, info->shapeMins);
    Vec3Copy(maxs, info->shapeMaxs);
    gjk_polygon_cylinder_setup(mins, maxs, GJK_CHARACTER_MARGIN, &info->shape);
    if (info->cylinderShape)
        GjkCollision_CylinderFromBounds(mins, maxs, &info->cylinder);
}

// The first of the geometries the context's queries sweep: the description's geometry, the
// collision map's pieces, or the shape.
static const gjk_base_t *GjkCollision_FirstMoving(const gjk_collision_client_info_t *info)
{
    if (info->geometry)
        return info->geometry;
    if (const gjk_base_t *piece = info->pieces.first())
        return piece;
    return info->cylinderShape ? static_cast<const gjk_base_t *>(&info->cylinder) : &info->shape;
}

// The next swept geometry after moving; only a collision map has more than one.
static const gjk_base_t *GjkCollision_NextMoving(const gjk_collision_client_info_t *info, const gjk_base_t *moving)
{
    return !info->geometry && info->pieces.first() ? moving->m_next : nullptr;
}

// The box of the swept geometries about the character's origin.
static void GjkCollision_MovingBounds(const gjk_collision_client_info_t *info, vec3_t mins, vec3_t maxs)
{
    if (!info->geometry && !info->pieces.first()) {
        Vec3Copy(info->shapeMins, mins);
        Vec3Copy(info->shapeMaxs, maxs);
        return;
    }
    phys_transform placed;
    placed.m_axes = phys_mat33_identity();
    placed.m_origin = phys_vec3(info->geometryOffset[0], info->geometryOffset[1], info->geometryOffset[2]);
    Vec3Set(mins, 3.4e38f, 3.4e38f, 3.4e38f);
    Vec3Set(maxs, -3.4e38f, -3.4e38f, -3.4e38f);
    for (const gjk_base_t *moving = GjkCollision_FirstMoving(info); moving;
         moving = GjkCollision_NextMoving(info, moving)) {
        phys_vec3 lo, hi;
        moving->world_box(placed, &lo, &hi);
        for (int axis = 0; axis < 3; ++axis) {
            mins[axis] = std::fmin(mins[axis], lo[axis]);
            maxs[axis] = std::fmax(maxs[axis], hi[axis]);
        }
    }
}

// Where the swept geometry lies with the character at origin.
static void GjkCollision_MovingAt(const gjk_collision_client_info_t *info, const vec3_t origin, vec3_t out)
{
    Vec3Add(origin, info->geometryOffset, out);
}

static gjk_collision_client_info_t *GjkCollision_CreateContext(GjkContextMap *map, const gjk_collision_client_t *client)
{
    gjk_collision_client_info_t *info = s_gjkContextFree;
    if (info)
        s_gjkContextFree = info->nextFree;
    else if (s_gjkContextPoolUsed < GJK_CONTEXT_POOL_SIZE)
        info = new (s_gjkContextPool + sizeof(gjk_collision_client_info_t) * s_gjkContextPoolUsed++)
            gjk_collision_client_info_t();
    else
        return nullptr;
    info->lock.store(GJK_LOCK_FREE);
    info->isServer = client->isServer;
    Vec3Clear(info->lastOrigin);
    info->query.set_reference_position(info->lastOrigin);
    info->nextFree = nullptr;
    info->pieces.reset();
    // Either kind of description gives the cylinder from its bounds; a collision map's pieces are
    // swept in its place while the command's description has them.
    const gjk_shape_desc_t *desc = client->shapeDesc;
    info->cylinderShape = desc != nullptr;
    GjkCollision_BuildShape(info, desc ? desc->mins : s_playerBoxMins, desc ? desc->maxs : s_playerBoxMaxs);
    info->shapeId = gjk_alloc_unique_id();
    phys_gjk_cache_use_block(&info->pairCache, info->pairRecords, GJK_PAIR_CACHE_SIZE);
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

// The pass entity's owner on the server; none on the client, or before the game hands the
// server its entities.
static int GjkCollision_PassOwner(const gjk_collision_client_t *client)
{
    if (!client->isServer || !sv.gentities)
        return -1;
    IgnoreEntity pass;
    SV_SetupTracePassEntity(&pass, client->passEntityNum);
    return pass.parentEntity;
}

// The gather filter of the command; none gathers the whole world.
static gjk_proximity_data_t *GjkCollision_GatherFilter(gjk_collision_client_info_t *info)
{
    return info->gatherFilter.m_params ? &info->gatherFilter : nullptr;
}

// The pieces of the description's collision map for the command's queries; none for a context
// that is not made with one, or when the model has none.
static void GjkCollision_BindPieces(gjk_collision_client_info_t *info, const gjk_collision_client_t *client)
{
    const gjk_shape_desc_t *desc = client->shapeDesc;
    if (info->cylinderShape && desc && desc->kind == GJK_SHAPE_COLLISION_MAP && desc->collisionMap)
        info->pieces.build(desc->collisionMap);
    else
        info->pieces.reset();
}

// The description's geometry and its offset for the command's queries.
static void GjkCollision_BindGeometry(gjk_collision_client_info_t *info, const gjk_collision_client_t *client)
{
    info->geometry = client->geometry;
    Vec3Clear(info->geometryOffset);
    if (!client->geometry || !client->transform)
        return;
    const vec3_t *transform = client->transform;
    ASSERT_MSG(transform[0][0] == 1.0f && transform[1][1] == 1.0f && transform[2][2] == 1.0f &&
                   transform[0][1] == 0.0f && transform[0][2] == 0.0f && transform[1][0] == 0.0f &&
                   transform[1][2] == 0.0f && transform[2][0] == 0.0f && transform[2][1] == 0.0f,
               "the swept geometry is unturned");
    Vec3Copy(transform[3], info->geometryOffset);
}

void GjkCollision_Begin(gjk_collision_client_t *client, const vec3_t origin)
{
    ASSERT((client));
    PixNamedEventScope profile("gjkcc_prolog");
    GjkContextMap *map = GjkCollision_Map(client->isServer);
    GjkCollision_EnterMap(map);
    gjk_collision_client_info_t *info = GjkCollision_Find(client);
    if (!info)
        info = GjkCollision_CreateContext(map, client);
    if (info) {
        int expected = GJK_LOCK_FREE;
        const bool locked = info->lock.compare_exchange_strong(expected, GJK_LOCK_HELD);
        ASSERT((locked));
        info->passEntityNum = client->passEntityNum;
        info->passOwnerNum = GjkCollision_PassOwner(client);
        info->gatherFilter.m_params = client->gatherFilter;
        info->gatherContents = static_cast<uint32_t>(client->gatherContents);
        GjkCollision_BindGeometry(info, client);
        GjkCollision_BindPieces(info, client);
        info->query.begin_frame(client->isServer != 0, GjkCollision_GatherFilter(info), info->gatherContents, origin);
    }
    GjkCollision_LeaveMap(map);
}

void GjkCollision_End(gjk_collision_client_t *client, const vec3_t origin)
{
    ASSERT((client));
    PixNamedEventScope profile("gjkcc_epilog");
    GjkContextMap *map = GjkCollision_Map(client->isServer);
    GjkCollision_EnterMap(map);
    gjk_collision_client_info_t *info = GjkCollision_Find(client);
    ASSERT((info));
    if (info) {
        ASSERT((info->lock.load() == GJK_LOCK_HELD));
        if (!client->isServer && Dvar_GetBool(bg_drawProximity))
            GjkCollision_DrawProximity(info);
        info->query.end_frame();
        phys_gjk_cache_purge(&info->pairCache);
        Vec3Copy(origin, info->lastOrigin);
        // The owner's records live no longer than its command.
        info->gatherFilter.m_params = nullptr;
        info->geometry = nullptr;
        info->pieces.reset();
        info->lock.store(GJK_LOCK_FREE);
    }
    GjkCollision_LeaveMap(map);
}

static void GjkCollision_FreeContext(GjkContextMap *map, gjk_collision_client_info_t *info)
{
    ASSERT((info->lock.load() == GJK_LOCK_FREE));
    info->gatherFilter.m_params = nullptr;
    info->geometry = nullptr;
    info->pieces.reset();
    info->query.release_keys();
    phys_gjk_cache_destroy(&info->pairCache);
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

int GjkCollision_GetPairCount(const gjk_collision_client_t *client)
{
    const gjk_collision_client_info_t *info = GjkCollision_Find(client);
    return info ? info->pairCache.get_count() : 0;
}

// ---- the convex-shape queries ----

namespace {

// Seconds within which contacts after the first are taken together.
constexpr float GJK_TIME_SLICE = 0.016666668f;
// A separated contact closer than this still counts when the shape moves towards it.
constexpr float GJK_SEPARATED_DISTANCE = 0.0625f;
constexpr float GJK_CONVERGED_SQ = 0.0001f;
constexpr float GJK_SNAP_REACH = 30.0f;
constexpr float GJK_SNAP_THRESHOLD = 0.1f;
constexpr float GJK_SNAP_PARALLEL_DOT = 0.001f;
constexpr float GJK_PUSHOUT_DONE = 0.001f;
constexpr float GJK_PUSHOUT_REFINED_SQ = 0.010000001f;
constexpr float GJK_PUSHOUT_MAX_VIOLATION = 5.0f;
constexpr float GJK_PUSH_SPEED_FACTOR = 29.999998f;
constexpr float GJK_PUSH_FRAME_TIME = 0.033333335f;
constexpr float GJK_PROBE_PREFERENCE = 0.5f;
constexpr float GJK_PARTITION_TIME_BIAS = 0.001f;
// How far the shape's box is widened for the candidates' bounds: past its margin, skin and the
// reach of a separated contact.
constexpr float GJK_BOUNDS_WIDENING = 1.0f;
// What the gathered region reaches past each query's swept box.
constexpr float GJK_QUERY_MARGIN = 0.125f;
// How far a push out's refinement follows a plane's geometry.
constexpr float GJK_REFRESH_REACH = 64.0f;
// Past the others' box, how far the push from other players looks.
constexpr float GJK_PUSH_REACH_SLACK = 3.0f;

enum : int {
    GJK_SLIDE_MAX_ROUNDS = 128,
    GJK_PUSHOUT_PASSES = 5,
    GJK_PUSHOUT_REFINEMENTS = 5,
    GJK_MAX_HITS = GJK_CONTACT_PLANES_MAX,
};

struct gjk_query_t {
    vec3_t start;
    vec3_t move;
    int contentMask;
    float window;
    float widening; // of the shape's box, for the candidates' swept test
    bool reportSeparated;
    bool stopAtPenetration;
    bool skipCharacters;
};

// A candidate of the query, with the fraction at which the swept box enters its bounds.
struct gjk_entry_t {
    float time;
    const gjk_geom_info_t *gi;
};

// One contact of a sweep with the candidate it came from.
struct gjk_hit_t {
    float time;
    gjk_distance_t contact;
    const gjk_geom_info_t *gi;
    // The swept geometry that made the contact.
    const gjk_base_t *moving;
    bool footContact;
    bool walkable;
};

// One candidate's geometry placed in the world: unrotated at its origin, or turned by the axis
// rows of its entity.
struct gjk_candidate_geom_t {
    const gjk_base_t *geom;
    const float *origin;
    const vec3_t *axis;
    bool character;
};

} // namespace

static const vec3_t s_worldOrigin = {0.0f, 0.0f, 0.0f};

static gjk_collision_client_info_t *GjkCollision_LockedContext(const gjk_collision_client_t *client)
{
    if (!client)
        return nullptr;
    gjk_collision_client_info_t *info = GjkCollision_Find(client);
    return info && info->lock.load() == GJK_LOCK_HELD ? info : nullptr;
}

gjk_polygon_cylinder_t *GjkCollision_CreateCharacterShape(const vec3_t mins, const vec3_t maxs, int stype,
                                                          gjk_collision_visitor *allocator)
{
    return gjk_polygon_cylinder_create(mins, maxs, GJK_CHARACTER_MARGIN, stype, allocator);
}

// Rebuilds the shape when a query asks for other bounds than it was built from.
static void GjkCollision_SetupShape(gjk_collision_client_info_t *info, const vec3_t mins, const vec3_t maxs)
{
    if (VecNCompareEpsilon(mins, info->shapeMins, 0.0f, 3) && VecNCompareEpsilon(maxs, info->shapeMaxs, 0.0f, 3))
        return;
    GjkCollision_BuildShape(info, mins, maxs);
}

// Other players and actors meet the shape as polygonal cylinders.
static bool GjkCollision_IsCharacter(const gjk_geom_info_t *gi)
{
    return gi->m_ent_info && gi->m_geom->get_geom_type() == GJK_GEOM_POLYGON_CYLINDER;
}

// The entity a contact touches: a game or client entity by number, everything else the world.
static int GjkCollision_EntityNumber(const gjk_geom_info_t *gi)
{
    const gjk_ent_info_t *ent = gi->m_ent_info;
    if (ent && ent->is_gent())
        return ent->get_gent()->s.number;
    if (ent && ent->is_cent() && ent->m_ent)
        return static_cast<const centity_t *>(ent->m_ent)->nextState.number;
    return ENTITYNUM_WORLD;
}

// The pair-cache entry of the shape and a candidate, touched by the query that uses it; none when
// the context's entries are all taken, or for a geometry or pieces swept in place of the shape.
static gjk_ci *GjkCollision_FindPair(gjk_collision_client_info_t *info, const gjk_geom_info_t *gi)
{
    if (info->geometry || info->pieces.first())
        return nullptr;
    phys_gjk_cache_system *cache = &info->pairCache;
    const uint32_t geomId = gi->m_geom->m_unique_id;
    const phys_avl_key key = info->shapeId < geomId ? phys_avl_key{info->shapeId, geomId}
                                                    : phys_avl_key{geomId, info->shapeId};
    if (!phys_gjk_cache_find(cache->m_search_tree, key) && cache->get_count() >= cache->m_max_num_gjk_ci)
        return nullptr;
    return phys_gjk_cache_find_or_create(cache, info->shapeId, geomId);
}

// The candidate's geometry; the moving shape takes polygon mode against brushes, capsule mode
// against everything else.
static void GjkCollision_PlaceCandidate(gjk_collision_client_info_t *info, const gjk_geom_info_t *gi,
                                        gjk_candidate_geom_t *out)
{
    const gjk_ent_info_t *ent = gi->m_ent_info;
    out->geom = gi->m_geom;
    out->character = GjkCollision_IsCharacter(gi);
    out->origin = ent ? ent->m_origin : s_worldOrigin;
    out->axis = ent && !out->character ? ent->m_axis : nullptr;
    info->shape.m_mode =
        out->geom->get_brush() ? gjk_polygon_cylinder_t::MODE_POLYGON : gjk_polygon_cylinder_t::MODE_CAPSULE;
}

// The hit as the slide support routines read it.
static void GjkCollision_TraceOutput(const gjk_hit_t *hit, const vec3_t shapeOrigin, gjk_trace_output_t *out)
{
    Vec3Copy(hit->contact.normal, out->m_normal);
    Vec3Copy(hit->contact.pointB, out->m_point);
    Vec3Sub(hit->contact.pointA, shapeOrigin, out->m_shape_point);
    out->m_hit_time = hit->time;
    out->m_hit_dist = hit->contact.distance;
    out->m_is_bottom = hit->footContact;
    out->m_gi = hit->gi;
}

// Foot contact and walkable test of a hit, with the shape where the hit found it.
static void GjkCollision_JudgeHit(const gjk_collision_client_info_t *info, const vec3_t shapeOrigin, gjk_hit_t *hit)
{
    vec3_t placed, local;
    GjkCollision_MovingAt(info, shapeOrigin, placed);
    Vec3Sub(hit->contact.pointA, placed, local);
    hit->footContact = hit->moving->is_bottom_point(local);
    gjk_trace_output_t out;
    GjkCollision_TraceOutput(hit, shapeOrigin, &out);
    hit->walkable = gjk_hit_is_walkable(&out);
}

static bool GjkCollision_HitBefore(const gjk_hit_t *a, const gjk_hit_t *b)
{
    if (a->time != b->time)
        return a->time < b->time;
    return a->time == 0.0f && a->contact.distance < b->contact.distance;
}

// The contact of one candidate, when it counts as a hit.
static bool GjkCollision_HitCandidate(gjk_collision_client_info_t *info, const gjk_geom_info_t *gi,
                                      const gjk_query_t *query, gjk_hit_t *hit)
{
    gjk_candidate_geom_t placed;
    GjkCollision_PlaceCandidate(info, gi, &placed);
    vec3_t start;
    GjkCollision_MovingAt(info, query->start, start);
    // Of several swept pieces the one that meets the candidate first counts.
    bool found = false;
    for (const gjk_base_t *moving = GjkCollision_FirstMoving(info); moving;
         moving = GjkCollision_NextMoving(info, moving)) {
        gjk_hit_t piece;
        piece.moving = moving;
        if (query->reportSeparated) {
            if (!PhysGjk_Distance(moving, start, placed.geom, placed.origin, GJK_SKIN + GJK_SEPARATED_DISTANCE,
                                  &piece.contact, placed.axis, GjkCollision_FindPair(info, gi)))
                continue;
            piece.time = 0.0f;
        } else {
            gjk_sweep_t sweep;
            if (!PhysGjk_Sweep(moving, start, query->move, placed.geom, placed.origin, GJK_SKIN, &sweep, placed.axis,
                               GjkCollision_FindPair(info, gi)))
                continue;
            if (sweep.contact.distance < 0.0f && sweep.fraction > 0.0f)
                Com_PrintError(CON_CHANNEL_PHYS, "bad hit_time, hit_dist:%f, %f\n", sweep.fraction,
                               sweep.contact.distance);
            piece.time = sweep.fraction;
            piece.contact = sweep.contact;
        }
        if (!found || GjkCollision_HitBefore(&piece, hit)) {
            hit->time = piece.time;
            hit->contact = piece.contact;
            hit->moving = moving;
        }
        found = true;
    }
    if (!found)
        return false;
    hit->gi = gi;
    vec3_t at;
    Vec3Mad(query->start, hit->time, query->move, at);
    GjkCollision_JudgeHit(info, at, hit);
    return true;
}

// The query's candidates from the context's collision query, in the order their bounds are
// entered (of equal times, the gathered order), in the query's scratch memory; 0 when there is
// none or no memory for them.
static int GjkCollision_SortedCandidates(gjk_collision_client_info_t *info, const gjk_query_t *query,
                                         gjk_entry_t **entries)
{
    if (!query->contentMask)
        return 0;
    gjk_query_input_t input = {};
    vec3_t shapeMins, shapeMaxs;
    GjkCollision_MovingBounds(info, shapeMins, shapeMaxs);
    for (int axis = 0; axis < 3; ++axis) {
        input.m_shape_min[axis] = shapeMins[axis] - query->widening;
        input.m_shape_max[axis] = shapeMaxs[axis] + query->widening;
        input.m_query_margin[axis] = GJK_QUERY_MARGIN;
    }
    Vec3Copy(query->start, input.m_cg_position);
    Vec3Copy(query->move, input.m_motion);
    input.m_contents = static_cast<uint32_t>(query->contentMask);
    input.m_pass_entity = info->passEntityNum;
    input.m_pass_owner = info->passOwnerNum;
    input.m_is_server = info->isServer != 0;
    input.m_proximity_data = GjkCollision_GatherFilter(info);
    input.m_proximity_contents = info->gatherContents;
    input.m_query_flags = GJK_QUERY_WORLD | GJK_QUERY_ENTITIES;
    input.m_skip_list.clear();
    gjk_query_output *output = &info->query;
    output->begin_query(input);
    gjk_query_gather_geoms(input, output);
    output->save_allocator_state();
    const int listed = output->m_list_geom_info.m_count;
    if (!listed)
        return 0;
    *entries = static_cast<gjk_entry_t *>(
        output->alloc(static_cast<uint32_t>(sizeof(gjk_entry_t) * listed), alignof(gjk_entry_t), false));
    if (!*entries)
        return 0;
    int count = 0;
    for (const gjk_geom_info_t *gi = output->m_list_geom_info.get_first(); gi; gi = gi->m_query_next) {
        if (!query->skipCharacters || !GjkCollision_IsCharacter(gi))
            (*entries)[count++] = {gi->m_entry_fraction, gi};
    }
    std::stable_sort(*entries, *entries + count,
                     [](const gjk_entry_t &a, const gjk_entry_t &b) { return a.time < b.time; });
    return count;
}

// Every hit of the query up to the window after the first, the first hit first, in order of time.
// Candidates whose bounds the sweep enters after the window are not tested; hits past the list's
// size are dropped.
static int GjkCollision_Collide(gjk_collision_client_info_t *info, const gjk_query_t *query, gjk_hit_t *hits)
{
    gjk_entry_t *entries = nullptr;
    const int candidates = GjkCollision_SortedCandidates(info, query, &entries);
    int count = 0;
    float best = 1.0f;
    for (int i = 0; i < candidates && entries[i].time <= best && count < GJK_MAX_HITS; ++i) {
        gjk_hit_t hit;
        if (!GjkCollision_HitCandidate(info, entries[i].gi, query, &hit))
            continue;
        int at = count++;
        while (at > 0 && GjkCollision_HitBefore(&hit, &hits[at - 1])) {
            hits[at] = hits[at - 1];
            --at;
        }
        hits[at] = hit;
        if (hit.time < best)
            best = std::fmin(1.0f, hit.time + query->window);
        if (query->stopAtPenetration && hits[0].contact.distance < 0.0f)
            break;
    }
    info->shape.m_mode = gjk_polygon_cylinder_t::MODE_POLYGON;
    if (!count)
        return 0;
    const float last = std::fmin(1.0f, hits[0].time + query->window);
    int kept = 1;
    while (kept < count && hits[kept].time <= last)
        ++kept;
    return kept;
}

static void GjkCollision_BeginQuery(gjk_query_t *query, const vec3_t start, const vec3_t move, int contentMask)
{
    Vec3Copy(start, query->start);
    Vec3Copy(move, query->move);
    query->contentMask = contentMask;
    query->window = 0.0f;
    query->widening = GJK_BOUNDS_WIDENING;
    query->reportSeparated = false;
    query->stopAtPenetration = true;
    query->skipCharacters = false;
}

static void GjkCollision_HitToTrace(const gjk_hit_t *hit, const vec3_t start, const vec3_t move, TraceResults *result)
{
    vec3_t at;
    Vec3Mad(start, hit->time, move, at);
    gjk_trace_output_t out;
    GjkCollision_TraceOutput(hit, at, &out);
    gjk_trace_from_hit(&out, hit->walkable, result);
}

// The cleared result and the query of a trace from start to end; null outside a command.
static gjk_collision_client_info_t *GjkCollision_StartTrace(gjk_collision_client_t *context, TraceResults *result,
                                                            const vec3_t start, const vec3_t end, const vec3_t mins,
                                                            const vec3_t maxs, int contentMask, gjk_query_t *query)
{
    gjk_trace_clear(result);
    gjk_collision_client_info_t *info = GjkCollision_LockedContext(context);
    if (!info)
        return nullptr;
    GjkCollision_SetupShape(info, mins, maxs);
    vec3_t move;
    Vec3Sub(end, start, move);
    GjkCollision_BeginQuery(query, start, move, contentMask);
    return info;
}

void GjkCollision_Trace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start, const vec3_t end,
                        const vec3_t mins, const vec3_t maxs, int passEntityNum, int contentMask)
{
    gjk_query_t query;
    gjk_collision_client_info_t *info =
        GjkCollision_StartTrace(context, result, start, end, mins, maxs, contentMask, &query);
    if (!info)
        return;
    gjk_hit_t hits[GJK_MAX_HITS];
    if (GjkCollision_Collide(info, &query, hits))
        GjkCollision_HitToTrace(&hits[0], query.start, query.move, result);
}

// Of the hits as deep as the first within half a unit, the walkable one, the earlier of equals.
// The time a ground hit is compared by: a world partition's a little earlier, so that of a
// partition and a brush met together the partition counts first.
static float GjkCollision_GroundHitTime(const gjk_hit_t *hit)
{
    const bool partition = hit->gi->m_geom->get_geom_type() == GJK_GEOM_PARTITION;
    return partition ? hit->time - GJK_PARTITION_TIME_BIAS : hit->time;
}

static int GjkCollision_ChooseGroundHit(const gjk_hit_t *hits, int count, float probeLength)
{
    const float firstDepth = hits[0].time * probeLength;
    int chosen = 0;
    for (int i = 1; i < count; ++i) {
        if (std::fabs(hits[i].time * probeLength - firstDepth) > GJK_PROBE_PREFERENCE)
            continue;
        const bool moreWalkable = hits[i].walkable && !hits[chosen].walkable;
        const bool asWalkableEarlier = hits[i].walkable >= hits[chosen].walkable &&
                                       GjkCollision_GroundHitTime(&hits[i]) < GjkCollision_GroundHitTime(&hits[chosen]);
        if (moreWalkable || asWalkableEarlier)
            chosen = i;
    }
    return chosen;
}

void GjkCollision_GroundTrace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start,
                              const vec3_t end, const vec3_t mins, const vec3_t maxs, int passEntityNum,
                              int contentMask, float *hitFraction)
{
    *hitFraction = 1.0f;
    gjk_query_t query;
    gjk_collision_client_info_t *info =
        GjkCollision_StartTrace(context, result, start, end, mins, maxs, contentMask, &query);
    if (!info)
        return;
    query.skipCharacters = !Dvar_GetBool(phys_player_step_on_actors);
    const float length = Vec3Length(query.move);
    query.window = length > GJK_PROBE_PREFERENCE ? GJK_PROBE_PREFERENCE / length : 1.0f;
    gjk_hit_t hits[GJK_MAX_HITS];
    const int count = GjkCollision_Collide(info, &query, hits);
    if (!count)
        return;
    *hitFraction = hits[0].time;
    GjkCollision_HitToTrace(&hits[GjkCollision_ChooseGroundHit(hits, count, length)], query.start, query.move, result);
}

// ---- debug drawing ----

static const vec4_t s_debugPushOut = {1.0f, 0.0f, 0.0f, 1.0f};
static const vec4_t s_debugPlayer = {1.0f, 1.0f, 1.0f, 1.0f};
// How far the line over a pushed-out start reaches.
constexpr float GJK_DEBUG_PUSHOUT_LINE = 100.0f;

// The client side's gathered geometry of the last command, for the debug display's counts.
static int s_proximityBrushCount;
static int s_proximityPartitionCount;

static void GjkCollision_DebugGeom(gjk_collision_client_info_t *info, const gjk_geom_info_t *gi,
                                   gjk_candidate_geom_t *placed, phys_debug_geom_t *out)
{
    GjkCollision_PlaceCandidate(info, gi, placed);
    *out = {placed->geom, placed->origin, placed->axis};
}

// The brushes and partitions the command gathered, in batches on the stack: the thread's static
// storage is kept small for the threads that run with small stacks.
static void GjkCollision_DrawProximity(gjk_collision_client_info_t *info)
{
    enum : int { BATCH = 16 };
    s_proximityBrushCount = 0;
    s_proximityPartitionCount = 0;
    const gjk_geom_info_t *gi = info->query.m_total_list_geom_info;
    while (gi) {
        gjk_candidate_geom_t placed[BATCH];
        phys_debug_geom_t geoms[BATCH];
        int batch = 0;
        for (; gi && batch < BATCH; gi = gi->m_total_next) {
            if (GjkCollision_IsCharacter(gi))
                continue;
            ++(gi->m_geom->get_geom_type() == GJK_GEOM_PARTITION ? s_proximityPartitionCount : s_proximityBrushCount);
            GjkCollision_DebugGeom(info, gi, &placed[batch], &geoms[batch]);
            ++batch;
        }
        PhysDebug_DrawProximitySet(geoms, batch);
    }
    info->shape.m_mode = gjk_polygon_cylinder_t::MODE_POLYGON;
}

void GjkCollision_GetProximityCounts(int *brushes, int *partitions)
{
    *brushes = s_proximityBrushCount;
    *partitions = s_proximityPartitionCount;
}

static void GjkCollision_DrawContacts(gjk_collision_client_info_t *info, const gjk_hit_t *hits, int count)
{
    for (int i = 0; i < count; ++i) {
        gjk_candidate_geom_t placed;
        phys_debug_geom_t geom;
        GjkCollision_DebugGeom(info, hits[i].gi, &placed, &geom);
        PhysDebug_DrawGeom(&geom);
    }
    info->shape.m_mode = gjk_polygon_cylinder_t::MODE_POLYGON;
}

// The shape's box at the start of a slide that needed the push out, and a line up from it.
static void GjkCollision_DrawExpensivePushOut(const gjk_collision_client_info_t *info, const vec3_t start)
{
    vec3_t mins, maxs, above;
    Vec3Add(start, info->shapeMins, mins);
    Vec3Add(start, info->shapeMaxs, maxs);
    PhysDebug_Box(mins, maxs, s_debugPushOut);
    Vec3Copy(start, above);
    above[2] += GJK_DEBUG_PUSHOUT_LINE;
    PhysDebug_Line(start, above, s_debugPushOut);
}

// A corner of the polygonal cylinder's ring at a height, in the world.
static void GjkCollision_RingCorner(const gjk_polygon_cylinder_t *shape, const vec3_t origin, int corner, float z,
                                    vec3_t out)
{
    const float angle = DegToRad(static_cast<float>(corner) * 30.0f);
    out[0] = origin[0] + shape->m_centre[0] + shape->m_polygon_cylinder_radius * std::cos(angle);
    out[1] = origin[1] + shape->m_centre[1] + shape->m_polygon_cylinder_radius * std::sin(angle);
    out[2] = origin[2] + z;
}

void GjkCollision_DrawPlayer(const pmove_t *pm)
{
    if (!Dvar_GetBool(render_player_collision))
        return;
    gjk_polygon_cylinder_t shape;
    gjk_polygon_cylinder_setup(pm->mins, pm->maxs, GJK_CHARACTER_MARGIN, &shape);
    const float *origin = pm->ps->origin;
    const float topZ = shape.m_centre[2] + shape.m_half_height - shape.m_head_offset;
    const float bottomZ = shape.m_centre[2] - shape.m_half_height + shape.m_foot_offset;
    vec3_t apexes[2];
    for (int end = 0; end < 2; ++end) {
        Vec3Add(origin, shape.m_centre, apexes[end]);
        apexes[end][2] += end ? -shape.m_half_height : shape.m_half_height;
    }
    // The 12 sides: both rings, the edges between them and the pyramids to the apexes.
    for (int corner = 0; corner < 12; ++corner) {
        vec3_t top, bottom, nextTop, nextBottom;
        GjkCollision_RingCorner(&shape, origin, corner, topZ, top);
        GjkCollision_RingCorner(&shape, origin, corner, bottomZ, bottom);
        GjkCollision_RingCorner(&shape, origin, corner + 1, topZ, nextTop);
        GjkCollision_RingCorner(&shape, origin, corner + 1, bottomZ, nextBottom);
        PhysDebug_Line(top, nextTop, s_debugPlayer);
        PhysDebug_Line(bottom, nextBottom, s_debugPlayer);
        PhysDebug_Line(top, bottom, s_debugPlayer);
        PhysDebug_Line(top, apexes[0], s_debugPlayer);
        PhysDebug_Line(bottom, apexes[1], s_debugPlayer);
    }
}

namespace {

enum : int {
    CAPSULE_RING_SEGMENTS = 12,
    CAPSULE_CAP_SEGMENTS = 6,
};

const vec4_t s_debugCapsule = {0.0f, 1.0f, 1.0f, 1.0f};

// The point of the circle round the centre at the angle: in the plane of the unit axes u and v.
void CapsulePoint(const vec3_t centre, float radius, const vec3_t u, const vec3_t v, float angle, vec3_t out)
{
    const float c = std::cos(angle) * radius;
    const float s = std::sin(angle) * radius;
    for (int i = 0; i < 3; ++i)
        out[i] = centre[i] + u[i] * c + v[i] * s;
}

// The arc from angle `from` over `sweep` radians in segments.
void CapsuleArc(const vec3_t centre, float radius, const vec3_t u, const vec3_t v, float from, float sweep,
                int segments)
{
    vec3_t prev;
    CapsulePoint(centre, radius, u, v, from, prev);
    for (int k = 1; k <= segments; ++k) {
        vec3_t next;
        CapsulePoint(centre, radius, u, v, from + sweep * static_cast<float>(k) / static_cast<float>(segments), next);
        PhysDebug_Line(prev, next, s_debugCapsule);
        Vec3Copy(next, prev);
    }
}

} // namespace

void BG_GjkDrawCapsule(const vec3_t origin, const vec3_t mins, const vec3_t maxs)
{
    // The same capsule the box fit of the shape code gives.
    const float radius = 0.5f * std::min(maxs[0] - mins[0], maxs[2] - mins[2]);
    if (!(radius > 0.0f))
        return;
    vec3_t ends[2];
    for (int i = 0; i < 3; ++i) {
        ends[0][i] = origin[i] + maxs[i] - radius;
        ends[1][i] = origin[i] + mins[i] + radius;
    }
    static const vec3_t x = {1.0f, 0.0f, 0.0f};
    static const vec3_t y = {0.0f, 1.0f, 0.0f};
    static const vec3_t z = {0.0f, 0.0f, 1.0f};
    constexpr float pi = 3.14159265f;
    for (int end = 0; end < 2; ++end) {
        CapsuleArc(ends[end], radius, x, y, 0.0f, 2.0f * pi, CAPSULE_RING_SEGMENTS);
        // The caps bulge up at the top and down at the bottom.
        const float from = end ? pi : 0.0f;
        CapsuleArc(ends[end], radius, x, z, from, pi, CAPSULE_CAP_SEGMENTS);
        CapsuleArc(ends[end], radius, y, z, from, pi, CAPSULE_CAP_SEGMENTS);
    }
    const float offsets[4][2] = {{radius, 0.0f}, {0.0f, radius}, {-radius, 0.0f}, {0.0f, -radius}};
    for (const auto &offset : offsets) {
        const vec3_t top = {ends[0][0] + offset[0], ends[0][1] + offset[1], ends[0][2]};
        const vec3_t bottom = {ends[1][0] + offset[0], ends[1][1] + offset[1], ends[1][2]};
        PhysDebug_Line(top, bottom, s_debugCapsule);
    }
}

// ---- the slide move ----

namespace {

// A slide of one step: the planes met, their candidates and the targets being solved for.
struct gjk_slide_t {
    gjk_contact_plane_set_t set;
    const gjk_geom_info_t *planeCandidate[GJK_CONTACT_PLANES_MAX];
    vec3_t start;
    vec3_t origin;
    float limitSq;
    bool penetrationMode;
};

} // namespace

static float GjkCollision_PlaneSeparation(const gjk_contact_plane_t *plane, const vec3_t origin)
{
    vec3_t point;
    Vec3Add(origin, plane->point, point);
    return Vec3Dot(plane->normal, point) - plane->planeConst - GJK_SKIN;
}

static void GjkCollision_ComputeGaps(gjk_contact_plane_set_t *set, const vec3_t origin, bool clampAll)
{
    for (int i = 0; i < set->count; ++i) {
        gjk_contact_plane_t *plane = &set->planes[i];
        plane->gap = -GjkCollision_PlaneSeparation(plane, origin);
        if ((clampAll || plane->soft) && plane->gap > 0.0f)
            plane->gap = 0.0f;
    }
}

static void GjkCollision_FillPlane(gjk_contact_plane_t *plane, const gjk_hit_t *hit, const vec3_t shapeOrigin,
                                   bool character, bool penetrationMode)
{
    Vec3Copy(hit->contact.normal, plane->normal);
    Vec3Sub(hit->contact.pointA, shapeOrigin, plane->point);
    if (penetrationMode && hit->contact.distance < 0.0f)
        Vec3Mad(plane->point, -hit->contact.distance, hit->contact.normal, plane->point);
    plane->planeConst = Vec3Dot(hit->contact.normal, hit->contact.pointB);
    plane->active = 1;
    plane->walkable = hit->walkable;
    plane->soft = character;
}

// Adds the hit's plane (or refreshes the plane its candidate already has); contacts past a full
// set are ignored. True when a new plane entered the set.
static bool GjkCollision_AddContactPlane(gjk_slide_t *slide, const gjk_hit_t *hit, const vec3_t shapeOrigin)
{
    const bool character = GjkCollision_IsCharacter(hit->gi);
    for (int i = 0; i < slide->set.count; ++i) {
        if (slide->planeCandidate[i] == hit->gi &&
            Vec3Dot(slide->set.planes[i].normal, hit->contact.normal) > SLIDE_SAME_PLANE_DOT) {
            GjkCollision_FillPlane(&slide->set.planes[i], hit, shapeOrigin, character, slide->penetrationMode);
            return false;
        }
    }
    gjk_contact_plane_t *plane = slide->set.Add();
    if (!plane)
        return false;
    slide->planeCandidate[slide->set.count - 1] = hit->gi;
    GjkCollision_FillPlane(plane, hit, shapeOrigin, character, slide->penetrationMode);
    return true;
}

// What the contact touched, for the slide's owner: glass panes as glass hits.
static void GjkCollision_ReportContact(gjk_slide_move_input_t *input, const gjk_hit_t *hit, const vec3_t shapeOrigin)
{
    gjk_trace_output_t out;
    GjkCollision_TraceOutput(hit, shapeOrigin, &out);
    TraceResults touched;
    gjk_trace_clear(&touched);
    gjk_trace_set_hit_ent(&out, &touched);
    Vec3Copy(out.m_normal, touched.normal);
    input->OnContact(touched, out.m_point);
}

// The closest move to target keeping clear of every plane, gaps taken at the origin.
static void GjkCollision_SolveMove(gjk_slide_t *slide, const vec3_t target, bool clampAll, vec3_t out)
{
    GjkCollision_ComputeGaps(&slide->set, slide->origin, clampAll || slide->penetrationMode);
    Phys_GjkSolvePlanes(target, &slide->set, out);
}

// Drops the shape onto the nearest walkable plane of the step when it floats above them.
static void GjkCollision_GroundSnap(gjk_slide_t *slide, vec3_t velocity)
{
    gjk_contact_plane_set_t *set = &slide->set;
    float lowest = 0.0f;
    bool anyWalkable = false;
    for (int i = 0; i < set->count; ++i) {
        if (!set->planes[i].walkable)
            continue;
        const float above = GjkCollision_PlaneSeparation(&set->planes[i], slide->origin);
        if (!anyWalkable || above < lowest)
            lowest = above;
        anyWalkable = true;
    }
    if (!anyWalkable || lowest <= GJK_SNAP_THRESHOLD)
        return;
    uint8_t used[GJK_CONTACT_PLANES_MAX] = {};
    vec3_t dir = {0.0f, 0.0f, -GJK_SNAP_REACH};
    for (int round = 0; round < set->count; ++round) {
        int reached = -1;
        float fraction = 1.0f;
        for (int i = 0; i < set->count; ++i) {
            const float approach = -Vec3Dot(set->planes[i].normal, dir);
            if (used[i] || approach < GJK_SNAP_PARALLEL_DOT)
                continue;
            const float f = GjkCollision_PlaneSeparation(&set->planes[i], slide->origin) / approach;
            if (f < fraction) {
                fraction = f;
                reached = i;
            }
        }
        if (reached < 0)
            return;
        used[reached] = 1;
        vec3_t point;
        Vec3Mad(slide->origin, fraction, dir, point);
        int ground = set->planes[reached].walkable ? reached : -1;
        float closest = GJK_SNAP_THRESHOLD;
        for (int i = 0; i < set->count && ground < 0; ++i) {
            const float above = GjkCollision_PlaneSeparation(&set->planes[i], point);
            if (set->planes[i].walkable && std::fabs(above) <= closest) {
                closest = std::fabs(above);
                ground = i;
            }
        }
        if (ground >= 0 && fraction > 0.0f) {
            Vec3Copy(point, slide->origin);
            PM_ProjectVelocity(velocity, set->planes[ground].normal, velocity);
            return;
        }
        gjk_contact_plane_set_t usedSet;
        usedSet.count = 0;
        for (int i = 0; i < set->count; ++i) {
            if (used[i])
                *usedSet.Add() = set->planes[i];
        }
        GjkCollision_ComputeGaps(&usedSet, slide->origin, true);
        const vec3_t wanted = {0.0f, 0.0f, -GJK_SNAP_REACH};
        Phys_GjkSolvePlanes(wanted, &usedSet, dir);
    }
}

// Where the contacts of this round enter the plane set; the origin advances to the first contact
// when it lies more than a time slice ahead. False when neither happened: the move already keeps
// clear of every plane it touches.
static bool GjkCollision_TakeContacts(gjk_collision_client_info_t *info, gjk_slide_move_input_t *input,
                                      gjk_slide_t *slide, const gjk_hit_t *hits, int count, float timeLeft,
                                      vec3_t move, vec3_t target, vec3_t velocityTarget, const vec3_t velocityMove,
                                      float *timeUsed)
{
    float advanced = 0.0f;
    if (hits[0].time * timeLeft > GJK_TIME_SLICE) {
        advanced = hits[0].time;
        Vec3Mad(slide->origin, advanced, move, slide->origin);
        Vec3Copy(velocityMove, velocityTarget);
        Vec3Scale(move, 1.0f - advanced, target);
        *timeUsed += advanced * timeLeft;
    }
    bool stored = false;
    for (int i = 0; i < count; ++i) {
        if ((hits[i].time - advanced) * timeLeft > GJK_TIME_SLICE)
            break;
        vec3_t shapeOrigin;
        Vec3Mad(slide->origin, hits[i].time - advanced, move, shapeOrigin);
        if (GjkCollision_AddContactPlane(slide, &hits[i], shapeOrigin)) {
            stored = true;
            GjkCollision_ReportContact(input, &hits[i], shapeOrigin);
        }
    }
    return stored || advanced > 0.0f;
}

// One step of the shape: false when the solved move would take it past the displacement limit.
static bool GjkCollision_RunSlide(gjk_collision_client_info_t *info, gjk_slide_move_input_t *input,
                                  bool penetrationMode, gjk_slide_move_result_t *result, int *storedPlanes)
{
    gjk_slide_t slide;
    slide.set.count = 0;
    slide.penetrationMode = penetrationMode;
    Vec3Copy(input->origin, slide.start);
    Vec3Copy(input->origin, slide.origin);
    const float frameTime = input->frameTime;
    vec3_t endVelocity;
    Vec3Copy(input->velocity, endVelocity);
    if (input->applyGravity)
        endVelocity[2] -= static_cast<float>(input->gravity) * frameTime;
    vec3_t move, target, velocityMove, velocityTarget;
    Vec3Add(input->velocity, endVelocity, move);
    Vec3Scale(move, frameTime * 0.5f, move);
    Vec3Copy(move, target);
    Vec3Scale(endVelocity, frameTime, velocityTarget);
    Vec3Copy(velocityTarget, velocityMove);
    slide.limitSq = std::fmax(400.0f, 16.0f * Vec3LengthSq(move));
    float timeUsed = 0.0f;
    for (int round = 0; round < GJK_SLIDE_MAX_ROUNDS; ++round) {
        const float timeLeft = frameTime - timeUsed;
        gjk_query_t query;
        GjkCollision_BeginQuery(&query, slide.origin, move, input->contentMask);
        query.window = timeLeft > GJK_TIME_SLICE ? GJK_TIME_SLICE / timeLeft : 1.0f;
        gjk_hit_t hits[GJK_MAX_HITS];
        const int count = GjkCollision_Collide(info, &query, hits);
        if (!count) {
            Vec3Add(slide.origin, move, slide.origin);
            break;
        }
        if (Dvar_GetBool(debugRenderPlayerCollision))
            GjkCollision_DrawContacts(info, hits, count);
        if (!GjkCollision_TakeContacts(info, input, &slide, hits, count, timeLeft, move, target, velocityTarget,
                                       velocityMove, &timeUsed)) {
            Vec3Add(slide.origin, move, slide.origin);
            break;
        }
        vec3_t displacement, reached, fromStart;
        GjkCollision_SolveMove(&slide, target, false, displacement);
        Vec3Add(slide.origin, displacement, reached);
        Vec3Sub(reached, slide.start, fromStart);
        if (Vec3LengthSq(fromStart) > slide.limitSq)
            return false;
        GjkCollision_SolveMove(&slide, velocityTarget, true, velocityMove);
        if (Vec3LengthSq(displacement) < GJK_CONVERGED_SQ)
            break;
        Vec3Copy(displacement, move);
        Vec3Copy(displacement, target);
    }
    Vec3Scale(velocityMove, 1.0f / frameTime, result->velocity);
    if (input->onGround)
        GjkCollision_GroundSnap(&slide, result->velocity);
    Vec3Copy(slide.origin, result->origin);
    *storedPlanes = slide.set.count > 0;
    return true;
}

// ---- the push-out ----

// The contacts at the origin as planes, every one of them; false when none is left.
static bool GjkCollision_PushOutPlanes(gjk_collision_client_info_t *info, gjk_slide_move_input_t *input,
                                       gjk_slide_t *slide, bool skipCharacters)
{
    gjk_query_t query;
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    GjkCollision_BeginQuery(&query, slide->origin, still, input->contentMask);
    query.reportSeparated = true;
    query.stopAtPenetration = false;
    query.window = 1.0f;
    query.skipCharacters = skipCharacters;
    gjk_hit_t hits[GJK_MAX_HITS];
    const int count = GjkCollision_Collide(info, &query, hits);
    slide->set.count = 0;
    for (int i = 0; i < count; ++i) {
        if (GjkCollision_AddContactPlane(slide, &hits[i], slide->origin))
            GjkCollision_ReportContact(input, &hits[i], slide->origin);
    }
    return count > 0;
}

// The smallest displacement out of every plane; false when one stays violated by too much.
static bool GjkCollision_SolvePushOut(gjk_slide_t *slide, vec3_t displacement)
{
    const vec3_t stay = {0.0f, 0.0f, 0.0f};
    GjkCollision_SolveMove(slide, stay, false, displacement);
    for (int i = 0; i < slide->set.count; ++i) {
        const gjk_contact_plane_t *plane = &slide->set.planes[i];
        if (plane->gap - Vec3Dot(plane->normal, displacement) > GJK_PUSHOUT_MAX_VIOLATION)
            return false;
    }
    return true;
}

// Refreshes every plane's contact with the shape moved by the displacement.
static void GjkCollision_RefreshPlanes(gjk_collision_client_info_t *info, gjk_slide_t *slide, const vec3_t at)
{
    for (int i = 0; i < slide->set.count; ++i) {
        gjk_candidate_geom_t placed;
        GjkCollision_PlaceCandidate(info, slide->planeCandidate[i], &placed);
        gjk_hit_t hit;
        hit.time = 0.0f;
        hit.gi = slide->planeCandidate[i];
        hit.moving = nullptr;
        vec3_t geometryAt;
        GjkCollision_MovingAt(info, at, geometryAt);
        // The nearest of several swept pieces.
        for (const gjk_base_t *moving = GjkCollision_FirstMoving(info); moving;
             moving = GjkCollision_NextMoving(info, moving)) {
            gjk_distance_t contact;
            if (!PhysGjk_Distance(moving, geometryAt, placed.geom, placed.origin, GJK_REFRESH_REACH, &contact,
                                  placed.axis, GjkCollision_FindPair(info, hit.gi)))
                continue;
            if (!hit.moving || contact.distance < hit.contact.distance) {
                hit.contact = contact;
                hit.moving = moving;
            }
        }
        if (!hit.moving)
            continue;
        GjkCollision_JudgeHit(info, at, &hit);
        GjkCollision_FillPlane(&slide->set.planes[i], &hit, at, placed.character, false);
    }
    info->shape.m_mode = gjk_polygon_cylinder_t::MODE_POLYGON;
}

static bool GjkCollision_RunPushOut(gjk_collision_client_info_t *info, gjk_slide_move_input_t *input, bool skipCharacters,
                                    vec3_t origin)
{
    gjk_slide_t slide;
    slide.penetrationMode = false;
    Vec3Copy(origin, slide.origin);
    for (int pass = 0; pass < GJK_PUSHOUT_PASSES; ++pass) {
        if (!GjkCollision_PushOutPlanes(info, input, &slide, skipCharacters))
            break;
        vec3_t displacement;
        if (!GjkCollision_SolvePushOut(&slide, displacement))
            return false;
        if (Vec3Length(displacement) <= GJK_PUSHOUT_DONE)
            break;
        for (int refinement = 0; refinement < GJK_PUSHOUT_REFINEMENTS; ++refinement) {
            vec3_t at, refined, change;
            Vec3Add(slide.origin, displacement, at);
            GjkCollision_RefreshPlanes(info, &slide, at);
            if (!GjkCollision_SolvePushOut(&slide, refined))
                return false;
            Vec3Sub(refined, displacement, change);
            Vec3Copy(refined, displacement);
            if (Vec3LengthSq(change) < GJK_PUSHOUT_REFINED_SQ)
                break;
        }
        Vec3Add(slide.origin, displacement, slide.origin);
    }
    Vec3Copy(slide.origin, origin);
    return true;
}

int GjkCollision_PushOut(gjk_collision_client_t *context, vec3_t origin, const vec3_t mins, const vec3_t maxs,
                         int contentMask)
{
    gjk_collision_client_info_t *info = GjkCollision_LockedContext(context);
    if (!info)
        return 0;
    GjkCollision_SetupShape(info, mins, maxs);
    gjk_slide_move_input_t input;
    input.contentMask = contentMask;
    vec3_t pushed;
    Vec3Copy(origin, pushed);
    if (!GjkCollision_RunPushOut(info, &input, false, pushed) && !GjkCollision_RunPushOut(info, &input, true, pushed))
        return 0;
    const bool moved = !VecNCompareEpsilon(pushed, origin, 0.0f, 3);
    Vec3Copy(pushed, origin);
    return moved;
}

int GjkCollision_SlideMove(gjk_collision_client_t *context, gjk_slide_move_input_t *input,
                           gjk_slide_move_result_t *result)
{
    ASSERT((input->frameTime > 0.0f));
    result->expensive = false;
    result->pushOutFailed = false;
    Vec3Copy(input->origin, result->origin);
    Vec3Copy(input->velocity, result->velocity);
    gjk_collision_client_info_t *info = GjkCollision_LockedContext(context);
    if (!info)
        return 0;
    GjkCollision_SetupShape(info, input->mins, input->maxs);
    int stored = 0;
    if (GjkCollision_RunSlide(info, input, false, result, &stored))
        return stored;
    result->expensive = true;
    if (Dvar_GetBool(phys_debugExpensivePushout))
        GjkCollision_DrawExpensivePushOut(info, input->origin);
    vec3_t origin;
    Vec3Copy(input->origin, origin);
    if (GjkCollision_RunPushOut(info, input, false, origin) || GjkCollision_RunPushOut(info, input, true, origin)) {
        Vec3Copy(origin, result->origin);
        Vec3Copy(input->velocity, result->velocity);
        return 1;
    }
    Com_PrintWarning(CON_CHANNEL_PHYS, "expensive push out failed (%6.2f,%6.2f,%6.2f).\n", input->origin[0],
                     input->origin[1], input->origin[2]);
    result->pushOutFailed = true;
    if (!GjkCollision_RunSlide(info, input, true, result, &stored)) {
        Vec3Copy(input->origin, result->origin);
        Vec3Clear(result->velocity);
    }
    return 1;
}

// ---- the player's inputs ----

namespace {

// The player's slide: contacts touch their entities and glass panes.
class player_gjk_slide_move_input_t : public gjk_slide_move_input_t {
public:
    explicit player_gjk_slide_move_input_t(pmove_t *pm) : m_pm(pm) {}
    void OnContact(const TraceResults &touched, const vec3_t) override
    {
        if (touched.hitType == TRACE_HITTYPE_GLASS)
            PM_AddTouchGlass(m_pm, touched.hitId);
        else
            PM_AddTouchEnt(m_pm, touched.hitId);
    }

private:
    pmove_t *m_pm;
};

// The push away from other players: contacts touch nothing.
class player_push_slide_move_input_t : public gjk_slide_move_input_t {};

} // namespace

static int PM_SlideMoveConvex(pmove_t *pm, pml_t *pml, int gravity)
{
    player_state_t *ps = pm->ps;
    player_gjk_slide_move_input_t input(pm);
    input.origin = ps->origin;
    input.velocity = ps->velocity;
    input.gravity = ps->gravity;
    input.applyGravity = gravity != 0;
    input.mins = pm->mins;
    input.maxs = pm->maxs;
    input.contentMask = pm->tracemask;
    input.passEntityNum = ps->clientNum;
    input.frameTime = pml->frametime;
    input.onGround = !gravity && pml->groundPlane && !(ps->pm_flags & PMF_LADDER);
    gjk_slide_move_result_t result;
    const int clipped = GjkCollision_SlideMove(pm->playerCollision, &input, &result);
    Vec3Copy(result.origin, ps->origin);
    Vec3Copy(result.velocity, ps->velocity);
    return clipped;
}

// The planes pushing away from every other player within reach, found by a still query for
// bodies around the origin; false when there is none.
static bool GjkCollision_PlayerPushPlanes(gjk_collision_client_info_t *info, const vec3_t origin, float maxPush,
                                          gjk_contact_plane_set_t *set)
{
    set->count = 0;
    gjk_query_t query;
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    GjkCollision_BeginQuery(&query, origin, still, GJK_CHARACTER_CONTENTS);
    query.widening = maxPush + GJK_PUSH_REACH_SLACK;
    gjk_entry_t *entries = nullptr;
    const int candidates = GjkCollision_SortedCandidates(info, &query, &entries);
    const int maxClients = Dvar_GetInt(com_maxclients);
    for (int i = 0; i < candidates; ++i) {
        const gjk_geom_info_t *gi = entries[i].gi;
        if (!GjkCollision_IsCharacter(gi) || GjkCollision_EntityNumber(gi) >= maxClients)
            continue;
        const auto *shape = static_cast<const gjk_polygon_cylinder_t *>(gi->m_geom);
        const float *otherOrigin = gi->m_ent_info->m_origin;
        vec3_t away = {origin[0] - otherOrigin[0], origin[1] - otherOrigin[1], 0.0f};
        const float distanceSq = Vec3LengthSq(away);
        const float otherRadius = shape->m_capsule_radius + shape->m_margin;
        const float reach = otherRadius + maxPush + s_playerBoxMaxs[0];
        if (distanceSq <= GJK_PUSHOUT_DONE || distanceSq >= (reach + 2.0f) * (reach + 2.0f))
            continue;
        gjk_contact_plane_t *plane = set->Add();
        if (!plane)
            break;
        const float distance = std::sqrt(distanceSq);
        Vec3Scale(away, 1.0f / distance, plane->normal);
        Vec3Clear(plane->point);
        plane->planeConst = 0.0f;
        plane->gap = reach - distance;
        plane->active = 1;
        plane->walkable = 0;
        plane->soft = 1;
    }
    return set->count > 0;
}

void GjkCollision_PushPlayers(pmove_t *pm, const vec3_t origin, const vec3_t mins, const vec3_t maxs, int contentMask,
                              int passEntityNum, gjk_collision_client_t *context, float maxPush, float frameTime,
                              vec3_t resultOrigin)
{
    ASSERT((frameTime > 0.0f));
    vec3_t start;
    Vec3Copy(origin, start);
    Vec3Copy(start, resultOrigin);
    gjk_collision_client_info_t *info = GjkCollision_LockedContext(context);
    if (!info)
        return;
    gjk_contact_plane_set_t planes;
    if (!GjkCollision_PlayerPushPlanes(info, start, maxPush, &planes))
        return;
    const vec3_t stay = {0.0f, 0.0f, 0.0f};
    vec3_t push;
    Phys_GjkSolvePlanes(stay, &planes, push);
    const float length = Vec3Length(push);
    if (length > maxPush)
        Vec3Scale(push, maxPush / length, push);
    player_push_slide_move_input_t input;
    vec3_t pushOrigin, pushVelocity;
    Vec3Copy(start, pushOrigin);
    Vec3Scale(push, GJK_PUSH_SPEED_FACTOR, pushVelocity);
    input.origin = pushOrigin;
    input.velocity = pushVelocity;
    input.mins = mins;
    input.maxs = maxs;
    input.contentMask = contentMask;
    input.passEntityNum = passEntityNum;
    input.frameTime = GJK_PUSH_FRAME_TIME;
    input.onGround = true;
    gjk_slide_move_result_t result;
    GjkCollision_SlideMove(context, &input, &result);
    Vec3Copy(result.origin, resultOrigin);
    // He does not walk back into the others.
    for (int i = 0; i < planes.count; ++i)
        planes.planes[i].gap = std::fmin(planes.planes[i].gap, 0.0f);
    Phys_GjkSolvePlanes(pm->ps->velocity, &planes, pm->ps->velocity);
}
