// End to end on the server thread: a loopback server in the zombies mode on the sample map with an
// actor spawner, two path nodes on either side of the crate linked through it, and a door (a
// script brush model of the crate's brush model with DYNAMICPATH set). The map's compiled level
// script spawns an actor from the spawner ("spawnactor", the spawner method "dospawn"), slows its
// animation rate ("setentityanimrate", kept in the shared rate table by its entity number), gives
// it a custom animation script ("animcustom", started by the actor's next think), asks
// "findpath" through the doorway (closed at the level start, opened, cut and opened again by the
// door's "connectpaths" and "disconnectpaths"), and starts a thread whose bad "getnode" argument
// is that thread's runtime error alone while the main thread and the server go on.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_animscript.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/actor.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/path_test_map.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/zombie_test_map.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

using gsc_fixture::CallBuiltin;
using gsc_fixture::GetEntByName;
using gsc_fixture::PushLevelField;
using gsc_fixture::PushVector;
using gsc_fixture::AssignToLevel;

// The nodes south and north of the crate, whose one link runs through it.
const float kSouth[3] = {0.0f, -96.0f, 8.0f};
const float kNorth[3] = {0.0f, 96.0f, 8.0f};
constexpr int kMaxFrames = 40;

// level.<field> = findpath(south, north);
void FindPathInto(GscObjWriter &w, const char *field)
{
    ScrAssembler &a = w.Code();
    a.Op(OP_PushCallMarker);
    PushVector(a, kNorth);
    PushVector(a, kSouth);
    CallBuiltin(w, "findpath", 2);
    AssignToLevel(w, field);
}

// level.door <method>();
void CallOnDoor(GscObjWriter &w, const char *method)
{
    w.Code().Op(OP_PushCallMarker);
    PushLevelField(w, "door");
    w.Import(GSC_IMPORT_METHOD_CALL, method, "", 0);
    w.Code().Op(OP_Pop);
}

void SetLevelOne(GscObjWriter &w, const char *field)
{
    w.Code().PushInt(1);
    AssignToLevel(w, field);
}

// level.zombie setmodel(<model>);
void SetZombieModel(GscObjWriter &w)
{
    w.Code().Op(OP_PushCallMarker);
    w.PushString("test_twotag");
    PushLevelField(w, "zombie");
    w.Import(GSC_IMPORT_METHOD_CALL, "setmodel", "", 1);
    w.Code().Op(OP_Pop);
}

// main():
//   precachemodel("test_twotag"); wait 0.1;
//   level.spawner = getent("zspawner", "targetname"); level.zombie = level.spawner spawnactor();
//   level.zombie setmodel("test_twotag");
//   level.zombie setentityanimrate(0.5); level.zombie_rate = level.zombie getentityanimrate();
//   level.zombie animcustom(::custom);
//   level.door = getent("door", "targetname");
//   level.path_at_start = findpath(south, north); level.door connectpaths();
//   level.path_open = findpath(south, north); level.door disconnectpaths();
//   level.path_cut = findpath(south, north); level.door connectpaths();
//   level.path_after = findpath(south, north);
//   thread bad(); wait 0.1; level.main_done = 1;
// custom(): level.custom_ran = 1; wait 10;
// bad():
//   level.bad_started = 1; level.bad_node = getnode("x", "origin"); level.bad_survived = 1;
GameScriptFile LevelScript()
{
    const std::string name = std::string("maps/mp/") + kSampleMapName + ".gsc";
    GscObjWriter w(name);
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    w.PushString("test_twotag");
    CallBuiltin(w, "precachemodel", 1);
    a.Op(OP_Pop);
    a.PushFloat(0.1f);
    a.Op(OP_Wait);
    GetEntByName(w, "zspawner", "spawner");
    a.Op(OP_PushCallMarker);
    PushLevelField(w, "spawner");
    w.Import(GSC_IMPORT_METHOD_CALL, "spawnactor", "", 0);
    AssignToLevel(w, "zombie");
    SetZombieModel(w);
    // level.zombie setentityanimrate(0.5); level.zombie_rate = level.zombie getentityanimrate();
    a.Op(OP_PushCallMarker);
    a.PushFloat(0.5f);
    PushLevelField(w, "zombie");
    w.Import(GSC_IMPORT_METHOD_CALL, "setentityanimrate", "", 1);
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    PushLevelField(w, "zombie");
    w.Import(GSC_IMPORT_METHOD_CALL, "getentityanimrate", "", 0);
    AssignToLevel(w, "zombie_rate");
    // level.zombie animcustom(::custom);
    a.Op(OP_PushCallMarker);
    w.Import(GSC_IMPORT_FUNCTION_REF, "custom", "", 0);
    PushLevelField(w, "zombie");
    w.Import(GSC_IMPORT_METHOD_CALL, "animcustom", "", 1);
    a.Op(OP_Pop);
    GetEntByName(w, "door", "door");
    FindPathInto(w, "path_at_start");
    CallOnDoor(w, "connectpaths");
    FindPathInto(w, "path_open");
    CallOnDoor(w, "disconnectpaths");
    FindPathInto(w, "path_cut");
    CallOnDoor(w, "connectpaths");
    FindPathInto(w, "path_after");
    a.Op(OP_PushCallMarker);
    w.Import(GSC_IMPORT_THREAD_CALL, "bad", "", 0);
    a.Op(OP_Pop);
    a.PushFloat(0.1f);
    a.Op(OP_Wait);
    SetLevelOne(w, "main_done");
    a.Op(OP_End);

    // custom(): level.custom_ran = 1; wait 10;
    w.Export("custom");
    a.Op(OP_CheckParams);
    SetLevelOne(w, "custom_ran");
    a.PushFloat(10.0f);
    a.Op(OP_Wait);
    a.Op(OP_End);

    w.Export("bad");
    a.Op(OP_CheckParams);
    SetLevelOne(w, "bad_started");
    a.Op(OP_PushCallMarker);
    w.PushString("origin");
    w.PushString("x");
    CallBuiltin(w, "getnode", 2);
    AssignToLevel(w, "bad_node");
    SetLevelOne(w, "bad_survived");
    a.Op(OP_End);
    return {name, w.Build()};
}

std::string NodeEntity(const float *at)
{
    char text[160];
    std::snprintf(text, sizeof(text), "{\n\"classname\" \"node_pathnode\"\n\"origin\" \"%g %g %g\"\n}\n", at[0], at[1],
                  at[2]);
    return text;
}

std::vector<uint8_t> BuildMap()
{
    const std::string entities =
        NodeEntity(kSouth) + NodeEntity(kNorth) +
        "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"door\"\n\"spawnflags\" \"1\"\n}\n"
        "{\n\"classname\" \"" +
        std::string(kZombieTestClass) +
        "\"\n\"origin\" \"-64 64 0\"\n\"spawnflags\" \"1\"\n\"targetname\" \"zspawner\"\n}\n";
    const std::vector<uint8_t> lump = PathLump_Build(PathLump_Chain(2, kNorth[1] - kSouth[1]));
    return SampleMap_Build(entities, &lump);
}

TEST(ActorLevelScriptEndToEnd, TheLevelScriptSpawnsAnActorAndTheDoorCutsAndRestoresThePath)
{
    InChild([] {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        StartServerWithMapAndFiles(fs, BuildMap(), {ZombieTestType::AnimStateDefFile()},
                                   [&] {
                                       XAnim_Init();
                                       XAnim_InitStrings();
                                       DObj_InitStrings();
                                       type.emplace();
                                   },
                                   true);
        EXPECT_EQ(0, Actor_CountActors()) << "the map has only the spawner";
        EnginePrintCapture prints;
        int frames = 0;
        for (; frames < kMaxFrames && CombatGameScripts_LevelField("main_done").type != VAR_INTEGER; ++frames)
            RunServerFrame();
        ASSERT_EQ(VAR_INTEGER, CombatGameScripts_LevelField("main_done").type) << prints.Text();
        EXPECT_EQ(1, Actor_CountActors()) << "spawnactor made an actor";
        EXPECT_EQ(VAR_POINTER, CombatGameScripts_LevelField("zombie").type) << "and returned it";
        ASSERT_NE(nullptr, g_actors[0].ent);
        const int zombie = g_actors[0].ent->s.number;
        EXPECT_GE(zombie, ACTOR_ENTITY_FIRST) << "a reserved actor slot";
        EXPECT_LT(zombie, ACTOR_ENTITY_FIRST + ACTOR_ENTITY_COUNT);
        EXPECT_EQ(0.5f, BG_GetEntityAnimRate(zombie)) << "the rate reached the shared table";
        EXPECT_EQ(VAR_FLOAT, CombatGameScripts_LevelField("zombie_rate").type);
        EXPECT_EQ(0.5f, CombatGameScripts_LevelField("zombie_rate").u.floatValue);
        EXPECT_EQ(1, CombatGameScripts_LevelField("custom_ran").u.intValue) << "its custom animation script plays";
        ASSERT_NE(nullptr, g_actors[0].anim.pAnimScriptFunc);
        EXPECT_STREQ("<custom>", SL_ConvertToString(g_actors[0].anim.pAnimScriptFunc->name));
        EXPECT_EQ(0, CombatGameScripts_LevelField("path_at_start").u.intValue) << "DYNAMICPATH closes it at the start";
        EXPECT_EQ(1, CombatGameScripts_LevelField("path_open").u.intValue);
        EXPECT_EQ(0, CombatGameScripts_LevelField("path_cut").u.intValue) << "the door cut the only link";
        EXPECT_EQ(1, CombatGameScripts_LevelField("path_after").u.intValue);
        // The failed builtin stays the calling thread's: it returned nothing and the thread, the
        // main thread and the server went on.
        EXPECT_EQ(1, CombatGameScripts_LevelField("bad_started").u.intValue);
        EXPECT_EQ(VAR_UNDEFINED, CombatGameScripts_LevelField("bad_node").type);
        EXPECT_EQ(1, CombatGameScripts_LevelField("bad_survived").u.intValue);

        const int time = svs.time;
        for (int i = 0; i < 5; ++i)
            RunServerFrame();
        EXPECT_EQ(time + 5 * SV_FRAME_MSEC, svs.time) << "the server runs on";
    });
}

} // namespace
