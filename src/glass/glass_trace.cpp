/*
 * Finds the panes that a box or a segment meets and clips traces against them, for the server's
 * records and the client's. Box queries collect standing panes by their bounds; the move traces
 * build the bounds of the whole sweep, query with them and trace each candidate's brush model. The
 * caller's TraceResults is shared by these steps and must hold a valid fraction on entry, since a
 * pane takes the hit only by lowering it. The server's point trace walks the panes directly, while
 * the client's also passes its shortened segment to the renderer.
 */
#include <algorithm>

#include "glass/glass_assets.h"
#include "universal/com_filters.h"
#include "glass/glass_client.h"
#include "glass/glass_renderer.h"
#include "glass/glass_server_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cm_traceresults.h"
#include "universal/com_bounds.h"
#include "server/sv_world.h"

// A trace whose content mask lacks this bit passes by all panes; GlassSv_PointTrace also stores it
// as the contents of a hit.
static constexpr uint32_t GLASS_CONTENTS = 0x10;

static bool Glass_TouchesBox(const GlassPane *pane, const vec3_t mins, const vec3_t maxs)
{
    for (int i = 0; i < 3; ++i) {
        // Touching faces count as contact: a box ending at 10 meets a pane starting at 10, because
        // 10 > 10 is false.
        if (pane->absmin[i] > maxs[i] || pane->absmax[i] < mins[i])
            return false;
    }
    return true;
}

// Server and client records both carry the pane and its state word.
template <typename Record>
static bool Glass_IsStanding(const Record &glass)
{
    // The record's word holds more than the state, so it is masked before the comparison.
    const uint32_t state = glass.stateWord & GLASS_STATE_MASK;
    return state == GLASS_PRISTINE || state == GLASS_CRACKED;
}

// One walk serves every query: the standing panes the box touches, in index order.
template <typename Record, typename Take>
static int Glass_QueryStandingIn(Record *records, uint32_t numRecords, const vec3_t mins, const vec3_t maxs,
                                 int maxCount, Take take)
{
    int count = 0;
    // The walk ends once maxCount panes are taken, so when more of them touch the box, those with
    // the lowest indexes are kept.
    for (uint32_t i = 0; i < numRecords && count < maxCount; ++i) {
        Record *glass = &records[i];
        if (Glass_IsStanding(*glass) && Glass_TouchesBox(glass->pane, mins, maxs))
            take(count++, glass);
    }
    return count;
}

template <typename Take>
static int Glass_QueryStanding(const vec3_t mins, const vec3_t maxs, int maxCount, Take take)
{
    return Glass_QueryStandingIn(g_glassesServer.glasses, g_glassesServer.numGlasses, mins, maxs, maxCount, take);
}

int GlassSv_AreaQuery(const vec3_t mins, const vec3_t maxs, GlassServer **list, int maxCount)
{
    // The walk numbers its finds from 0 without gaps, so n is the next slot to fill; list needs
    // room for maxCount entries.
    return Glass_QueryStanding(mins, maxs, maxCount, [&](int n, GlassServer *glass) { list[n] = glass; });
}

int GlassCl_AreaQuery(const vec3_t mins, const vec3_t maxs, GlassClient **list, int maxCount)
{
    // No client glass yet, or none any more, reads as an empty result.
    if (!clGlasses)
        return 0;
    return Glass_QueryStandingIn(clGlasses->glasses, clGlasses->numGlasses, mins, maxs, maxCount,
                                 [&](int n, GlassClient *glass) { list[n] = glass; });
}

int GlassSv_BoxQuery(const vec3_t mins, const vec3_t maxs, const GlassPane **list, int maxCount)
{
    return Glass_QueryStanding(mins, maxs, maxCount, [&](int n, GlassServer *glass) { list[n] = glass->pane; });
}

static uint16_t Glass_HitId(const GlassPane *pane)
{
    // A hit id is 16 bits wide, so only the low half of the index is kept: 0x10002 would become 2.
    return static_cast<uint16_t>(pane->index & 0xFFFF);
}

// The panes of the list against a moving box.
static void Glass_ClipMoveOver(const GlassPane *const *panes, int count, const vec3_t mins, const vec3_t maxs,
                               const vec3_t start, const vec3_t end, int contentMask, TraceResults *results)
{
    for (int i = 0; i < count; ++i) {
        const GlassPane *pane = panes[i];
        // Remembered for each pane, so that the comparison below tells whether this pane stopped
        // the move earlier than what was hit before. Going from 0.8 to 0.5 claims the hit; an
        // equal fraction leaves the earlier one in place.
        const float oldFraction = results->fraction;
        CM_TransformedBoxTraceInternal(results, start, end, mins, maxs, static_cast<clipHandle_t>(pane->brushModel),
                                       contentMask, pane->origin, pane->angles);
        if (results->fraction < oldFraction)
            Trace_SetHit(results, TRACE_HITTYPE_GLASS, Glass_HitId(pane));
    }
}

static void Glass_SweptBounds(const vec3_t mins, const vec3_t maxs, const vec3_t start, const vec3_t end,
                              vec3_t sweptMins, vec3_t sweptMaxs)
{
    for (int i = 0; i < 3; ++i) {
        // The bare end points are included besides the box corners, so the path of the origin
        // stays inside even when the box lies off its origin. For a move from 0 to 100 with mins 5
        // and maxs 10, the bounds are 0 to 110 rather than 5 to 110.
        sweptMins[i] = std::min({start[i], end[i], start[i] + mins[i], end[i] + mins[i]});
        sweptMaxs[i] = std::max({start[i], end[i], start[i] + maxs[i], end[i] + maxs[i]});
    }
}

void GlassSv_ClipMoveTrace(const vec3_t mins, const vec3_t maxs, const vec3_t start, const vec3_t end, int contentMask,
                           TraceResults *results)
{
    if (!(static_cast<uint32_t>(contentMask) & GLASS_CONTENTS) || !g_glassesServer.numGlasses)
        return;
    vec3_t sweptMins;
    vec3_t sweptMaxs;
    Glass_SweptBounds(mins, maxs, start, end, sweptMins, sweptMaxs);
    // The list is a fixed stack array, so at most GLASS_TRACE_QUERY_MAX panes are clipped against
    // in one move.
    const GlassPane *panes[GLASS_TRACE_QUERY_MAX];
    const int count = GlassSv_BoxQuery(sweptMins, sweptMaxs, panes, GLASS_TRACE_QUERY_MAX);
    Glass_ClipMoveOver(panes, count, mins, maxs, start, end, contentMask, results);
}

void GlassSv_PointTrace(const pointtrace_t *clip, TraceResults *results)
{
    if (!(static_cast<uint32_t>(clip->contentmask) & GLASS_CONTENTS) || !g_glassesServer.numGlasses)
        return;
    static const vec3_t zero = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i) {
        const GlassServer *glass = &g_glassesServer.glasses[i];
        const GlassPane *pane = glass->pane;
        // Shattered panes no longer block. The bounds test gets the fraction reached so far and
        // spares the brush trace for panes it rules out.
        if (GlassSv_GetState(glass) == GLASS_SHATTERED ||
            !CM_TraceBox(&clip->extents, pane->absmin, pane->absmax, results->fraction))
            continue;
        const float oldFraction = results->fraction;
        CM_TransformedBoxTraceInternal(results, clip->extents.start, clip->extents.end, zero, zero,
                                       static_cast<clipHandle_t>(pane->brushModel), clip->contentmask, pane->origin,
                                       pane->angles);
        if (results->fraction >= oldFraction)
            continue;
        // The results may still describe a model hit from an earlier trace; those fields are
        // cleared so that they do not mix with the glass hit.
        results->modelIndex = 0;
        results->partName = 0;
        results->partIndex = 0;
        results->partGroup = 0;
        Trace_SetHit(results, TRACE_HITTYPE_GLASS, Glass_HitId(pane));
        results->contents = GLASS_CONTENTS;
    }
}

// The client's panes

int GlassCl_BoxQuery(const GlassesClient *glasses, const vec3_t mins, const vec3_t maxs, const GlassPane **list,
                     int maxCount)
{
    // Unlike GlassCl_AreaQuery, this dereferences glasses without a test, so callers check for
    // null first.
    return Glass_QueryStandingIn(glasses->glasses, glasses->numGlasses, mins, maxs, maxCount,
                                 [&](int n, const GlassClient *glass) { list[n] = glass->pane; });
}

int GlassCl_GetPiecesInBox(const vec3_t mins, const vec3_t maxs, const GlassPane **out, int maxCount)
{
    return clGlasses ? GlassCl_BoxQuery(clGlasses, mins, maxs, out, maxCount) : 0;
}

void GlassCl_ClipMoveTrace(const GlassesClient *glasses, const vec3_t mins, const vec3_t maxs, const vec3_t start,
                           const vec3_t end, int contentMask, TraceResults *results)
{
    if (!glasses || !(static_cast<uint32_t>(contentMask) & GLASS_CONTENTS))
        return;
    // The scope opens after the early return, so traces that skip the glass log no event.
    const PixNamedEventScope event("GlassesClient.ClipMoveTrace");
    vec3_t sweptMins;
    vec3_t sweptMaxs;
    Glass_SweptBounds(mins, maxs, start, end, sweptMins, sweptMaxs);
    const GlassPane *panes[GLASS_TRACE_QUERY_MAX];
    const int count = GlassCl_BoxQuery(glasses, sweptMins, sweptMaxs, panes, GLASS_TRACE_QUERY_MAX);
    Glass_ClipMoveOver(panes, count, mins, maxs, start, end, contentMask, results);
}

void GlassCl_PointTrace(const GlassesClient *glasses, const vec3_t start, const vec3_t end, int contentMask,
                        TraceResults *results)
{
    if (!glasses || !(static_cast<uint32_t>(contentMask) & GLASS_CONTENTS))
        return;
    const PixNamedEventScope event("GlassesClient.TracePoint");
    static const vec3_t zero = {0.0f, 0.0f, 0.0f};
    vec3_t mins;
    vec3_t maxs;
    // With a zero box the swept bounds are simply those of the segment.
    Glass_SweptBounds(zero, zero, start, end, mins, maxs);
    const GlassPane *panes[GLASS_TRACE_QUERY_MAX];
    const int count = GlassCl_BoxQuery(glasses, mins, maxs, panes, GLASS_TRACE_QUERY_MAX);
    Glass_ClipMoveOver(panes, count, zero, zero, start, end, contentMask, results);
    // What is left of the segment goes on to the shards.
    if (glasses->renderer) {
        // The end point moves back to the nearest hit so far, which may be from an earlier trace:
        // from 0 to 200 with fraction 0.25 it becomes 50.
        vec3_t cut;
        for (int i = 0; i < 3; ++i)
            cut[i] = start[i] + (end[i] - start[i]) * results->fraction;
        GlassRenderer_QueueTracePoint(glasses->renderer, start, cut);
    }
}

bool GlassCl_BoxOutsidePlanes(const vec3_t mins, const vec3_t maxs, const CollisionPlane *planes, int count)
{
    for (int p = 0; p < count; ++p) {
        vec3_t corner;
        // Picks the box corner that lies farthest along the normal. If even that one is not in
        // front of the plane, no part of the box is: with normal (1,0,0), dist 10 and maxs x 8, 8
        // <= 10 puts the box outside. Merely touching the plane counts as outside, and with no
        // planes the answer is false.
        for (int i = 0; i < 3; ++i)
            corner[i] = planes[p].normal[i] > 0.0f ? maxs[i] : mins[i];
        if (corner[0] * planes[p].normal[0] + corner[1] * planes[p].normal[1] + corner[2] * planes[p].normal[2] <=
            planes[p].dist)
            return true;
    }
    return false;
}
