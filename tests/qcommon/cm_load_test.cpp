/*
 * Checks how collision maps are loaded, shared and refused, both from BSP images built in memory
 * and from records handed over as a fast file would leave them. The BSP tests write a room with
 * BspMapBuilder, load it through BspLoadScope and then read the global cm and the per-context
 * trace records. The fast-file tests register a ClipMap in a zone, which lands in cm itself, and
 * let CM_LoadMap or CM_ValidateClipMap judge it. The fault table starts from one valid small map,
 * breaks it in a single way per row and expects the matching error text. Since cm,
 * g_traceThreadInfo, g_ropeCounters and the useFastFile dvar are globals shared by these tests,
 * the tests shut the map down or put values back as they go.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "database/db_test_support.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_load.h"
#include "qcommon/cm_load_obj.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "universal/com_hunk.h"
#include "win32/win_threads.h"

namespace {

// Input for the entity filter, with one block per case. Of the plain lights, spawnflags 4 stays
// and spawnflags 1 goes, and so do the light_ classes with flags 0 or none. Mixed-case names are
// there to show that case does not matter: Func_Group is dropped even though it carries the 4. The
// lightning_rod shares the first five letters with light and must survive.
const char *const kEntities = "{\n\"classname\" \"worldspawn\"\n}\n"
                              "{\n\"classname\" \"light\"\n\"spawnflags\" \"4\"\n}\n"
                              "{\n\"classname\" \"light\"\n\"spawnflags\" \"1\"\n}\n"
                              "{\n\"classname\" \"LIGHT_spot\"\n\"spawnflags\" \"0\"\n}\n"
                              "{\n\"classname\" \"light_omni\"\n}\n"
                              "{\n\"classname\" \"Func_Group\"\n\"spawnflags\" \"4\"\n}\n"
                              "{\n\"classname\" \"misc_model\"\n\"model\" \"xmodel/crate\"\n}\n"
                              "{\n\"classname\" \"info_null\"\n}\n"
                              "{\n\"classname\" \"dyn_model\"\n}\n"
                              "{\n\"classname\" \"lightning_rod\"\n\"spawnflags\" \"5\"\n}\n"
                              "{\n\"classname\" \"script_origin\"\n}\n";

// The four blocks that survive, in their input order. A newline stands between blocks but not
// after the last one, so the text ends on a closing brace, unlike the input.
const char *const kFilteredEntities = "{\n\"classname\" \"worldspawn\"\n}"
                                      "\n{\n\"classname\" \"light\"\n\"spawnflags\" \"4\"\n}"
                                      "\n{\n\"classname\" \"lightning_rod\"\n\"spawnflags\" \"5\"\n}"
                                      "\n{\n\"classname\" \"script_origin\"\n}";

// Null keeps the entity text the builder comes with; any other pointer replaces it, so an empty
// string would give a map without entities.
std::vector<uint8_t> RoomImage(const char *entities = nullptr)
{
    BspMapBuilder map = BspMapBuilder::Room();
    if (entities)
        map.entities = entities;
    return map.Write();
}

// A context counts as set up when its record points at its own element of g_box_model. Comparing
// with that exact address also catches a record wired to another context's model.
bool HasTraceData(int context)
{
    return g_traceThreadInfo[context].box_model == &g_box_model[context];
}

} // namespace

TEST(CmLoad, EntityStringKeepsWhatTheGameSpawns)
{
    // The "misc_model" asks for a model file, which is missing: it places nothing.
    FilesTestFileSystem fs;
    // Loose files are enabled so that the misc_model lookup runs against a real but empty file
    // system and comes back with nothing.
    fs.Begin({.looseFiles = true});
    BspLoadScope scope;
    scope.LoadMap(RoomImage(kEntities));
    EXPECT_STREQ(kFilteredEntities, CM_EntityString());
    // The stored count includes the terminating zero, hence the one added to strlen.
    EXPECT_EQ(static_cast<int>(strlen(kFilteredEntities)) + 1, cm.mapEnts->numEntityChars);
    EXPECT_STREQ(BspLoadScope::kName, cm.mapEnts->name);
    EXPECT_EQ(0u, cm.numStaticModels);
}

TEST(CmLoad, EntityStringErrorsAndEmptyText)
{
    BspLoadScope scope;
    // The block is never closed, so the parser runs into the end of the text and raises an error
    // in the middle of the load.
    EXPECT_TRUE(EngineEnv_Raises([&] { scope.LoadMap(RoomImage("{ \"classname\" \"light\" ")); }));
    EXPECT_STREQ("\x15" "G_ParseSpawnVars: EOF without closing brace", com_errorMessage);
    // The error cut the load short and left the map and the BSP half set up. Both are cleaned by
    // hand so that the second load below starts from nothing.
    CM_Shutdown();
    Com_CleanupBsp();

    BspMapBuilder map = BspMapBuilder::Room();
    map.entities.clear();
    scope.LoadMap(map.Write());
    EXPECT_STREQ("", CM_EntityString());
    // An empty entity text still holds its terminating zero, so the count is 1 and not 0.
    EXPECT_EQ(1, cm.mapEnts->numEntityChars);
}

TEST(CmLoad, TheMapInUseIsNotLoadedAgain)
{
    BspLoadScope scope;
    EXPECT_TRUE(EngineEnv_Raises([] {
        uint32_t checksum;
        CM_LoadMap("", &checksum);
    }));
    // The literal is split because a hex escape takes in every hex digit that follows: written as
    // one string, the C of CM_LoadMap would be read as part of the escape.
    EXPECT_STREQ("\x15" "CM_LoadMap: NULL name", com_errorMessage);

    scope.LoadMap(RoomImage(), "maps/mp/mp_room.d3dbsp");
    EXPECT_EQ(1, cm.isInUse);
    // These two addresses are the evidence for reuse: a second load would build new arrays, and
    // the comparisons below would show it.
    const CollisionBrush *brushes = cm.info.brushes;
    const uint16_t *stamps = g_traceThreadInfo[THREAD_CONTEXT_SERVER].checkcount.brushes;
    // The BSP is taken away while the collision map stays in use, so a load that tried to read it
    // again could not succeed unnoticed.
    Com_UnloadBsp();

    // No BSP is loaded now: asking for the same map in any case must not read one.
    uint32_t checksum = 99;
    // The hunk mark is taken just before the call; an equal value afterwards shows that the
    // repeated request allocated nothing there.
    const int hunkUsed = Hunk_Used();
    // The name differs from the loaded one in case alone, so this passes only if the comparison
    // ignores case. The 99 put into checksum beforehand shows that the call writes it even when it
    // returns early.
    CM_LoadMap("MAPS/MP/MP_ROOM.D3DBSP", &checksum);
    EXPECT_EQ(0u, checksum) << "maps from the BSP carry no stored checksum";
    EXPECT_EQ(1, cm.isInUse);
    EXPECT_EQ(brushes, cm.info.brushes);
    // The same map keeps its trace data: each client-game start beside the server held more.
    EXPECT_EQ(stamps, g_traceThreadInfo[THREAD_CONTEXT_SERVER].checkcount.brushes);
    EXPECT_EQ(hunkUsed, Hunk_Used());

    // Another name reloads.
    scope.LoadImage(RoomImage(), "maps/mp/mp_other.d3dbsp");
    CM_LoadMap("maps/mp/mp_other.d3dbsp", &checksum);
    EXPECT_STREQ("maps/mp/mp_other.d3dbsp", cm.name);
    EXPECT_NE(brushes, cm.info.brushes);
}

TEST(CmLoad, ThreadDataOfEveryTraceContext)
{
    BspLoadScope scope;
    scope.LoadMap(RoomImage());
    // There are eight worker slots, WORKER0 to WORKER7, so a machine with more workers is capped
    // at 8.
    const int workers = Sys_GetWorkerCount() < 8 ? Sys_GetWorkerCount() : 8;
    for (int context = 0; context < THREAD_CONTEXT_TRACE_COUNT; ++context) {
        // Worker contexts have trace data only up to the running worker count: with 3 workers,
        // WORKER0 to WORKER2 are set up and WORKER3 to WORKER7 are not. Outside the worker range,
        // the title server is the one context expected to have none.
        const bool worker = context >= THREAD_CONTEXT_WORKER0 && context <= THREAD_CONTEXT_WORKER7;
        const bool expected = worker ? context - THREAD_CONTEXT_WORKER0 < workers
                                     : context != THREAD_CONTEXT_TITLE_SERVER;
        EXPECT_EQ(expected, HasTraceData(context)) << context;
    }
    const TraceThreadInfo &main = g_traceThreadInfo[THREAD_CONTEXT_MAIN];
    EXPECT_EQ(0, main.checkcount.global);
    // The low five bits of the address must be zero, which means the stamp array starts on a
    // 32-byte boundary.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(main.checkcount.brushes) & 31);
    EXPECT_EQ(0, std::memcmp(cm.box_brush, main.box_brush, sizeof(CollisionBrush)));
    // A value of -1 has all bits set, so the temporary box shares a bit with any non-zero contents
    // mask.
    EXPECT_EQ(-1, main.box_model->leaf.brushContents);
    EXPECT_EQ(&g_geoms[THREAD_CONTEXT_MAIN], main.geoms);
    // The record points at this context's slot in g_geoms, and the slot itself is still empty
    // after a load.
    EXPECT_EQ(nullptr, *main.geoms);

    // The main thread's slot holds its record: both temporary handles give its box model.
    EXPECT_EQ(main.box_model, CM_ClipHandleToModel(CLIPHANDLE_TEMP_BOX));
    EXPECT_EQ(main.box_model, CM_ClipHandleToModel(CLIPHANDLE_TEMP_COLLMAP));
    EXPECT_EQ(&cm.cmodels[1], CM_ClipHandleToModel(1));
    vec3_t mins;
    vec3_t maxs;
    CM_ModelBounds(1, mins, maxs);
    EXPECT_EQ(-17.0f, mins[0]);
    EXPECT_EQ(33.0f, maxs[2]);

    // Shutdown must undo the per-context wiring as well as the map, otherwise the trace records
    // would keep pointing at data that is gone.
    CM_Shutdown();
    EXPECT_EQ(0, cm.isInUse);
    EXPECT_EQ(nullptr, cm.info.brushes);
    EXPECT_STREQ(BspLoadScope::kName, cm.name) << "the name is kept";
    EXPECT_FALSE(HasTraceData(THREAD_CONTEXT_MAIN));
}

TEST(CmLoad, RopeCountersFollowTheMapConstraints)
{
    DynEntityConstraint constraints[3] = {};
    constraints[0].type = CONSTRAINT_ROPE;
    constraints[1].type = CONSTRAINT_HINGE;
    constraints[2].type = CONSTRAINT_ROPE;
    // Each handle is pointed at its own constraint merely to be non-null, so that the reset below
    // has something visible to clear.
    for (DynEntityConstraint &constraint : constraints)
        constraint.handle = &constraint;
    cm.numConstraints = 3;
    cm.constraints = constraints;
    CM_InitMapRopeCounts();
    // Two of the three constraints are ropes and the hinge does not count, so the first two
    // counters become 2 while the third stays 0.
    EXPECT_EQ(2, g_ropeCounters[0]);
    EXPECT_EQ(2, g_ropeCounters[1]);
    EXPECT_EQ(0, g_ropeCounters[2]);
    CM_ResetMapConstraints();
    for (const DynEntityConstraint &constraint : constraints)
        EXPECT_EQ(nullptr, constraint.handle);
    // The bitwise or is 0 only when each of the three counters is 0.
    EXPECT_EQ(0, g_ropeCounters[0] | g_ropeCounters[1] | g_ropeCounters[2]);
    // cm still points at the local constraints array, so the map is shut down before that array
    // goes out of scope.
    CM_Shutdown();
}

namespace {

class CmAddonMapEnts : public DatabaseTest {};
class CmFastFileMap : public DatabaseTest {
protected:
    // Loads the record through the fast-file road as the collision map of the level it names:
    // the drop text, empty when it loaded. A refused map leaves the unload free.
    static std::string LoadFastFileMap(ClipMap *record)
    {
        // The current setting is remembered and put back before returning, so a test that uses
        // this helper does not switch later tests to fast files.
        const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
        const bool fastFiles = Dvar_GetBool(useFastFile);
        Dvar_SetBool(useFastFile, true);
        // The zone takes the name of the map, and g_zoneIndex makes it the one that the Add below
        // registers into.
        SetZone(1, record->name, 0x8);
        g_zoneIndex = 1;
        // The registry hands back cm itself for this asset type, so from here on the checks work
        // on the global map and not on the caller's record. The arrays the record points to still
        // belong to the caller.
        EXPECT_EQ(&cm, Add(ASSET_TYPE_CLIPMAP_PVS, record).clipMap);
        uint32_t checksum = 0;
        EnginePrintCapture prints;
        const bool raised = EngineEnv_Raises([&] { CM_LoadMap(record->name, &checksum); });
        if (raised) {
            // A refused map must not count as in use. CM_UnloadCheck then has to return without
            // raising, and it runs while useFastFile is still on, since it belongs to that
            // setting.
            EXPECT_EQ(0, cm.isInUse);
            CM_UnloadCheck();
        }
        Hunk_ClearTempMemoryHigh(); // as the error cleanup does
        Dvar_SetBool(useFastFile, fastFiles);
        // The text is copied into the returned string, so a later error that overwrites
        // com_errorMessage does not change the result.
        return raised ? com_errorMessage : "";
    }
};

} // namespace

TEST_F(CmAddonMapEnts, AddonBrushModelsFollowTheMapsOwn)
{
    BspLoadScope scope;
    scope.LoadMap(RoomImage());
    // Taken by value, because cm.cmodels is replaced later in this test and the entry is compared
    // with its new place.
    const CollisionModel crate = cm.cmodels[1];

    AddonMapEnts notAddon = {};
    // The pointer starts out non-null so that clearing it can be told apart from never touching
    // it.
    g_addonMapEnts = &notAddon;
    CM_LoadAddonMapEnts("mp_room");
    EXPECT_EQ(nullptr, g_addonMapEnts) << "a map name without the addon prefixes clears the set";

    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    Dvar_SetBool(useFastFile, true);
    {
        EnginePrintCapture prints;
        // The name has an addon prefix, but no such asset is registered yet, so the call must warn
        // and leave the set empty instead of raising an error.
        CM_LoadAddonMapEnts("so_alpha_mp_room");
        EXPECT_EQ(nullptr, g_addonMapEnts);
        EXPECT_TRUE(prints.Saw("WARNING: Could not load addon map ents from 'maps/so_alpha_mp_room.mapents'"));
    }

    // The registry keeps its own copy of the record; the models stay ours.
    static CollisionModel addonModels[3];
    // The array is static because cm and the registry can go on pointing at it after the test body
    // ends. It is cleared here since static storage would keep the values of an earlier run in the
    // same process.
    std::memset(addonModels, 0, sizeof(addonModels));
    // The radius marks slot 2, the one slot that the addon itself supplies, so it can be
    // recognised after the merge.
    addonModels[2].radius = 5.0f;
    SetZone(1, "so_alpha_mp_room", 0x8);
    g_zoneIndex = 1;
    AddonMapEnts record = {};
    record.name = "maps/so_alpha_mp_room.mapents";
    record.cmodels = addonModels;
    AddonMapEnts *addon = Add(ASSET_TYPE_ADDON_MAP_ENTS, &record).addonMapEnts;
    CollisionModel *models = cm.cmodels;
    CM_LoadAddonMapEnts("so_alpha_mp_room");
    EXPECT_EQ(addon, g_addonMapEnts);
    EXPECT_EQ(models, cm.cmodels) << "an addon set without brush models changes nothing";

    // The count is changed on the registry's copy, because a change to the local record would no
    // longer be seen.
    addon->numSubModels = 3;
    CM_LoadAddonMapEnts("so_alpha_mp_room");
    // The addon's array takes the place of the map's own: the crate is copied into slot 1, slot 2
    // keeps its radius of 5, and the count of 3 covers both sets together.
    EXPECT_EQ(addonModels, cm.cmodels);
    EXPECT_EQ(3u, cm.numSubModels);
    EXPECT_EQ(0, std::memcmp(&crate, &cm.cmodels[1], sizeof(crate))) << "the map's own models keep their indices";
    EXPECT_EQ(5.0f, cm.cmodels[2].radius);

    Dvar_SetBool(useFastFile, false);
    g_addonMapEnts = nullptr;
    EXPECT_EQ(0, g_assertCount);
}

// A level fast file's collision map without a node tree (or none, so the default) would reach
// the first trace; it is refused as the loose road refuses a map without nodes.
TEST_F(CmFastFileMap, ACollisionMapWithoutNodesIsRefused)
{
    ClipMap record = {};
    record.name = "mp_bare";
    // The record also lacks models, entity text and a box brush, each of which has its own error,
    // so this text shows that the nodes are checked before those.
    EXPECT_EQ("\x15" "Map has no nodes", LoadFastFileMap(&record));
    CM_Shutdown();
    EXPECT_EQ(0, g_assertCount);
}

namespace {

// A small clip map as a fast file leaves it: one node over two leafs, one brush with one
// non-axial side, a brush tree with a crossing node, one mesh triangle under a two-tree AABB
// tree, and a brush model.
struct SmallClipMap {
    // Plane 0 faces along x and plane 1 along y, both through the origin. Their normals have
    // length 1, as the plane check demands.
    CollisionPlane planes[2] = {{{1.0f, 0.0f, 0.0f}, 0.0f, 0, 0, {}}, {{0.0f, 1.0f, 0.0f}, 0.0f, 1, 0, {}}};
    CollisionMaterial materials[1] = {{"solid", 0, 1}};
    CollisionBrushSide sides[1] = {{&planes[1], 1, 0}};
    vec3_t brushVerts[2] = {{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
    CollisionBrush brushes[1] = {};
    CollisionBrush boxBrush = {};
    uint16_t leafBrushes[1] = {0};
    uint16_t nodeBrushes[1] = {0};
    LeafBrushNode brushNodes[4] = {};
    // A negative child c stands for leaf -1 - c, so -1 is leaf 0 and -2 is leaf 1. Zero and above
    // are node indices.
    CollisionNode nodes[1] = {{&planes[0], {-1, -2}}};
    CollisionLeaf leafs[2] = {};
    vec3_t verts[3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    uint16_t tris[1][3] = {{0, 1, 2}};
    uint8_t edgeWalkable[4] = {};
    uint16_t uinds[3] = {0, 1, 2};
    CollisionPartition partitions[1] = {{1, 0, 3, 0}};
    CollisionAabbTree trees[2] = {};
    CollisionModel models[2] = {};
    char entityText[32] = "{\n\"classname\" \"worldspawn\"\n}\n";
    // Members are initialised in the order they are declared, so entityText must stay above this
    // line for strlen to read it. The text is 29 characters long, giving a count of 30 that fits
    // the array of 32.
    MapEnts ents = {"mp_small", entityText, static_cast<int32_t>(std::strlen(entityText)) + 1, {}};
    ClipMap record = {};

    SmallClipMap()
    {
        brushes[0] = {{-1.0f, -1.0f, -1.0f}, 1, {1.0f, 1.0f, 1.0f}, 1, &sides[0], {}, {}, 2, brushVerts, 0};
        // Node 1 splits x at 0; node 2 holds the brushes crossing it, node 3 both sides' brushes.
        brushNodes[1].axis = 0;
        // The sign of leafBrushCount tells the kind of node: positive is a leaf with that many
        // brushes, 0 an inner node, and -1 an inner node whose crossing brushes sit in the node
        // right after it.
        brushNodes[1].leafBrushCount = -1;
        brushNodes[1].contents = 1;
        // Child offsets are relative to the node that holds them: 1 + 2 sends both sides to node
        // 3, stepping over the crossing node 2.
        brushNodes[1].data.children = {0.0f, 0.0f, {2, 2}};
        for (int i = 2; i < 4; ++i) {
            brushNodes[i].leafBrushCount = 1;
            brushNodes[i].contents = 1;
            brushNodes[i].data.leaf.brushes = nodeBrushes;
        }
        for (CollisionLeaf &leaf : leafs) {
            for (int axis = 0; axis < 3; ++axis) {
                leaf.mins[axis] = -8.0f;
                leaf.maxs[axis] = 8.0f;
            }
        }
        // Leaf 0 refers to AABB tree 0 and brush tree 1. Leaf 1 keeps its zeros, which makes it a
        // valid empty leaf with neither.
        leafs[0].collAabbCount = 1;
        leafs[0].leafBrushNode = 1;
        // childCount decides how u is read: tree 0 has one child and uses firstChildIndex, while
        // tree 1 has none and uses partitionIndex.
        trees[0].childCount = 1;
        trees[0].u.firstChildIndex = 1;
        trees[1].u.partitionIndex = 0;
        for (CollisionAabbTree &tree : trees) {
            for (int axis = 0; axis < 3; ++axis)
                tree.halfSize[axis] = 1.0f;
        }
        for (CollisionModel &model : models) {
            for (int axis = 0; axis < 3; ++axis) {
                model.mins[axis] = -8.0f;
                model.maxs[axis] = 8.0f;
            }
        }
        // The range 1 + 1 ends exactly at the tree count of 2, the last range that is still
        // accepted. The brush tree is entered at node 3, directly at a leaf node.
        models[1].leaf.firstCollAabbIndex = 1;
        models[1].leaf.collAabbCount = 1;
        models[1].leaf.leafBrushNode = 3;

        record.name = "mp_small";
        ClipMapInfo &info = record.info;
        info.planeCount = 2;
        info.planes = planes;
        info.numMaterials = 1;
        info.materials = materials;
        info.numBrushSides = 1;
        info.brushsides = sides;
        info.leafbrushNodesCount = 4;
        info.leafbrushNodes = brushNodes;
        info.numLeafBrushes = 1;
        info.leafbrushes = leafBrushes;
        info.numBrushVerts = 2;
        info.brushVerts = brushVerts;
        info.nuinds = 3;
        info.uinds = uinds;
        info.numBrushes = 1;
        info.brushes = brushes;
        record.numNodes = 1;
        record.nodes = nodes;
        record.numLeafs = 2;
        record.leafs = leafs;
        record.vertCount = 3;
        record.verts = verts;
        record.triCount = 1;
        record.triIndices = tris;
        record.triEdgeIsWalkable = edgeWalkable;
        record.partitionCount = 1;
        record.partitions = partitions;
        record.aabbTreeCount = 2;
        record.aabbTrees = trees;
        record.numSubModels = 2;
        record.cmodels = models;
        record.box_brush = &boxBrush;
        // The box model must carry contents of -1 for brushes and 0 for terrain; the fault row
        // that sets terrain to 1 is refused for it.
        record.box_model.leaf.brushContents = -1;
        record.mapEnts = &ents;
    }
};

// One row of the fault table. A plain function pointer is enough because the lambdas capture
// nothing, and message leaves out the leading control byte, which the test adds.
struct ClipMapFault {
    const char *what;
    void (*corrupt)(SmallClipMap &map);
    const char *message;
};

// A brush tree one node deeper than the traces' walks may go: inner nodes each leading to the next.
std::vector<LeafBrushNode> g_deepBrushTree;

void UseDeepBrushTree(SmallClipMap &map)
{
    // With a limit of 1024 this makes 1026 entries: the unused entry 0, inner nodes 1 to 1024 and
    // a leaf at 1025. Leaf 0 of the map enters at node 1, so the walk passes 1025 nodes, one more
    // than allowed.
    g_deepBrushTree.assign(CM_MAX_TREE_DEPTH + 2, LeafBrushNode{});
    for (size_t i = 1; i + 1 < g_deepBrushTree.size(); ++i)
        g_deepBrushTree[i].data.children = {0.0f, 0.0f, {1, 1}};
    g_deepBrushTree.back().leafBrushCount = 1;
    g_deepBrushTree.back().data.leaf.brushes = map.nodeBrushes;
    map.record.info.leafbrushNodes = g_deepBrushTree.data();
    map.record.info.leafbrushNodesCount = static_cast<uint32_t>(g_deepBrushTree.size());
    // The brush model would otherwise enter at node 3, partway down the new chain. Without a tree
    // here, the chain is reached from leaf 0 alone.
    map.models[1].leaf.leafBrushNode = 0;
}

// NaN and infinity are tested apart, because a NaN fails every ordered comparison while an
// infinity can pass a one-sided range test.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Each row breaks one thing in a fresh valid map, and its text names the bad value with the limit
// it broke. A child of -3 is leaf 2 where only leafs 0 and 1 exist. Ranges are printed as first +
// count, so 0 + 3 (count 2) runs one past the end. A new loader check needs a row here, with a
// name that stays unique once spaces and punctuation are removed.
const ClipMapFault kClipMapFaults[] = {
    {"child node", [](SmallClipMap &m) { m.nodes[0].children[0] = 5; }, "CMod_LoadNodes: bad child node 5 (count 1)"},
    {"child leaf", [](SmallClipMap &m) { m.nodes[0].children[1] = -3; }, "CMod_LoadNodes: bad child leaf 2 (count 2)"},
    {"node loop", [](SmallClipMap &m) { m.nodes[0].children[0] = 0; }, "CMod_LoadNodes: node 0 is reached twice"},
    {"node plane", [](SmallClipMap &m) { m.nodes[0].plane = m.planes + 2; },
     "CMod_LoadNodes: bad plane index 2 (count 2)"},
    {"side plane inside a plane",
     [](SmallClipMap &m) {
         // The address lies inside the plane array but 4 bytes into an element, so a plain range
         // check would accept it. Such a pointer has no index, which the message shows as -1.
         m.sides[0].plane = reinterpret_cast<CollisionPlane *>(reinterpret_cast<char *>(&m.planes[0]) + 4);
     },
     "CMod_LoadBrushes: bad plane index -1 (count 2)"},
    {"brush side count", [](SmallClipMap &m) { m.brushes[0].numsides = 2; },
     "CMod_LoadBrushes: bad brush sides 0 + 2 (count 1)"},
    {"brush vertex count", [](SmallClipMap &m) { m.brushes[0].numverts = 3; },
     "CMod_LoadBrushes: bad brush verts 0 + 3 (count 2)"},
    {"box brush sides", [](SmallClipMap &m) { m.boxBrush.numsides = 1; },
     "CMod_LoadBrushes: bad brush sides -1 + 1 (count 1)"},
    {"no box brush", [](SmallClipMap &m) { m.record.box_brush = nullptr; }, "CM_LoadMap: map has no box brush"},
    {"no entity text", [](SmallClipMap &m) { m.record.mapEnts = nullptr; }, "CM_LoadMap: map has no entity text"},
    {"box model contents", [](SmallClipMap &m) { m.record.box_model.leaf.terrainContents = 1; },
     "CM_LoadMap: bad box model contents -1, 1"},
    {"box model AABB range", [](SmallClipMap &m) { m.record.box_model.leaf.collAabbCount = 3; },
     "CMod_LoadSubmodels: bad collision AABB trees 0 + 3 (count 2)"},
    {"array missing", [](SmallClipMap &m) { m.record.info.brushsides = nullptr; },
     "CM_LoadMap: no brush sides for count 1"},
    {"leaf-brush entry", [](SmallClipMap &m) { m.leafBrushes[0] = 1; },
     "CMod_LoadLeafBrushes: bad brush index 1 (count 1)"},
    {"brush tree entry", [](SmallClipMap &m) { m.nodeBrushes[0] = 7; },
     "CMod_LoadLeafBrushes: bad brush index 7 (count 1)"},
    {"leaf brush tree", [](SmallClipMap &m) { m.leafs[0].leafBrushNode = 4; },
     "CMod_LoadLeafs: bad leaf brush node 4 (count 4)"},
    {"brush tree child in place", [](SmallClipMap &m) { m.brushNodes[1].data.children.childOffset[0] = 0; },
     "CMod_LoadLeafs: leaf brush node 1 leads back to 1"},
    {"brush tree child past the end", [](SmallClipMap &m) { m.brushNodes[1].data.children.childOffset[1] = 9; },
     "CMod_LoadLeafs: bad leaf brush node 10 (count 4)"},
    {"crossing node past the end", [](SmallClipMap &m) { m.record.info.leafbrushNodesCount = 2; },
     "CMod_LoadLeafs: bad leaf brush node 3 (count 2)"},
    {"brush contents without a tree", [](SmallClipMap &m) { m.leafs[1].brushContents = 1; },
     "CMod_LoadLeafs: a leaf with brush contents has no brush tree"},
    {"brush tree axis", [](SmallClipMap &m) { m.brushNodes[1].axis = 3; },
     "CMod_LoadLeafs: bad leaf brush node axis 3 (count 3)"},
    {"brush tree split", [](SmallClipMap &m) { m.brushNodes[1].data.children.dist = kNaN; },
     "CMod_LoadLeafs: leaf brush node 1 is not finite"},
    {"brush tree leaf without brushes", [](SmallClipMap &m) { m.brushNodes[2].data.leaf.brushes = nullptr; },
     "CMod_LoadLeafs: leaf brush node 2 has no brushes"},
    {"brush tree too deep", UseDeepBrushTree, "CMod_LoadLeafs: a brush tree is deeper than 1024"},
    {"leaf AABB range", [](SmallClipMap &m) { m.leafs[0].collAabbCount = 3; },
     "CMod_LoadLeafs: bad collision AABB trees 0 + 3 (count 2)"},
    {"leaf bounds", [](SmallClipMap &m) { m.leafs[1].mins[2] = -kInfinity; }, "CMod_LoadLeafs: leaf 1 is not finite"},
    {"model AABB range", [](SmallClipMap &m) { m.models[1].leaf.firstCollAabbIndex = 2; },
     "CMod_LoadSubmodels: bad collision AABB trees 2 + 1 (count 2)"},
    {"model brush tree", [](SmallClipMap &m) { m.models[1].leaf.leafBrushNode = 9; },
     "CMod_LoadLeafs: bad leaf brush node 9 (count 4)"},
    {"model bounds", [](SmallClipMap &m) { m.models[1].maxs[0] = kNaN; }, "CMod_LoadSubmodels: model 1 is not finite"},
    {"model leaf bounds", [](SmallClipMap &m) { m.models[1].leaf.mins[1] = kNaN; },
     "CMod_LoadSubmodels: model 1 is not finite"},
    {"no models", [](SmallClipMap &m) { m.record.numSubModels = 0; },
     "Map with no brush models (should at least have the world model)"},
    {"AABB children", [](SmallClipMap &m) { m.trees[0].u.firstChildIndex = 2; },
     "CMod_LoadCollisionAabbTrees: bad children 2 + 1 (count 2)"},
    {"AABB loop", [](SmallClipMap &m) { m.trees[0].u.firstChildIndex = 0; },
     "CMod_LoadCollisionAabbTrees: tree 0 lies in a loop"},
    {"AABB material", [](SmallClipMap &m) { m.trees[1].materialIndex = 1; },
     "CMod_LoadCollisionAabbTrees: bad material index 1 (count 1)"},
    {"AABB partition", [](SmallClipMap &m) { m.trees[1].u.partitionIndex = 1; },
     "CMod_LoadCollisionAabbTrees: bad partition index 1 (count 1)"},
    {"partition triangles", [](SmallClipMap &m) { m.partitions[0].triCount = 2; },
     "CMod_LoadCollisionPartitions: bad triangles 0 + 2 (count 1)"},
    {"partition indices", [](SmallClipMap &m) { m.partitions[0].uindCount = 4; },
     "CMod_LoadCollisionPartitions: bad partition indices 0 + 4 (count 3)"},
    {"partition index entry", [](SmallClipMap &m) { m.uinds[2] = 3; },
     "CMod_LoadPartitionIndices: bad vertex index 3 (count 3)"},
    {"triangle vertex", [](SmallClipMap &m) { m.tris[0][1] = 3; },
     "CMod_LoadCollisionTriangles: bad vertex index 3 (count 3)"},
    {"mesh vertex", [](SmallClipMap &m) { m.verts[1][2] = kInfinity; },
     "CMod_LoadCollisionVerts: vertex 1 is not finite"},
    {"NaN plane", [](SmallClipMap &m) { m.planes[1].dist = kNaN; }, "CMod_LoadPlanes: plane 1 is not finite"},
    {"plane not of unit length", [](SmallClipMap &m) { m.planes[0].normal[0] = 2.0f; },
     "CMod_LoadPlanes: plane 0 is not of unit length"},
    {"brush bounds", [](SmallClipMap &m) { m.brushes[0].maxs[1] = kNaN; }, "CMod_LoadBrushes: brush 0 is not finite"},
};

// Deriving from CmFastFileMap gives the parameterised tests its protected LoadFastFileMap along
// with the database set-up.
class CmFastFileMapFault : public CmFastFileMap, public ::testing::WithParamInterface<ClipMapFault> {};

} // namespace

// The baseline for the fault table: if the unbroken map were refused, a row could fail for a
// reason other than its own fault. The validator is called directly here, without the rest of
// CM_LoadMap.
TEST_F(CmFastFileMap, ASmallCollisionMapPassesTheChecks)
{
    SetZone(1, "mp_small", 0x8);
    g_zoneIndex = 1;
    SmallClipMap map;
    ASSERT_EQ(&cm, Add(ASSET_TYPE_CLIPMAP_PVS, &map.record).clipMap);
    EXPECT_FALSE(EngineEnv_Raises([] { CM_ValidateClipMap(); })) << com_errorMessage;
    CM_Shutdown();
    EXPECT_EQ(0, g_assertCount);
}

// Each fault would send a trace out of its arrays, around a loop or past its stack; the map is
// refused with the loose road's text for it, and the file's use flag does not stay behind.
TEST_P(CmFastFileMapFault, IsRefusedWithTheLoaderText)
{
    SmallClipMap map;
    // The flag is set as if the file had been saved in use, so the helper's check that cm.isInUse
    // is 0 proves that refusal clears it.
    map.record.isInUse = 1;
    GetParam().corrupt(map);
    EXPECT_EQ(std::string("\x15") + GetParam().message, LoadFastFileMap(&map.record));
    CM_Shutdown();
    // Emptied only after the shutdown, because until then cm can still point into this vector.
    g_deepBrushTree.clear();
    EXPECT_EQ(0, g_assertCount);
}

INSTANTIATE_TEST_SUITE_P(Rows, CmFastFileMapFault, ::testing::ValuesIn(kClipMapFaults),
                         [](const ::testing::TestParamInfo<ClipMapFault> &info) {
                             // GoogleTest does not accept spaces in a parameter name, so only
                             // letters and digits are kept: "no box brush" becomes "noboxbrush".
                             std::string name;
                             for (const char *c = info.param.what; *c; ++c) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             }
                             return name;
                         });

TEST(CmLoad, UnloadChecksPassWhenNothingIsInUse)
{
    BspLoadScope scope;
    scope.LoadMap(RoomImage());
    EXPECT_EQ(1, comWorld.isInUse);
    CM_Unload();
    EXPECT_EQ(0, cm.isInUse);
    EXPECT_EQ(0, comWorld.isInUse);
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    // The checks run with fast files switched on and nothing in use. They return no result, so
    // passing means that neither raises an error; the dvar is switched off again afterwards for
    // later tests.
    Dvar_SetBool(useFastFile, true);
    CM_UnloadCheck();
    Com_UnloadWorldCheck();
    Dvar_SetBool(useFastFile, false);
}
