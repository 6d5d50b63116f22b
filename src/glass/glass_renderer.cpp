/*
 * Runs the client's breakable glass: game code posts shatters, traces, explosions and melee swings
 * into a ring, and the frame update carries them out on the shard groups. GlassRenderer_Update
 * applies queued group changes, executes the posted actions and moves the groups.
 * GlassRenderer_GenVerts then draws one view and ends with maintenance, which trims shards and
 * heap and defragments. Frame work on the groups is serialised by a spin lock, while posting takes
 * only a critical section. Create carves the pools out of glass work memory, and Destroy hands
 * them back.
 */
#include "glass/glass_renderer.h"
#include "universal/com_filters.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <sched.h>
#include <type_traits>
#include <vector>

#include "client/cl_debug.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "gfx_d3d/r_drawsurf.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_random.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {

// Microseconds of the steady clock, which never steps back, so the difference of two readings
// cannot wrap below zero. Only differences mean anything.
uint64_t MicrosNow()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Serialises the frame, drawing, maintenance, reset and pane removal.
class GlassLock {
public:
    // Spins until the word was 0 before the exchange, giving up the time slice between tries. The
    // lock is not recursive: a thread that already holds it and builds a second GlassLock waits
    // for itself forever, so a caller must let go before calling another function that locks.
    explicit GlassLock(GlassRenderer *renderer) : m_word(&renderer->lock)
    {
        while (__atomic_exchange_n(m_word, 1u, __ATOMIC_ACQUIRE))
            sched_yield();
    }
    // The release store pairs with the acquire exchange, so the next holder sees every write made
    // under the lock.
    ~GlassLock() { __atomic_store_n(m_word, 0u, __ATOMIC_RELEASE); }
    // A copy would clear the word a second time, possibly while another thread holds it.
    GlassLock(const GlassLock &) = delete;
    GlassLock &operator=(const GlassLock &) = delete;

private:
    uint32_t *m_word;
};

void Copy3(float out[3], const float in[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = in[i];
}

// The ring never overtakes its reader: a full ring refuses the new action and counts it.
bool Post(GlassRenderer *renderer, const GlassAction &action)
{
    // Several threads may post, and Reset moves the read count, so the room test and the slot
    // write happen inside one critical section. The glass lock is not taken, so posting does not
    // wait for a frame in progress.
    Sys_EnterCriticalSection(CRITSECT_GLASS);
    // Both counts run on freely and only their unsigned difference matters, which stays right
    // across the wrap: with writeCount 2 and readCount 4294967294 there are 4 actions waiting.
    const bool room = renderer->writeCount - renderer->readCount < uint32_t(GLASS_ACTION_RING);
    if (room) {
        renderer->actions[renderer->writeCount % GLASS_ACTION_RING] = action;
        // Published only after the slot is filled. The release pairs with the acquire load in
        // ExecuteActions, so the reader never sees the new count with a half-written action.
        __atomic_add_fetch(&renderer->writeCount, 1u, __ATOMIC_RELEASE);
    } else {
        ++renderer->droppedActions;
    }
    Sys_LeaveCriticalSection(CRITSECT_GLASS);
    return room;
}

// Cuts shards along the segment at once. It changes groups, so it runs from ExecuteActions under
// the glass lock; other code goes through GlassRenderer_QueueTracePoint. Melee reads a result
// above 0 as a hit.
int TraceShards(GlassRenderer *renderer, const float start[3], const float end[3])
{
    const PixNamedEventScope event("GlassRenderer.TracePoint");
    return GlassGroups_TracePoint(&renderer->groups, start, end);
}

// Unpacks what GlassRenderer_QueueExplosion stored: a is the centre, and values 0 to 2 are the two
// forces and the radius, in that order.
void Explode(GlassRenderer *renderer, const GlassAction &action)
{
    const PixNamedEventScope event("GlassRenderer.ExplosionEvent");
    GlassGroups_Explosion(&renderer->groups, action.a, action.values[0], action.values[1], action.values[2]);
}

// Five swings from the centre out to the corners of the reach; the first that cuts a shard ends it.
void Melee(GlassRenderer *renderer, const GlassAction &action)
{
    // Factors for the side and up vectors. The centre comes first, so a straight hit wins over the
    // corners.
    static const float kCorners[5][2] = {{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const float width = g_glassClientSettings.meleeWidth;
    const float height = g_glassClientSettings.meleeHeight;
    for (const float *c : kCorners) {
        float end[3];
        // The end is the start plus the range along the direction, then the corner offset. With
        // range 64, width 10 and height 5, corner (1, -1) ends 64 forward, 10 along side and 5
        // against up.
        for (int i = 0; i < 3; ++i)
            end[i] = action.a[i] + action.b[i] * action.values[0] + action.side[i] * (c[0] * width) +
                     action.up[i] * (c[1] * height);
        if (TraceShards(renderer, action.a, end) > 0)
            return;
    }
}

// The grouped shards with built-in bodies, as many as the scratch list has blocks for; the count.
int CollectBuiltInBodies(GlassRenderer *renderer)
{
    // Starts from an empty list, so the result counts only this round. Shards already marked
    // removalQueued are passed over, since they are on their way out.
    GlassShardList_Clear(&renderer->scratch);
    for (ShardGroup *group = renderer->groups.first; group; group = group->next) {
        for (GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup) {
            if (shard->glassPhysics && !shard->removalQueued &&
                !GlassShardList_Insert(&renderer->scratch, shard, false))
                return renderer->scratch.count;
        }
    }
    return renderer->scratch.count;
}

// Built-in bodies go at once when a game state shatters panes: it brings a new set of shards.
// The scratch list takes them in rounds when there are more than it has blocks for.
void RemovePhysicsShards(GlassRenderer *renderer)
{
    const PixNamedEventScope event("GlassRenderer.RemovePhysicsShards");
    // Pending changes are applied first, so shards that have just been created or moved are in the
    // group lists that the collection walks.
    GlassGroups_DoChanges(&renderer->groups);
    // Ends when a round finds nothing. This relies on GlassShard_Remove taking each shard out of
    // its group or marking it removalQueued; otherwise the same shards would be collected again
    // without end.
    while (CollectBuiltInBodies(renderer) > 0) {
        for (const GlassShardListNode *node = renderer->scratch.head; node; node = node->next)
            GlassShard_Remove(&renderer->life, node->shard, GLASS_REMOVE_INIT, false);
        GlassShardList_Clear(&renderer->scratch);
    }
}

// Drains the ring in posting order, and must run under the glass lock. The read count moves only
// after an action is done, so Post cannot reuse the slot that the action reference still points
// into.
void ExecuteActions(GlassRenderer *renderer, GlassesClient *glasses)
{
    const PixNamedEventScope event("GlassRenderer.ExecuteActions");
    const int limit = g_glassClientSettings.maxGlassShatters;
    int shatters = 0;
    while (renderer->readCount != __atomic_load_n(&renderer->writeCount, __ATOMIC_ACQUIRE)) {
        const GlassAction &action = renderer->actions[renderer->readCount % GLASS_ACTION_RING];
        switch (action.type) {
        case GLASS_ACTION_SHATTER:
            // Shatters from a game state are not counted, because the test stops before the
            // increment. With a limit of 2, the third other shatter returns with the read count
            // unmoved, so it and everything behind it wait for the next update with their order
            // kept.
            if (!action.fromGamestate && ++shatters > limit)
                return;
            // The cast turns a negative index into a huge one, so a single comparison refuses both
            // ends. A refused shatter still leaves the ring and still counts towards the limit.
            if (glasses && uint32_t(action.paneIndex) < glasses->numGlasses) {
                const uint64_t begin = MicrosNow();
                GlassCl_CreateShardsAndDrop(&glasses->glasses[action.paneIndex], renderer, action.a, action.b);
                renderer->shatterMicros += MicrosNow() - begin;
                ++renderer->shatterCount;
            }
            // Runs after the new pane's shards exist, so their built-in bodies are removed along
            // with the older ones.
            if (action.fromGamestate)
                RemovePhysicsShards(renderer);
            break;
        case GLASS_ACTION_TRACE_POINT:
            TraceShards(renderer, action.a, action.b);
            break;
        case GLASS_ACTION_EXPLOSION:
            Explode(renderer, action);
            break;
        case GLASS_ACTION_MELEE:
            Melee(renderer, action);
            break;
        default:
            ASSERT_MSG(false, "Unknown glass action command");
            break;
        }
        // Frees the slot for Post, so action must not be read past this point.
        __atomic_add_fetch(&renderer->readCount, 1u, __ATOMIC_RELEASE);
        // Applied after each action rather than once at the end, so the next trace or explosion
        // meets the groups as this action left them.
        GlassGroups_DoChanges(&renderer->groups);
    }
}

} // namespace

namespace {

// The renderer the console commands act on: the first one to register. It stays null while the
// commands are not registered.
GlassRenderer *s_cmdRenderer;
// Storage for the command entries. It is static because the command list keeps using it after
// registration.
cmd_function_t s_glassHWMCmd, s_glassMemInfoCmd, s_crashGlassCmd;

// The client's panes, but only when they belong to the renderer the commands act on; otherwise
// null, which the report prints as 0 panes.
const GlassesClient *CommandGlasses()
{
    return clGlasses && clGlasses->renderer == s_cmdRenderer ? clGlasses : nullptr;
}

void GlassHWM_f()
{
    if (s_cmdRenderer)
        GlassRenderer_PrintMemoryReport(s_cmdRenderer, CommandGlasses());
}

void GlassMemInfo_f() {}

void CrashGlass_f()
{
    // Without an argument the count is set to 0, which ends the crashing.
    if (s_cmdRenderer)
        GlassRenderer_SetCrashCount(s_cmdRenderer, Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr);
}

void RegisterCommands(GlassRenderer *renderer)
{
    // A second renderer leaves the commands with the first, so their names are never added twice.
    if (s_cmdRenderer)
        return;
    s_cmdRenderer = renderer;
    Cmd_AddCommand("glassHWM", GlassHWM_f, &s_glassHWMCmd);
    Cmd_AddCommand("glassMemInfo", GlassMemInfo_f, &s_glassMemInfoCmd);
    Cmd_AddCommand("crashGlass", CrashGlass_f, &s_crashGlassCmd);
}

void RemoveCommands(const GlassRenderer *renderer)
{
    // Only the owner takes the commands away; destroying another renderer leaves them working.
    if (s_cmdRenderer != renderer)
        return;
    Cmd_RemoveCommand("glassHWM");
    Cmd_RemoveCommand("glassMemInfo");
    Cmd_RemoveCommand("crashGlass");
    s_cmdRenderer = nullptr;
}

// Registers the glass dvars and keeps their pointers. The readers in Update, GenVerts and
// DoMaintenance repeat these defaults as fallbacks, such as true for cullGlassShards and 450 for
// glassLowLodDist, so a default changed here must be changed there too.
void RegisterDvars(GlassRendererDvars *d)
{
    const uint32_t f = 0x80;
    d->drawGlassBBox = Dvar_RegisterBool("drawGlassBBox", false, f, "Draw glass bounding box");
    d->drawGlassDebug = Dvar_RegisterBool("drawGlassDebug", false, f, "Draw glass client debug");
    d->cullGlassShards =
        Dvar_RegisterBool("cullGlassShards", true, f, "Enable glass shards culling (draw all if false)");
    d->drawShardOutline =
        Dvar_RegisterInt("drawShardOutline", 0, 0, 2, f, "draw shard outline (0-off, 1-on, 2-w/text)");
    d->pickShards = Dvar_RegisterBool("pickShards", false, f, "pick a shard");
    d->glassBroom = Dvar_RegisterBool("glassBroom", false, f, "Enable the 'broom'");
    d->defragGlassMemory = Dvar_RegisterBool("defragGlassMemory", true, f, "Enable glass memory defragmentation");
    d->defragGlassIndices = Dvar_RegisterBool("defragGlassIndices", true, f, "Enable glass memory defragmentation");
    d->smpGlass = Dvar_RegisterBool("smpGlass", false, f, "Update & generate glass verts in a worker thread");
    d->doMaintenance = Dvar_RegisterBool("doMaintenance", true, f, "Do cleanup of the glass");
    d->glassLowLodDist = Dvar_RegisterFloat("glassLowLodDist", 450.0f, 10.0f, 100000.0f, 0x84000,
                                            "Adjusted (by fov) distance to switch to low glass lod");
}


// The panes' box grown by half its size on each side, inside the world.
void GlassWorldBox(const Glasses *set, const float worldMins[3], const float worldMaxs[3], float mins[3],
                   float maxs[3])
{
    // The whole world is the answer when the set has no panes.
    for (int i = 0; i < 3; ++i) {
        mins[i] = worldMins[i];
        maxs[i] = worldMaxs[i];
    }
    if (!set->glasses || !set->numGlasses)
        return;
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = set->glasses[0].absmin[i];
        hi[i] = set->glasses[0].absmax[i];
    }
    for (uint32_t p = 1; p < set->numGlasses; ++p) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], set->glasses[p].absmin[i]);
            hi[i] = std::max(hi[i], set->glasses[p].absmax[i]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        // Panes spanning 100 to 300 on an axis give half = 100 and a box from 0 to 400, then held
        // inside the world on that axis. A smaller box means finer cells for the shard groups.
        const float half = (hi[i] - lo[i]) * 0.5f;
        mins[i] = std::clamp(lo[i] - half, worldMins[i], worldMaxs[i]);
        maxs[i] = std::clamp(hi[i] + half, worldMins[i], worldMaxs[i]);
    }
}

// The glass work memory the client and its renderer take: the pane records and every pool.
size_t WorkMemoryUsed(const GlassRenderer *renderer, const Glasses *set)
{
    // Per shard this counts the record, one byte of shardUsed, and two pointers, one each in
    // removals and swept. The heap size includes its alignment slack. A pool added to
    // GlassRenderer_Create must be added here, or the reported unused memory comes out too large.
    const size_t shards = size_t(renderer->shardCount);
    return sizeof(GlassesClient) + size_t(set->numGlasses) * sizeof(GlassClient) + sizeof(GlassRenderer) +
           renderer->heapMemorySize + shards * (sizeof(GlassShard) + 1 + 2 * sizeof(GlassShard *)) +
           size_t(renderer->physicsCount) * sizeof(GlassPhysics) + size_t(renderer->groupCount) * sizeof(ShardGroup);
}

// Count new records of the glass work memory, labelled with the line that asks; none for 0.
template <typename T> T *WorkArray(int count, int line)
{
    // GlassRenderer_Destroy frees these arrays as raw blocks and runs no destructors, so a type
    // that needs one must not compile.
    static_assert(std::is_trivially_destructible_v<T>, "the records go back to the zone unbuilt");
    if (count <= 0)
        return nullptr;
    T *items = static_cast<T *>(GlassWork_Alloc(count * int(sizeof(T)), __FILE__, line));
    // The block is raw memory. Building each record with empty braces gives it its default or zero
    // values, which the pools start from.
    for (int i = 0; i < count; ++i)
        new (&items[i]) T{};
    return items;
}

// What of the asset's work memory budget the glass leaves unused, printed and kept as a peak.
void ReportUnusedMemory(const GlassRenderer *renderer, const Glasses *set)
{
    // Signed 64-bit, because a set may use more than its budget. The negative result is printed as
    // it is, but the recorded peak is held at 0.
    const int64_t unused = int64_t(set->workMemory[1]) - int64_t(WorkMemoryUsed(renderer, set));
    Com_Printf(CON_CHANNEL_GFX, "GlassRenderer init: unused memory: %d\n",
               int(std::clamp<int64_t>(unused, INT32_MIN, INT32_MAX)));
    Blackbox_UpdateHighWater(Blackbox_RegisterHighWater("glass_unused_mem"),
                             uint32_t(std::clamp<int64_t>(unused, 0, UINT32_MAX)));
}

void ClearFrameFlags(const Glasses *set)
{
    // Does nothing unless a map name is set and matches the set's name without regard to case.
    // Otherwise every pane of the set has its onFrame cleared.
    if (!g_glassFramelessMap || !*g_glassFramelessMap || !set->name || I_stricmp(set->name, g_glassFramelessMap))
        return;
    for (uint32_t i = 0; set->glasses && i < set->numGlasses; ++i)
        set->glasses[i].onFrame = 0;
}

} // namespace

// Read only while a renderer is created, so a name set later takes effect with the next renderer.
const char *g_glassFramelessMap = "";

// Builds a renderer for one set of panes, or returns null when the set has no usable sizes. Every
// check comes before the first allocation, so a refusal leaves nothing to free and no commands
// registered. The world box limits the cells of the shard groups.
GlassRenderer *GlassRenderer_Create(const Glasses *set, const float worldMins[3], const float worldMaxs[3])
{
    // No physics bodies at all is allowed, and WorkArray then gives a null array. Zero shards,
    // heap bytes or groups is not.
    if (!set || set->shardCount <= 0 || set->physicsCount < 0 || set->sharedMemorySize <= 0 || set->groupCount <= 0)
        return nullptr;
    // The sizes come from the map's fast file: pools past what a shard's 16-bit fields can name,
    // or a heap too small for its two end blocks, are refused rather than allocated.
    // The dynamic mesh's parts are counted in 64 bits so that no count wraps past the limit.
    const int64_t meshIndexBytes = int64_t(set->meshIndexCount) * 2;
    // For instance, 1,500,000,000 indices need 3,000,000,000 bytes, which a 32-bit int would turn
    // negative.
    const int64_t meshVertexBytes = int64_t(set->meshVertexCount) * GLASS_MESH_VERTEX_SIZE;
    if (set->shardCount > GLASS_MAX_POOL || set->physicsCount > GLASS_MAX_POOL || set->groupCount > GLASS_MAX_POOL ||
        set->sharedMemorySize > GLASS_MAX_HEAP || set->sharedMemorySize < GLASS_MIN_HEAP ||
        meshIndexBytes <= 0 || meshIndexBytes > GLASS_MAX_MESH_BYTES || meshVertexBytes <= 0 ||
        meshVertexBytes > GLASS_MAX_MESH_BYTES) {
        Com_PrintWarning(CON_CHANNEL_GFX,
                         "Glass: pool sizes out of range (shards %d, physics %d, groups %d, memory %d, mesh %d/%d)\n",
                         set->shardCount, set->physicsCount, set->groupCount, set->sharedMemorySize,
                         set->meshIndexCount, set->meshVertexCount);
        return nullptr;
    }
    GlassRenderer *renderer =
        new (GlassWork_Alloc(int(sizeof(GlassRenderer)), __FILE__, __LINE__)) GlassRenderer{};
    // The extra bytes leave room to move the start up to an aligned address and still have the
    // full shared size behind it.
    renderer->heapMemorySize = size_t(set->sharedMemorySize) + GLASS_HEAP_ALIGN;
    renderer->heapMemory =
        static_cast<uint8_t *>(GlassWork_Alloc(int(renderer->heapMemorySize), __FILE__, __LINE__));
    const uintptr_t raw = reinterpret_cast<uintptr_t>(renderer->heapMemory);
    // Rounds up to the next multiple, which needs a power of two: with an alignment of 16, address
    // 0x1009 becomes 0x1010 and 0x1010 stays. The unaligned pointer is kept in heapMemory, since
    // that is the one to free.
    const uintptr_t aligned = (raw + GLASS_HEAP_ALIGN - 1) & ~uintptr_t(GLASS_HEAP_ALIGN - 1);
    renderer->heap.Init(reinterpret_cast<void *>(aligned), size_t(set->sharedMemorySize));
    // Shards reach the heap and the timers through globals, so these point at the renderer created
    // last.
    GlassShard_SetHeap(&renderer->heap);
    GlassShard_SetWorkTimes(&renderer->workTimes);
    renderer->shardCount = set->shardCount;
    renderer->shards = WorkArray<GlassShard>(set->shardCount, __LINE__);
    renderer->shardUsed = WorkArray<uint8_t>(set->shardCount, __LINE__);
    renderer->physicsCount = set->physicsCount;
    renderer->physics = WorkArray<GlassPhysics>(set->physicsCount, __LINE__);
    renderer->removals = WorkArray<GlassShard *>(set->shardCount, __LINE__);
    GlassLife_Init(&renderer->life, renderer->shards, renderer->shardUsed, set->shardCount, renderer->physics,
                   set->physicsCount, renderer->removals, worldMins[2] + 5.0f);
    float glassMins[3], glassMaxs[3];
    GlassWorldBox(set, worldMins, worldMaxs, glassMins, glassMaxs);
    renderer->groupCount = set->groupCount;
    renderer->groupItems = WorkArray<ShardGroup>(set->groupCount, __LINE__);
    GlassGroups_Init(&renderer->groups, renderer->groupItems, set->groupCount, glassMins, glassMaxs,
                     &renderer->life);
    // The life and the groups point at each other, so the link back is set once both are
    // initialised.
    renderer->life.groups = &renderer->groups;
    // The scratch list takes its nodes from the life's node pool, so it must be cleared after use
    // or it keeps nodes from the life's own lists.
    GlassShardList_Init(&renderer->scratch, &renderer->life.listNodes);
    renderer->swept = WorkArray<GlassShard *>(set->shardCount, __LINE__);
    R_InitDynamicMesh(&renderer->mesh, set->meshIndexCount, set->meshVertexCount, GLASS_MESH_VERTEX_SIZE);
    renderer->heapSize = size_t(set->sharedMemorySize);
    // Starts at the full size, so the first maintenance pass lowers it to a real reading.
    renderer->smallestFree = renderer->heapSize;
    // Comes after the sizes are stored in the renderer, because WorkMemoryUsed reads them from
    // there.
    ReportUnusedMemory(renderer, set);
    RegisterDvars(&renderer->dvars);
    RegisterCommands(renderer);
    ClearFrameFlags(set);
    return renderer;
}

void GlassRenderer_Destroy(GlassRenderer *renderer)
{
    if (!renderer)
        return;
    // The commands go first, so none can reach a renderer that is being taken down.
    RemoveCommands(renderer);
    // The life is shut down while the heap, arrays and groups it works on still exist.
    GlassLife_Shutdown(&renderer->life);
    // The globals are cleared only if they still point here; a renderer created later may have put
    // its own heap in place.
    if (GlassShard_Heap() == &renderer->heap) {
        GlassShard_SetHeap(nullptr);
        GlassShard_SetWorkTimes(nullptr);
    }
    for (void *block : {static_cast<void *>(renderer->heapMemory), static_cast<void *>(renderer->shards),
                        static_cast<void *>(renderer->shardUsed), static_cast<void *>(renderer->physics),
                        static_cast<void *>(renderer->removals), static_cast<void *>(renderer->groupItems),
                        static_cast<void *>(renderer->swept)})
        GlassWork_Free(block);
    R_ShutdownDynamicMesh(&renderer->mesh);
    // The renderer was built by placement new in work memory, so its destructor is called by hand
    // before the block goes back.
    renderer->~GlassRenderer();
    GlassWork_Free(renderer);
}

// Empties the renderer for reuse without giving up its memory. The shards go before the groups,
// because GlassGroups_FreeAll expects them to be freed already.
void GlassRenderer_Reset(GlassRenderer *renderer)
{
    GlassLock lock(renderer);
    GlassLife_Shutdown(&renderer->life);
    GlassGroups_FreeAll(&renderer->groups);
    std::memset(renderer->life.removeCounts, 0, sizeof(renderer->life.removeCounts));
    renderer->lastStats = GlassGroupStats{};
    renderer->crashCount = 0;
    renderer->shatterCount = 0;
    renderer->shatterMicros = 0;
    renderer->workTimes = GlassWorkTimes{};
    renderer->groups.generatedVerts = 0;
    renderer->groups.generateNanos = 0;
    renderer->smallestFree = renderer->heapSize;
    // Drops every waiting action by moving the reader up to the writer. The critical section keeps
    // Post from adding one between the read and the write of the counts.
    Sys_EnterCriticalSection(CRITSECT_GLASS);
    renderer->readCount = renderer->writeCount;
    Sys_LeaveCriticalSection(CRITSECT_GLASS);
}

// Asks for a pane to break at a later update; pos travels in a and dir in b. As with the other
// queue functions, false means the ring was full and the request is lost. The pane index is not
// checked until the action is executed.
bool GlassRenderer_QueueShatter(GlassRenderer *renderer, int paneIndex, const float pos[3], const float dir[3],
                                bool fromGamestate)
{
    GlassAction action{};
    action.type = GLASS_ACTION_SHATTER;
    action.paneIndex = paneIndex;
    action.fromGamestate = fromGamestate;
    Copy3(action.a, pos);
    Copy3(action.b, dir);
    return Post(renderer, action);
}

bool GlassRenderer_QueueTracePoint(GlassRenderer *renderer, const float start[3], const float end[3])
{
    GlassAction action{};
    action.type = GLASS_ACTION_TRACE_POINT;
    Copy3(action.a, start);
    Copy3(action.b, end);
    return Post(renderer, action);
}

bool GlassRenderer_QueueExplosion(GlassRenderer *renderer, const float pos[3], float forceA, float forceB, float radius,
                                  float value)
{
    GlassAction action{};
    action.type = GLASS_ACTION_EXPLOSION;
    Copy3(action.a, pos);
    action.values[0] = forceA;
    action.values[1] = forceB;
    action.values[2] = radius;
    action.values[3] = value;
    return Post(renderer, action);
}

// Stores the swing's start, its direction and the two vectors that span its reach. Width and
// height are not stored: Melee takes them from the client settings when it runs.
bool GlassRenderer_QueueMelee(GlassRenderer *renderer, const float start[3], const float dir[3], const float side[3],
                              const float up[3], float range)
{
    GlassAction action{};
    action.type = GLASS_ACTION_MELEE;
    Copy3(action.a, start);
    Copy3(action.b, dir);
    Copy3(action.side, side);
    Copy3(action.up, up);
    action.values[0] = range;
    return Post(renderer, action);
}

// Seconds since the last active frame, from client times in milliseconds: 1000 to 1016 gives
// 0.016. A clock that went back gives 0, and a long stall gives at most 0.1. While the client is
// inactive the step is fixed and lastClientTime is left alone.
float GlassRenderer_FrameDt(GlassRenderer *renderer, bool clientActive, int clientTime)
{
    if (!clientActive)
        return 1.0f / 60.0f;
    const float dt = std::clamp(float(clientTime - renderer->lastClientTime) * 0.001f, 0.0f, 0.1f);
    renderer->lastClientTime = clientTime;
    return dt;
}

namespace {

// "crashGlass": the largest shards are shot through, a few a frame.
void CrashShards(GlassRenderer *renderer)
{
    // A drawn value of -1 takes shards from drawn and undrawn groups alike. The count is not used
    // up, so this repeats each update until crashCount is set to 0.
    GlassRenderer_CollectShards(renderer, renderer->crashCount, -1, true);
    for (const GlassShardListNode *node = renderer->scratch.head; node; node = node->next) {
        const GlassShard *shard = node->shard;
        const float r = RandomFloatRange(-1.0f, 1.0f);
        float start[3], end[3];
        for (int c = 0; c < 3; ++c) {
            // The same offset is added for the start and taken away for the end, so the segment
            // runs through the shard's position from 10 units on one side along axis 2. The random
            // part along axis 0 tilts it.
            const float offset = shard->axis[0][c] * r + shard->axis[2][c] * 10.0f;
            start[c] = shard->position[c] + offset;
            end[c] = shard->position[c] - offset;
        }
        // Queued rather than traced here: Update calls this before taking the lock, and
        // ExecuteActions runs the traces later in the same update.
        GlassRenderer_QueueTracePoint(renderer, start, end);
    }
    GlassShardList_Clear(&renderer->scratch);
}

void RemoveCollected(GlassRenderer *renderer, GlassRemoveReason reason)
{
    // The list holds pointers gathered beforehand, so removing shards does not disturb the walk.
    // Clearing it returns the nodes to the shared pool.
    for (const GlassShardListNode *node = renderer->scratch.head; node; node = node->next)
        GlassShard_Remove(&renderer->life, node->shard, reason, true);
    GlassShardList_Clear(&renderer->scratch);
}

// Too much heap in use: the smallest undrawn shards go until a tenth of it is free again.
void TrimShardMemory(GlassRenderer *renderer)
{
    const size_t wanted = renderer->heapSize / 10;
    GlassRenderer_CollectShards(renderer, 50, 0, false);
    // The sum is kept by hand, so the loop need not rely on a removed shard's block being free
    // already. With a heap of 1,000,000, 90,000 free and blocks of 4,000, three shards go and the
    // sum reaches 102,000. At most 50 go in one call.
    size_t freed = renderer->heap.TotalFree();
    for (const GlassShardListNode *node = renderer->scratch.head; node && freed < wanted; node = node->next) {
        GlassShard *shard = node->shard;
        freed += size_t(std::max(renderer->heap.GetSize(shard->memory), 0));
        GlassShard_Remove(&renderer->life, shard, GLASS_REMOVE_SHARD_MEMORY, true);
    }
    GlassShardList_Clear(&renderer->scratch);
}

// The defragmenter's owners: shards, and the panes whose outlines were saved ahead of a shatter.
GlassRenderer *s_moveRenderer;
// The heap's callback receives only the owner, so renderer and panes are passed through these two.
// They are set only while Defragment runs, under the glass lock.
GlassesClient *s_moveGlasses;

void MoveHeapBlock(void *owner)
{
    GlassRenderer *renderer = s_moveRenderer;
    GlassesClient *glasses = s_moveGlasses;
    // The owner is an untyped pointer, so it is first tested against the shard pool; whatever is
    // not a used shard is taken to be a pane.
    if (GlassShard *shard = static_cast<GlassShard *>(owner); GlassLife_IsUsedShard(&renderer->life, shard)) {
        // A shard without its block has no points to draw: it goes before the next drawing.
        if (!GlassShard_Move(shard))
            GlassShard_Remove(&renderer->life, shard, GLASS_REMOVE_SHARD_MEMORY, true);
        return;
    }
    GlassClient *glass = static_cast<GlassClient *>(owner);
    ASSERT_MSG(glasses && glass >= glasses->glasses && glass < glasses->glasses + glasses->numGlasses &&
                   glass->outlines,
               "(glass block owner)");
    // As a shard's block: freed first, so that it lands in the hole in front of it.
    const uint8_t *old = static_cast<const uint8_t *>(glass->outlines);
    // GetSize counts the block's header, while Alloc takes the size without it. Leaving out the
    // subtraction would make the block grow with every move.
    const size_t size = size_t(renderer->heap.GetSize(old)) - GLASS_HEAP_HEADER;
    // The bytes wait in a copy because the old block is given up before the new one exists, and
    // the two may overlap.
    const std::vector<uint8_t> backup(old, old + size);
    renderer->heap.Free(glass->outlines);
    glass->outlines = renderer->heap.Alloc(size, glass);
    ASSERT(glass->outlines);
    std::memcpy(glass->outlines, backup.data(), size);
}

void Defragment(GlassRenderer *renderer, GlassesClient *glasses)
{
    s_moveRenderer = renderer;
    s_moveGlasses = glasses;
    renderer->heap.Defragment(MoveHeapBlock, GLASS_DEFRAG_STEPS);
    s_moveRenderer = nullptr;
    s_moveGlasses = nullptr;
}

} // namespace

namespace {

// The names of one peak. A null percentName marks a row without a capacity, which gets no
// percentage.
struct HighWaterRow {
    const char *name;
    const char *percentName;
};
// The pool peaks the blackbox keeps, in the renderer's order: panes, list nodes, groups, shards,
// physics, shard heap bytes.
const HighWaterRow kHighWater[GLASS_HIGH_WATER_ROWS] = {
    {"glass_glasses", nullptr},
    {"glass_smallAllocator", "glass_smallAllocator[%]"},
    {"glass_groupsAllocator", "glass_groupsAllocator[%]"},
    {"glass_shardsAllocator", "glass_shardsAllocator[%]"},
    {"glass_physicsAllocator", "glass_physicsAllocator[%]"},
    {"glass_sharedMemory", "glass_sharedMemory[%]"},
};

void RecordHighWater(GlassRenderer *renderer, const GlassesClient *glasses)
{
    const GlassShardLife &life = renderer->life;
    // Each row is a peak and its capacity. The rows must keep the order of kHighWater, since both
    // are read with the same index.
    const size_t peaks[GLASS_HIGH_WATER_ROWS][2] = {
        {glasses ? glasses->numGlasses : 0, 0},
        {life.listNodes.MaxUsed(), size_t(GLASS_SMALL_BLOCKS)},
        {size_t(renderer->groups.highestUsed), size_t(renderer->groups.capacity)},
        {life.shardPool.MaxUsed(), size_t(life.shardCapacity)},
        {life.physicsPool.MaxUsed(), size_t(life.physicsCapacity)},
        {renderer->heap.MaxUsed(), renderer->heapSize},
    };
    for (int i = 0; i < GLASS_HIGH_WATER_ROWS; ++i) {
        const HighWaterRow &row = kHighWater[i];
        Blackbox_UpdateHighWater(Blackbox_RegisterHighWater(row.name), uint32_t(peaks[i][0]));
        // A capacity of 0, such as a set without physics bodies, is skipped to avoid dividing by
        // zero. The percentage rounds down: 300 of 1200 gives 25.
        if (row.percentName && peaks[i][1])
            Blackbox_UpdateHighWater(Blackbox_RegisterHighWater(row.percentName),
                                     uint32_t(peaks[i][0] * 100 / peaks[i][1]));
    }
}

} // namespace

// Pushes the shards in front of the viewer ahead, measuring in the horizontal plane only. It takes
// those within 120 units of a point 150 units ahead and on the viewer's side of that point, and
// drops them with a small push towards it.
void GlassRenderer_Broom(GlassRenderer *renderer, const float viewOrigin[3], const float viewForward[3])
{
    const float len = std::sqrt(viewForward[0] * viewForward[0] + viewForward[1] * viewForward[1]);
    // Looking straight up or down leaves no horizontal direction to sweep in.
    if (len <= 0.0f)
        return;
    const float f[2] = {viewForward[0] / len, viewForward[1] / len};
    const float p[2] = {viewOrigin[0] + 150.0f * f[0], viewOrigin[1] + 150.0f * f[1]};
    int n = 0;
    for (ShardGroup *group = renderer->groups.first; group; group = group->next) {
        for (GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup) {
            const float d[2] = {p[0] - shard->position[0], p[1] - shard->position[1]};
            const float d2 = d[0] * d[0] + d[1] * d[1];
            // 14400 is 120 squared, which spares a root for far shards. A shard exactly at the
            // point has no direction and would divide by zero.
            if (shard->removalQueued || d2 >= 14400.0f || d2 <= 0.0f)
                continue;
            const float dist = std::sqrt(d2);
            // From the origin looking along x, the point is (150, 0). A shard at (100, 0) has d =
            // (50, 0) and is swept; one at (200, 0) has d = (-50, 0) and stays. The swept array
            // has an entry for every shard in the pool, so n cannot pass its end.
            if ((d[0] * f[0] + d[1] * f[1]) / dist > 0.0f)
                renderer->swept[size_t(n++)] = shard;
        }
    }
    // Dropping may split the group lists, so the swept shards are collected first.
    for (int i = 0; i < n; ++i) {
        GlassShard *shard = renderer->swept[size_t(i)];
        const float d[2] = {p[0] - shard->position[0], p[1] - shard->position[1]};
        const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        const float dir[3] = {0.05f * d[0] / dist, 0.05f * d[1] / dist, 0.0f};
        GlassShard_Drop(&renderer->life, shard, true, shard->position, dir, 0.0f, 0.0f);
    }
}

// Runs one frame of simulation. The order counts: pending changes are applied before the actions,
// so these meet current groups, and the actions come before the delayed drops and the movement, so
// shards made in this frame move in it too.
void GlassRenderer_Update(GlassRenderer *renderer, GlassesClient *glasses, float dt)
{
    const PixNamedEventScope event("Glasses Update");
    // Works outside the lock because it posts through the ring; its traces are picked up by
    // ExecuteActions below.
    if (renderer->crashCount > 0)
        CrashShards(renderer);
    if (Dvar_GetBoolOr(renderer->dvars.glassBroom, false)) {
        float origin[3], forward[3];
        R_GetViewOrigin(0, origin);
        R_GetViewForward(0, forward);
        GlassRenderer_Broom(renderer, origin, forward);
    }
    GlassLock lock(renderer);
    ++renderer->frameCount;
    renderer->dt = dt;
    // Read ahead of ExecuteActions, which uses the shatter limit and the melee sizes.
    GlassCl_ReadSettings();
    GlassGroups_DoChanges(&renderer->groups);
    ExecuteActions(renderer, glasses);
    RecordHighWater(renderer, glasses);
    // The counters are saved before they are cleared, so the debug text shows a finished frame
    // while the new one is still counting.
    renderer->lastStats = renderer->groups.stats;
    renderer->groups.stats = GlassGroupStats{};
    {
        const PixNamedEventScope delayed(PIXEventName("DoDelayedPhysics %d", renderer->life.numDelayed));
        GlassLife_DelayedDrops(&renderer->life, dt);
    }
    const PixNamedEventScope groups("ShardGroup.Update");
    GlassGroups_Update(&renderer->groups, dt);
}

// Draws the groups for one view, then does maintenance, so a frame with several views has
// maintenance after each of them.
void GlassRenderer_GenVerts(GlassRenderer *renderer, GlassesClient *glasses, int localClientNum, int view,
                            const float viewOrigin[3])
{
    const PixNamedEventScope event(PIXEventName("Glass.GenVerts(c=%d v=%d)", localClientNum, view));
    GlassDrawView draw{};
    // True for just one view in a frame: the first view of client 0.
    draw.firstView = localClientNum == 0 && view == 0;
    draw.localClientNum = localClientNum;
    Copy3(draw.origin, viewOrigin);
    draw.cull = Dvar_GetBoolOr(renderer->dvars.cullGlassShards, true);
    draw.lowLodDist = renderer->dvars.glassLowLodDist ? Dvar_GetFloat(renderer->dvars.glassLowLodDist) : 450.0f;
    draw.outlineMode = renderer->dvars.drawShardOutline ? Dvar_GetInt(renderer->dvars.drawShardOutline) : 0;
    draw.pickShards = Dvar_GetBoolOr(renderer->dvars.pickShards, false);
    {
        // The inner scope ends the lock before GlassRenderer_DoMaintenance, which takes it itself
        // and would otherwise spin forever.
        GlassLock lock(renderer);
        const PixNamedEventScope groups("Group.GenVerts");
        GlassGroups_Draw(&renderer->groups, draw);
    }
    GlassRenderer_DoMaintenance(renderer, glasses);
}

// Keeps room in the shard pool and the heap, giving up undrawn shards first of all. Takes the
// glass lock, so it must not be called by a holder.
void GlassRenderer_DoMaintenance(GlassRenderer *renderer, GlassesClient *glasses)
{
    const PixNamedEventScope event("GlassRenderer.DoMaintenance");
    GlassLock lock(renderer);
    // Done even when doMaintenance is off, so queued changes are still applied, and done first so
    // that freed shards do not count as used.
    GlassGroups_DoChanges(&renderer->groups);
    if (!Dvar_GetBoolOr(renderer->dvars.doMaintenance, true))
        return;
    const int capacity = renderer->life.shardCapacity;
    const int used = GlassRenderer_NumShards(renderer);
    if (float(used) / float(capacity) > 0.9f) {
        const PixNamedEventScope trim("Too many shards");
        // Goes 5 below the 90% mark, so the next few shards do not set off another trim: with
        // capacity 1000 and 910 used, the target is 895 and k is 15. Fewer go when not enough
        // shards are undrawn.
        const int k = used - int(float(capacity) * 0.9f - 5.0f);
        GlassRenderer_CollectShards(renderer, k, 0, false);
        RemoveCollected(renderer, GLASS_REMOVE_SHARDS);
    } else if (renderer->heap.TotalFree() < renderer->heapSize / 10) {
        const PixNamedEventScope trim("Too much shard memory");
        TrimShardMemory(renderer);
    }
    // Taken before defragmenting, once trimming has had its chance. The debug text shows this low
    // mark beside the current free space.
    renderer->smallestFree = std::min(renderer->smallestFree, renderer->heap.TotalFree());
    if (Dvar_GetBoolOr(renderer->dvars.defragGlassMemory, true)) {
        const PixNamedEventScope defrag("Defrag shard work memory");
        Defragment(renderer, glasses);
    }
    if (glasses)
        GlassCl_PreShatterNext(glasses);
}

// Fills the scratch list with up to k shards of the largest or smallest area, best first, and
// returns how many it holds. A negative drawn accepts every group, 0 only groups not drawn in the
// last view, anything else only drawn ones. The caller clears the list when done.
int GlassRenderer_CollectShards(GlassRenderer *renderer, int k, int drawn, bool largest)
{
    GlassShardList *list = &renderer->scratch;
    GlassShardList_Clear(list);
    if (k <= 0)
        return 0;
    for (ShardGroup *group = renderer->groups.first; group; group = group->next) {
        if (drawn >= 0 && group->drawnLastView != (drawn != 0))
            continue;
        for (GlassShard *shard = group->firstShard; shard; shard = shard->nextInGroup) {
            if (shard->removalQueued)
                continue;
            // Full (at k, or out of blocks): a shard enters only ahead of the last one, which goes.
            if (list->count == k || !list->pool->HasFree()) {
                // The last shard is the worst one kept. With k = 2, smallest wanted and areas 3
                // and 8 held, an area of 5 pushes out the 8, while another 8 is refused. If the
                // node pool is empty and nothing is held, there is nothing to replace and the
                // shard is passed over.
                const float area = shard->packedOutline.area, last = list->tail ? list->tail->area : area;
                if (!list->tail || !(largest ? area > last : area < last))
                    continue;
                GlassShardList_PopLast(list);
            }
            GlassShardList_Insert(list, shard, largest);
        }
    }
    return list->count;
}

void GlassRenderer_SetCrashCount(GlassRenderer *renderer, const char *arg)
{
    // Text that is not a number reads as 0, and the upper bound keeps one update from posting too
    // many traces.
    renderer->crashCount = arg ? std::clamp(std::atoi(arg), 0, int(GLASS_MAX_CRASH_SHARDS)) : 0;
}

namespace {

// A pool without capacity shows as 0 rather than dividing by zero.
float Percent(size_t part, size_t whole) { return whole ? float(part) * 100.0f / float(whole) : 0.0f; }

} // namespace

// Prints the peaks of every pool, not the present use, each with its share of the capacity, then
// the record sizes. The figures are the ones RecordHighWater keeps, though percentages here have a
// decimal.
void GlassRenderer_PrintMemoryReport(const GlassRenderer *renderer, const GlassesClient *glasses)
{
    const GlassShardLife &life = renderer->life;
    const size_t shardCap = size_t(life.shardCapacity), physCap = size_t(life.physicsCapacity);
    const size_t groupCap = size_t(renderer->groups.capacity);
    const size_t groupsMax = size_t(renderer->groups.highestUsed);
    Com_Printf(CON_CHANNEL_GFX, "glasses:                %7d\n", glasses ? int(glasses->numGlasses) : 0);
    Com_Printf(CON_CHANNEL_GFX, "glass_smallAllocator:   %7d [%5.1f%%]\n", int(life.listNodes.MaxUsed()),
               Percent(life.listNodes.MaxUsed(), GLASS_SMALL_BLOCKS));
    Com_Printf(CON_CHANNEL_GFX, "glass_groupsAllocator:  %7d [%5.1f%%]\n", int(groupsMax), Percent(groupsMax, groupCap));
    Com_Printf(CON_CHANNEL_GFX, "glass_shardsAllocator:  %7d [%5.1f%%]\n", int(life.shardPool.MaxUsed()),
               Percent(life.shardPool.MaxUsed(), shardCap));
    Com_Printf(CON_CHANNEL_GFX, "glass_physicsAllocator: %7d [%5.1f%%]\n", int(life.physicsPool.MaxUsed()),
               Percent(life.physicsPool.MaxUsed(), physCap));
    Com_Printf(CON_CHANNEL_GFX, "glass_sharedMemory:     %7d [%5.1f%%]\n", int(renderer->heap.MaxUsed()),
               Percent(renderer->heap.MaxUsed(), renderer->heapSize));
    Com_Printf(CON_CHANNEL_GFX, "sizeof(GlassClient)     %7d\n", int(sizeof(GlassClient)));
    Com_Printf(CON_CHANNEL_GFX, "sizeof(GlassRenderer)   %7d\n", int(sizeof(GlassRenderer)));
    Com_Printf(CON_CHANNEL_GFX, "sizeof(ShardGroup)      %7d (%d)\n", int(sizeof(ShardGroup)), int(sizeof(ShardGroup)));
    Com_Printf(CON_CHANNEL_GFX, "sizeof(GlassShard)      %7d (%d)\n", int(sizeof(GlassShard)), int(sizeof(GlassShard)));
    Com_Printf(CON_CHANNEL_GFX, "sizeof(GlassPhysics)    %7d (%d)\n", int(sizeof(GlassPhysics)),
               int(sizeof(GlassPhysics)));
}

void GlassRenderer_RemovePaneShards(GlassRenderer *renderer, int paneIndex)
{
    GlassLock lock(renderer);
    GlassShardLife *life = &renderer->life;
    // Walks the whole pool instead of the group lists, so it also finds used shards that are in no
    // group at the moment.
    for (int i = 0; i < life->shardCapacity; ++i) {
        GlassShard *shard = &life->shards[i];
        if (life->shardUsed[i] && !shard->removalQueued && shard->paneIndex == paneIndex)
            GlassShard_Remove(life, shard, GLASS_REMOVE_PANE, true);
    }
    // The removals are applied here, still under the lock, instead of being left to the next
    // frame.
    GlassGroups_DoChanges(&renderer->groups);
    GlassLife_FlushRemovals(life);
}

// Shards taken from the pool, including those marked for removal but not yet freed.
int GlassRenderer_NumShards(const GlassRenderer *renderer)
{
    return int(renderer->life.shardPool.NumUsed());
}

// Formats the statistics into the caller's lines; longer text is cut at the line size. Drawing
// counters come from lastStats, a complete frame, since groups.stats may still be filling.
void GlassRenderer_DebugText(const GlassRenderer *renderer, const GlassesClient *glasses,
                             char lines[GLASS_DEBUG_LINES][GLASS_DEBUG_LINE_SIZE])
{
    const GlassShardLife &life = renderer->life;
    const GlassGroups &groups = renderer->groups;
    const GlassWorkTimes &times = renderer->workTimes;
    const int used = GlassRenderer_NumShards(renderer);
    const size_t free = renderer->heap.TotalFree();
    const size_t heapUsed = renderer->heapSize - free;
    // A mean, from microseconds to milliseconds: 6000 over 4 shatters gives 1.5. Like the other
    // means here, it is 0 until something has been counted.
    const float shatterMs =
        renderer->shatterCount ? float(renderer->shatterMicros) / float(renderer->shatterCount) / 1000.0f : 0.0f;
    const float triangPercent = times.splitNanos ? float(times.triangulateNanos) * 100.0f / float(times.splitNanos) : 0.0f;
    const float splitMicros = times.splitCount ? float(times.splitNanos) / float(times.splitCount) / 1000.0f : 0.0f;
    const float genVertNanos = groups.generatedVerts ? float(groups.generateNanos) / float(groups.generatedVerts) : 0.0f;
    const int *removed = life.removeCounts;
    std::snprintf(lines[0], GLASS_DEBUG_LINE_SIZE, "glasses:%d shards:%d(free:%d) moving:%d(%d) vis:%d idx/vtx=%.1f",
                  glasses ? int(glasses->numGlasses) : 0, used, life.shardCapacity - used,
                  renderer->lastStats.movingShards, life.realBodies.count, renderer->lastStats.drawnShards, 0.0f);
    std::snprintf(lines[1], GLASS_DEBUG_LINE_SIZE, "Shard: bytes:%d shatter:%.2fms triang=%.1f%% split=%.1fus genV=%.1fns",
                  used ? int(heapUsed / size_t(used)) : 0, shatterMs, triangPercent, splitMicros, genVertNanos);
    // The labels are not in the order of the counters: shardMem is index 4 and is printed before
    // vtx, index 3. Index 6 is left out.
    std::snprintf(lines[2], GLASS_DEBUG_LINE_SIZE,
                  "ShardRemoves: bottom:%d shards:%d groups:%d shardMem:%d vtx:%d phys:%d init:%d", removed[0],
                  removed[1], removed[2], removed[4], removed[3], removed[5], removed[7]);
    std::snprintf(lines[3], GLASS_DEBUG_LINE_SIZE, "ShardGroups: num:%d (free:%d) vis:%d oom:%d maxChng:%d", groups.used,
                  groups.capacity - groups.used, renderer->lastStats.drawnGroups, renderer->lastStats.oomGroups,
                  groups.maxChanges);
    const int nodes = int(life.listNodes.NumUsed());
    std::snprintf(lines[4], GLASS_DEBUG_LINE_SIZE, "Allocator: used:%d(%d) free:%d", nodes,
                  int(life.listNodes.MaxUsed()), int(GLASS_SMALL_BLOCKS) - nodes);
    const float size = renderer->heapSize ? float(renderer->heapSize) : 1.0f;
    std::snprintf(lines[5], GLASS_DEBUG_LINE_SIZE, "shards:  sz:%d free:%d(%.0f%%) largest:%d min:%d(%.0f%%)",
                  int(renderer->heapSize), int(free), float(free) * 100.0f / size, int(renderer->heap.LargestFree()),
                  int(renderer->smallestFree), float(renderer->smallestFree) * 100.0f / size);
}

// Draws the debug text and boxes, each behind its own dvar.
void GlassRenderer_DebugDraw(const GlassRenderer *renderer, const GlassesClient *glasses)
{
    static const float kText[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float kGroupColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float kPaneColor[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    if (Dvar_GetBoolOr(renderer->dvars.drawGlassDebug, false)) {
        char lines[GLASS_DEBUG_LINES][GLASS_DEBUG_LINE_SIZE];
        GlassRenderer_DebugText(renderer, glasses, lines);
        // Stacked downwards in front of the primary client's view.
        float origin[3], forward[3];
        R_GetViewOrigin(0, origin);
        R_GetViewForward(0, forward);
        for (int i = 0; i < GLASS_DEBUG_LINES; ++i) {
            // The lines stand 64 units ahead and 4 units apart: the first is 12 units above the
            // line of sight, the fourth on it and the sixth 8 below.
            const float at[3] = {origin[0] + forward[0] * 64.0f, origin[1] + forward[1] * 64.0f,
                                 origin[2] + forward[2] * 64.0f + 12.0f - 4.0f * float(i)};
            CL_AddDebugString(at, kText, 0.25f, lines[i], 0);
        }
    }
    if (Dvar_GetBoolOr(renderer->dvars.drawGlassBBox, false)) {
        // With a zero origin, the corners of both kinds of box are used as world positions.
        static const float kZero[3] = {0.0f, 0.0f, 0.0f};
        for (const ShardGroup *group = renderer->groups.first; group; group = group->next) {
            if (group->drawnLastView)
                CL_AddDebugBox(kZero, group->boundsMin, group->boundsMax, 0.0f, kGroupColor, 1, 1);
        }
        for (uint32_t i = 0; glasses && i < glasses->numGlasses; ++i)
            CL_AddDebugBox(kZero, glasses->glasses[i].mins, glasses->glasses[i].maxs, 0.0f, kPaneColor, 1, 1);
    }
}
