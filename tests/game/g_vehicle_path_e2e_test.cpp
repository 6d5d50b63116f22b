// End to end on the sample map with a chain of three vehicle nodes added to its entities: the
// level script spawns a car with spawnvehicle, attaches it to the chain's first node and starts
// the path; the car drives the chain in the server frames, each node it reaches is notified to
// the car, and the script waiting on the car wakes with "reached_end_node" at the chain's end.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/g_local.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/entity_text.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_level_script.h"
#include "support/vehicle_test_model.h"
#include "vehicle/vehicle_record.h"
#include "xanim/xanim.h"

namespace {

// Builds a level script as bytecode, registers it with GameScriptTree_Override and starts a server
// on the sample map with the nodes from ChainEntities. The script runs during the start, so the
// car is already on its path when the test looks for it. The test then records the car's notifies
// through the VM's callback and runs frames until the script sets level.path_ended. The override
// must come before the server start, and the callback is set once the car's number is known.
constexpr char kLevelScript[] = "maps/mp/mp_room";
constexpr char kCar[] = "e2e_path_car";
// This and kEnd are the origins of e2e_a and e2e_c as numbers; they must match the text in
// ChainEntities.
constexpr float kCarAt[3] = {-80.0f, -60.0f, 4.0f};
constexpr float kEnd[3] = {80.0f, -60.0f, 4.0f};

// e2e_b leaves out speed and lookahead and takes them from its neighbours, both at 5 mph, so the
// chain has one speed: 88 units a second over 160 units, about 1.8 seconds.
std::string ChainEntities()
{
    EntityText t;
    t.Entity("info_vehicle_node").Key("targetname", "e2e_a").Key("target", "e2e_b").Key("origin", "-80 -60 4")
        .Key("speed", "5").Key("lookahead", "0.5");
    t.Entity("info_vehicle_node").Key("targetname", "e2e_b").Key("target", "e2e_c").Key("origin", "0 -60 4");
    t.Entity("info_vehicle_node").Key("targetname", "e2e_c").Key("origin", "80 -60 4").Key("speed", "5")
        .Key("lookahead", "0.5");
    return t.Text();
}

// Leaves level.car on top of the script stack, as the object a method call or a waittill works on;
// it goes after the arguments.
void PushCar(GscObjWriter &w)
{
    w.Code().Op(OP_PushLevel);
    w.Code().Op(OP_SelectObject);
    w.StringOperand(OP_PushField, "car", GSC_STRING_CANONICAL);
}

// main(): precache; level.car = spawnvehicle(...); level.car attachpath(getvehiclenode("e2e_a",
// "targetname")); level.car startpath(); level.car waittill("reached_end_node"); level.path_ended = 1;
GameScriptFile LevelScript()
{
    GscObjWriter w(std::string(kLevelScript) + ".gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    VehicleLevelScript_SpawnCar(w, kCar, kCarAt);

    // Two markers, since getvehiclenode is called while the arguments of attachpath are being
    // gathered: the inner call uses the second, and its result becomes attachpath's one argument.
    // Arguments are pushed last first.
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushCallMarker);
    w.PushString("targetname");
    w.PushString("e2e_a");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "getvehiclenode", "", 2);
    PushCar(w);
    w.Import(GSC_IMPORT_METHOD_CALL, "attachpath", "", 1);
    // Drops the result that the method call leaves, which the script does not use.
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    PushCar(w);
    w.Import(GSC_IMPORT_METHOD_CALL, "startpath", "", 0);
    a.Op(OP_Pop);

    w.PushString("reached_end_node");
    PushCar(w);
    a.Op(OP_WaitTill);
    // Drops whatever arguments came with the notify.
    a.Op(OP_ClearParams);
    VehicleLevelScript_SetLevelFlag(w, "path_ended");
    a.Op(OP_End);
    return {std::string(kLevelScript) + ".gsc", w.Build()};
}

std::vector<std::string> s_carNotifies;
int s_carNumber = -1;

// Serves as the VM's notifyCallback. Nothing is recorded until the car's number is known, and
// s_carNumber is tested first so that no id is asked for entity -1.
void RecordNotify(unsigned int entId, unsigned int stringValue)
{
    if (s_carNumber < 0 || entId != GetEntityId(SCRIPTINSTANCE_SERVER, s_carNumber, CLASS_NUM_ENTITY, 0))
        return;
    s_carNotifies.emplace_back(SL_ConvertToString(stringValue));
}

TEST(VehiclePathEndToEnd, AScriptSpawnedCarDrivesANodeChainAndHearsEachNode)
{
    InChild([] {
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        std::optional<VehicleTestModel> model;
        StartServerWithMapAndFiles(fs, SampleMap_Build(ChainEntities()),
                                   {{std::string("main_shared/vehicles/") + kCar, VehicleFileText(VehicleFileWheeled())}},
                                   [&] {
                                       XAnim_InitStrings();
                                       // Emplaced here, after XAnim_InitStrings, but owned by the
                                       // optional outside, so the model lives on through the
                                       // frames below.
                                       model.emplace(VehicleTestModel::FourWheels(), VehicleTestModel::kBoxCentre,
                                                     VehicleTestModel::kBoxHalf, true);
                                   });
        game_entity_t *car = VehicleLevelScript_FirstVehicle();
        ASSERT_NE(car, nullptr) << "spawnvehicle made the car";
        EXPECT_NE(0u, car->vehicle->flags & VEH_FLAG_ON_PATH) << "startpath put it on the path";
        EXPECT_NEAR(kCarAt[0], car->r.currentOrigin[0], 1.0f) << "attachpath put it at the first node";
        s_carNumber = car->s.number;
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordNotify;
        // The 60 frames are a limit for a car that never arrives; the field stays undefined until
        // the script wakes.
        for (int i = 0; i < 60 && CombatGameScripts_LevelField("path_ended").type == VAR_UNDEFINED; ++i)
            RunServerFrame();
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;

        EXPECT_EQ(1, CombatGameScripts_LevelField("path_ended").u.intValue) << "the script heard the end";
        std::vector<std::string> pathNotifies;
        for (const std::string &name : s_carNotifies) {
            if (name == "reached_node" || name == "reached_end_node")
                pathNotifies.push_back(name);
        }
        // e2e_b, then the end with e2e_c, said again every frame the car stands at the end.
        ASSERT_GE(pathNotifies.size(), 3u);
        // One entry for e2e_b and then whole pairs, so the count is odd: 3, 5 and so on. This also
        // keeps pathNotifies[i + 1] in range in the loop.
        ASSERT_EQ(pathNotifies.size() % 2, 1u);
        EXPECT_EQ(pathNotifies[0], "reached_node");
        for (size_t i = 1; i < pathNotifies.size(); i += 2) {
            EXPECT_EQ(pathNotifies[i], "reached_end_node") << i;
            EXPECT_EQ(pathNotifies[i + 1], "reached_node") << i;
        }
        EXPECT_LT(std::hypot(car->r.currentOrigin[0] - kEnd[0], car->r.currentOrigin[1] - kEnd[1]), 20.0f)
            << "it drove to the chain's end";
    });
}

} // namespace
