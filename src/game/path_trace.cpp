/*
 * Sweeps a capsule from a start toward an end, in steps, to decide whether a unit could move
 * straight between them. A PredictionTrace carries the box, pass entity, contents and filter of
 * one query; WalkBox changes it on the way, by shrinking the box or letting movers through, and
 * the change lasts until that query ends. On the ground a sweep is followed by a drop that finds
 * the floor height for the next one. The entry for a path picks contents and size from the path's
 * flags, and when an actor is being dodged the entity clip runs before the world sweep.
 */
#include "game/path_trace.h"

#include <algorithm>
#include <cmath>

#include "game/actor.h"
#include "game/actor_badplace.h"
#include "game/g_local.h"
#include "game/path_find.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_traceresults.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    // The masks declared in path_trace.h lack this bit, so clearing it matters to callers of
    // pathpredictiontrace that pass a mask of their own.
    CONTENTS_ACTOR_BODY = 0x8000,
    PATH_TRACE_MAX_STEPS = 64, // each blocked step moves the box on by at least its width
};

constexpr float PATH_SHRINK_STEP = 5.0f;
constexpr float PATH_MIN_SHRINK_WIDTH = 10.0f;
constexpr float PATH_MIN_FRACTION = 0.001f;
constexpr float PATH_MIN_WALK_NORMAL = 0.7f;
constexpr float PATH_DEFAULT_WIDTH = 15.0f;
constexpr float PATH_DEFAULT_HEIGHT = 48.0f;
constexpr float PATH_DEFAULT_STEP = 18.0f;
constexpr float PATH_SMALL_STEP = 10.0f;
const vec3_t PATH_FLY_MINS = {-28.0f, -28.0f, -46.0f};
const vec3_t PATH_FLY_MAXS = {28.0f, 28.0f, 10.0f};

// The box reaches w to either side and from step up to h above its origin. Raising the bottom by
// the step lets ledges lower than that pass underneath.
struct TraceBox {
    vec3_t mins;
    vec3_t maxs;
    float w;
    float h;
    float step;
};

void SetBox(TraceBox *box, float w, float h, float step)
{
    box->w = w;
    box->h = h;
    box->step = step;
    box->mins[0] = box->mins[1] = -w;
    box->mins[2] = step;
    box->maxs[0] = box->maxs[1] = w;
    box->maxs[2] = h;
}

// A given size derives its own step and ignores stepHeight; a flying unit ignores all three
// numbers and takes the fixed box.
TraceBox MakeBox(float width, float height, float stepHeight, bool flying)
{
    TraceBox box;
    if (flying) {
        Vec3Copy(PATH_FLY_MINS, box.mins);
        Vec3Copy(PATH_FLY_MAXS, box.maxs);
        box.w = PATH_FLY_MAXS[0];
        box.h = PATH_FLY_MAXS[2];
        box.step = PATH_FLY_MINS[2];
    } else if (Path_IsUnitSizeGiven(width) && Path_IsUnitSizeGiven(height)) {
        // A unit shorter than its width's step steps no higher than it is tall.
        SetBox(&box, width, height, std::min(Path_StepHeightForWidth(width), height));
    } else {
        SetBox(&box, PATH_DEFAULT_WIDTH, PATH_DEFAULT_HEIGHT, stepHeight);
    }
    return box;
}

// Only entities without an avoidance slot: the movers pass.
int32_t Path_MoversFilter(int32_t entityNum)
{
    return g_entities[entityNum].avoidHandle == AVOID_HANDLE_NONE ? 1 : 0;
}

struct PredictionTrace {
    TraceBox box;
    int passEntNum;
    int contentMask;
    // Null until PassMovers sets it.
    int32_t (*filter)(int32_t);
};

void Trace(const PredictionTrace &t, const vec3_t start, const vec3_t end, TraceResults *trace)
{
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.filter = t.filter;
    G_TraceCapsule(trace, start, t.box.mins, t.box.maxs, end, t.passEntNum, t.contentMask, &params);
}

// Nothing restores the filter or the mask, so movers stay passable for the remaining steps of the
// query.
void PassMovers(PredictionTrace *t)
{
    t->filter = Path_MoversFilter;
    t->contentMask &= ~CONTENTS_ACTOR_BODY;
}

// Down from the point by the box height: false on steep ground; else the ground plus the step.
bool DropToGround(const PredictionTrace &t, const vec3_t point, float *z)
{
    // The bottom of the box lies a step above its origin, so adding the step to the dropped origin
    // gives the floor height. On flat ground the default box falls 18 of its 48 units, fraction
    // 0.375, and z comes out as the height it began with.
    const vec3_t down = {point[0], point[1], point[2] - t.box.h};
    TraceResults trace;
    Trace(t, point, down, &trace);
    // Finding no floor is no refusal: the default box then gets a z 30 units lower, 48 down and 18
    // back up.
    if (trace.fraction < 1.0f && !trace.startsolid && trace.normal[2] < PATH_MIN_WALK_NORMAL)
        return false;
    *z = point[2] - t.box.h * trace.fraction + t.box.step;
    return true;
}

// A sentient without an actor blocks. An actor lets the tracer by while its animation moves it
// under code control, or when it is piled up behind the tracer itself.
bool PassesSentient(const game_entity_t *hit, int passEntNum)
{
    const actor_t *actor = hit->actor;
    if (!actor)
        return false;
    if (actor->anim.eAnimMode == AI_ANIM_MOVE_CODE && actor->anim.movemode)
        return true;
    const actor_t *tracer = passEntNum >= 0 && passEntNum < ENTITYNUM_WORLD ? g_entities[passEntNum].actor : nullptr;
    return tracer && actor->navigation.pPileUpActor == tracer;
}

float Horizontal(const vec3_t a, const vec3_t b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

// The walk rewrites start and end, so callers hand in copies. out holds the place the last sweep
// reached, also when the answer is false.
bool WalkBox(PredictionTrace *t, vec3_t start, vec3_t end, vec3_t out, bool bAllowShrink, bool bFlying)
{
    for (int steps = 0; steps < PATH_TRACE_MAX_STEPS; ++steps) {
        TraceResults trace;
        Trace(*t, start, end, &trace);
        for (int i = 0; i < 3; ++i)
            out[i] = start[i] + (end[i] - start[i]) * trace.fraction;
        if (trace.startsolid) {
            if (!bAllowShrink)
                return false;
            // Tries the same start again with a narrower box whose step is 0. The default width of
            // 15 allows one retry at 10; at 10 the test fails and the checks below decide.
            if (t->box.w > PATH_MIN_SHRINK_WIDTH) {
                // The height never shrinks below the floor of the box.
                SetBox(&t->box, t->box.w - PATH_SHRINK_STEP, std::max(t->box.h - PATH_SHRINK_STEP, 0.0f), 0.0f);
                continue;
            }
        }
        // Without progress another round would repeat the same sweep.
        if (trace.fraction < PATH_MIN_FRACTION)
            return false;
        if (trace.fraction == 1.0f && !trace.startsolid) {
            if (bFlying)
                return true;
            float z;
            if (!DropToGround(*t, out, &z))
                return false;
            out[2] = z;
            // The full sweep ended at end, so the difference is the step less the distance
            // dropped. A shrunken box, with step 0, that finds no floor is off by its whole height
            // and fails; the default box is off by 30 of 48 and passes.
            return std::fabs(out[2] - end[2]) < t->box.h;
        }
        if (bFlying)
            return false;
        const uint16_t hitNum = Trace_GetEntityHitId(&trace);
        const game_entity_t *hit = hitNum < ENTITYNUM_WORLD ? &g_entities[hitNum] : nullptr;
        // A sentient that lets the tracer by turns the mover filter on, and the walk resumes where
        // it was met. Other obstacles end the walk unless the sweep covered at least the box's w:
        // with the default box a wall 14 units on blocks, while a slope met 40 units on is tried
        // again from the floor height there.
        if (hit && hit->sentient) {
            if (!PassesSentient(hit, t->passEntNum))
                return false;
            PassMovers(t);
        } else if (Horizontal(out, start) < t->box.w) {
            return false;
        }
        float z;
        if (!DropToGround(*t, out, &z))
            return false;
        Vec3Copy(out, start);
        start[2] = z;
        end[2] = z;
    }
    // Running out of steps counts as blocked.
    return false;
}

bool DodgeEntityIsActor(const path_t *path)
{
    const int ent = path->wDodgeEntity;
    return ent >= 0 && ent < ENTITYNUM_WORLD && g_entities[ent].actor;
}

// Tests for bad places only when the next lookahead point is a node marked with a bad place link.
// Teams from 3 up share one bit: team 2 gives 4, teams 3 and 4 both give 8.
bool CrossesNegotiationBadPlace(const path_t *path, const vec3_t start, const vec3_t end)
{
    if (path->flags & PATH_SKIP_NEGOTIATION_BAD_PLACE)
        return false;
    const int next = path->lookaheadNextNode;
    if (next <= 0 || path->pts[next].iNodeNum < 0)
        return false;
    const path_node_t *node = Path_ConvertIndexToNode(path->pts[next].iNodeNum);
    if (!node->dynamic.hasBadPlaceLink)
        return false;
    return BadPlace_SegmentCrossesCylinder(start, end, 1 << std::min(path->eTeam, 3));
}

// The listed entity that the box move runs into, or ENTITYNUM_NONE.
int FirstBlockingEntity(const vec3_t start, const vec3_t end, const int *entities, int count, int passEntNum,
                        int contentMask)
{
    // The clip box has the default size whatever the path's unit measures; an actor with small
    // steps lowers its bottom from 18 to 10.
    const actor_t *actor = passEntNum >= 0 && passEntNum < ENTITYNUM_WORLD ? g_entities[passEntNum].actor : nullptr;
    const float step = actor && actor->Physics.bSmallStep ? PATH_SMALL_STEP : PATH_DEFAULT_STEP;
    const vec3_t mins = {-PATH_DEFAULT_WIDTH, -PATH_DEFAULT_WIDTH, step};
    const vec3_t maxs = {PATH_DEFAULT_WIDTH, PATH_DEFAULT_WIDTH, PATH_DEFAULT_HEIGHT};
    moveclip_t clip;
    Path_InitBoxClip(&clip, start, end, mins, maxs);
    clip.contentmask = contentMask;
    clip.passEntityNum = passEntNum;
    clip.passOwnerNum = -1;
    clip.ignoreEntityNum[0] = passEntNum;
    clip.ignoreEntityNum[1] = ENTITYNUM_NONE;
    for (int i = 0; i < count; ++i) {
        const int ent = entities[i];
        // Entries out of range or not in use are skipped, and the first hit in list order is
        // returned, not the nearest along the move.
        if (ent >= 0 && ent < ENTITYNUM_WORLD && g_entities[ent].r.inuse && SV_EntityClipsBox(&clip, ent))
            return ent;
    }
    return ENTITYNUM_NONE;
}

} // namespace

void Path_InitBoxClip(moveclip_t *clip, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs)
{
    *clip = {};
    // The clip wants a box symmetric about its origin, so the offset moves into the end points. A
    // box from 18 to 48 in z becomes 15 up and down, with start and end raised by 33.
    for (int i = 0; i < 3; ++i) {
        const float centre = (mins[i] + maxs[i]) * 0.5f;
        clip->maxs[i] = (maxs[i] - mins[i]) * 0.5f;
        clip->mins[i] = -clip->maxs[i];
        clip->outerSize[i] = clip->maxs[i] + 1.0f;
        clip->extents.start[i] = start[i] + centre;
        clip->extents.end[i] = end[i] + centre;
    }
    CM_CalcTraceExtents(&clip->extents);
}

// Width 15 gives the default 18, and width 30 gives 27.
float Path_StepHeightForWidth(float width)
{
    return (width * 0.06666667f - 1.0f) * 18.0f * 0.5f + 18.0f;
}

bool Path_PredictionTraceForPath(const path_t *path, const vec3_t start, const vec3_t end)
{
    int mask = PATH_TRACE_CONTENTS;
    if (path->wDodgeCount > 0 && path->wDodgeEntity != ENTITYNUM_NONE) {
        // An actor being dodged returns early, with the default box and without the bad place test
        // or the wide contents.
        if (DodgeEntityIsActor(path)) {
            const int entities[1] = {path->wDodgeEntity};
            vec3_t out;
            return Path_TraceAgainstEntities(start, end, entities, 1, path->owner, mask, out) == PATH_TRACE_CLEAR;
        }
        // A dodged entity that is no actor adds its contents to the ordinary trace instead.
        mask = PATH_TRACE_DODGE_CONTENTS;
    }
    if (path->flags & (PATH_FLYING | PATH_DOUBLE_WIDE))
        mask |= PATH_TRACE_WIDE_CONTENTS;
    if (CrossesNegotiationBadPlace(path, start, end))
        return false;
    vec3_t out;
    return pathpredictiontrace(start, end, path->owner, mask, out, PATH_DEFAULT_STEP, true, path->fWidth,
                               path->fHeight, (path->flags & PATH_FLYING) != 0, (path->flags & PATH_IGNORE_ACTORS) != 0);
}

bool pathpredictiontrace(const vec3_t start, const vec3_t end, int passEntNum, int contentMask, vec3_t out,
                         float stepHeight, bool bAllowShrink, float width, float height, bool bFlying,
                         bool bIgnoreActors)
{
    const PixNamedEventScope event("pathpredictiontrace");
    PredictionTrace t = {MakeBox(width, height, stepHeight, bFlying), passEntNum, contentMask, nullptr};
    vec3_t from;
    vec3_t to;
    Vec3Copy(start, from);
    Vec3Copy(end, to);
    // The end is levelled to the start, so the goal's own height plays no part and the drops
    // follow the floor. A box wider than 15 with a goal above it keeps the rising sweep.
    if (!bFlying && (t.box.w <= PATH_DEFAULT_WIDTH || !(from[2] < to[2])))
        to[2] = from[2];
    if (bIgnoreActors)
        PassMovers(&t);
    return WalkBox(&t, from, to, out, bAllowShrink, bFlying);
}

int Path_TraceAgainstEntities(const vec3_t start, const vec3_t end, const int *entities, int count, int passEntNum,
                              int contentMask, vec3_t out)
{
    if (FirstBlockingEntity(start, end, entities, count, passEntNum, contentMask) != ENTITYNUM_NONE) {
        Vec3Copy(start, out);
        return PATH_TRACE_BLOCKED_ENTITY;
    }
    // A width and height of 0 count as not given, which selects the default box.
    return pathpredictiontrace(start, end, passEntNum, contentMask, out, PATH_DEFAULT_STEP, true, 0.0f, 0.0f, false,
                               false)
               ? PATH_TRACE_CLEAR
               : PATH_TRACE_BLOCKED_WORLD;
}
