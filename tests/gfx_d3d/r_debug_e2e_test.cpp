// End to end on the sample map's server with the vehicle and physics debug displays on: the level
// script spawns a car and lays a vehicle track along three path nodes; the track's edge quads go
// to the renderer's global debug polygon set, which the dedicated server gives no room, so every
// one is dropped while the server runs its frames, and no cinematic is playing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "game/g_local.h"
#include "game/g_vehicle_path_links.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_debug.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/entity_text.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_level_script.h"
#include "support/vehicle_test_model.h"
#include "xanim/xanim.h"

namespace {

constexpr char kLevelScript[] = "maps/mp/mp_room";
constexpr char kCar[] = "e2e_car";
constexpr float kCarAt[3] = {-80.0f, -90.0f, 4.0f};

// Three chained path nodes across the room's floor at 10 mph.
std::string TrackNodes()
{
    EntityText t;
    const char *names[3] = {"t0", "t1", "t2"};
    const char *origins[3] = {"-150 100 16", "0 100 16", "150 100 16"};
    for (int i = 0; i < 3; ++i) {
        t.Entity("info_vehicle_node").Key("targetname", names[i]).Key("origin", origins[i]).Key("speed", "10")
            .Key("lookahead", "1");
        if (i < 2)
            t.Key("target", names[i + 1]);
    }
    return t.Text();
}

// main(): the car as the vehicle tests spawn it; createtrack(getvehiclenode("t0", "targetname"));
GameScriptFile LevelScript()
{
    GscObjWriter w(std::string(kLevelScript) + ".gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    VehicleLevelScript_SpawnCar(w, kCar, kCarAt);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushCallMarker);
    w.PushString("targetname");
    w.PushString("t0");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "getvehiclenode", "", 2);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "createtrack", "", 1);
    a.Op(OP_Pop);
    a.Op(OP_End);
    return {std::string(kLevelScript) + ".gsc", w.Build()};
}

void TurnOn(const char *name, const char *value)
{
    if (Dvar_FindVar(name))
        Dvar_SetFromStringByName(name, value);
}

TEST(DebugDrawingEndToEnd, TheServersVehicleTrackOffersItsQuadsToTheGlobalSetWhichDropsThem)
{
    InChild([] {
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        std::optional<VehicleTestModel> model;
        int offeredBefore = 0, storedBefore = 0;
        StartServerWithMapAndFiles(fs, SampleMap_Build(TrackNodes()),
                                   {{std::string("main_shared/vehicles/") + kCar, VehicleFileText(VehicleFileWheeled())}},
                                   [&] {
                                       XAnim_InitStrings();
                                       model.emplace(VehicleTestModel::FourWheels(), VehicleTestModel::kBoxCentre,
                                                     VehicleTestModel::kBoxHalf, true);
                                       for (const char *name : {"phys_drawCollisionObj", "phys_drawNitrousVehicle",
                                                                "phys_drawcontacts"})
                                           TurnOn(name, "1");
                                       TurnOn("g_vehicleDebug", "4");
                                       R_GetGlobalDebugPolygonCounts(&offeredBefore, &storedBefore);
                                   });
        ASSERT_EQ(SS_GAME, sv.state);
        ASSERT_NE(nullptr, VehicleLevelScript_FirstVehicle()) << "the level script ran";
        int records = 0;
        VP_GetTrack(&records);
        ASSERT_GE(records, 3) << "createtrack laid the track";
        for (int i = 0; i < 20; ++i)
            RunServerFrame();
        int offered = 0, stored = 0;
        R_GetGlobalDebugPolygonCounts(&offered, &stored);
        EXPECT_EQ(2 * (records - 2), offered - offeredBefore) << "both edges of every segment";
        EXPECT_EQ(storedBefore, stored);
        EXPECT_EQ(0, R_GetGlobalDebugPolygons()->polyCount);
        EXPECT_FALSE(R_Cinematic_IsAnyPlaying());
    });
}

} // namespace
