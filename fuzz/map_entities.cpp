// A map's entity text through the spawn function of its class and a few game frames: the input
// is entity text that follows the sample map's own blocks in its BSP. The server is started once
// as the end-to-end game tests start it (loose files with useFastFile 0, the server thread, the
// turret, item and vehicle files the classes load); each input then loads the map with
// "map mp_room" (after "killserver", so that the collision map is read again), which spawns every
// block on the sample map's world, and runs three server frames. A drop, at the spawn or in a
// frame, ends the server and the game as the main loop's clean-up does.
#include "fuzz_harness.h"

#include <string>
#include <utility>
#include <vector>

#include "qcommon/com_error.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/engine_env.h"
#include "support/entity_text.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"
#include "support/vehicle_file_writer.h"
#include "support/weapon_def_writer.h"

namespace {

constexpr int kFrames = 3;
constexpr char kTurretWeapon[] = "fuzz_turret_mp";
constexpr char kCar[] = "fuzz_car";
constexpr char kHeli[] = "fuzz_heli";

FilesTestFileSystem *s_files;

std::vector<std::pair<std::string, std::string>> GameFiles()
{
    std::vector<std::pair<std::string, std::string>> files = CombatGameScripts_WeaponFiles();
    files.emplace_back(std::string("main_shared/weapons/mp/") + kTurretWeapon,
                       WeaponDef_WeaponFile({{"weaponType", "bullet"},
                                             {"weaponClass", "turret"},
                                             {"fireTime", "0.1"},
                                             {"rightArc", "45"},
                                             {"leftArc", "45"},
                                             {"topArc", "30"},
                                             {"bottomArc", "30"}}));
    files.emplace_back(std::string("main_shared/vehicles/") + kCar, VehicleFileText(VehicleFileWheeled()));
    files.emplace_back(std::string("main_shared/vehicles/") + kHeli, VehicleFileText(VehicleFileHelicopter()));
    return files;
}

// Drops on the server thread wait for the main thread's clean-up.
void CleanUpPendingError()
{
    if (Com_ErrorIsPending())
        Com_ErrorCleanup();
}

} // namespace

void Fuzz_Init()
{
    // Each input may drop its map: the test clock moves on between inputs, so that a run of drops
    // is no error storm.
    EngineEnv_InstallClock(1000000);
    s_files = new FilesTestFileSystem;
    StartServerWithMapAndFiles(*s_files, SampleMap_Build(), GameFiles(), {});
    CleanUpPendingError();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    EngineEnv_SetNow(EngineEnv_Now() + 1000);
    const std::string entities(reinterpret_cast<const char *>(input), size);
    const std::vector<uint8_t> map = SampleMap_Build(entities);
    s_files->Write(kSampleMapPath, std::string(map.begin(), map.end()));
    RunMapCommand("killserver");
    if (!RunMapCommand("map mp_room").empty() || sv.state != SS_GAME)
        return;
    for (int i = 0; i < kFrames && !Com_ErrorIsPending(); ++i)
        RunServerFrame();
    CleanUpPendingError();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const auto block = [](const char *classname, const std::vector<std::pair<const char *, const char *>> &keys) {
        EntityText text;
        text.Entity(classname);
        for (const auto &[key, value] : keys)
            text.Key(key, value);
        return Fuzz_Bytes(text.Text());
    };
    return {
        block("script_model", {{"model", "defaultvehicle"}, {"origin", "0 0 16"}, {"targetname", "statue"}}),
        block("script_model", {{"model", "*1"}}),
        block("script_model", {{"model", "crate_model"}, {"clientside", "1"}}),
        block("script_brushmodel", {{"model", "*1"}, {"spawnflags", "1"}}),
        block("script_origin", {{"origin", "10 20 30"}, {"angles", "0 90 0"}}),
        block("script_struct", {{"targetname", "point"}, {"origin", "1 2 3"}}),
        block("info_notnull", {{"origin", "0 0 8"}, {"count", "3"}, {"health", "50"}, {"dmg", "4"}}),
        block("info_volume", {{"model", "*1"}}),
        block("light", {{"pl#", "1"}, {"spawnflags", "16"}}),
        block("trigger_radius", {{"origin", "0 0 0"}, {"radius", "64"}, {"height", "32"}, {"wait", "1"}}),
        block("trigger_radius_use", {{"origin", "0 0 0"}, {"radius", "64"}, {"height", "32"}}),
        block("trigger_box", {{"width", "16"}, {"length", "32"}, {"height", "64"}, {"spawnflags", "8"}}),
        block("trigger_box_use", {{"width", "16"}, {"length", "32"}, {"height", "64"}}),
        block("trigger_disk", {{"radius", "48"}}),
        block("trigger_damage", {{"model", "*1"}, {"accumulate", "10"}, {"threshold", "5"}}),
        block("trigger_multiple", {{"model", "*1"}, {"wait", "0.5"}}),
        block("trigger_once", {{"model", "*1"}}),
        block("trigger_use", {{"model", "*1"}, {"cursorhint", "HINT_ACTIVATE"}, {"hintstring", "Use me"}}),
        block("trigger_hurt", {{"model", "*1"}, {"dmg", "10"}, {"spawnflags", "16"}}),
        block("trigger_lookat", {{"model", "*1"}}),
        block("trigger_ik_playerclip_terrain", {{"model", "*1"}}),
        block("misc_turret", {{"weaponinfo", kTurretWeapon}, {"origin", "0 32 0"}, {"convergencetime", "2"},
                              {"rightarc", "60"}, {"maxrange", "512"}, {"accuracy", "0.5"}}),
        block("misc_turret", {{"weaponinfo", "defaultweapon_mp"}}),
        block("weapon_e2e_rifle_mp", {{"origin", "32 0 8"}, {"count", "20"}}),
        block("script_vehicle", {{"vehicletype", kCar}, {"model", "defaultvehicle"}, {"origin", "0 0 16"}}),
        block("script_vehicle", {{"vehicletype", kHeli}, {"targetname", "heli"}}),
        block("info_vehicle_node", {{"targetname", "start"}, {"target", "end"}, {"origin", "0 0 64"},
                                    {"speed", "10"}}),
        block("info_vehicle_node_rotate", {{"targetname", "end"}, {"origin", "64 0 64"}, {"angles", "0 90 0"}}),
        block("heli_height_lock", {{"model", "*1"}, {"origin", "0 0 128"}, {"targetname", "lock"}}),
        block("node_pathnode", {{"origin", "0 0 0"}, {"targetname", "node"}}),
        block("mp_tdm_spawn", {{"origin", "0 0 0"}, {"angles", "0 180 0"}}),
        block("misc_unknown_thing", {{"origin", "1 2"}, {"lerp_to_darker", "0.5"}, {"guid", "1F"}}),
        Fuzz_Bytes(EntityText()
                       .Entity("trigger_radius")
                       .Key("radius", "-5")
                       .Key("height", "nan")
                       .Entity("script_origin")
                       .Key("origin", "1e39 0 0")
                       .Text()),
    };
}
