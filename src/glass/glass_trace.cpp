#include <algorithm>

#include "cgame/cg_services_trace.h"
#include "glass/glass_assets.h"
#include "glass/glass_server_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_tracequery.h"
#include "server/sv_world.h"

static constexpr uint32_t GLASS_CONTENTS = 0x10;

static bool Glass_TouchesBox(const GlassPane *pane, const vec3_t mins, const vec3_t maxs)
{
    for (int i = 0; i < 3; ++i) {
        if (pane->absmin[i] > maxs[i] || pane->absmax[i] < mins[i])
            return false;
    }
    return true;
}

// One walk serves both queries: the standing panes the box touches, in index order.
template <typename Take>
static int Glass_QueryStanding(const vec3_t mins, const vec3_t maxs, int maxCount, Take take)
{
    int count = 0;
    for (uint32_t i = 0; i < g_glassesServer.numGlasses && count < maxCount; ++i) {
        GlassServer *glass = &g_glassesServer.glasses[i];
        if (GlassSv_GetState(glass) != GLASS_SHATTERED && Glass_TouchesBox(glass->pane, mins, maxs))
            take(count++, glass);
    }
    return count;
}

int GlassSv_AreaQuery(const vec3_t mins, const vec3_t maxs, GlassServer **list, int maxCount)
{
    return Glass_QueryStanding(mins, maxs, maxCount, [&](int n, GlassServer *glass) { list[n] = glass; });
}

int GlassSv_BoxQuery(const vec3_t mins, const vec3_t maxs, const GlassPane **list, int maxCount)
{
    return Glass_QueryStanding(mins, maxs, maxCount, [&](int n, GlassServer *glass) { list[n] = glass->pane; });
}

static uint16_t Glass_HitId(const GlassPane *pane)
{
    return static_cast<uint16_t>(pane->index & 0xFFFF);
}

void GlassSv_ClipMoveTrace(const vec3_t mins, const vec3_t maxs, const vec3_t start, const vec3_t end, int contentMask,
                           TraceResults *results)
{
    if (!(static_cast<uint32_t>(contentMask) & GLASS_CONTENTS) || !g_glassesServer.numGlasses)
        return;
    vec3_t sweptMins;
    vec3_t sweptMaxs;
    for (int i = 0; i < 3; ++i) {
        sweptMins[i] = std::min({start[i], end[i], start[i] + mins[i], end[i] + mins[i]});
        sweptMaxs[i] = std::max({start[i], end[i], start[i] + maxs[i], end[i] + maxs[i]});
    }
    const GlassPane *panes[GLASS_TRACE_QUERY_MAX];
    const int count = GlassSv_BoxQuery(sweptMins, sweptMaxs, panes, GLASS_TRACE_QUERY_MAX);
    for (int i = 0; i < count; ++i) {
        const GlassPane *pane = panes[i];
        const float oldFraction = results->fraction;
        CM_TransformedBoxTraceInternal(results, start, end, mins, maxs, static_cast<clipHandle_t>(pane->brushModel),
                                       contentMask, pane->origin, pane->angles);
        if (results->fraction < oldFraction)
            Trace_SetHit(results, TRACE_HITTYPE_GLASS, Glass_HitId(pane));
    }
}

void GlassSv_PointTrace(const pointtrace_t *clip, TraceResults *results)
{
    if (!(static_cast<uint32_t>(clip->contentmask) & GLASS_CONTENTS) || !g_glassesServer.numGlasses)
        return;
    static const vec3_t zero = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i) {
        const GlassServer *glass = &g_glassesServer.glasses[i];
        const GlassPane *pane = glass->pane;
        if (GlassSv_GetState(glass) == GLASS_SHATTERED ||
            !CM_TraceBox(&clip->extents, pane->absmin, pane->absmax, results->fraction))
            continue;
        const float oldFraction = results->fraction;
        CM_TransformedBoxTraceInternal(results, clip->extents.start, clip->extents.end, zero, zero,
                                       static_cast<clipHandle_t>(pane->brushModel), clip->contentmask, pane->origin,
                                       pane->angles);
        if (results->fraction >= oldFraction)
            continue;
        results->modelIndex = 0;
        results->partName = 0;
        results->partIndex = 0;
        results->partGroup = 0;
        Trace_SetHit(results, TRACE_HITTYPE_GLASS, Glass_HitId(pane));
        results->contents = GLASS_CONTENTS;
    }
}
