/*
 * Turns impact effects into surface marks and keeps them in a fixed store for each local client.
 * FX_CreateImpactMark picks material, size and lifetime from an effect definition, FX_ImpactMark
 * builds the mark's axes, and FX_ImpactMark_Generate has the renderer clip world or model
 * geometry, whose triangles return through FX_AddMarkFromFragments. Marks, triangle groups and
 * point groups come from free chains inside the store, and an old mark is recycled when a chain
 * runs out. CRITSECT_FX_MARKS guards the lists and chains, so helpers without their own lock need
 * the caller to hold it. The rest drops marks when entities change and describes the renderer's
 * scene for mark drawing.
 */
#include "EffectsCore/fx_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_marks_draw.h"
#include "EffectsCore/fx_random.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapons.h"
#include "client/cl_console.h"
#include "client/cl_debug.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_scene.h"
#include "qcommon/com_dobj.h"
#include "xanim/dobj_skel.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "win32/win_critsect_scope.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"

namespace {

// Sizes the per-client arrays below. MarksOf asserts against it, so a second client needs this
// raised first.
constexpr int kLocalClientCount = 1;
// Mark generations that may run at once, each with its own point buffer (more than there are
// threads that generate marks: the main thread and the job-queue workers).
constexpr int kMarkWorkBufferCount = 16;
// Milliseconds that gridTimer must exceed before FX_MarksGridUpdate rebuilds the density grid.
constexpr int kMarksGridMsec = 500;
// The reciprocal of kMarksGridCellSize (1 / 20 = 0.05). GridCell divides with this one and
// DrawGridEntries multiplies with the other, so change both together or the debug boxes stop
// matching the cells.
constexpr float kMarksGridCellScale = 0.05f;
constexpr int kMarksGridCellSize = 20;
// A cell refuses new marks once its count is above this, so the eighth counted mark is the one
// that fills it.
constexpr int kMarksGridFullCount = 7;
// Upper bound for walks along a mark list. An intact list holds at most FX_MARKS_LIMIT marks, so
// the bound never cuts one short, yet a list whose links form a loop still ends the walk.
constexpr int kEntityMarkWalkLimit = FX_MARKS_LIMIT + 2;

FxMarksSystem s_marksSystems[kLocalClientCount];
// Whether each store was emptied yet (see MarksOf).
std::atomic<bool> s_storeEmptied[kLocalClientCount];
// Threads now between FX_BeginMarksThread and FX_EndMarksThread for each client. The asserts there
// expect it to go from 0 to 1 and back, as marks are written by one thread at a time.
std::atomic<int32_t> g_markThread[kLocalClientCount];

FxMarkPoint g_fxMarkPoints[kMarkWorkBufferCount][FX_MARK_FRAGMENT_POINT_LIMIT];
// One bit for each buffer in g_fxMarkPoints, set while a generation uses it. kMarkWorkBufferCount
// can therefore be at most 32.
std::atomic<uint32_t> s_markPointsInUse;

int AddMarkBody(jqBatch *batch);
jqModule fx_add_markModule = {"fx_add_mark", 0, AddMarkBody, 0, {}};

void EmptyStore(FxMarksSystem *marks);

// A zeroed store would name mark 0 as the head of every list: a store is emptied on its first
// use, so entity maintenance before the effect system starts finds nothing to free, and a process
// that never uses marks (the dedicated server) never touches the store's pages.
FxMarksSystem *MarksOf(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < kLocalClientCount);
    FxMarksSystem *marks = &s_marksSystems[localClientNum];
    // Double-checked. The acquire load pairs with the release store below, so a thread that reads
    // true also sees the emptied store. The second test under the lock keeps a thread that waited
    // there from emptying a store the first thread has already begun to fill.
    if (!s_storeEmptied[localClientNum].load(std::memory_order_acquire)) {
        CriticalSectionScope lock(CRITSECT_FX_MARKS);
        if (!s_storeEmptied[localClientNum].load(std::memory_order_relaxed)) {
            EmptyStore(marks);
            s_storeEmptied[localClientNum].store(true, std::memory_order_release);
        }
    }
    return marks;
}

bool FloatsFinite(const float *values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// Compares every byte, so two contexts are equal only when the model, the type and surface bits
// and all the renderer bytes agree.
bool ContextsEqual(const GfxMarkContext &a, const GfxMarkContext &b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// ---- Work buffers ----

FxMarkPoint *TakeMarkPointBuffer(int *outIndex)
{
    // Claims a clear bit by compare-and-swap, without a lock. A failed exchange reloads busy, so
    // the following bits are tested against the current mask. If all sixteen buffers are taken the
    // thread yields and tries again, so each buffer taken must come back through
    // GiveMarkPointBuffer or later callers can wait here forever.
    for (;;) {
        uint32_t busy = s_markPointsInUse.load();
        for (int i = 0; i < kMarkWorkBufferCount; ++i) {
            const uint32_t bit = 1u << i;
            if (!(busy & bit) && s_markPointsInUse.compare_exchange_weak(busy, busy | bit)) {
                *outIndex = i;
                return g_fxMarkPoints[i];
            }
        }
        Sys_Sleep(0);
    }
}

void GiveMarkPointBuffer(int index)
{
    s_markPointsInUse.fetch_and(~(1u << index));
}

// ---- Lists ----

// The head a mark's list is kept in; null for static-model lists (their head is the mark of the
// model whose prevMark is none).
uint16_t *ListHeadOf(FxMarksSystem *marks, const GfxMarkContext &context)
{
    // World brush marks share one list, view model marks have another, and entity marks are kept
    // by entity number, which is what modelIndex holds for them. FreeMarkLocked finds the head
    // again from the context, so any change to a linked mark's context must leave it pointing to
    // the same list.
    switch (context.modelTypeAndSurf & MARK_MODEL_TYPE_MASK) {
    case MARK_MODEL_TYPE_WORLD_BRUSH:
        return &marks->firstWorldMarkHandle;
    case MARK_MODEL_TYPE_WORLD_MODEL:
        return nullptr;
    case MARK_MODEL_TYPE_ENT_BRUSH:
        break;
    default:
        if (context.modelTypeAndSurf & MARK_MODEL_VIEWMODEL)
            return &marks->firstViewModelMarkHandle;
        break;
    }
    // FragmentsUsable refuses entity contexts beyond this limit before a mark is made, which is
    // what keeps the index in range.
    ASSERT(context.modelIndex < FX_MARKS_ENT_LIMIT);
    return &marks->entFirstMarkHandles[context.modelIndex];
}

// Scans the whole store, as static models have no array of heads. The test for a free mark is
// essential: a freed mark keeps its old context and has no prevMark, so it would otherwise pass
// for the head of its former list.
uint16_t FindStaticModelHead(const FxMarksSystem *marks, uint16_t modelIndex)
{
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        const FxMark &mark = marks->marks[i];
        if (mark.frameCountDrawn != FX_MARK_FREE && FX_MarkType(&mark) == MARK_MODEL_TYPE_WORLD_MODEL &&
            mark.context.modelIndex == modelIndex && mark.prevMark == FX_MARK_HANDLE_NONE)
            return static_cast<uint16_t>(i);
    }
    return FX_MARK_HANDLE_NONE;
}

// Links the mark between two neighbours, either of which may be none. Without a prev the mark
// becomes the head. For a static model, head is only a local variable of the caller, and the link
// that lasts is the old head's prevMark, which stops that mark from counting as head.
void LinkBetween(FxMarksSystem *marks, uint16_t *head, uint16_t handle, uint16_t prev, uint16_t next)
{
    FxMark &mark = marks->marks[handle];
    mark.prevMark = prev;
    mark.nextMark = next;
    if (prev != FX_MARK_HANDLE_NONE)
        marks->marks[prev].nextMark = handle;
    else
        *head = handle;
    if (next != FX_MARK_HANDLE_NONE) {
        // prev and next must be neighbours already, or the marks between them would drop out of
        // the list.
        ASSERT(marks->marks[next].prevMark == prev);
        marks->marks[next].prevMark = handle;
    }
}

// Treats marks as spheres. Radii 3 and 4 overlap at a distance below 7, and spheres that just
// touch do not.
bool MarksOverlap(const FxMark &a, const FxMark &b)
{
    const float reach = a.radius + b.radius;
    return Vec3DistanceSq(a.origin, b.origin) < reach * reach;
}

// In front of the first mark of the same material and context; at the head when the walk meets
// a mark it overlaps (so it draws after what it covers); else at the end.
void InsertMark(FxMarksSystem *marks, uint16_t *head, uint16_t handle)
{
    const FxMark &mark = marks->marks[handle];
    uint16_t prev = FX_MARK_HANDLE_NONE;
    // The nearer condition wins. With a list A, B where only B shares the new mark's material and
    // context, the new mark goes between A and B, unless it overlaps A, in which case it goes to
    // the head before B is ever looked at.
    for (uint16_t cur = *head; cur != FX_MARK_HANDLE_NONE; cur = marks->marks[cur].nextMark) {
        const FxMark &other = marks->marks[cur];
        if (other.material == mark.material && ContextsEqual(other.context, mark.context)) {
            LinkBetween(marks, head, handle, prev, cur);
            return;
        }
        if (MarksOverlap(other, mark)) {
            LinkBetween(marks, head, handle, FX_MARK_HANDLE_NONE, *head);
            return;
        }
        prev = cur;
    }
    LinkBetween(marks, head, handle, prev, FX_MARK_HANDLE_NONE);
}

// ---- Groups ----

void FreeTriGroups(FxMarksSystem *marks, uint16_t first)
{
    // Pushes each group of the chain on the free chain. Used chains run through next, while the
    // free chain runs through indices[0][0], so next has to be read before the group is pushed. A
    // first of none frees nothing.
    for (uint16_t group = first; group != FX_MARK_HANDLE_NONE;) {
        ASSERT(group < FX_TRI_GROUP_LIMIT);
        FxTriGroup &tris = marks->triGroups[group];
        const uint16_t next = tris.next;
        tris.indices[0][0] = marks->firstFreeTriGroup;
        marks->firstFreeTriGroup = group;
        group = next;
    }
}

void FreePointGroups(FxMarksSystem *marks, uint16_t first)
{
    for (uint16_t group = first; group != FX_MARK_HANDLE_NONE;) {
        ASSERT(group < FX_POINT_GROUP_LIMIT);
        FxPointGroup &points = marks->pointGroups[group];
        const uint16_t next = points.next;
        uint32_t link = marks->firstFreePointGroup;
        // The free link is an integer laid over the bytes of the first point, hence the memcpy
        // here and the matching one in TakePointGroup and EmptyStore. Any point data in the group
        // is gone from here on.
        std::memcpy(&points.points[0], &link, sizeof(link));
        marks->firstFreePointGroup = group;
        group = next;
    }
}

bool RecycleMark(FxMarksSystem *marks);

uint16_t TakeTriGroup(FxMarksSystem *marks)
{
    // A live mark owns at least one triangle group and one point group, as FragmentsUsable refuses
    // empty batches. Recycling a single mark therefore always refills an empty chain. Groups
    // already taken for the mark being built belong to no mark yet, so recycling cannot free them.
    if (marks->firstFreeTriGroup == FX_MARK_HANDLE_NONE)
        RecycleMark(marks);
    const uint16_t group = marks->firstFreeTriGroup;
    ASSERT(group != FX_MARK_HANDLE_NONE);
    // The link must be read before the caller clears the group, as it lies in the index data that
    // gets overwritten.
    marks->firstFreeTriGroup = marks->triGroups[group].indices[0][0];
    return group;
}

uint16_t TakePointGroup(FxMarksSystem *marks)
{
    if (marks->firstFreePointGroup == FX_MARK_HANDLE_NONE)
        RecycleMark(marks);
    const uint16_t group = marks->firstFreePointGroup;
    ASSERT(group != FX_MARK_HANDLE_NONE);
    uint32_t link;
    std::memcpy(&link, &marks->pointGroups[group].points[0], sizeof(link));
    marks->firstFreePointGroup = static_cast<uint16_t>(link);
    return group;
}

// ---- Freeing and recycling ----

void FreeMarkLocked(FxMarksSystem *marks, uint16_t handle)
{
    // Takes the mark out of its list and returns it and its groups to the free chains. The caller
    // must hold CRITSECT_FX_MARKS, and the handle must be of a live mark, since freeing twice
    // would put it in the free chain twice.
    ASSERT(handle < FX_MARKS_LIMIT);
    FxMark &mark = marks->marks[handle];
    ASSERT(mark.frameCountDrawn != FX_MARK_FREE);
    FreeTriGroups(marks, static_cast<uint16_t>(mark.tris));
    FreePointGroups(marks, static_cast<uint16_t>(mark.points));
    mark.tris = FX_MARK_HANDLE_NONE;
    mark.points = FX_MARK_HANDLE_NONE;
    uint16_t *head = ListHeadOf(marks, mark.context);
    // Without a prevMark the mark was the head, so the head moves on to its next. Static model
    // lists have no stored head: clearing the next mark's prevMark below is enough to make that
    // mark the head.
    if (mark.prevMark != FX_MARK_HANDLE_NONE) {
        marks->marks[mark.prevMark].nextMark = mark.nextMark;
    } else if (head) {
        ASSERT(*head == handle);
        *head = mark.nextMark;
    }
    if (mark.nextMark != FX_MARK_HANDLE_NONE)
        marks->marks[mark.nextMark].prevMark = mark.prevMark;
    mark.frameCountDrawn = FX_MARK_FREE;
    mark.prevMark = FX_MARK_HANDLE_NONE;
    // nextMark now links the free chain instead of the list. Code that walks a list while freeing
    // must save nextMark beforehand, or it would wander off into the free marks.
    mark.nextMark = marks->firstFreeMarkHandle;
    marks->firstFreeMarkHandle = handle;
    marks->freedMarkCount.fetch_add(1);
}

// The first expired live mark, else the least recently drawn (the older on a tie).
bool RecycleMark(FxMarksSystem *marks)
{
    // The callers that run out of marks or groups already hold this section, so it must allow a
    // second entry by the same thread.
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    int oldest = -1;
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        const FxMark &mark = marks->marks[i];
        if (mark.frameCountDrawn == FX_MARK_FREE)
            continue;
        if (FX_MarkExpired(&mark)) {
            FreeMarkLocked(marks, static_cast<uint16_t>(i));
            return true;
        }
        // Drawn frame first, then the frame of creation. With marks drawn at frames 90, 80 and 80
        // and made at 10, 50 and 40, the third goes. Returns false only when no mark is live.
        if (oldest < 0 || mark.frameCountDrawn < marks->marks[oldest].frameCountDrawn ||
            (mark.frameCountDrawn == marks->marks[oldest].frameCountDrawn &&
             mark.frameCountAlloced < marks->marks[oldest].frameCountAlloced))
            oldest = i;
    }
    if (oldest < 0)
        return false;
    FreeMarkLocked(marks, static_cast<uint16_t>(oldest));
    return true;
}

// The two counters only grow between calls of EmptyStore, and their difference is the number of
// live marks.
int32_t LiveMarkCount(const FxMarksSystem *marks)
{
    return static_cast<int32_t>(marks->allocedMarkCount.load() - marks->freedMarkCount.load());
}

// ---- Creation ----

// Fragments come from the renderer's clipper; a batch that could not be stored whole is refused.
bool FragmentsUsable(int triCount, const FxMarkTri *tris, int pointCount, const FxMarkPoint *points,
                     const float origin[3], const float texCoordAxis[3])
{
    // Checks everything the later steps index with or store, so that nothing has to be undone
    // halfway. One bad triangle or point rejects the whole batch and no mark is made.
    if (triCount < 1 || triCount > FX_MARK_FRAGMENT_TRI_LIMIT || pointCount < 1 ||
        pointCount > FX_MARK_FRAGMENT_POINT_LIMIT || !tris || !points)
        return false;
    if (!FloatsFinite(origin, 3) || !FloatsFinite(texCoordAxis, 3))
        return false;
    for (int i = 0; i < triCount; ++i) {
        for (uint16_t index : tris[i].indices) {
            // Indices refer to this batch's own points, so with 5 points the highest valid index
            // is 4.
            if (index >= pointCount)
                return false;
        }
        const GfxMarkContext &context = tris[i].context;
        const uint8_t type = context.modelTypeAndSurf & MARK_MODEL_TYPE_MASK;
        // The same split as in ListHeadOf: only contexts whose modelIndex selects an entity list
        // are held to the entity limit. For world and view model contexts modelIndex may be
        // larger.
        const bool entityList = type == MARK_MODEL_TYPE_ENT_BRUSH ||
                                (type == MARK_MODEL_TYPE_ENT_MODEL && !(context.modelTypeAndSurf & MARK_MODEL_VIEWMODEL));
        if (entityList && context.modelIndex >= FX_MARKS_ENT_LIMIT)
            return false;
    }
    for (int i = 0; i < pointCount; ++i) {
        if (!FloatsFinite(points[i].xyz, 3) || !FloatsFinite(points[i].normal, 3) || !FloatsFinite(points[i].lmapCoord, 2))
            return false;
    }
    return true;
}

// Type, the second, third and first renderer bytes, the model index, the low six bits, then the
// first point: triangles of one context end up next to each other.
bool TriBefore(const FxMarkTri &a, const FxMarkTri &b)
{
    const auto key = [](const FxMarkTri &t) {
        const GfxMarkContext &c = t.context;
        return std::make_tuple(c.modelTypeAndSurf & MARK_MODEL_TYPE_MASK, c.primaryLightIndex, c.reflectionProbeIndex,
                               c.lmapIndex, c.modelIndex, c.modelTypeAndSurf & MARK_MODEL_SURF_MASK,
                               t.indices[0]);
    };
    return key(a) < key(b);
}

// Ends a mark's group chain with handle.
template <typename Group>
void AppendGroup(Group *groups, uint16_t handle, uint16_t *first, uint16_t *last)
{
    // next is written here, after the caller has zeroed the group. A zero left in next would name
    // group 0, which is a real group, rather than the end of the chain.
    groups[handle].next = FX_MARK_HANDLE_NONE;
    if (*last == FX_MARK_HANDLE_NONE)
        *first = handle;
    else
        groups[*last].next = handle;
    *last = handle;
}

// Packs the sorted triangles in groups of one or two that share a context. Contexts A A A B B give
// the groups (A A), (A) and (B B). Unsorted input would still be stored correctly but in more,
// half-empty groups.
uint16_t StoreTriGroups(FxMarksSystem *marks, const FxMarkTri *sorted, int triCount)
{
    uint16_t first = FX_MARK_HANDLE_NONE;
    uint16_t last = FX_MARK_HANDLE_NONE;
    for (int i = 0; i < triCount;) {
        const uint16_t handle = TakeTriGroup(marks);
        FxTriGroup &group = marks->triGroups[handle];
        const int take = (i + 1 < triCount && ContextsEqual(sorted[i].context, sorted[i + 1].context)) ? 2 : 1;
        // Clears the free-chain link along with old data. In a group of one the second triangle
        // stays zero, and triCount tells it from a real one.
        std::memset(&group, 0, sizeof(group));
        for (int k = 0; k < take; ++k)
            std::memcpy(group.indices[k], sorted[i + k].indices, sizeof(group.indices[k]));
        group.context = sorted[i].context;
        group.triCount = static_cast<uint8_t>(take);
        AppendGroup(marks->triGroups, handle, &first, &last);
        i += take;
    }
    return first;
}

// Two points to a group, in their original order: point i lies in group i / 2 of the chain, slot i
// % 2. The triangles' indices count on this order. Five points take three groups, the last with a
// zeroed second slot.
uint16_t StorePointGroups(FxMarksSystem *marks, const FxMarkPoint *points, int pointCount)
{
    uint16_t first = FX_MARK_HANDLE_NONE;
    uint16_t last = FX_MARK_HANDLE_NONE;
    for (int i = 0; i < pointCount; i += 2) {
        const uint16_t handle = TakePointGroup(marks);
        FxPointGroup &group = marks->pointGroups[handle];
        std::memset(&group, 0, sizeof(group));
        group.points[0] = points[i];
        if (i + 1 < pointCount)
            group.points[1] = points[i + 1];
        AppendGroup(marks->pointGroups, handle, &first, &last);
    }
    return first;
}

uint16_t TakeMark(FxMarksSystem *marks)
{
    // The free chain is empty only when all marks are live, so recycling one puts a handle back on
    // it.
    if (marks->firstFreeMarkHandle == FX_MARK_HANDLE_NONE)
        RecycleMark(marks);
    // Holds the count of live marks to the limit as well, and stops when there is nothing left to
    // recycle.
    while (LiveMarkCount(marks) > FX_MARKS_LIMIT && RecycleMark(marks)) {
    }
    const uint16_t handle = marks->firstFreeMarkHandle;
    ASSERT(handle != FX_MARK_HANDLE_NONE);
    // The handle is off the free chain, but its frameCountDrawn still says free. Scans of the
    // store therefore skip it until FX_AddMarkFromFragments sets that field.
    marks->firstFreeMarkHandle = marks->marks[handle].nextMark;
    return handle;
}

// ---- Density grid ----

bool GridCell(const float origin[3], int16_t cell[3])
{
    for (int k = 0; k < 3; ++k) {
        // floor rather than a cast keeps cells the same size on both sides of zero: 45 gives 2.25
        // and cell 2, while -5 gives -0.25 and cell -1, where a cast would give 0.
        const float c = std::floor(origin[k] * kMarksGridCellScale);
        // Written as a negated range so that NaN fails too. It also keeps the cast to 16 bits in
        // range. An origin outside has no cell: it is never counted and never refused as too
        // dense.
        if (!(c >= -32768.0f && c <= 32767.0f))
            return false;
        cell[k] = static_cast<int16_t>(c);
    }
    return true;
}

int GridBucket(const int16_t cell[3])
{
    // Masking gives a bucket in range even when the sum is negative: cell (1, 2, 3) gives 183 -
    // 190 - 75 = -82. This needs FX_MARKS_HASHTABLE_CAPACITY to be a power of two.
    return (cell[2] * 61 - cell[1] * 95 - cell[0] * 75) & (FX_MARKS_HASHTABLE_CAPACITY - 1);
}

FxMarksGridEntry *FindGridEntry(FxMarksSystem *marks, const int16_t cell[3])
{
    for (FxMarksGridEntry *entry = marks->gridBuckets[GridBucket(cell)]; entry; entry = entry->next) {
        if (entry->x == cell[0] && entry->y == cell[1] && entry->z == cell[2])
            return entry;
    }
    return nullptr;
}

// Whether new marks at this origin should be dropped. The counts are those of the last
// RebuildGrid, so marks made since then are not in them yet. A cell without an entry, or a
// disabled grid, is never full.
bool GridCellFull(FxMarksSystem *marks, const float origin[3])
{
    if (!Dvar_GetBool(fx_marks_grid_enable))
        return false;
    int16_t cell[3];
    if (!GridCell(origin, cell))
        return false;
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    const FxMarksGridEntry *entry = FindGridEntry(marks, cell);
    return entry && entry->count > kMarksGridFullCount;
}

// Counts the mark in its cell, adding an entry for a cell not seen since the last reset. Entries
// are handed out from an array in order and hung at the end of their bucket's chain. Only
// RebuildGrid calls this, with the lock held.
void GridCount(FxMarksSystem *marks, const FxMark &mark)
{
    int16_t cell[3];
    if (!GridCell(mark.origin, cell))
        return;
    if (FxMarksGridEntry *entry = FindGridEntry(marks, cell)) {
        ++entry->count;
        return;
    }
    ASSERT(marks->gridEntriesUsed < FX_MARKS_GRID_ENTRY_LIMIT);
    // Beyond the assert, a full entry array means the mark goes uncounted rather than the array
    // being overrun.
    if (marks->gridEntriesUsed >= FX_MARKS_GRID_ENTRY_LIMIT)
        return;
    FxMarksGridEntry *entry = &marks->gridHashTableEntries[marks->gridEntriesUsed++];
    entry->x = cell[0];
    entry->y = cell[1];
    entry->z = cell[2];
    entry->count = 1;
    entry->next = nullptr;
    FxMarksGridEntry **link = &marks->gridBuckets[GridBucket(cell)];
    while (*link)
        link = &(*link)->next;
    *link = entry;
}

void ResetGrid(FxMarksSystem *marks)
{
    // Clearing the buckets is enough: old entries can no longer be reached, and GridCount fills in
    // every field when it hands an entry out again.
    std::memset(marks->gridBuckets, 0, sizeof(marks->gridBuckets));
    marks->gridEntriesUsed = 0;
}

// Every mark free and every group in its free chain, in index order; no list, grid or count.
void EmptyStore(FxMarksSystem *marks)
{
    // Drops everything without unlinking mark by mark, so no worker may be using the store. The
    // callers hold the lock, and FX_InitMarksSystem also waits for queued mark jobs first.
    std::fill(std::begin(marks->entFirstMarkHandles), std::end(marks->entFirstMarkHandles), FX_MARK_HANDLE_NONE);
    marks->firstViewModelMarkHandle = FX_MARK_HANDLE_NONE;
    marks->viewModelMarkCount = 0;
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        FxMark &mark = marks->marks[i];
        std::memset(&mark, 0, sizeof(mark));
        mark.frameCountDrawn = FX_MARK_FREE;
        mark.prevMark = FX_MARK_HANDLE_NONE;
        // Chains the free marks 0, 1, 2 and so on, with none after the last. The two group chains
        // below are built the same way, each through its own link field.
        mark.nextMark = i + 1 < FX_MARKS_LIMIT ? static_cast<uint16_t>(i + 1) : FX_MARK_HANDLE_NONE;
        mark.tris = FX_MARK_HANDLE_NONE;
        mark.points = FX_MARK_HANDLE_NONE;
    }
    marks->firstFreeMarkHandle = 0;
    for (int i = 0; i < FX_TRI_GROUP_LIMIT; ++i)
        marks->triGroups[i].indices[0][0] = i + 1 < FX_TRI_GROUP_LIMIT ? static_cast<uint16_t>(i + 1) : FX_MARK_HANDLE_NONE;
    marks->firstFreeTriGroup = 0;
    for (int i = 0; i < FX_POINT_GROUP_LIMIT; ++i) {
        const uint32_t link = i + 1 < FX_POINT_GROUP_LIMIT ? static_cast<uint32_t>(i + 1) : FX_MARK_HANDLE_NONE;
        std::memcpy(&marks->pointGroups[i].points[0], &link, sizeof(link));
    }
    marks->firstFreePointGroup = 0;
    marks->firstWorldMarkHandle = FX_MARK_HANDLE_NONE;
    marks->allocedMarkCount = 0;
    marks->freedMarkCount = 0;
    marks->frameTime = 0;
    marks->hasCarryIndex = false;
    marks->carryIndex = 0;
    // Marks are made with frameCount above 0.
    if (marks->frameCount <= 0)
        marks->frameCount = 1;
    ResetGrid(marks);
    marks->gridTimer = 0;
}

// Expired marks of the world and static models go; the rest are counted by cell.
void RebuildGrid(FxMarksSystem *marks)
{
    // Frees first and counts afterwards, so that expired marks do not fill up a cell. Marks on
    // entities and the view model are neither freed nor counted here.
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    for (uint16_t handle = marks->firstWorldMarkHandle; handle != FX_MARK_HANDLE_NONE;) {
        const uint16_t next = marks->marks[handle].nextMark;
        if (FX_MarkExpired(&marks->marks[handle]))
            FreeMarkLocked(marks, handle);
        handle = next;
    }
    // Static model lists have no stored heads to start from, so their marks are found by going
    // through the store.
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        const FxMark &mark = marks->marks[i];
        if (mark.frameCountDrawn != FX_MARK_FREE && FX_MarkType(&mark) == MARK_MODEL_TYPE_WORLD_MODEL &&
            FX_MarkExpired(&mark))
            FreeMarkLocked(marks, static_cast<uint16_t>(i));
    }
    ResetGrid(marks);
    for (uint16_t handle = marks->firstWorldMarkHandle; handle != FX_MARK_HANDLE_NONE;
         handle = marks->marks[handle].nextMark)
        GridCount(marks, marks->marks[handle]);
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        const FxMark &mark = marks->marks[i];
        if (mark.frameCountDrawn != FX_MARK_FREE && FX_MarkType(&mark) == MARK_MODEL_TYPE_WORLD_MODEL)
            GridCount(marks, mark);
    }
}

void DrawGridEntries(const FxMarksSystem *marks)
{
    static const float color[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < marks->gridEntriesUsed; ++i) {
        const FxMarksGridEntry &entry = marks->gridHashTableEntries[i];
        // Cell coordinates back to world units: cell (2, -1, 0) spans 40 to 60, -20 to 0 and 0 to
        // 20.
        const float mins[3] = {static_cast<float>(entry.x * kMarksGridCellSize),
                               static_cast<float>(entry.y * kMarksGridCellSize),
                               static_cast<float>(entry.z * kMarksGridCellSize)};
        const float maxs[3] = {mins[0] + kMarksGridCellSize, mins[1] + kMarksGridCellSize,
                               mins[2] + kMarksGridCellSize};
        CL_AddDebugBox(zero, mins, maxs, 0.0f, color, 1, 0);
        const float centre[3] = {mins[0] + kMarksGridCellSize * 0.5f, mins[1] + kMarksGridCellSize * 0.5f,
                                 mins[2] + kMarksGridCellSize * 0.5f};
        char text[16];
        snprintf(text, sizeof(text), "%d", entry.count);
        CL_AddDebugString(centre, color, 1.0f, text, 0);
    }
}

// ---- Fragment passes ----

void BrushTargetBounds(const FxMarkEntityInfo &entity, float mins[3], float maxs[3])
{
    // Rotates the brush model's local box and takes the axis-aligned box around it, so the result
    // can be larger than the model but never cuts into it.
    float axis[3][3];
    AnglesToAxis(entity.angles, axis);
    for (int k = 0; k < 3; ++k) {
        mins[k] = entity.origin[k];
        maxs[k] = entity.origin[k];
    }
    // Bits 0, 1 and 2 of corner choose max over min for x, y and z. Corner 5 (binary 101) is max
    // x, min y, max z.
    for (int corner = 0; corner < 8; ++corner) {
        const float local[3] = {(corner & 1) ? entity.brushMaxs[0] : entity.brushMins[0],
                                (corner & 2) ? entity.brushMaxs[1] : entity.brushMins[1],
                                (corner & 4) ? entity.brushMaxs[2] : entity.brushMins[2]};
        for (int k = 0; k < 3; ++k) {
            const float world =
                entity.origin[k] + local[0] * axis[0][k] + local[1] * axis[1][k] + local[2] * axis[2][k];
            if (corner == 0 || world < mins[k])
                mins[k] = world;
            if (corner == 0 || world > maxs[k])
                maxs[k] = world;
        }
    }
}

// Boxes that share only a face or a corner still count as touching.
bool BoxesTouch(const float minsA[3], const float maxsA[3], const float minsB[3], const float maxsB[3])
{
    for (int k = 0; k < 3; ++k) {
        if (minsA[k] > maxsB[k] || minsB[k] > maxsA[k])
            return false;
    }
    return true;
}

bool WithinReach(const float a[3], const float b[3], float reach)
{
    return Vec3DistanceSq(a, b) <= reach * reach;
}

void AddViewModelTarget(MarkInfo *query, FxMarksSystem *marks, int localClientNum, const float origin[3],
                        float radius)
{
    // Held over both the test and the increment, so that two workers cannot both take the last
    // place.
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    if (marks->viewModelMarkCount >= FX_VIEWMODEL_MARK_LIMIT)
        return;
    FxMarkViewModelInfo viewModel{};
    if (!FX_GetMarkViewModelInfo(localClientNum, &viewModel) || !viewModel.obj)
        return;
    if (!WithinReach(viewModel.origin, origin, DObjGetRadius(viewModel.obj) + radius))
        return;
    // Counts queries that took the view model, not live marks: freeing a mark does not lower it.
    // FX_FreeViewModelMarks and EmptyStore set it back to zero.
    if (R_MarkFragments_AddViewmodelDObj(query, viewModel.obj, viewModel.pose))
        ++marks->viewModelMarkCount;
}

void AddTargetToQuery(MarkInfo *query, FxMarksSystem *marks, int localClientNum, int markEntnum,
                      bool viewModel)
{
    // Adds the hit entity to the query if it is in reach and fits the pass: brush models in the
    // brush pass, animated models or the view model in the model pass. If nothing fits, the query
    // simply goes on without an entity.
    if (markEntnum == ENTITYNUM_NONE || markEntnum < 0 || markEntnum >= FX_MARKS_ENT_LIMIT)
        return;
    FxMarkEntityInfo entity{};
    if (!FX_GetMarkEntityInfo(localClientNum, markEntnum, &entity) || !entity.nextValid)
        return;
    if (query->markAgainst == MARK_FRAGMENTS_AGAINST_BRUSHES) {
        if (!entity.isBrushModel)
            return;
        float mins[3], maxs[3];
        BrushTargetBounds(entity, mins, maxs);
        // The box around the mark's sphere. It lets some brush models through that the sphere
        // misses, which only costs clipping work.
        const float boxMins[3] = {query->origin[0] - query->radius, query->origin[1] - query->radius,
                                  query->origin[2] - query->radius};
        const float boxMaxs[3] = {query->origin[0] + query->radius, query->origin[1] + query->radius,
                                  query->origin[2] + query->radius};
        if (BoxesTouch(mins, maxs, boxMins, boxMaxs))
            R_MarkFragments_AddBModel(query, R_GetBrushModel(entity.brushModel), entity.pose, markEntnum);
        return;
    }
    // The view model takes the place of the entity's own model, but only after the checks above
    // have found the entity itself valid.
    if (viewModel) {
        AddViewModelTarget(query, marks, localClientNum, query->origin, query->radius);
        return;
    }
    if (entity.obj && WithinReach(entity.origin, query->origin, DObjGetRadius(entity.obj) + query->radius))
        R_MarkFragments_AddDObj(query, entity.obj, entity.pose, markEntnum);
}

// What the brush pass and the model pass share. The pointers are borrowed from FX_ImpactMark and
// its caller, and are used only while that call runs.
struct ImpactMarkParams {
    int localClientNum;
    const float *origin;
    const float (*axis)[3];
    float radius;
    const uint8_t *color;
    const FxCamera *camera;
    int markEntnum;
    int lifetime;
    int fadeStart;
    bool viewModel;
};

void FX_ImpactMark_Generate(const ImpactMarkParams &params, int against, Material *material)
{
    PixNamedEventScope label("FX_ImpactMark_Generate");
    FxMarksSystem *marks = MarksOf(params.localClientNum);
    // The density test comes before any clipping, so a crowded cell costs just one lookup.
    if (GridCellFull(marks, params.origin))
        return;
    if (!Dvar_GetBool(fx_marks))
        return;
    if (against == MARK_FRAGMENTS_AGAINST_MODELS && !Dvar_GetBool(fx_marks_ents) && !Dvar_GetBool(fx_marks_smodels))
        return;
    // The request keeps the effect camera's origin beside the mark.
    static const float noCamera[3] = {0.0f, 0.0f, 0.0f};
    MarkInfo query;
    R_MarkFragments_Begin(&query, against, params.origin, params.axis, params.radius,
                          params.camera ? params.camera->origin : noCamera, material);
    if (Dvar_GetBool(fx_marks_ents))
        AddTargetToQuery(&query, marks, params.localClientNum, params.markEntnum, params.viewModel);

    // Carries the mark's properties through the renderer to FX_AddMarkFromFragments, which gets it
    // back as passData. It lives on this stack, as do tris, so R_MarkFragments has to be done with
    // both when it returns.
    FxImpactMarkPass pass{};
    pass.localClientNum = params.localClientNum;
    pass.material = material;
    pass.radius = params.radius;
    std::memcpy(pass.color, params.color, sizeof(pass.color));
    pass.lifetime = params.lifetime;
    pass.fadeStart = params.fadeStart;
    FxMarkTri tris[FX_MARK_FRAGMENT_TRI_LIMIT];
    int bufferIndex;
    // Held only around the clipping. No marks lock is taken here, so several threads can clip at
    // once, each in its own buffer, and they meet only in the callback that stores the mark.
    FxMarkPoint *points = TakeMarkPointBuffer(&bufferIndex);
    R_MarkFragments(&query, FX_AddMarkFromFragments, &pass, FX_MARK_FRAGMENT_TRI_LIMIT, tris,
                    FX_MARK_FRAGMENT_POINT_LIMIT, points);
    GiveMarkPointBuffer(bufferIndex);
}

void DrawImpactAxis(const float origin[3], const float axis[3][3])
{
    static const float colors[3][4] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        float end[3];
        Vec3Mad(origin, 40.0f, axis[i], end);
        CL_AddDebugLine(origin, end, colors[i], 0, 700);
    }
}

int AddMarkBody(jqBatch *batch)
{
    void *data = Com_WorkerCmdBegin(batch, "fx_add_mark");
    const FxAddMarkCmd *cmd = static_cast<const FxAddMarkCmd *>(data);
    // cmd points into the command's data, so the mark is made before Com_WorkerCmdEnd gets that
    // memory.
    FX_CreateImpactMark(cmd->localClientNum, cmd->elemDef, &cmd->frame, cmd->randomSeed, cmd->markEntnum,
                        cmd->viewModel != 0);
    Com_WorkerCmdEnd(batch, data, true);
    return JQ_BATCH_DONE;
}

bool FreeEntityMarksWhere(FxMarksSystem *marks, uint16_t *head, bool (*match)(const FxMark &, const void *),
                          const void *data);

} // namespace

WorkerCmdType fx_add_markWorkerCmd = {&fx_add_markModule, sizeof(FxAddMarkCmd), {0}, 0, nullptr, nullptr};

FxMarksSystem *FX_GetMarksSystem(int localClientNum)
{
    return MarksOf(localClientNum);
}

void FX_RegisterMarksPools()
{
    track_static_alloc_internal(s_marksSystems, sizeof(s_marksSystems), "fx_marksSystemPool", TRACK_FX);
    track_static_alloc_internal(g_fxMarkPoints, sizeof(g_fxMarkPoints), "g_fxMarkPoints", TRACK_FX);
}

// Called with the marks lock held. With FX_EndMarksThread it asserts that mark creation for a
// client neither nests nor overlaps.
void FX_BeginMarksThread(int localClientNum)
{
    const int32_t now = g_markThread[localClientNum].fetch_add(1) + 1;
    ASSERT(now == 1);
}

void FX_EndMarksThread(int localClientNum)
{
    const int32_t now = g_markThread[localClientNum].fetch_sub(1) - 1;
    ASSERT(now == 0);
}

// Don't call this while holding CRITSECT_FX_MARKS: a queued job needs that lock to store its mark,
// so both sides would wait for each other.
void FX_FinishAddMarkWorkers()
{
    PIXBeginNamedEvent(0, "wait & assist fx_add_mark");
    Com_FinishWorkerCmdsOfGroup(&fx_addMarkJobGroup);
    PIXEndNamedEvent();
}

void FX_InitMarksSystem(int localClientNum)
{
    // Waiting comes before the lock, since the jobs take the lock themselves. It also keeps a job
    // queued earlier from putting a mark in the emptied store.
    FX_FinishAddMarkWorkers();
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    EmptyStore(MarksOf(localClientNum));
}

void FX_SetMarksFrameTime(int localClientNum, int msec)
{
    FxMarksSystem *marks = MarksOf(localClientNum);
    marks->frameTime = msec;
    // Time adds up here and is used up in steps by FX_MarksGridUpdate.
    marks->gridTimer += msec;
}

void FX_NextMarksFrame(int localClientNum)
{
    FxMarksSystem *marks = MarksOf(localClientNum);
    // Wraps to 1, never to 0 or below: 0 and -1 mean "never drawn" and "free".
    marks->frameCount = marks->frameCount == INT32_MAX ? 1 : marks->frameCount + 1;
}

void FX_MarksGridUpdate(int localClientNum)
{
    if (!Dvar_GetBool(fx_marks_grid_enable))
        return;
    PixNamedEventScope label("FX_MarksGridUpdate");
    FxMarksSystem *marks = MarksOf(localClientNum);
    if (Dvar_GetBool(fx_marks_grid_debug)) {
        CriticalSectionScope lock(CRITSECT_FX_MARKS);
        DrawGridEntries(marks);
    }
    // Waits until more than 500 ms have gathered, then takes off 500 instead of clearing, so the
    // excess carries over: 510 rebuilds and leaves 10. A long frame of 1600 leaves 1100, and the
    // next call rebuilds again.
    if (marks->gridTimer <= kMarksGridMsec)
        return;
    marks->gridTimer -= kMarksGridMsec;
    // The rebuild frees marks, whose groups may be reused at once, so both the jobs adding marks
    // and those drawing them must finish first. Both waits come before RebuildGrid takes the lock.
    FX_FinishAddMarkWorkers();
    FX_WaitForMarksDrawWorkers();
    RebuildGrid(marks);
}

namespace {

void DrawConsoleText(const char *text, float x, float y, float scale)
{
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Draws nothing while there is no console font.
    if (const Font *font = Con_GetConsoleFont())
        R_AddCmdDrawText(text, 0x7FFFFFFF, font, x, y, scale, scale, 0.0f, kWhite, 0);
}

} // namespace

void FX_DrawMarksGridLoad(int localClientNum)
{
    if (!Dvar_GetBool(fx_marks_grid_debug))
        return;
    FxMarksSystem *marks = MarksOf(localClientNum);
    int used = 0;
    int nonEmpty = 0;
    {
        // Held just long enough to read the grid, not while the text is drawn.
        CriticalSectionScope lock(CRITSECT_FX_MARKS);
        used = marks->gridEntriesUsed;
        for (const FxMarksGridEntry *bucket : marks->gridBuckets)
            nonEmpty += bucket != nullptr;
    }
    // Buckets in use per cell: 1.000 means no two cells share a bucket, and 30 buckets for 40
    // cells show as 0.750. An empty grid shows 0 rather than dividing by zero.
    const float load = used ? static_cast<float>(nonEmpty) / static_cast<float>(used) : 0.0f;
    char text[96];
    snprintf(text, sizeof(text), "marks grid hash loadfactor %0.3f (%d/%d)", load, nonEmpty, used);
    DrawConsoleText(text, 200.0f, 200.0f, 1.5f);
}

// ---- Creation ----

void FX_CreateImpactMark(int localClientNum, const FxElemDef *elemDef, const FxSpatialFrame *frame, int randomSeed,
                         int markEntnum, bool viewModel)
{
    PixNamedEventScope label("FX_CreateImpactMark");
    // Definitions come from effect files: a decal without visuals or samples leaves nothing.
    if (!elemDef || elemDef->elemType != FX_ELEM_TYPE_DECAL || !elemDef->visualCount || !elemDef->visuals.markArray ||
        !elemDef->visSamples || elemDef->visStateIntervalCount < 1)
        return;
    // Draws go by randomSeed, so rotation, colour, size, lifetime and material all come from the
    // one seed passed in.
    FxElemDrawState state;
    FX_SetupElemDrawStateAtSpawn(elemDef, randomSeed, &state);
    const float rotation = FX_ElemRotation(elemDef, &state);

    int lifetime = 0;
    int fadeStart = 0;
    const int fadeMsec = static_cast<uint16_t>(elemDef->alphaFadeTimeMsec);
    // Requiring the fade to be shorter than the base lifespan keeps fadeStart positive: a lifetime
    // of 2000 with a fade of 500 starts fading at 1500. Otherwise both values stay 0.
    if (elemDef->lifeSpanMsec.base > 1 && fadeMsec < elemDef->lifeSpanMsec.base) {
        lifetime = FX_RandomIntInRange(randomSeed, FXRAND_LIFE_SPAN, &elemDef->lifeSpanMsec);
        fadeStart = lifetime - fadeMsec;
    }
    // Scales a 16-bit draw to an index without a modulo. With 3 visuals, 40000 gives 120000 >> 16
    // = 1, and the highest draw, 65535, gives 2, so the index never reaches visualCount.
    const uint32_t pick = (elemDef->visualCount * FX_RandomU16(randomSeed, FXRAND_VISUAL)) >> 16;
    const FxElemMarkVisuals &visuals = elemDef->visuals.markArray[pick];
    FxSystem *system = FX_GetSystem(localClientNum);
    // Note the order: materials[1] is for the world and materials[0] for models, while
    // FX_ImpactMark takes the world material first.
    FX_ImpactMark(frame->quat, localClientNum, frame->origin, visuals.materials[1], visuals.materials[0], rotation,
                  state.color, state.size[0], &system->camera, markEntnum, lifetime, fadeStart, viewModel);
}

void FX_QueueImpactMark(const FxAddMarkCmd *cmd)
{
    Com_AddWorkerCmdEx(&fx_add_markWorkerCmd, cmd, &fx_addMarkJobGroup, nullptr);
}

void FX_ImpactMark(const float quat[4], int localClientNum, const float origin[3], Material *worldMaterial,
                   Material *modelMaterial, float rotation, const uint8_t color[4], float radius,
                   const FxCamera *camera, int markEntnum, int lifetime, int fadeStart, bool viewModel)
{
    PixNamedEventScope label("FX_ImpactMark");
    // The negated comparison also refuses a NaN radius, and isfinite refuses infinity.
    // FX_AddMarkFromFragments makes the same test on the stored pass.
    if (!Dvar_GetBool(fx_marks) || !(radius >= 0.1f) || !std::isfinite(radius))
        return;
    ASSERT_MSG(radius > 0.0f, "(radius) = %g", radius);
    if (!FloatsFinite(origin, 3) || !std::isfinite(rotation) || !FloatsFinite(quat, 4))
        return;
    // The frame's quaternion is scaled to unit length here rather than trusted to be unit.
    const float lengthSq = quat[0] * quat[0] + quat[1] * quat[1] + quat[2] * quat[2] + quat[3] * quat[3];
    // Keeps the division below away from zero, and from a sum that overflowed to infinity.
    if (!(lengthSq > 1e-12f) || !std::isfinite(lengthSq))
        return;
    float axis[3][3];
    // A unit quaternion needs the factor 2, and dividing by the squared length removes any other
    // length: a quaternion of length 2 has lengthSq 4 and gets 0.5.
    QuatToAxisScaled(quat, 2.0f / lengthSq, axis);
    float turned[3];
    // Turns the second axis about the first by rotation, converted from radians to degrees. The
    // turned vector becomes the third axis, and the second is rebuilt as a cross product so that
    // all three stay perpendicular. With identity axes and no rotation the result is (1,0,0),
    // (0,0,1), (0,1,0).
    RotatePointAroundVector(turned, axis[0], axis[1], rotation * 57.295776f);
    Vec3Copy(turned, axis[2]);
    Vec3Cross(axis[0], axis[2], axis[1]);
    if (Dvar_GetBool(fx_marks_draw_impact_axis))
        DrawImpactAxis(origin, axis);

    const ImpactMarkParams params{localClientNum, origin,   axis,     radius,    color,
                                  camera,         markEntnum, lifetime, fadeStart, viewModel};
    // Two passes, since brushes and models use different materials. Each pass can leave marks of
    // its own, and the model pass is skipped when marks are off for both static models and
    // entities.
    FX_ImpactMark_Generate(params, MARK_FRAGMENTS_AGAINST_BRUSHES, worldMaterial);
    if (Dvar_GetBool(fx_marks_smodels) || Dvar_GetBool(fx_marks_ents))
        FX_ImpactMark_Generate(params, MARK_FRAGMENTS_AGAINST_MODELS, modelMaterial);
}

void FX_AddMarkFromFragments(void *passData, int triCount, const FxMarkTri *tris, int pointCount,
                             const FxMarkPoint *points, const float origin[3], const float texCoordAxis[3])
{
    const FxImpactMarkPass *pass = static_cast<const FxImpactMarkPass *>(passData);
    if (!FragmentsUsable(triCount, tris, pointCount, points, origin, texCoordAxis) || !(pass->radius >= 0.1f) ||
        !std::isfinite(pass->radius))
        return;
    // A sorted copy, as the clipper's triangles are const. The sort puts equal contexts side by
    // side for StoreTriGroups. Points stay unsorted, because the triangles refer to them by index.
    FxMarkTri sorted[FX_MARK_FRAGMENT_TRI_LIMIT];
    std::copy(tris, tris + triCount, sorted);
    std::stable_sort(sorted, sorted + triCount, TriBefore);

    // Held to the end of the function. Until its last fields are set the mark is half built, and
    // the groups taken for it are recorded nowhere else.
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FX_BeginMarksThread(pass->localClientNum);
    FxMarksSystem *marks = MarksOf(pass->localClientNum);
    // Groups are taken before the mark. Any of the three steps may recycle an old mark, and none
    // can hit the new one: its groups have no owner yet and its handle still counts as free.
    const uint16_t triGroups = StoreTriGroups(marks, sorted, triCount);
    const uint16_t pointGroups = StorePointGroups(marks, points, pointCount);
    ASSERT(pointGroups != FX_MARK_HANDLE_NONE);
    const uint16_t handle = TakeMark(marks);
    ASSERT(marks->frameCount > 0);
    FxMark &mark = marks->marks[handle];
    // The context of the first sorted triangle decides which list the whole mark goes in.
    mark.context = sorted[0].context;
    mark.material = pass->material;
    mark.radius = pass->radius;
    Vec3Copy(origin, mark.origin);
    Vec3Copy(texCoordAxis, mark.texCoordAxis);
    std::memcpy(mark.nativeColor, pass->color, sizeof(mark.nativeColor));
    mark.age = 0;
    mark.lifetime = pass->lifetime;
    mark.fadeStart = pass->fadeStart;
    uint16_t staticHead = FX_MARK_HANDLE_NONE;
    uint16_t *head = ListHeadOf(marks, mark.context);
    // A static model's list has its head searched for, not stored. Changes InsertMark makes to the
    // local staticHead may be lost, since the head is recognised by its missing prevMark.
    if (!head) {
        staticHead = FindStaticModelHead(marks, mark.context.modelIndex);
        head = &staticHead;
    }
    // Comes after context, material, origin and radius are set, because InsertMark compares all
    // four with the marks already in the list.
    InsertMark(marks, head, handle);
    // Makes the mark live, dated one frame back: not yet drawn in this frame, but recent enough
    // that recycling prefers marks unseen for longer. frameCount is at least 1, so this is never
    // below 0 and cannot become the free value.
    mark.frameCountDrawn = marks->frameCount - 1;
    mark.frameCountAlloced = marks->frameCount;
    mark.tris = triGroups;
    mark.points = pointGroups;
    // FragmentsUsable bounds both counts by the fragment limits. FX_MARK_FRAGMENT_TRI_LIMIT must
    // stay at 255 or below for this byte to hold the count.
    mark.triCount = static_cast<uint8_t>(triCount);
    mark.pointCount = static_cast<uint16_t>(pointCount);
    marks->allocedMarkCount.fetch_add(1);
    FX_EndMarksThread(pass->localClientNum);
}

// ---- Store internals ----

void FX_FreeMark(FxMarksSystem *marks, uint16_t markHandle)
{
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FreeMarkLocked(marks, markHandle);
}

// Lets a walk over the store start each static model list exactly once. It takes no lock itself.
bool FX_MarkHeadsStaticModelList(const FxMarksSystem *marks, uint16_t markHandle)
{
    const FxMark &mark = marks->marks[markHandle];
    return mark.frameCountDrawn != FX_MARK_FREE && mark.prevMark == FX_MARK_HANDLE_NONE &&
           FX_MarkType(&mark) == MARK_MODEL_TYPE_WORLD_MODEL;
}

// ---- Entity maintenance ----

namespace {

// Frees the marks of a list that match; a list found holding a free mark is cut off there.
bool FreeEntityMarksWhere(FxMarksSystem *marks, uint16_t *head, bool (*match)(const FxMark &, const void *),
                          const void *data)
{
    // The caller holds the lock. FreeMarkLocked moves *head itself when the first mark goes.
    // Returns false if the list had to be cut off, which tells the caller not to go on with it.
    uint16_t handle = *head;
    for (int steps = 0; handle != FX_MARK_HANDLE_NONE && steps < kEntityMarkWalkLimit; ++steps) {
        if (handle >= FX_MARKS_LIMIT || marks->marks[handle].frameCountDrawn == FX_MARK_FREE) {
            *head = FX_MARK_HANDLE_NONE;
            return false;
        }
        // Read before the mark may be freed, since freeing turns nextMark into a free-chain link.
        const uint16_t next = marks->marks[handle].nextMark;
        if (match(marks->marks[handle], data))
            FreeMarkLocked(marks, handle);
        handle = next;
    }
    return true;
}

bool MatchType(const FxMark &mark, const void *data)
{
    return FX_MarkType(&mark) == *static_cast<const uint8_t *>(data);
}

bool EntityNumberUsable(int entnum)
{
    return entnum >= 0 && entnum < FX_MARKS_ENT_LIMIT;
}

// The parts that have just become hidden, one bit per bone with bone 0 in the highest bit of the
// first word.
struct PartsHiddenMatch {
    uint32_t hidden[FX_MARK_PART_BITS_WORDS];
};

bool MatchHiddenPart(const FxMark &mark, const void *data)
{
    if (FX_MarkType(&mark) != MARK_MODEL_TYPE_ENT_MODEL)
        return false;
    // Marks on any model but the first go as soon as some part becomes hidden, whichever bone they
    // are on. Only marks on model 0 are checked bone by bone.
    if (mark.context.modelTypeAndSurf & MARK_MODEL_MASK_ENTMDL_INDEX)
        return true;
    // For marks on entity models this byte holds the bone. Bone 33 is looked up in word 1 under
    // 0x40000000, and a bone past the last word never matches.
    const int bone = mark.context.lmapIndex;
    const PartsHiddenMatch *match = static_cast<const PartsHiddenMatch *>(data);
    return bone / 32 < FX_MARK_PART_BITS_WORDS && (match->hidden[bone / 32] & (0x80000000u >> (bone & 31)));
}

bool MatchModelIndex(const FxMark &mark, const void *data)
{
    return FX_MarkType(&mark) == MARK_MODEL_TYPE_ENT_MODEL &&
           (mark.context.modelTypeAndSurf & MARK_MODEL_MASK_ENTMDL_INDEX) == *static_cast<const int *>(data);
}

// Marks on models after a removed one follow their model down one place.
void LowerModelIndices(FxMarksSystem *marks, uint16_t head, int removed)
{
    for (int steps = 0; head != FX_MARK_HANDLE_NONE && steps < kEntityMarkWalkLimit; ++steps) {
        FxMark &mark = marks->marks[head];
        const int index = mark.context.modelTypeAndSurf & MARK_MODEL_MASK_ENTMDL_INDEX;
        // index is above removed and so at least 1. Subtracting 1 from the byte therefore changes
        // the index bits alone and leaves the type as it was. The mark stays in the same list,
        // which is chosen by modelIndex.
        if (FX_MarkType(&mark) == MARK_MODEL_TYPE_ENT_MODEL && index > removed)
            mark.context.modelTypeAndSurf = static_cast<uint8_t>(mark.context.modelTypeAndSurf - 1);
        head = mark.nextMark;
    }
}

void FreeViewModelList(FxMarksSystem *marks)
{
    // Takes the head again and again, as FreeMarkLocked moves it on each time. The walk stops at a
    // bad or free handle, and the list ends up empty either way.
    for (int steps = 0; marks->firstViewModelMarkHandle != FX_MARK_HANDLE_NONE && steps < kEntityMarkWalkLimit;
         ++steps) {
        const uint16_t handle = marks->firstViewModelMarkHandle;
        if (handle >= FX_MARKS_LIMIT || marks->marks[handle].frameCountDrawn == FX_MARK_FREE)
            break;
        FreeMarkLocked(marks, handle);
    }
    marks->firstViewModelMarkHandle = FX_MARK_HANDLE_NONE;
}

} // namespace

void FX_FreeEntityMarks(int localClientNum, int entnum)
{
    if (!EntityNumberUsable(entnum))
        return;
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FxMarksSystem *marks = MarksOf(localClientNum);
    // A reference to the stored head, so the loop sees it advance with each mark FreeMarkLocked
    // removes. Whatever ends the loop, the entity is left with an empty list.
    uint16_t &head = marks->entFirstMarkHandles[entnum];
    for (int steps = 0; head != FX_MARK_HANDLE_NONE && steps < kEntityMarkWalkLimit; ++steps) {
        if (head >= FX_MARKS_LIMIT || marks->marks[head].frameCountDrawn == FX_MARK_FREE)
            break;
        FreeMarkLocked(marks, head);
    }
    head = FX_MARK_HANDLE_NONE;
}

void FX_FreeEntityMarksOfType(int localClientNum, int entnum, uint8_t type)
{
    if (!EntityNumberUsable(entnum))
        return;
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FxMarksSystem *marks = MarksOf(localClientNum);
    FreeEntityMarksWhere(marks, &marks->entFirstMarkHandles[entnum], MatchType, &type);
}

// Frees the marks and also resets the count, so AddViewModelTarget accepts the view model again
// after reaching FX_VIEWMODEL_MARK_LIMIT.
void FX_FreeViewModelMarks(int localClientNum)
{
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FxMarksSystem *marks = MarksOf(localClientNum);
    FreeViewModelList(marks);
    marks->viewModelMarkCount = 0;
}

// Unlike FX_FreeViewModelMarks it leaves viewModelMarkCount alone, so places already used up stay
// used.
void FX_FreeViewModelMarkList(int localClientNum)
{
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FreeViewModelList(MarksOf(localClientNum));
}

void FX_FreeWorldMarksOfModel(int localClientNum, int modelIndex)
{
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FxMarksSystem *marks = MarksOf(localClientNum);
    uint16_t handle = marks->firstWorldMarkHandle;
    for (int steps = 0; handle != FX_MARK_HANDLE_NONE && steps < kEntityMarkWalkLimit; ++steps) {
        if (handle >= FX_MARKS_LIMIT || marks->marks[handle].frameCountDrawn == FX_MARK_FREE) {
            marks->firstWorldMarkHandle = FX_MARK_HANDLE_NONE;
            return;
        }
        // Saved before the free below, which reuses nextMark.
        const uint16_t next = marks->marks[handle].nextMark;
        if (marks->marks[handle].context.modelIndex == modelIndex)
            FreeMarkLocked(marks, handle);
        handle = next;
    }
}

void FX_MarksPartsHidden(const uint32_t oldHidden[FX_MARK_PART_BITS_WORDS],
                         const uint32_t newHidden[FX_MARK_PART_BITS_WORDS], int localClientNum, int entnum)
{
    if (!EntityNumberUsable(entnum))
        return;
    PartsHiddenMatch match;
    uint32_t any = 0;
    for (int i = 0; i < FX_MARK_PART_BITS_WORDS; ++i) {
        // Only parts going from shown to hidden count: old 0011 and new 0110 give 0100. Parts
        // hidden before, or shown again, free nothing, and if no bit is left the lock isn't taken.
        match.hidden[i] = newHidden[i] & ~oldHidden[i];
        any |= match.hidden[i];
    }
    if (!any)
        return;
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FxMarksSystem *marks = MarksOf(localClientNum);
    FreeEntityMarksWhere(marks, &marks->entFirstMarkHandles[entnum], MatchHiddenPart, &match);
}

// Records an entity's models before its object changes, for FX_CheckEntityMarkModels to compare
// afterwards. Without an object modelCount stays 0, which later means there are no model marks to
// check. Models beyond FX_MARK_ENT_MODEL_LIMIT are left out of the record.
void FX_SaveEntityMarkModels(FxMarkDObjUpdateContext *record, const DObj *obj, bool isBrush, uint16_t brushIndex)
{
    std::memset(record, 0, sizeof(*record));
    if (obj) {
        record->modelCount = std::min(DObjGetNumModels(obj), static_cast<int>(FX_MARK_ENT_MODEL_LIMIT));
        const uint8_t *parents = DObjGetModelParents(obj);
        for (int i = 0; i < record->modelCount; ++i) {
            record->models[i] = DObjGetModel(obj, i);
            record->modelParentBones[i] = parents[i];
        }
    }
    record->isBrush = isBrush;
    record->brushIndex = brushIndex;
}

void FX_CheckEntityMarkModels(const FxMarkDObjUpdateContext *record, int localClientNum, int entnum,
                              const DObj *obj, bool isBrush, uint16_t brushIndex)
{
    if (!EntityNumberUsable(entnum))
        return;
    // Brush marks survive only if the entity is still a brush with the same index.
    if (record->isBrush && (!isBrush || brushIndex != record->brushIndex))
        FX_FreeEntityMarksOfType(localClientNum, entnum, MARK_MODEL_TYPE_ENT_BRUSH);
    if (!record->modelCount)
        return;
    if (!obj) {
        FX_FreeEntityMarksOfType(localClientNum, entnum, MARK_MODEL_TYPE_ENT_MODEL);
        return;
    }
    // Compares the old and new model lists side by side to find the models that were removed, so
    // that marks on the remaining ones survive with corrected indices.
    const int count = DObjGetNumModels(obj);
    const uint8_t *parents = DObjGetModelParents(obj);
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    FxMarksSystem *marks = MarksOf(localClientNum);
    uint16_t *head = &marks->entFirstMarkHandles[entnum];
    int current = 0;
    int removed = 0;
    // Old [A, B, C] against new [A, C]: A matches, B does not, so its marks go and C's drop from
    // model 2 to 1, and then C matches. A model that changed its place or parent bone may count as
    // removed, and its marks go too.
    for (int i = 0; i < record->modelCount; ++i) {
        if (current < count && DObjGetModel(obj, current) == record->models[i] &&
            parents[current] == record->modelParentBones[i]) {
            ++current;
            continue;
        }
        // Earlier removals have already lowered the indices in the marks, so the old position is
        // corrected by their number.
        const int index = i - removed;
        // False means the list was cut off at a free mark, so no marks are left to adjust.
        if (!FreeEntityMarksWhere(marks, head, MatchModelIndex, &index))
            return;
        LowerModelIndices(marks, *head, index);
        ++removed;
    }
}

// ---- What marks use of the renderer and the client game ----

static_assert(sizeof(FxMarkVertex) == GFX_MARK_MESH_VERT_BYTES);

namespace {

// The renderer's scene lists as mark drawing reads them, rebuilt on each ask (the marks draw
// command asks once the scene's entities are in).
struct RendererMarkScene {
    FxMarkScene scene;
    FxMarkSceneLight lights[MAX_ADDED_DLIGHTS];
    // Room for the three kinds added by AddSceneModels, each held to GFX_SCENE_ENTITY_LIMIT:
    // animated entities, models and brushes.
    FxMarkSceneEntity entities[3 * GFX_SCENE_ENTITY_LIMIT];
    FxMarkSceneEntity viewModel;
    bool smodelInUse[GFX_SCENE_ENTITY_LIMIT * 16];
};
// A single shared instance. The scene handed out points into these arrays, so it is good only
// until the next FX_GetMarkScene, and two threads must not ask at once.
RendererMarkScene s_rendererScene;

void AddSceneEntity(RendererMarkScene &out, const FxMarkSceneEntity &entity)
{
    if (out.scene.entityCount < static_cast<int32_t>(sizeof(out.entities) / sizeof(out.entities[0])))
        out.entities[out.scene.entityCount++] = entity;
}

void CopyPlacement(const GfxPlacement &placement, FxMarkSceneEntity *entity)
{
    for (int i = 0; i < 4; ++i)
        entity->quat[i] = placement.quat[i];
    Vec3Copy(placement.origin, entity->origin);
}

void AddSceneLights(RendererMarkScene &out)
{
    // The counter is cut to the array's size, so a count that ran past it can't cause a read
    // beyond the end. The other scene counters are treated the same way.
    const int count = std::min(scene.addedLightCount.load(), static_cast<int>(MAX_ADDED_DLIGHTS));
    for (int i = 0; i < count; ++i) {
        const GfxLight &light = scene.addedLight[i];
        out.lights[i] = {light.type, {light.origin[0], light.origin[1], light.origin[2]}, light.radius};
    }
    out.scene.lights = out.lights;
    out.scene.lightCount = count;
}

int SceneDObjCount()
{
    return std::min(static_cast<int>(scene.sceneDObjCount.load()), static_cast<int>(GFX_SCENE_ENTITY_LIMIT));
}

// An animated scene entity: its marks follow its bones and are lit as it is.
FxMarkSceneEntity SceneDObjEntity(int index)
{
    const GfxSceneEntity &ent = scene.sceneDObj[index];
    FxMarkSceneEntity entity{};
    entity.entnum = ent.entnum;
    entity.kind = FX_MARK_SCENE_POSE;
    entity.visible = scene.sceneDObjVisData[0][index] != 0;
    entity.obj = ent.obj;
    // Uses the skeleton the object already has and computes none, so pose may be null. Callers
    // check it before using the entity.
    entity.pose = ent.obj ? DObjGetExistingSkelMat(ent.obj) : nullptr;
    CopyPlacement(ent.placement, &entity);
    entity.lightHandle = ent.lightingHandle;
    entity.reflectionProbeIndex = ent.reflectionProbeIndex;
    return entity;
}

void AddSceneModels(RendererMarkScene &out)
{
    for (int i = 0; i < SceneDObjCount(); ++i) {
        const FxMarkSceneEntity entity = SceneDObjEntity(i);
        // Marks of this kind follow the bones, so an entity without a pose is left out.
        if (entity.obj && entity.pose)
            AddSceneEntity(out, entity);
    }
    const int models = std::min(static_cast<int>(scene.sceneModelCount.load()), static_cast<int>(GFX_SCENE_ENTITY_LIMIT));
    for (int i = 0; i < models; ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        if (!model.obj)
            continue;
        // Placed as a whole by origin and rotation instead of by bones. lightHandle and pose keep
        // their zero values.
        FxMarkSceneEntity entity{};
        entity.entnum = model.entnum;
        entity.kind = FX_MARK_SCENE_PLACEMENT;
        entity.visible = scene.sceneModelVisData[0][i] != 0;
        entity.obj = model.obj;
        CopyPlacement(model.placement, &entity);
        entity.reflectionProbeIndex = model.reflectionProbeIndex;
        AddSceneEntity(out, entity);
    }
    const int brushes = std::min(static_cast<int>(scene.sceneBrushCount.load()), static_cast<int>(GFX_SCENE_ENTITY_LIMIT));
    for (int i = 0; i < brushes; ++i) {
        const GfxSceneBrush &brush = scene.sceneBrush[i];
        FxMarkSceneEntity entity{};
        entity.entnum = brush.entnum;
        entity.kind = FX_MARK_SCENE_BRUSH;
        entity.visible = scene.sceneBrushVisData[0][i] != 0;
        CopyPlacement(brush.placement, &entity);
        entity.reflectionProbeIndex = brush.reflectionProbeIndex;
        AddSceneEntity(out, entity);
    }
}

// The local view model as the scene draws it: its marks take the pose, lighting and visibility of
// its animated scene entry, and are not drawn while it is not in the scene.
void AddViewModel(RendererMarkScene &out, int localClientNum)
{
    FxMarkViewModelInfo viewModel{};
    // False also covers a missing view model object, so the search below never matches a scene
    // entry whose obj is null.
    if (!FX_GetMarkViewModelInfo(localClientNum, &viewModel))
        return;
    for (int i = 0; i < SceneDObjCount(); ++i) {
        if (scene.sceneDObj[i].obj != viewModel.obj)
            continue;
        out.viewModel = SceneDObjEntity(i);
        // The scene's pointer is set only when there is a pose. FX_GetMarkScene has cleared it
        // before, so otherwise the view model's marks have nothing to attach to.
        if (out.viewModel.pose)
            out.scene.viewModel = &out.viewModel;
        return;
    }
}

void AddStaticModels(RendererMarkScene &out)
{
    const GfxWorld *world = rgp.world;
    // Without a loaded world or its visibility data the scene keeps a static model count of 0.
    if (!world || !world->dpvs.smodelVisData[0] || !world->dpvs.smodelDrawInsts)
        return;
    const int count = std::min(static_cast<int>(world->dpvs.smodelCount),
                               static_cast<int>(sizeof(out.smodelInUse) / sizeof(out.smodelInUse[0])));
    // A draw instance whose model pointer is null counts as not in use.
    for (int i = 0; i < count; ++i)
        out.smodelInUse[i] = world->dpvs.smodelDrawInsts[i].model != nullptr;
    out.scene.smodelVisibility = world->dpvs.smodelVisData[0];
    out.scene.smodelInUse = out.smodelInUse;
    out.scene.smodelCount = count;
}

} // namespace

const FxMarkScene *FX_GetMarkScene(int localClientNum)
{
    RendererMarkScene &out = s_rendererScene;
    // Clears counts and pointers left from the last call. The arrays keep old contents, which the
    // zeroed counts put out of reach.
    out.scene = {};
    out.scene.entities = out.entities;
    out.scene.entityLimit = FX_MARKS_ENT_LIMIT;
    // The scene lists belong to one local client. Any other gets a valid pointer to a scene with
    // nothing in it, never null.
    if (localClientNum != R_GetSceneLocalClient())
        return &out.scene;
    AddSceneLights(out);
    AddSceneModels(out);
    AddViewModel(out, localClientNum);
    AddStaticModels(out);
    return &out.scene;
}

bool FX_GetMarkEntityInfo(int localClientNum, int entnum, FxMarkEntityInfo *out)
{
    // The entity number is checked before CG_GetEntity uses it. On a false return from here out is
    // left untouched.
    if (!CG_GetLocalClientGlobals(localClientNum) || entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return false;
    centity_t *cent = CG_GetEntity(localClientNum, entnum);
    *out = {};
    // Reported, not enforced: an entity absent from the next snapshot still returns true, and
    // callers such as AddTargetToQuery test the flag.
    out->nextValid = (cent->flags & CENT_FLAG_NEXT_VALID) != 0;
    out->isBrushModel = cent->nextState.solid == 0xFFFFFF;
    out->brushModel = cent->nextState.index;
    if (out->isBrushModel) {
        const int index = cent->nextState.index;
        // Brush model index 0 and indices past the renderer's count are refused, so a true result
        // for a brush model always comes with real bounds.
        const GfxBrushModel *bmodel = index > 0 && index < R_GetBrushModelCount() ? R_GetBrushModel(index) : nullptr;
        if (!bmodel)
            return false;
        Vec3Copy(bmodel->mins, out->brushMins);
        Vec3Copy(bmodel->maxs, out->brushMaxs);
    }
    Vec3Copy(cent->pose.origin, out->origin);
    Vec3Copy(cent->pose.angles, out->angles);
    out->obj = Com_GetClientDObj(entnum, localClientNum);
    // Points at the entity's own pose, not a copy, so it follows later changes to the entity.
    out->pose = &cent->pose;
    return true;
}

bool FX_GetMarkViewModelInfo(int localClientNum, FxMarkViewModelInfo *out)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    *out = {};
    // A missing object gives false, but origin, axis and pose are filled in all the same.
    out->obj = Com_GetClientDObj(CG_GetViewModelDObjHandle(localClientNum), localClientNum);
    out->pose = &cgameGlob->viewModelPose;
    Vec3Copy(cgameGlob->viewModelPose.origin, out->origin);
    AnglesToAxis(cgameGlob->viewModelPose.angles, out->axis);
    return out->obj != nullptr;
}
