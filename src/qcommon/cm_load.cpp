/*
 * Keeps the global clip map cm through its life: it is filled for a map, given trace data for each
 * thread, queried by handle, plane or edge, and cleared at shutdown. CM_LoadMap takes cm either
 * from the asset database, which fills the same global and has it validated, or from the BSP
 * loaders, and then hands every trace thread its own copy of the box brush and box model. Those
 * copies and the check counters are sized and filled from cm, so they come after the load, and
 * CM_Shutdown clears them together with it. An addon entity set can later replace the brush model
 * array with a longer one that begins with the map's own models.
 */
#include "qcommon/cm_load.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "database/db_registry.h"
#include "game/g_spawnvars.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_load_obj.h"
#include "qcommon/cm_staticmodel_load_obj.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "win32/win_threads.h"

ClipMap cm;
CollisionBrush g_box_brush[THREAD_CONTEXT_TRACE_COUNT];
CollisionModel g_box_model[THREAD_CONTEXT_TRACE_COUNT];
const CollmapGeomList *g_geoms[THREAD_CONTEXT_TRACE_COUNT];
AddonMapEnts *g_addonMapEnts;

enum : int {
    // Both ends of the worker range count, hence the + 1. CM_TraceWorkerCount clamps to this
    // number so that no worker's context runs past THREAD_CONTEXT_WORKER7.
    MAX_TRACE_WORKER_CONTEXTS = THREAD_CONTEXT_WORKER7 - THREAD_CONTEXT_WORKER0 + 1,
    ADDON_MAP_ENTS_NAME_SIZE = 64,
};

void TRACK_cm_load()
{
    track_static_alloc(&cm, sizeof(cm), "cm", TRACK_COLLISION_MISC);
    track_static_alloc(g_box_brush, sizeof(g_box_brush), "g_box_brush", TRACK_COLLISION_MISC);
    track_static_alloc(g_box_model, sizeof(g_box_model), "g_box_model", TRACK_COLLISION_MISC);
    track_static_alloc(g_geoms, sizeof(g_geoms), "g_geoms", TRACK_COLLISION_MISC);
}

// Accessors

CollisionModel *CM_ClipHandleToModel(clipHandle_t handle)
{
    // Handles below the model count are indices into cm.cmodels. The two temporary handles, 16383
    // and 16384 by the asserted expression, stand for shapes a thread sets up itself and both
    // resolve to the calling thread's box model. That path needs CM_InitThreadData to have run for
    // the thread, since box_model is null before it.
    if (handle < cm.numSubModels)
        return &cm.cmodels[handle];
    const auto *info = static_cast<const TraceThreadInfo *>(Sys_GetValue(THREAD_VALUE_TRACE));
    ASSERT(info);
    if (handle != CLIPHANDLE_TEMP_BOX && handle != CLIPHANDLE_TEMP_COLLMAP &&
        !Assert_ReportFailure(__FILE__, __LINE__, 0,
                              "(( handle == ((((1 << 10) - 1) + (1024 * 15))) ) || ( handle == ((((1 << 10) - 1) + "
                              "(1024 * 15)) + 1) ))",
                              "handle: %d, cm.numSubModels: %d", static_cast<int>(handle),
                              static_cast<int>(cm.numSubModels)))
        Assert_Break();
    return info->box_model;
}

void CM_ModelBounds(clipHandle_t model, vec3_t mins, vec3_t maxs)
{
    const CollisionModel *cmod = CM_ClipHandleToModel(model);
    for (int axis = 0; axis < 3; ++axis) {
        mins[axis] = cmod->mins[axis];
        maxs[axis] = cmod->maxs[axis];
    }
}

// Answers with the flags of one side only: the minus x side of the first brush in the model's root
// node. An unknown model, a model without a brush tree (node index 0) and a root that splits
// instead of listing brushes all give 0.
int CM_GetModelSurfaceFlags(uint32_t submodel)
{
    if (submodel >= cm.numSubModels)
        return 0;
    const CollisionLeaf *leaf = &cm.cmodels[submodel].leaf;
    if (!leaf->leafBrushNode)
        return 0;
    const LeafBrushNode *root = &cm.info.leafbrushNodes[leaf->leafBrushNode];
    if (root->leafBrushCount <= 0)
        return 0;
    return cm.info.brushes[root->data.leaf.brushes[0]].axialSurfaceFlags[0][0];
}

CollisionPlane *CM_GetPlanes()
{
    ASSERT(cm.info.planes);
    return cm.info.planes;
}

uint32_t CM_GetPlaneCount()
{
    return cm.info.planeCount;
}

const char *CM_EntityString()
{
    ASSERT(cm.mapEnts);
    return cm.mapEnts->entityString;
}

bool CM_IsEdgeWalkable(int edge, int triangle)
{
    // Three bits in a row for each triangle. Edge 2 of triangle 5 is bit 17, which lies in byte 2
    // under the mask 1 << 1.
    const int bit = 3 * triangle + edge;
    return (cm.triEdgeIsWalkable[bit >> 3] & (1 << (bit & 7))) != 0;
}

// Descends from node num until a child is negative, since a negative child encodes a leaf as -1 -
// leaf: child -1 is leaf 0 and child -4 is leaf 3. The loop has no step limit and ends because the
// loaders refuse node trees in which a node is reached twice.
int CM_PointLeafnum_r(const vec3_t p, int num)
{
    while (num >= 0) {
        const CollisionNode *node = &cm.nodes[num];
        const CollisionPlane *plane = node->plane;
        // Types 0 to 2 mark planes whose normal is exactly 1 on that axis, so one coordinate
        // replaces the dot product. A point lying on the plane has d of 0 and goes to the front
        // child.
        const float d = plane->type < 3 ? p[plane->type] - plane->dist
                                        : p[0] * plane->normal[0] + p[1] * plane->normal[1] +
                                              p[2] * plane->normal[2] - plane->dist;
        num = node->children[d < 0.0f ? 1 : 0];
    }
    return -1 - num;
}

bool Vec3IsNormalizedEpsilon(const vec3_t v, float epsilon)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The tolerance applies to the length itself and is twice epsilon: with 0.001, lengths
    // strictly between 0.998 and 1.002 pass. A vector holding a NaN fails, because the comparison
    // is then false.
    return std::fabs(length - 1.0f) < 2.0f * epsilon;
}

// The entity string

static const char *const s_filteredClassnames[] = {
    "misc_model",
    "misc_prefab",
    "dyn_brushmodel",
    "dyn_model",
    "dyn_pointconstraint",
    "dyn_distanceconstraint",
    "dyn_hingeconstraint",
    "dyn_lightconstraint",
    "reflection_probe",
    "info_corona",
    "info_null",
    "func_group",
};

// Entities the map compiler, the client or other loaders use; a light stays only with spawn
// flag 4.
bool CMod_IsFilteredEntity(const SpawnVar *spawnVar)
{
    const char *classname;
    SpawnVar_GetString(spawnVar, "classname", "", &classname);
    for (const char *filtered : s_filteredClassnames) {
        if (!I_stricmp(classname, filtered))
            return true;
    }
    // Only the first five letters are compared, so every class name that begins with "light" is
    // treated as a light.
    if (I_strnicmp(classname, "light", 5))
        return false;
    const char *spawnflags;
    SpawnVar_GetString(spawnVar, "spawnflags", "0", &spawnflags);
    // The flags are a bit set: "4" and "6" keep the light, while "3" or a missing key, read as
    // "0", filters it.
    return !(std::atoi(spawnflags) & 4);
}

// Copies the kept entities as raw slices of the source text instead of printing their keys again,
// so their spelling and order stay as they were. All three allocations come from the hunk and
// nothing here frees them.
MapEnts *CMod_LoadEntityString(const char *mapname, const char *text, int size)
{
    auto *ents = static_cast<MapEnts *>(Hunk_Alloc(sizeof(MapEnts), "CMod_LoadEntityString", TRACK_MAP_ENTS));
    const int nameLength = static_cast<int>(strlen(mapname));
    char *name = static_cast<char *>(Hunk_AllocAlign(nameLength + 1, 1, "CMod_LoadEntityString", TRACK_MAP_ENTS));
    std::memcpy(name, mapname, nameLength + 1);
    ents->name = name;
    // A map without entity text still gets its terminator.
    const int capacity = size > 0 ? size : 1;
    ents->entityString = static_cast<char *>(Hunk_Alloc(capacity, "CMod_LoadEntityString", TRACK_MAP_ENTS));

    int used = 0;
    {
        // The session must cover the whole parse loop, and the inner scope ends it before the text
        // is finished off.
        EntityParseSession session(mapname);
        G_SetEntityParsePoint(text);
        SpawnVar spawnVar;
        for (;;) {
            // Taken before the parse, so that the slice reaches from the end of the previous
            // entity to the end of this one, with the white space between them. A filtered
            // entity's slice is simply passed over.
            const char *start = G_GetEntityParsePoint();
            if (!G_ParseSpawnVars(&spawnVar))
                break;
            if (CMod_IsFilteredEntity(&spawnVar))
                continue;
            const int length = static_cast<int>(G_GetEntityParsePoint() - start);
            // Strictly less, because one byte must stay free for the terminator written after the
            // loop.
            ASSERT(used + length < capacity);
            std::memcpy(ents->entityString + used, start, length);
            used += length;
        }
    }
    ASSERT(used < capacity);
    ents->entityString[used++] = 0;
    // The count includes the terminating zero, so a map with no kept entities has 1 and not 0.
    ents->numEntityChars = used;
    return ents;
}

// Trace thread data

static int CM_TraceWorkerCount()
{
    // The dvar decides when it exists, else the system's own worker count. The result is held
    // between 0 and MAX_TRACE_WORKER_CONTEXTS.
    const dvar_t *workers = Dvar_FindByName("r_smp_worker_threads");
    const int count = workers ? Dvar_GetInt(workers) : Sys_GetWorkerCount();
    if (count < 0)
        return 0;
    return count < MAX_TRACE_WORKER_CONTEXTS ? count : MAX_TRACE_WORKER_CONTEXTS;
}

// Needs a loaded clip map, since the array sizes come from its partition and brush counts and the
// box is copied from its template. Each call allocates the arrays anew, which is why CM_LoadMap
// skips it for a map already loaded.
void CM_InitThreadData(int threadContext)
{
    ASSERT(static_cast<unsigned>(threadContext) < static_cast<unsigned>(THREAD_CONTEXT_TRACE_COUNT));
    ASSERT(cm.box_brush);
    TraceThreadInfo *info = &g_traceThreadInfo[threadContext];
    info->checkcount.global = 0;
    info->checkcount.partitions = static_cast<uint16_t *>(Hunk_AllocAlign(
        static_cast<int>(cm.partitionCount * sizeof(uint16_t)), 32, "CM_InitThreadData", TRACK_COLLISION_MISC));
    info->checkcount.brushes = static_cast<uint16_t *>(Hunk_AllocAlign(
        static_cast<int>(cm.info.numBrushes * sizeof(uint16_t)), 32, "CM_InitThreadData", TRACK_COLLISION_MISC));
    // Copies, not pointers to the template: each thread can then change its own box without
    // disturbing another thread's trace. The brush tree the model names is still the shared one in
    // cm.
    g_box_brush[threadContext] = *cm.box_brush;
    g_box_model[threadContext] = cm.box_model;
    info->box_brush = &g_box_brush[threadContext];
    info->box_model = &g_box_model[threadContext];
    g_geoms[threadContext] = nullptr;
    info->geoms = &g_geoms[threadContext];
}

// Main, render back end, the job workers, server and database; context 11 gets nothing.
void CM_InitAllThreadData()
{
    CM_InitThreadData(THREAD_CONTEXT_MAIN);
    CM_InitThreadData(THREAD_CONTEXT_BACKEND);
    // Worker contexts past this count are left without trace data.
    const int workers = CM_TraceWorkerCount();
    for (int worker = 0; worker < workers; ++worker)
        CM_InitThreadData(THREAD_CONTEXT_WORKER0 + worker);
    CM_InitThreadData(THREAD_CONTEXT_SERVER);
    CM_InitThreadData(THREAD_CONTEXT_DATABASE);
}

// Loading and unloading

static void CM_LoadMapFromBspFiles(const char *name)
{
    // The BSP step goes first because it zeroes cm, which would wipe anything the later steps had
    // put there.
    Com_ProfileMapLoad_BeginScope("Load bsp collision");
    CM_LoadMapFromBsp(name, true);
    Com_ProfileMapLoad_EndScope();
    Com_ProfileMapLoad_BeginScope("Load static model collision");
    CM_LoadStaticModels();
    Com_ProfileMapLoad_EndScope();
    Com_ProfileMapLoad_BeginScope("Load dynamic entities");
    DynEnt_LoadEntities();
    Com_ProfileMapLoad_EndScope();
}

void CM_LoadMap(const char *name, uint32_t *checksum)
{
    if (!name || !name[0])
        Com_Error(ERR_DROP, "\x15" "CM_LoadMap: NULL name");
    // The same map again (the client game's start beside a running server, a film, a
    // reconnect) keeps its trace data: allocating it anew each time held more hunk per start.
    const bool loaded = cm.isInUse && cm.name && !I_stricmp(name, cm.name) &&
                        g_traceThreadInfo[THREAD_CONTEXT_MAIN].checkcount.brushes;
    // The database fills cm itself, so the lookup brings the data in and the returned header only
    // confirms the address. The loose path below rebuilds cm only when another map is wanted or
    // none is in use.
    if (IsFastFileLoad()) {
        const XAssetHeader header = DB_FindXAssetHeader(ASSET_TYPE_CLIPMAP_PVS, name, true, -1);
        ASSERT(header.clipMap == &cm);
        // The record is the fast file's (or the default of a missing one): every trace walks it.
        // Its use flag is the file's word, not ours: a refused map must leave the unload free.
        cm.isInUse = 0;
        CM_ValidateClipMap();
    } else if (!cm.isInUse || I_stricmp(name, cm.name)) {
        CM_LoadMapFromBspFiles(name);
    }
    // The answer was worked out before the load, because the fast file branch clears the use flag
    // it depends on.
    if (!loaded)
        CM_InitAllThreadData();
    // Set last, so that a load which ends in an error leaves cm not in use.
    cm.isInUse = 1;
    *checksum = cm.checksum;
}

void CM_Shutdown()
{
    // The name outlives the wipe, but cm.isInUse is now 0, so CM_LoadMap does not take the kept
    // name for a loaded map.
    const char *name = cm.name;
    std::memset(&cm, 0, sizeof(cm));
    cm.name = name;
    // The trace data pointed into the map's hunk memory.
    std::memset(g_traceThreadInfo, 0, THREAD_CONTEXT_TRACE_COUNT * sizeof(TraceThreadInfo));
    std::memset(g_box_brush, 0, sizeof(g_box_brush));
    std::memset(g_box_model, 0, sizeof(g_box_model));
    std::memset(g_geoms, 0, sizeof(g_geoms));
    // The sectors held the map's static models, and the dynamic entities' worlds its dynents.
    std::memset(&cm_world, 0, sizeof(cm_world));
    DynEnt_ForgetCollWorlds();
    if (Com_SessionMode_IsZombiesGame())
        g_addonMapEnts = nullptr;
}

void CM_ResetQuiet()
{
}

void CM_Unload()
{
    CM_Shutdown();
    Com_ShutdownWorld();
}

void CM_ReleaseScriptData()
{
    // While the map is in use its entity text may still be read, so the pointers stay until the
    // flag is cleared.
    if (cm.isInUse)
        return;
    cm.mapEnts = nullptr;
    g_addonMapEnts = nullptr;
}

void CM_UnloadCheck()
{
    ASSERT(IsFastFileLoad());
    if (cm.isInUse)
        Sys_Error("Cannot unload collision while it is in use");
}

// The map's models keep their indices; the addon's own models follow them.
static void CM_MergeAddonModels(AddonMapEnts *addon)
{
    // The copy below overwrites the start of the addon's array, which must therefore hold at least
    // the map's models. With 10 map models and 14 addon models, entries 0 to 9 become the map's
    // and 10 to 13 remain the addon's.
    if (addon->numSubModels < cm.numSubModels) {
        Com_Error(ERR_DROP, "\x15" "CM_LoadAddonMapEnts: %s has %u brush models, fewer than the map's %u", addon->name,
                  addon->numSubModels, cm.numSubModels);
    }
    std::memcpy(addon->cmodels, cm.cmodels, cm.numSubModels * sizeof(CollisionModel));
    // From here cm points into the addon asset's memory, which has to stay loaded as long as cm is
    // used.
    cm.cmodels = addon->cmodels;
    cm.numSubModels = addon->numSubModels;
}

void CM_LoadAddonMapEnts(const char *name)
{
    // A name without a base map has no addon set, and one left from an earlier map is forgotten.
    if (!Com_GetBaseMapName(name, nullptr)) {
        g_addonMapEnts = nullptr;
        return;
    }
    char assetName[ADDON_MAP_ENTS_NAME_SIZE];
    I_snprintf(assetName, sizeof(assetName), Com_SessionMode_IsZombiesGame() ? "maps/mp/%s.mapents" : "maps/%s.mapents",
               name);
    if (!IsFastFileLoad())
        return;
    g_addonMapEnts = DB_FindXAssetHeader(ASSET_TYPE_ADDON_MAP_ENTS, assetName, false, -1).addonMapEnts;
    if (!g_addonMapEnts) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not load addon map ents from '%s'\n", assetName);
        return;
    }
    if (g_addonMapEnts->numSubModels)
        CM_MergeAddonModels(g_addonMapEnts);
}

// Rope counters

void CM_InitMapRopeCounts()
{
    int32_t ropes = 0;
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        if (cm.constraints[i].type == CONSTRAINT_ROPE)
            ++ropes;
    }
    // The first two counters both start at the number of rope constraints, the third at zero.
    g_ropeCounters[0] = ropes;
    g_ropeCounters[1] = ropes;
    g_ropeCounters[2] = 0;
}

void CM_ResetMapConstraints()
{
    // Only forgets the handles and zeroes the counters; nothing is destroyed here.
    for (uint32_t i = 0; i < cm.numConstraints; ++i)
        cm.constraints[i].handle = nullptr;
    for (int32_t &counter : g_ropeCounters)
        counter = 0;
}
