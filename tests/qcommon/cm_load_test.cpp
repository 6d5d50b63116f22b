#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/db_test_support.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_load.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "universal/com_hunk.h"
#include "win32/win_threads.h"

namespace {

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

const char *const kFilteredEntities = "{\n\"classname\" \"worldspawn\"\n}"
                                      "\n{\n\"classname\" \"light\"\n\"spawnflags\" \"4\"\n}"
                                      "\n{\n\"classname\" \"lightning_rod\"\n\"spawnflags\" \"5\"\n}"
                                      "\n{\n\"classname\" \"script_origin\"\n}";

std::vector<uint8_t> RoomImage(const char *entities = nullptr)
{
    BspMapBuilder map = BspMapBuilder::Room();
    if (entities)
        map.entities = entities;
    return map.Write();
}

bool HasTraceData(int context)
{
    return g_traceThreadInfo[context].box_model == &g_box_model[context];
}

} // namespace

TEST(CmLoad, EntityStringKeepsWhatTheGameSpawns)
{
    // The "misc_model" asks for a model file, which is missing: it places nothing.
    FilesTestFileSystem fs;
    fs.Begin({.looseFiles = true});
    BspLoadScope scope;
    scope.LoadMap(RoomImage(kEntities));
    EXPECT_STREQ(kFilteredEntities, CM_EntityString());
    EXPECT_EQ(static_cast<int>(strlen(kFilteredEntities)) + 1, cm.mapEnts->numEntityChars);
    EXPECT_STREQ(BspLoadScope::kName, cm.mapEnts->name);
    EXPECT_EQ(0u, cm.numStaticModels);
}

TEST(CmLoad, EntityStringErrorsAndEmptyText)
{
    BspLoadScope scope;
    EXPECT_TRUE(EngineEnv_Raises([&] { scope.LoadMap(RoomImage("{ \"classname\" \"light\" ")); }));
    EXPECT_STREQ("\x15" "G_ParseSpawnVars: EOF without closing brace", com_errorMessage);
    CM_Shutdown();
    Com_CleanupBsp();

    BspMapBuilder map = BspMapBuilder::Room();
    map.entities.clear();
    scope.LoadMap(map.Write());
    EXPECT_STREQ("", CM_EntityString());
    EXPECT_EQ(1, cm.mapEnts->numEntityChars);
}

TEST(CmLoad, TheMapInUseIsNotLoadedAgain)
{
    BspLoadScope scope;
    EXPECT_TRUE(EngineEnv_Raises([] {
        uint32_t checksum;
        CM_LoadMap("", &checksum);
    }));
    EXPECT_STREQ("\x15" "CM_LoadMap: NULL name", com_errorMessage);

    scope.LoadMap(RoomImage(), "maps/mp/mp_room.d3dbsp");
    EXPECT_EQ(1, cm.isInUse);
    const CollisionBrush *brushes = cm.info.brushes;
    const uint16_t *stamps = g_traceThreadInfo[THREAD_CONTEXT_SERVER].checkcount.brushes;
    Com_UnloadBsp();

    // No BSP is loaded now: asking for the same map in any case must not read one.
    uint32_t checksum = 99;
    const int hunkUsed = Hunk_Used();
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
    const int workers = Sys_GetWorkerCount() < 8 ? Sys_GetWorkerCount() : 8;
    for (int context = 0; context < THREAD_CONTEXT_TRACE_COUNT; ++context) {
        const bool worker = context >= THREAD_CONTEXT_WORKER0 && context <= THREAD_CONTEXT_WORKER7;
        const bool expected = worker ? context - THREAD_CONTEXT_WORKER0 < workers
                                     : context != THREAD_CONTEXT_TITLE_SERVER;
        EXPECT_EQ(expected, HasTraceData(context)) << context;
    }
    const TraceThreadInfo &main = g_traceThreadInfo[THREAD_CONTEXT_MAIN];
    EXPECT_EQ(0, main.checkcount.global);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(main.checkcount.brushes) & 31);
    EXPECT_EQ(0, std::memcmp(cm.box_brush, main.box_brush, sizeof(CollisionBrush)));
    EXPECT_EQ(-1, main.box_model->leaf.brushContents);
    EXPECT_EQ(&g_geoms[THREAD_CONTEXT_MAIN], main.geoms);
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
    for (DynEntityConstraint &constraint : constraints)
        constraint.handle = &constraint;
    cm.numConstraints = 3;
    cm.constraints = constraints;
    CM_InitMapRopeCounts();
    EXPECT_EQ(2, g_ropeCounters[0]);
    EXPECT_EQ(2, g_ropeCounters[1]);
    EXPECT_EQ(0, g_ropeCounters[2]);
    CM_ResetMapConstraints();
    for (const DynEntityConstraint &constraint : constraints)
        EXPECT_EQ(nullptr, constraint.handle);
    EXPECT_EQ(0, g_ropeCounters[0] | g_ropeCounters[1] | g_ropeCounters[2]);
    CM_Shutdown();
}

namespace {

class CmAddonMapEnts : public DatabaseTest {};
class CmFastFileMap : public DatabaseTest {};

} // namespace

TEST_F(CmAddonMapEnts, AddonBrushModelsFollowTheMapsOwn)
{
    BspLoadScope scope;
    scope.LoadMap(RoomImage());
    const CollisionModel crate = cm.cmodels[1];

    AddonMapEnts notAddon = {};
    g_addonMapEnts = &notAddon;
    CM_LoadAddonMapEnts("mp_room");
    EXPECT_EQ(nullptr, g_addonMapEnts) << "a map name without the addon prefixes clears the set";

    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    Dvar_SetBool(useFastFile, true);
    {
        EnginePrintCapture prints;
        CM_LoadAddonMapEnts("so_alpha_mp_room");
        EXPECT_EQ(nullptr, g_addonMapEnts);
        EXPECT_TRUE(prints.Saw("WARNING: Could not load addon map ents from 'maps/so_alpha_mp_room.mapents'"));
    }

    // The registry keeps its own copy of the record; the models stay ours.
    static CollisionModel addonModels[3];
    std::memset(addonModels, 0, sizeof(addonModels));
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

    addon->numSubModels = 3;
    CM_LoadAddonMapEnts("so_alpha_mp_room");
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
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    Dvar_SetBool(useFastFile, true);
    SetZone(1, "mp_bare", 0x8);
    g_zoneIndex = 1;
    ClipMap record = {};
    record.name = "mp_bare";
    ASSERT_EQ(&cm, Add(ASSET_TYPE_CLIPMAP_PVS, &record).clipMap);
    uint32_t checksum = 0;
    EnginePrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([&] { CM_LoadMap("mp_bare", &checksum); }));
    EXPECT_STREQ("\x15" "Map has no nodes", com_errorMessage);
    EXPECT_EQ(0, cm.isInUse);
    Dvar_SetBool(useFastFile, false);
    CM_Shutdown();
    EXPECT_EQ(0, g_assertCount);
}

TEST(CmLoad, UnloadChecksPassWhenNothingIsInUse)
{
    BspLoadScope scope;
    scope.LoadMap(RoomImage());
    EXPECT_EQ(1, comWorld.isInUse);
    CM_Unload();
    EXPECT_EQ(0, cm.isInUse);
    EXPECT_EQ(0, comWorld.isInUse);
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    Dvar_SetBool(useFastFile, true);
    CM_UnloadCheck();
    Com_UnloadWorldCheck();
    Dvar_SetBool(useFastFile, false);
}
