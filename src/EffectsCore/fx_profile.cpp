/*
 * Turns the state of the live effects and the mark store into report lines and debug shapes. The
 * effect reports walk the live effects between FX_BeginIteratingOverEffects and
 * FX_EndIteratingOverEffects, add them up into one row per definition, then sort the rows and
 * print the top ones, so the line callback runs only after the walk has ended. The mark report
 * needs no such walk: it follows the free lists and scans the mark array directly.
 * FX_PrintSelectedProfile picks one report from the console settings. The two drawing functions
 * use the same effect walk, but hand names, boxes and axes to the client's debug drawing instead
 * of a callback.
 */
#include "EffectsCore/fx_profile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_system.h"
#include "client/cl_debug.h"
#include "gfx_d3d/rb_occlusion.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"

namespace {

// Bounds the client index before it reaches FX_GetSystem or FX_GetMarksSystem; with a count of 1
// only index 0 passes.
constexpr int kLocalClientCount = 1;
const char kDashes[] = "-------------------------------------------------------------------";
// sizeof counts the terminating zero, so one is taken off to compare the visible dashes.
static_assert(sizeof(kDashes) - 1 == 67);

// One report row: the counters are sums over the live effects that share def. The element and
// trail counters stay 0 unless the tally was asked for elements. Pending means the begin time is
// still ahead of the system's clock.
struct FxProfileEntry {
    const FxEffectDef *def;
    int32_t objects;
    int32_t elemActive;
    int32_t elemPending;
    int32_t trails;
    int32_t trailElemActive;
    int32_t trailElemPending;
};

// Formats a line and passes it straight to the callback. The text lives in a stack buffer, so a
// callback that wants to keep it must copy it before returning. Lines longer than 255 characters
// are cut, not overrun.
class Lines {
public:
    Lines(FxProfileLineCallback callback, void *data) : m_callback(callback), m_data(data) {}
    // The hidden object pointer counts as argument 1, so the format string is argument 2 and the
    // values to check start at 3.
    void operator()(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[256];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        m_callback(text, m_data);
    }
    // "n of limit <what> in use (p%; free free)"
    void Pool(const char *what, int used, int limit)
    {
        (*this)("%4i of %4i %s in use (%.0f%%; %i free)", used, limit, what,
                static_cast<double>(static_cast<float>(used) * 100.0f / static_cast<float>(limit)), limit - used);
    }

private:
    FxProfileLineCallback m_callback;
    void *m_data;
};

// Null for an index out of range and for a system that is not initialized, so callers need just
// one test. The range test comes first because the index must be valid before the system is looked
// up.
FxSystem *LiveSystem(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= kLocalClientCount)
        return nullptr;
    FxSystem *system = FX_GetSystem(localClientNum);
    return system->isInitialized ? system : nullptr;
}

// Finds the row of a definition by pointer, or appends a zeroed one; effects with a null
// definition share one row. The returned reference points into the vector, so it must not be held
// across a later call that may append.
FxProfileEntry &EntryFor(std::vector<FxProfileEntry> &entries, const FxEffectDef *def)
{
    for (FxProfileEntry &entry : entries) {
        if (entry.def == def)
            return entry;
    }
    ASSERT(entries.size() < FX_PROFILE_ENTRY_LIMIT);
    entries.push_back({def, 0, 0, 0, 0, 0, 0});
    return entries.back();
}

// Walks the ring of effect handles from the oldest active one up to, but not including, the first
// new one. The counters are not wrapped themselves: the mask folds them into the handle array,
// which needs FX_EFFECT_LIMIT to be a power of two. The end is read once, so effects that become
// active during the walk are not visited. The caller must bracket the call with the begin and end
// iteration calls.
template <typename Fn>
void ForEachLiveEffect(FxSystem *system, Fn fn)
{
    const FxSystemShared *shared = system->shared;
    const int32_t last = shared->firstNewEffect.load();
    for (int32_t i = shared->firstActiveEffect.load(); i != last; ++i)
        fn(FX_EffectFromHandle(system, shared->allEffectHandles[i & (FX_EFFECT_LIMIT - 1)]));
}

// Adds one effect's elements and trails to its definition's row. Handles link the lists, and every
// walk is capped at the size of its pool, so a list that loops back on itself still ends.
void TallyElems(FxSystem *system, const FxEffect *effect, FxProfileEntry &entry)
{
    for (uint16_t first : effect->firstElemHandle) {
        int steps = 0;
        for (uint16_t handle = first; handle != FX_HANDLE_NONE && steps < FX_ELEM_LIMIT; ++steps) {
            const FxElem *elem = FX_ElemFromHandle(system, handle);
            // The conditional yields the counter itself, which is then incremented. With the clock
            // at 1000, an element that begins at 1200 is pending, while one that begins at exactly
            // 1000 is active.
            ++(system->msecNow < elem->msecBegin ? entry.elemPending : entry.elemActive);
            handle = elem->nextElemHandleInEffect;
        }
    }
    // Trails form a list of their own, and each trail heads a second list of trail elements, so
    // the inner step count restarts for every trail.
    int trailSteps = 0;
    for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE && trailSteps < FX_TRAIL_LIMIT;
         ++trailSteps) {
        const FxTrail *trail = FX_TrailFromHandle(system, handle);
        ++entry.trails;
        int steps = 0;
        for (uint16_t elemHandle = trail->firstElemHandle; elemHandle != FX_HANDLE_NONE && steps < FX_TRAIL_ELEM_LIMIT;
             ++steps) {
            const FxTrailElem *elem = FX_TrailElemFromHandle(system, elemHandle);
            ++(system->msecNow < elem->msecBegin ? entry.trailElemPending : entry.trailElemActive);
            elemHandle = elem->nextTrailElemHandle;
        }
        handle = trail->nextTrailHandle;
    }
}

// Live effects per definition; with elems their elements and trails too; with queriesOnly only
// the effects that hold an occlusion query.
std::vector<FxProfileEntry> TallyEffects(FxSystem *system, bool elems, bool queriesOnly)
{
    std::vector<FxProfileEntry> entries;
    // Room for the full limit up front keeps the rows from moving while the walk appends to them.
    entries.reserve(FX_PROFILE_ENTRY_LIMIT);
    FX_BeginIteratingOverEffects(system);
    ForEachLiveEffect(system, [&](const FxEffect *effect) {
        // Leaves only the lambda, so the walk goes on with the next effect and the end call below
        // is still reached.
        if (queriesOnly && effect->occlusionQueryHandle < 0)
            return;
        FxProfileEntry &entry = EntryFor(entries, effect->def);
        ++entry.objects;
        if (elems)
            TallyElems(system, effect, entry);
    });
    FX_EndIteratingOverEffects(system);
    return entries;
}

// Gives an empty string for a missing definition or name, since the result goes to %s and to the
// debug text.
const char *DefName(const FxEffectDef *def)
{
    return def && def->name ? def->name : "";
}

void EffectAndElemLines(Lines &line, const FxSystem *system)
{
    line.Pool("effect objects", FX_GetActiveEffectCount(system), FX_EFFECT_LIMIT);
    line.Pool("effect elements", system->shared->activeElemCount.load(), FX_ELEM_LIMIT);
}

// Sorts by priority and then by count, or by count alone. For example, a definition with priority
// 5 and 1 effect comes before one with priority 2 and 10 effects when byPriority is set, and after
// it otherwise. A null definition ranks as priority 0. The sort is stable, so full ties keep the
// order in which the walk first met them.
void PrioritySortedRows(Lines &line, std::vector<FxProfileEntry> &entries, bool byPriority)
{
    std::stable_sort(entries.begin(), entries.end(), [byPriority](const FxProfileEntry &a, const FxProfileEntry &b) {
        const int pa = a.def ? a.def->priority : 0;
        const int pb = b.def ? b.def->priority : 0;
        if (byPriority && pa != pb)
            return pa > pb;
        return a.objects > b.objects;
    });
    line("");
    line("%4s   %4s   %s", "prio", "count", "effectname");
    line("%s", kDashes);
    // Rows past the limit are dropped without a note in the output.
    const int rows = std::min(static_cast<int>(entries.size()), static_cast<int>(FX_PROFILE_PRIORITY_ROWS));
    for (int i = 0; i < rows; ++i)
        line("%4i   %4i   %s", entries[i].def ? entries[i].def->priority : 0, entries[i].objects,
             DefName(entries[i].def));
}

// ---- Marks ----

const char *MarkTypeName(uint8_t type)
{
    switch (type) {
    case MARK_MODEL_TYPE_WORLD_BRUSH:
        return "wbrush";
    case MARK_MODEL_TYPE_WORLD_MODEL:
        return "wmodel";
    case MARK_MODEL_TYPE_ENT_BRUSH:
        return "ebrush";
    case MARK_MODEL_TYPE_ENT_MODEL:
        return "emodel";
    default:
        ASSERT_MSG(false, "unpossible");
        return "unknown";
    }
}

// Follows the free list through nextMark. The bound lets the count reach FX_MARKS_LIMIT + 1 on a
// looping list, a value no sound list can give, so the caller's cross-check can notice it.
int CountFreeMarks(const FxMarksSystem *marks)
{
    int count = 0;
    for (uint16_t h = marks->firstFreeMarkHandle; h != FX_MARK_HANDLE_NONE && count <= FX_MARKS_LIMIT; ++count)
        h = marks->marks[h].nextMark;
    return count;
}

// A free triangle group has no link field: its first index holds the handle of the next free
// group.
int CountFreeTriGroups(const FxMarksSystem *marks)
{
    int count = 0;
    for (uint16_t g = marks->firstFreeTriGroup; g != FX_MARK_HANDLE_NONE && count <= FX_TRI_GROUP_LIMIT; ++count)
        g = marks->triGroups[g].indices[0][0];
    return count;
}

// A free point group keeps its link in the first four bytes of its first point. They are copied
// out with memcpy rather than read through a pointer of another type, and the low 16 bits are the
// next handle.
int CountFreePointGroups(const FxMarksSystem *marks)
{
    int count = 0;
    for (uint16_t g = marks->firstFreePointGroup; g != FX_MARK_HANDLE_NONE && count <= FX_POINT_GROUP_LIMIT;
         ++count) {
        uint32_t link;
        std::memcpy(&link, &marks->pointGroups[g].points[0], sizeof(link));
        g = static_cast<uint16_t>(link);
    }
    return count;
}

// Prints one line for the list that starts at head and nothing for an empty list. On the way it
// asserts that the list is sound: handles in range, no freed mark linked in, and back links that
// match the forward walk.
void MarkListLine(Lines &line, const FxMarksSystem *marks, const char *label, int index, uint16_t head)
{
    if (head == FX_MARK_HANDLE_NONE)
        return;
    int count = 0, points = 0, tris = 0;
    // An entity's list holds its brush marks and its model marks together: the line names the
    // type of its first mark.
    const uint8_t type = FX_MarkType(&marks->marks[head]);
    uint16_t prev = FX_MARK_HANDLE_NONE;
    for (uint16_t h = head; h != FX_MARK_HANDLE_NONE && count < FX_MARKS_LIMIT; h = marks->marks[h].nextMark) {
        ASSERT(h < FX_MARKS_LIMIT);
        const FxMark &mark = marks->marks[h];
        ASSERT(mark.frameCountDrawn != FX_MARK_FREE);
        // The head must have no predecessor, which is why prev starts as FX_MARK_HANDLE_NONE.
        ASSERT(mark.prevMark == prev);
        ++count;
        points += mark.pointCount;
        tris += mark.triCount;
        prev = h;
    }
    line("%s%5i %s %i (%i pts, %i tris)", label, index, MarkTypeName(type), count, points, tris);
}

} // namespace

void FX_PrintPoolUsage(int localClientNum, FxProfileLineCallback lineCallback, void *callbackData)
{
    FxSystem *system = LiveSystem(localClientNum);
    if (!system)
        return;
    std::vector<FxProfileEntry> entries = TallyEffects(system, true, false);
    // A definition ranks by the pool it strains more: one that holds 10% of the effects and 2% of
    // the elements scores 10%, the same as one with 2% and 10%. Pending elements count too, as
    // they already occupy the pool. Trails do not affect the rank.
    const auto share = [](const FxProfileEntry &e) {
        return std::max(static_cast<float>(e.objects) / static_cast<float>(FX_EFFECT_LIMIT),
                        static_cast<float>(e.elemActive + e.elemPending) / static_cast<float>(FX_ELEM_LIMIT));
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const FxProfileEntry &a, const FxProfileEntry &b) { return share(a) > share(b); });
    const FxSystemShared *shared = system->shared;
    Lines line(lineCallback, callbackData);
    line.Pool("effect objects", FX_GetActiveEffectCount(system), FX_EFFECT_LIMIT);
    line.Pool("trails", shared->activeTrailCount.load(), FX_TRAIL_LIMIT);
    line.Pool("spot lights", shared->activeSpotLightEffectCount.load(), FX_SPOT_LIGHT_LIMIT);
    line.Pool("effect elements", shared->activeElemCount.load(), FX_ELEM_LIMIT);
    line.Pool("trail elements", shared->activeTrailElemCount.load(), FX_TRAIL_ELEM_LIMIT);
    line.Pool("cloud elements", system->gfxCloudCount, 256);
    int queryMax = 0, queryCount = 0;
    R_CountOcclusionQueries(&queryMax, &queryCount);
    line("%4i of %4i queries in use", queryCount, queryMax);
    line("");
    line("Effects are sorted by percent of available resources used");
    line("%4s  %4s (%4s/%4s)  %4s  %4s (%4s/%4s)  %s", "objs", "elem", "actv", "pend", "trls", "telm", "actv", "pend",
         "effectname");
    line("%s", kDashes);
    const int rows = std::min(static_cast<int>(entries.size()), static_cast<int>(FX_PROFILE_POOL_ROWS));
    for (int i = 0; i < rows; ++i) {
        const FxProfileEntry &e = entries[i];
        line("%4i  %4i (%4i/%4i)  %4i  %4i (%4i/%4i)  %s", e.objects, e.elemActive + e.elemPending, e.elemActive,
             e.elemPending, e.trails, e.trailElemActive + e.trailElemPending, e.trailElemActive, e.trailElemPending,
             DefName(e.def));
    }
}

void FX_PrintPriorityUsage(int localClientNum, FxProfileLineCallback lineCallback, void *callbackData)
{
    // Chosen from a console setting: without a live system there is nothing to report.
    FxSystem *system = LiveSystem(localClientNum);
    if (!system)
        return;
    std::vector<FxProfileEntry> entries = TallyEffects(system, false, false);
    Lines line(lineCallback, callbackData);
    EffectAndElemLines(line, system);
    const FxPriorityInfo &info = system->shared->priorityInfo;
    // The lowest bit of readIndex selects which of the two maxPriority slots is read.
    line("%4i used uhandles, priority warning high %d, Client %d", system->uniqueHandleDb->usedCount.load(),
         info.maxPriority[info.readIndex & 1].load(), localClientNum);
    PrioritySortedRows(line, entries, true);
}

void FX_PrintOcclusionQueryUsage(int localClientNum, FxProfileLineCallback lineCallback, void *callbackData)
{
    // Chosen from a console setting: without a live system there is nothing to report.
    FxSystem *system = LiveSystem(localClientNum);
    if (!system)
        return;
    std::vector<FxProfileEntry> entries = TallyEffects(system, false, true);
    // Summed before the table is cut to its row limit, so effects of definitions that are not
    // listed still count.
    int queryEffects = 0;
    for (const FxProfileEntry &entry : entries)
        queryEffects += entry.objects;
    Lines line(lineCallback, callbackData);
    EffectAndElemLines(line, system);
    int queryMax = 0, queryCount = 0;
    R_CountOcclusionQueries(&queryMax, &queryCount);
    line("%4i of %4i queries in use", queryCount, queryMax);
    line("%4i query effects", queryEffects);
    PrioritySortedRows(line, entries, false);
}

// Checks only the client index and does not ask whether the effects system is live, because it
// reads just the mark store.
void FX_PrintMarksUsage(int localClientNum, FxProfileLineCallback lineCallback, void *callbackData)
{
    if (localClientNum < 0 || localClientNum >= kLocalClientCount)
        return;
    const FxMarksSystem *marks = FX_GetMarksSystem(localClientNum);
    const int freeMarks = CountFreeMarks(marks);
    const int freeTris = CountFreeTriGroups(marks);
    const int freePoints = CountFreePointGroups(marks);
    // freeAgain counts free marks a second way, by their frameCountDrawn value. It must agree with
    // the length of the free list; a difference means a mark was lost from the list or is linked
    // while in use.
    int freeAgain = 0, wastedTris = 0, wastedPoints = 0;
    int byType[4] = {};
    for (const FxMark &mark : marks->marks) {
        if (mark.frameCountDrawn == FX_MARK_FREE) {
            ++freeAgain;
            continue;
        }
        // Only an odd count adds one: a mark with 5 points adds 1 wasted point, one with 6 adds
        // none.
        wastedPoints += mark.pointCount & 1;
        wastedTris += mark.triCount & 1;
        // The type sits in the top two bits of a byte, so the shift gives an index from 0 to 3,
        // which fits byType.
        ++byType[FX_MarkType(&mark) >> 6];
    }
    ASSERT_MSG(freeAgain == freeMarks, "%i %i", freeAgain, freeMarks);

    Lines line(lineCallback, callbackData);
    line("%4i of %4i marks in use (%i alloced, %i freed)", FX_MARKS_LIMIT - freeMarks, FX_MARKS_LIMIT,
         marks->allocedMarkCount.load(), marks->freedMarkCount.load());
    line("%4i of %4i triGroups in use (%4i wasted)", FX_TRI_GROUP_LIMIT - freeTris, FX_TRI_GROUP_LIMIT, wastedTris);
    line("%4i of %4i pointGroups in use (%4i wasted)", FX_POINT_GROUP_LIMIT - freePoints, FX_POINT_GROUP_LIMIT,
         wastedPoints);
    line(" ");
    line("%4i World Brush Marks", byType[0]);
    line("%4i World Model Marks", byType[1]);
    line("%4i Ent Brush Marks", byType[2]);
    line("%4i Ent Model", byType[3]);
    MarkListLine(line, marks, "world", 0, marks->firstWorldMarkHandle);
    for (int ent = 0; ent < FX_MARKS_ENT_LIMIT; ++ent)
        MarkListLine(line, marks, "ent", ent, marks->entFirstMarkHandles[ent]);
    // Static model lists have no table of heads here, so every mark is asked whether it starts
    // one. The line is labelled with the model index of that first mark, not with the mark's own
    // index.
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        if (FX_MarkHeadsStaticModelList(marks, static_cast<uint16_t>(i)))
            MarkListLine(line, marks, "sm", marks->marks[i].context.modelIndex, static_cast<uint16_t>(i));
    }
}

// The order of the table decides when several settings are on. A setting that is on ends the
// search even if its report prints nothing: a value of 2 asks for client 1, which the reports
// refuse, yet the result is true and later settings are not tried.
bool FX_PrintSelectedProfile(FxProfileLineCallback lineCallback, void *callbackData)
{
    using Report = void (*)(int, FxProfileLineCallback, void *);
    const struct {
        const dvar_t *const *dvar;
        Report report;
    } reports[] = {
        {&fx_mark_profile, FX_PrintMarksUsage},
        {&fx_profile, FX_PrintPoolUsage},
        {&fx_priority_debug, FX_PrintPriorityUsage},
        {&fx_occlusion_query_profile, FX_PrintOcclusionQueryUsage},
    };
    for (const auto &row : reports) {
        const int value = Dvar_GetInt(*row.dvar);
        if (value >= 1) {
            row.report(value - 1, lineCallback, callbackData);
            return true;
        }
    }
    return false;
}

void FX_ShowEffectNames(int localClientNum)
{
    const float range = Dvar_GetFloat(fx_show_names_range);
    // Written as a negated comparison so that a range that is not a number also returns here.
    if (!(range > 0.0f))
        return;
    FxSystem *system = LiveSystem(localClientNum);
    if (!system)
        return;
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    FX_BeginIteratingOverEffects(system);
    ForEachLiveEffect(system, [&](const FxEffect *effect) {
        // Both positions are from the previous frame, so they match each other. Comparing squares
        // avoids a square root: with a range of 100, the squared distance may be at most 10000.
        if (Vec3DistanceSq(effect->framePrev.origin, system->cameraPrev.origin) <= range * range)
            CL_AddDebugString(effect->framePrev.origin, white, 0.2f, DefName(effect->def), 1);
    });
    FX_EndIteratingOverEffects(system);
}

// Returns before touching the effects system when both settings are off. The axis matrix is worked
// out once per effect and serves both the box and the bolt axes.
void FX_DrawDebugBoundsAndBolts(int localClientNum)
{
    const int showBoxes = Dvar_GetInt(fx_show_bounding_boxes);
    const int showBolts = Dvar_GetInt(fx_debugBolt);
    if (showBoxes <= 0 && showBolts <= 0)
        return;
    FxSystem *system = LiveSystem(localClientNum);
    if (!system)
        return;
    // Not fully culled, fully culled and cullable, fully culled and not cullable.
    static const float boxColors[3][4] = {{0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    FX_BeginIteratingOverEffects(system);
    ForEachLiveEffect(system, [&](const FxEffect *effect) {
        // Skips effects without a definition and those whose reference count, held in the masked
        // bits of status, has dropped to zero.
        if (!effect->def || !(effect->status.load() & FX_STATUS_REF_COUNT_MASK))
            return;
        float axis[3][3];
        QuatToAxis(effect->frameNow.quat, axis);
        const uint16_t flags = FX_AdjustedDefFlags(effect->def);
        if (showBoxes > 0 && (flags & FX_DEF_USE_BOUNDING_BOX)) {
            float mins[3];
            float maxs[3];
            // Called here for the box corners at the current placement; its result is not used.
            // The colour comes from the cullBits stored on the effect.
            FX_CullBoxAtPlacement(system, effect->def, flags, effect->frameNow.origin, axis, false, mins, maxs);
            // Both bits must be set: a value of 1 or 2 still counts as not culled and draws in
            // green.
            const bool culled = effect->cullBits == 3;
            // A setting of 1 also draws culled effects; higher values show only those that are not
            // culled.
            if (!culled || showBoxes == 1) {
                const int color = !culled ? 0 : (flags & FX_DEF_CULLABLE) ? 1 : 2;
                CL_AddDebugBox(zero, mins, maxs, 0.0f, boxColors[color], 1, 0);
            }
        }
        // Two bits of the packed field hold the bolt type. Setting 1 draws axes for
        // FX_BOLT_TYPE_DOBJ, setting 2 for FX_BOLT_TYPE_DYNENT, and other values draw none.
        const uint32_t boltType = (effect->boltAndSortOrder >> FX_BOLT_TYPE_SHIFT) & 3;
        if ((showBolts == 1 && boltType == FX_BOLT_TYPE_DOBJ) || (showBolts == 2 && boltType == FX_BOLT_TYPE_DYNENT))
            CL_AddDebugAxis(effect->frameNow.origin, axis, 50.0f, 0, 0);
    });
    FX_EndIteratingOverEffects(system);
}
