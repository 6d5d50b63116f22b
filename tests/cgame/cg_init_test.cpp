// The client game's start-up and shutdown on the local-client harness: the checks of the game
// state, the client-only entity budget, the first-start-up steps, media, client scripts and the
// vote state.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animscript.h"
#include "bgame/bg_state.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_penetration.h"
#include "bgame/bg_factions.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_destructible.h"
#include "database/db_test_support.h"
#include "cgame/cg_init.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_vehicle.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "cgame_mp/cg_submit_frame_mp.h"
#include "game/g_scr_const.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_utils.h"
#include "physics/phys_rope.h"
#include "sound/snd_jobs_fixture.h"
#include "client/cl_keys.h"
#include "cgame/cg_scripted_anim.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_load.h"
#include "qcommon/cm_load.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_menus.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xanim.h"
#include "clientscript/scr_opcodes.h"
#include "support/gsc_function_writer.h"
#include "support/map_entity_text.h"
#include "support/scr_gscobj_writer.h"
#include "support/player_anim_files.h"
#include "support/cg_harness.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_variable.h"
#include "support/child_process.h"
#include "support/engine_test_env.h"
#include "support/sample_game_scripts.h"
#include "support/vehicle_file_writer.h"
#include "support/weapon_data_writers.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

namespace {

// Live blocks of the client's animation allocator.
int ClientAnimBlocks()
{
    for (int i = 0; i < g_mallocMemInfoCount; ++i) {
        if (!std::strcmp(g_mallocMemInfoArray[i].info.name, "Hunk_AllocXAnimClient"))
            return g_mallocMemInfoArray[i].count;
    }
    return 0;
}

bool AllZero(const void *data, size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i])
            return false;
    }
    return true;
}

// While it lives the map's entity text places count client-side script origins, which the
// start-up spawns as client-only entities.
std::string FakeEntitiesText(int count)
{
    std::string text = "{ \"classname\" \"worldspawn\" }\n";
    for (int n = 0; n < count; ++n)
        text += "{ \"classname\" \"script_origin\" \"clientside\" \"1\" }\n";
    return text;
}

class MapFakeEntities : public MapEntityText {
public:
    explicit MapFakeEntities(int count) : MapEntityText(FakeEntitiesText(count)) {}
};

std::string InitError(CgHarness &harness)
{
    if (!EngineEnv_Raises([&] { harness.Init(); }))
        return "";
    return com_errorMessage;
}

} // namespace

TEST(CgAccessorsTest, WithoutALocalClientTheEntityAccessorDrops)
{
    EngineEnv_InitCore();
    EXPECT_EQ(CG_GetLocalClientGlobals(0), nullptr);
    EXPECT_EQ(CG_GetLocalClientStatics(0), nullptr);
    ASSERT_TRUE(EngineEnv_Raises([] { CG_GetEntity(0, 5); }));
    EXPECT_STREQ(com_errorMessage, "You can't call this on the dedicated server, there is no local client!\n");
}

TEST(CgInitTest, StartsTheScriptsAndShutsDownToZero)
{
    CgHarness harness;
    // A record the last map left in use is free again once the client game starts.
    CG_InitDestructibles(0);
    ASSERT_NE(CG_AllocDestructible(0, 5), nullptr);
    ASSERT_EQ(CG_DestructibleCount(0), 1);
    harness.Init(3);
    EXPECT_EQ(CG_DestructibleCount(0), 0);
    EXPECT_EQ(CG_FindDestructible(0, 5), nullptr);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_NE(cgameGlob, nullptr);
    EXPECT_EQ(cgameGlob->clientNum, 3);
    EXPECT_EQ(CG_GetClientNum(0), 3);
    EXPECT_EQ(cgameGlob->clientScriptsStarted, 1);
    EXPECT_EQ(harness.ClientLevelInt("startgametype"), 1);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.dof.farStart, 5000.0f);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.dof.nearBlur, 6.0f);
    EXPECT_NE(cg_scriptHandles.startGameType, nullptr);
    EXPECT_NE(cg_scriptHandles.callbacks[CG_SCRIPT_PLAYER_JUMP], nullptr);
    EXPECT_NE(CG_GetEntity(0, 1791), nullptr);
    harness.Shutdown();
    EXPECT_TRUE(AllZero(CG_GetLocalClientGlobals(0), sizeof(CgameGlobals)));
}

// The colour look-up banks and the world-fog bank the last map's client scripts chose go with its
// client game: the next one starts with none, so its first frame takes look-up row 0.
TEST(CgInitTest, TheScriptsLookUpAndFogBanksStartAfreshWithTheNextClientGame)
{
    CgHarness harness;
    harness.Init();
    CG_SetLutVolumeActiveBank(0, 5);
    CG_SetLutScriptIndex(0, 3);
    CG_SetWorldFogActiveBank(0, 6);
    ASSERT_EQ(CG_GetLutScriptIndex(0), 3);
    harness.Shutdown();
    harness.Init();
    EXPECT_EQ(CG_GetLutVolumeActiveBank(0), 0);
    EXPECT_EQ(CG_GetLutScriptIndex(0), 0);
    EXPECT_EQ(CG_GetWorldFogActiveBank(0), 0);
    harness.Shutdown();
}

// The start-up loads the in-game and HUD menus into the display context and takes the compass
// window from its menu; the shutdown of the loose-file road takes them out again, so that the next
// start-up loads them afresh.
TEST(CgInitTest, InGameAndHudMenusLoadAtStartUpAndGoAtShutdown)
{
    CgHarness harness;
    harness.WriteFile("main_shared/ui_mp/ingame.txt", "{\n  loadMenu { \"ui_mp/cg_ig.menu\" }\n}\n");
    harness.WriteFile("main_shared/ui_mp/cg_ig.menu", "menuDef { name cg_ingame_one rect 0 0 10 10 }\n");
    harness.WriteFile("main_shared/ui_mp/hud.txt", "{\n  loadMenu { \"ui_mp/cg_hud.menu\" }\n}\n");
    harness.WriteFile("main_shared/ui_mp/cg_hud.menu",
                      "menuDef { name Compass rect 12 24 96 48 }\nmenuDef { name cg_hud_two rect 0 0 1 1 }\n");
    UiContext *dc = UI_GetContext(0);
    Menus_Init(dc); // as the front end's start-up leaves it
    const int before = dc->menuCount;
    for (int round = 0; round < 2; ++round) {
        harness.Init();
        EXPECT_EQ(dc->menuCount, before + 3) << round;
        EXPECT_NE(Menus_FindByName(dc, "cg_ingame_one"), nullptr) << round;
        EXPECT_NE(Menus_FindByName(dc, "cg_hud_two"), nullptr) << round;
        const float *window = CG_GetLocalClientStatics(0)->compassWindow;
        EXPECT_EQ(window[0], 12.0f);
        EXPECT_EQ(window[1], 24.0f);
        EXPECT_EQ(window[2], 96.0f);
        harness.Shutdown();
        EXPECT_EQ(dc->menuCount, before) << round;
        EXPECT_EQ(Menus_FindByName(dc, "Compass"), nullptr) << round;
    }
}

TEST(CgInitTest, AnotherGameNameDrops)
{
    CgHarness harness;
    harness.SetConfigString(2, "other");
    EXPECT_EQ(InitError(harness), "\x15" "Client/Server game mismatch: vrn/other");
}

TEST(CgInitTest, TheClientOnlyEntityBudgetHolds668)
{
    CgHarness harness;
    CmdPrintCapture prints;
    // The ten link anchors are in use beside the map's.
    MapFakeEntities map(668 - CG_LINK_ANCHOR_ENTS);
    EXPECT_EQ(InitError(harness), "");
    EXPECT_TRUE(prints.Saw("Fake Ents:  Budget Used: (668/668) 100.0%\n")) << prints.Text();
}

TEST(CgInitTest, The669thClientOnlyEntityDrops)
{
    CgHarness harness;
    MapFakeEntities map(669 - CG_LINK_ANCHOR_ENTS);
    EXPECT_EQ(InitError(harness),
              "Too many local clientside entities (max 668) used for the map: 659 and script: 10.\n");
}

TEST(CgInitTest, ASecondStartUpSkipsTheFirstStartUpStepsButTestsTheMapAgain)
{
    CgHarness harness;
    harness.Init();
    cg_mediaLoaded = true; // as the client sets it after the first start-up
    harness.Shutdown();
    cg_attachmentsArray[0].data[0] = 7;
    CmdPrintCapture prints;
    harness.Init();
    EXPECT_EQ(cg_attachmentsArray[0].data[0], 7);
    EXPECT_TRUE(prints.Saw("LOADING... maps/mp/mp_room.d3dbsp\n")) << prints.Text();
    harness.Shutdown();

    CG_ShutdownClientGame();
    EXPECT_FALSE(cg_mediaLoaded);
    harness.Init();
    EXPECT_EQ(cg_attachmentsArray[0].data[0], 0);
}

// Started and shut down again on one map (a film, a reconnect), the client game holds no more
// memory each time: the map's trace data, the effects and the impact table built from files and
// a missing tracer took hunk memory at every start (1,000 starts held some 20 MB).
TEST(CgInitTest, StartsAndShutdownsOnOneMapHoldNoMoreMemory)
{
    CgHarness harness;
    harness.RegisterWeapons(SampleGame_WeaponFiles());
    harness.Init();
    harness.Shutdown();
    const int hunkUsed = Hunk_Used();
    const size_t heapUsed = mallinfo2().uordblks;
    for (int i = 0; i < 10; ++i) {
        harness.Init();
        harness.Shutdown();
    }
    EXPECT_EQ(hunkUsed, Hunk_Used());
    EXPECT_LT(mallinfo2().uordblks, heapUsed + 16384);
}

TEST(CgInitTest, EffectsOfNoFileGetTheFallbackAndShocksMustLoad)
{
    CgHarness harness;
    harness.SetConfigString(1591, "fx_of_no_file");
    harness.Init();
    // The effect system hands out a copy of the fallback under the name asked for.
    const FxEffectDef *effect = CG_GetLocalClientStatics(0)->fxs[1];
    const FxEffectDef *fallback = FX_Register("misc/missing_fx");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->elemDefCountLooping, fallback->elemDefCountLooping);
    EXPECT_EQ(effect->elemDefCountOneShot, fallback->elemDefCountOneShot);
    EXPECT_EQ(effect->elemDefCountEmission, fallback->elemDefCountEmission);
    EXPECT_EQ(effect->msecLoopingLife, fallback->msecLoopingLife);
    EXPECT_EQ(CG_GetLocalClientStatics(0)->fxs[2], nullptr);
}

// A zombies client of a remote server puts its session's "V" dvars back when the client game goes;
// elsewhere they keep their values.
TEST(CgInitTest, TheClientGamesGoingResetsTheSessionDvarsOfAZombiesClient)
{
    for (const bool zombies : {false, true}) {
        CgHarness harness({.localServer = false, .loadScripts = false});
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, zombies);
        const dvar_t *dvar = Dvar_RegisterInt("cg_test_session_value", 3, 0, 10, 0x1000, "test");
        Dvar_SetInt(dvar, 7);
        CG_ShutdownClientGame();
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        EXPECT_EQ(Dvar_GetInt(dvar), zombies ? 3 : 7) << zombies;
        Dvar_SetInt(dvar, 3);
    }
}

TEST(CgInitTest, TheHoldBreathShockIsKeptInTheStatics)
{
    CgHarness harness;
    harness.WriteFile("main_shared/shock/hold_breath_mp.shock", ShockFile_Text({{"bg_shock_viewKickRadius", "0.4"}}));
    harness.Init();
    EXPECT_FLOAT_EQ(CG_GetLocalClientStatics(0)->holdBreathShock.view.kickRadius, 0.4f);
}

TEST(CgInitTest, AShellShockThatDoesNotLoadDrops)
{
    // A name the server gives that leaves the shock folder counts as missing.
    for (const char *name : {"no_such_shock", "../hold_breath_mp", "/hold_breath_mp", "c:hold_breath_mp"}) {
        CgHarness harness;
        harness.SetConfigString(2043, name);
        EXPECT_EQ(InitError(harness), std::string("\x15" "couldn't register shell shock '") + name +
                                          "' -- see console\n");
    }
}

TEST(CgInitTest, WithoutScriptsEveryHandleStaysNull)
{
    CgHarness harness({.localServer = true, .loadScripts = false});
    harness.Init();
    EXPECT_TRUE(AllZero(&cg_scriptHandles, sizeof(cg_scriptHandles)));
    EXPECT_EQ(CG_GetLocalClientGlobals(0)->clientScriptsStarted, 0);
}

TEST(CgInitTest, TheVoteTimeNeedsTheClientsServerId)
{
    struct Case {
        const char *vote;
        int serverId;
        int time;
    };
    for (const Case &c : {Case{"5000 77", 77, 5000}, Case{"5000 77", 78, 0}, Case{"5000", 77, 0}}) {
        CgHarness harness;
        CL_GetLocalClientGlobals(0)->serverId = c.serverId;
        harness.SetConfigString(15, c.vote);
        harness.SetConfigString(16, "kick them");
        harness.SetConfigString(17, "3");
        harness.SetConfigString(18, "1");
        harness.Init();
        const CgameStatic *cgs = CG_GetLocalClientStatics(0);
        EXPECT_EQ(cgs->vote.time, c.time) << c.vote << " " << c.serverId;
        EXPECT_EQ(cgs->vote.yes, 3);
        EXPECT_EQ(cgs->vote.no, 1);
        EXPECT_STREQ(cgs->vote.text, "kick them");
    }
}

// The vote text names keys by their commands; the start-up shows the bound key, and a text whose
// placeholder never closes stays as the server sent it.
TEST(CgInitTest, TheVoteTextShowsTheKeysItNames)
{
    for (const auto &[sent, shown] : {std::pair<const char *, const char *>{"press [{+reload}] now", "press R now"},
                                      {"press [{+reload", "press [{+reload"}}) {
        CgHarness harness;
        const int device = clientGameStates[0].lastInputDevice;
        clientGameStates[0].lastInputDevice = INPUT_DEVICE_KEYBOARD;
        Key_SetBinding(0, 'r', Key_GetBindingIndex("+reload"), 0);
        harness.SetConfigString(16, sent);
        harness.Init();
        EXPECT_STREQ(CG_GetLocalClientStatics(0)->vote.text, shown) << sent;
        Key_SetBinding(0, 'r', 0, 0);
        clientGameStates[0].lastInputDevice = device;
    }
}

// A client of a remote server reads the bullet penetration table itself and drops it with the
// client game.
TEST(CgInitTest, AClientOfARemoteServerReadsThePenetrationTable)
{
    constexpr int SURF_TYPE_WOOD = 21; // the sample table's small wood depth is 6
    InChild([] {
        BG_ClearPenetrationTables();
        {
            CgHarness harness({.localServer = false, .loadScripts = false});
            // The server scripts' compile that tests the checksums needs the server's instance.
            if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
                Scr_InitVariables(SCRIPTINSTANCE_SERVER);
                Scr_Init(SCRIPTINSTANCE_SERVER);
            }
            harness.Init();
            EXPECT_EQ(BG_GetSurfacePenetrationDepth(PENETRATE_TYPE_SMALL, SURF_TYPE_WOOD), 6.0f);
        }
        EXPECT_EQ(BG_GetSurfacePenetrationDepth(PENETRATE_TYPE_SMALL, SURF_TYPE_WOOD), 0.0f);
    });
}

// Beside a server the client game leaves the vehicle definition table to it, whose vehicles index
// it, even where the config strings name a definition the client cannot load; a client of a remote
// server reads its own from the config strings.
TEST(CgInitTest, BesideAServerTheVehicleTableStaysTheServersAndARemoteClientReadsItsOwn)
{
    {
        static VehicleDef car = {}, tank = {};
        car.name = "server_car";
        tank.name = "server_tank";
        BG_ClearVehicleDefs();
        BG_AddVehicleDef(&car);
        BG_AddVehicleDef(&tank);
        CgHarness harness;
        harness.SetConfigString(CG_CS_VEHICLE_DEFS, "missing");
        harness.SetConfigString(CG_CS_VEHICLE_DEFS + 1, "server_tank");
        harness.Init();
        EXPECT_EQ(bg_numVehicleDefs, 2);
        EXPECT_EQ(BG_GetVehicleDef(0), &car);
        EXPECT_EQ(BG_GetVehicleDef(1), &tank);
        harness.Shutdown();
        BG_ClearVehicleDefs();
    }
    InChild([] {
        CgHarness harness({.localServer = false, .loadScripts = false});
        if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
            Scr_InitVariables(SCRIPTINSTANCE_SERVER);
            Scr_Init(SCRIPTINSTANCE_SERVER);
        }
        harness.WriteFile("main_shared/vehicles/car", VehicleFileText(VehicleFileWheeled()));
        harness.SetConfigString(CG_CS_VEHICLE_DEFS, "missing");
        harness.SetConfigString(CG_CS_VEHICLE_DEFS + 1, "car");
        harness.Init();
        ASSERT_EQ(bg_numVehicleDefs, 1);
        EXPECT_STREQ(BG_GetVehicleDef(0)->name, "car");
        harness.Shutdown();
        BG_ClearVehicleDefs();
    });
}

// Without a server in the process the client game makes the climb and dog animation lists that
// prediction and the actors need and the server game's constant strings, and frees them at its
// shutdown; a list it did not make stays.
TEST(CgInitTest, AClientOfARemoteServerMakesTheClimbAndDogAnimationsAndFreesThemAtShutdown)
{
    InChild([] {
        {
            CgHarness harness({.localServer = false, .loadScripts = false});
            if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
                Scr_InitVariables(SCRIPTINSTANCE_SERVER);
                Scr_Init(SCRIPTINSTANCE_SERVER);
            }
            ASSERT_EQ(Mantle_GetAnims(), nullptr);
            ASSERT_EQ(BG_GetDogAnims(), nullptr);
            // A climb animation that does not load drops the start-up before the shared game keeps
            // the list: the list made for it is freed all the same.
            const std::string climb = std::string("main_shared/xanim/") + kMantleAnims[2].name;
            harness.WriteFile(climb, "");
            const int blocksBefore = ClientAnimBlocks();
            EXPECT_TRUE(EngineEnv_Raises([&] { harness.Init(); }));
            EXPECT_EQ(Mantle_GetAnims(), nullptr);
            harness.Shutdown();
            EXPECT_EQ(ClientAnimBlocks(), blocksBefore) << "the refused climb list is freed";
            harness.WriteFile(climb, MantleAnimFile(kMantleAnims[2].forward, kMantleAnims[2].up));
            // A dog animation that does not load drops the start-up halfway through the list:
            // the shutdown frees what was made.
            const std::string run = "main_shared/xanim/german_shepherd_run";
            harness.WriteFile(run, "");
            EXPECT_TRUE(EngineEnv_Raises([&] { harness.Init(); }));
            EXPECT_NE(BG_GetDogAnims(), nullptr);
            harness.Shutdown();
            EXPECT_EQ(BG_GetDogAnims(), nullptr);
            EXPECT_EQ(Mantle_GetAnims(), nullptr);
            for (const auto &[path, contents] : PlayerAnimFiles()) {
                if (path == run)
                    harness.WriteFile(path, contents);
            }

            ASSERT_EQ(scr_const.axis, 0);
            harness.Init();
            ASSERT_NE(scr_const.axis, 0) << "the server game's constant strings, for team names";
            EXPECT_STREQ(SL_ConvertToString(scr_const.axis), "axis");
            const XAnim_s *climbs = Mantle_GetAnims();
            ASSERT_NE(climbs, nullptr);
            EXPECT_EQ(XAnimGetAnimTreeSize(climbs), 11u);
            float rot[2];
            vec3_t move;
            XAnimGetRelDelta(climbs, 3, rot, move, 0.0f, 1.0f);
            EXPECT_NEAR(move[0], 16.0f, 0.1f);
            EXPECT_NEAR(move[2], 45.0f, 0.1f) << "the third row climbs 45 units";
            ASSERT_NE(BG_GetDogAnims(), nullptr);
            harness.Shutdown();
            EXPECT_EQ(Mantle_GetAnims(), nullptr);
            EXPECT_EQ(BG_GetDogAnims(), nullptr);
            EXPECT_EQ(scr_const.axis, 0);

            // Lists on the level's hunk, as a server's game start makes them, are not the client's.
            Mantle_RegisterAnims(Hunk_AllocXAnimPrecache);
            BG_CreateDogAnims(Hunk_AllocXAnimPrecache);
            climbs = Mantle_GetAnims();
            const XAnim_s *dogs = BG_GetDogAnims();
            harness.Init();
            EXPECT_EQ(Mantle_GetAnims(), climbs);
            harness.Shutdown();
            EXPECT_EQ(Mantle_GetAnims(), climbs);
            EXPECT_EQ(BG_GetDogAnims(), dogs);
            Mantle_ClearAnims();
            BG_ClearDogAnims();
        }
        // With the server in the process the client game leaves the lists to it.
        CgHarness harness;
        harness.Init();
        EXPECT_EQ(Mantle_GetAnims(), nullptr);
        EXPECT_EQ(BG_GetDogAnims(), nullptr);
    });
}

TEST(CgInitTest, AFailedClockSyncForSnapshotTimingDrops)
{
    CgHarness harness;
    EngineEnv_SetBool("net_logSnapshotTiming", true);
    // No time server is named, so the query fails at once.
    EXPECT_EQ(InitError(harness), "NTP_Sync() failed");
    EngineEnv_SetBool("net_logSnapshotTiming", false);
    EXPECT_EQ(InitError(harness), "") << "without snapshot timing no clock is asked for";
}

TEST(CgInitTest, TheStartRegistersTheSharedGameDvarsAndTheClientScriptsTreesAfresh)
{
    CgHarness harness;
    // What another registration left: a help text of its own, and a script-mover tree of the
    // client scripts of an earlier session.
    Dvar_RegisterFloat("bg_viewKickScale", 0.175f, 0.0f, 10.0f, 0x80, "stale");
    BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_SERVER);
    BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_CLIENT);
    XAnim_s stale = {};
    stale.debugName = "stale_tree";
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    BG_RegisterScriptMoverAnimTree(SCRIPTMOVER_SIDE_CLIENT, &stale);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    ASSERT_EQ(BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_CLIENT), 1);

    harness.Init();
    EXPECT_STREQ(Dvar_GetDescription(bg_viewKickScale),
                 "The scale to apply to the damage done to caluclate damage view kick");
    EXPECT_EQ(BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_CLIENT), 0);
    harness.Shutdown();
}

TEST(CgInitTest, TheStartSetsUpTheMapsDynentsARestartMakesThemWholeAndTheShutdownLetsThemGo)
{
    const std::string crate = "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"destruct\"\n"
                              "\"health\" \"100\"\n\"origin\" \"0 -60 0\"\n}\n";
    CgHarness harness({.localServer = true, .loadScripts = false, .mapEntities = crate});
    ASSERT_EQ(1, DynEnt_GetEntityCount(DYNENT_COLL_CLIENT_BRUSH));
    DynEntityClient *client = DynEnt_GetClientEntity(0, DYNENT_DRAW_BRUSH);
    const DynEntityColl *coll = DynEnt_GetEntityColl(DYNENT_COLL_CLIENT_BRUSH, 0);
    const int both = DYNENT_CL_SOLID | DYNENT_CL_VISIBLE;
    harness.Init();
    EXPECT_EQ(both, client->flags & both);
    EXPECT_EQ(100, client->health);
    EXPECT_NE(0, coll->sector);
    // Damaged and hidden on this client, the crate is whole again after a map restart.
    client->health = 40;
    DynEntCl_SetEnabled(DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH), false);
    ASSERT_EQ(0, coll->sector);
    CgHarness::RunServerCommand("U");
    EXPECT_EQ(both, client->flags & both);
    EXPECT_EQ(100, client->health);
    EXPECT_NE(0, coll->sector);
    harness.Shutdown();
    EXPECT_EQ(0, coll->sector);
}

// The start-up and the shutdown on a running sound system, with the job queue the sound worker
// runs on, as in the program.
class CgInitSoundTest : public SoundJobsTest {
protected:
    void SetUp() override
    {
        SoundJobsTest::SetUp();
        AddBank({{"shot", {{"shot.wav", SND_STORAGE_LOADED}}}});
    }
    void TearDown() override
    {
        cg_mediaLoaded = false;
        SoundJobsTest::TearDown();
    }
    // A world sound and a context value the last game left behind.
    void LeaveGameSound()
    {
        m_shot = PlayNow("shot");
        ASSERT_GE(SND_FindVoiceByPlaybackId(m_shot), 0);
        g_snd.contextValues[2] = 7;
    }
    bool GameSoundLeft() const { return SND_FindVoiceByPlaybackId(m_shot) >= 0 && g_snd.contextValues[2] == 7; }
    int32_t m_shot = -1;
};

// The first start-up resets the game's sound (the last game's sounds stop), a second one with the
// media kept leaves it; the renderer state the client game's view owns starts afresh each time.
TEST_F(CgInitSoundTest, TheFirstStartUpResetsTheGameSoundAndEveryStartUpTheViewState)
{
    CgHarness harness;
    LeaveGameSound();
    dpvsGlob.cellForceInvisible[0] = 1;
    R_DpvsSetDefaultFarDist(800.0f);
    // The new map's cull distance (config string 7) is the far distance, not the last map's.
    harness.SetConfigString(7, "2500");
    cg_sceneRefdefs[0].volumesWorld = reinterpret_cast<const GfxWorld *>(&harness);
    cg_sceneRefdefs[0].refdef.fogVolumes.currentVolume = 3;
    harness.Init();
    EXPECT_FALSE(GameSoundLeft());
    EXPECT_EQ(dpvsGlob.cellForceInvisible[0], 0);
    EXPECT_EQ(dpvsGlob.defaultFarDist, 2500.0f);
    EXPECT_EQ(cg_sceneRefdefs[0].volumesWorld, nullptr) << "the next frame starts the fog state at the view";
    EXPECT_EQ(cg_sceneRefdefs[0].refdef.fogVolumes.currentVolume, 0);

    cg_mediaLoaded = true; // as the client sets it after the first start-up
    g_ropeCounters[0] = g_ropeCounters[1] = 4;
    g_ropeCounters[2] = 1;
    int viewRecords[24] = {};
    R_SetViewRecordTable(viewRecords);
    harness.Shutdown();
    EXPECT_EQ(g_ropeCounters[0], 0);
    EXPECT_EQ(g_ropeCounters[1], 0);
    EXPECT_EQ(g_ropeCounters[2], 1);
    EXPECT_EQ(R_GetViewRecordTable(), nullptr);

    LeaveGameSound();
    harness.Init();
    EXPECT_TRUE(GameSoundLeft());
    harness.Shutdown();
    g_ropeCounters[2] = 0;
}

// Without a server in the process the client game loads and builds the map's player animation
// script for its own side: every player gets a tree over the list it built, the animations its
// RELOAD event plays carry the client side's notify flag, and the shutdown frees the list.
TEST(CgInitTest, AClientOfARemoteServerLoadsItsOwnPlayerAnimationScript)
{
    InChild([] {
        CgHarness harness({.localServer = false, .loadScripts = false});
        if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
            Scr_InitVariables(SCRIPTINSTANCE_SERVER);
            Scr_Init(SCRIPTINSTANCE_SERVER);
        }
        const std::string idle = kPlayerIdleAnim;
        const std::string fire = kPlayerFireAnim;
        harness.WriteFile(kPlayerAnimScriptPath, "animations\nstate COMBAT\n{\n  idle\n  {\n    default\n    {\n"
                                                 "      both " + idle + "\n    }\n  }\n}\n"
                                                 "events\nRELOAD\n{\n  default\n  {\n    torso " + fire + "\n  }\n}\n");
        const int blocksBefore = ClientAnimBlocks();
        harness.Init();
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_NE(cgameGlob, nullptr);
        const anim_data_t *data = cgameGlob->bgs.animData;
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->animList, nullptr) << "the client side's own list";
        EXPECT_NE(data->animList, BG_GetServerAnimData()->animList);
        ASSERT_NE(cgameGlob->bgs.clientinfo[0].pXAnimTree, nullptr);
        EXPECT_EQ(XAnimGetAnims(cgameGlob->bgs.clientinfo[0].pXAnimTree), data->animList);
        const anim_script_data_t &script = data->animScriptData;
        const int fireIndex = BG_AnimationIndexForString(fire.c_str());
        const int idleIndex = BG_AnimationIndexForString(idle.c_str());
        ASSERT_GT(fireIndex, 0);
        ASSERT_GT(idleIndex, 0);
        EXPECT_EQ(script.animations[fireIndex].animNotifyFlags, 1) << "played by the RELOAD event";
        EXPECT_EQ(script.animations[idleIndex].animNotifyFlags, 0);
        EXPECT_GT(ClientAnimBlocks(), blocksBefore);
        harness.Shutdown();
        EXPECT_EQ(ClientAnimBlocks(), blocksBefore) << "the list and the trees are freed";
    });
}

// While the client scripts start the interpreter is loading: for a developer a script error in
// the level's main ends the start; outside developer mode it ends only its thread. The flag is
// down again however the start ends.
TEST(CgInitTest, ADevelopersScriptErrorWhileTheClientScriptsStartEndsTheStart)
{
    GscObjWriter level("clientscripts/mp/mp_room.csc");
    {
        GscFunction f(level, "main");
        f.Do(f.Binary(OP_Add, f.Undefined(), f.Int(1)));
        f.End();
    }
    for (const bool developer : {true, false}) {
        CgHarness harness({.scripts = {{"clientscripts/mp/mp_room.csc", level.Build()}}});
        Scr_Settings(SCRIPTINSTANCE_CLIENT, developer, false, false);
        const std::string error = InitError(harness);
        Scr_Settings(SCRIPTINSTANCE_CLIENT, false, false, false);
        EXPECT_EQ(developer, error.find("client script runtime error") != std::string::npos) << error;
        EXPECT_EQ(0, gScrVmGlob[SCRIPTINSTANCE_CLIENT].loading) << developer;
    }
}

// Unloading the client game for good ends the level's movies, its loading movie among them.
TEST(CgInitTest, UnloadingTheClientGameEndsTheLevelsMovies)
{
    R_Cinematic_Init();
    {
        CgHarness harness;
        harness.Init();
        harness.Shutdown();
        R_Cinematic_StartPlayback("mp_sample_load", 0, 1.0f, nullptr, CINEMATIC_ID_INVALID);
        ASSERT_TRUE(R_Cinematic_IsAnyPlaying());
        CG_ShutdownClientGame();
        EXPECT_FALSE(R_Cinematic_IsAnyPlaying());
    }
    R_Cinematic_Shutdown();
}

// A map load the profiler watches times the client's effects-system start under its own scope.
TEST(CgInitTest, TheEffectsSystemStartsUnderItsMapLoadScope)
{
    CgHarness harness;
    Com_ProfileMapLoad_Init();
    Com_ProfileMapLoad_Start();
    harness.Init();
    CmdPrintCapture prints;
    Com_ProfileMapLoad_End();
    EXPECT_NE(prints.Text().find("Init effects system - "), std::string::npos) << prints.Text();
    harness.Shutdown();
}

// The map's graphics show their progress under each of their labels, in order, each label
// before its own step's work.
TEST(CgInitTest, TheGraphicsShowEachLoadingLabelInOrder)
{
    CgHarness harness;
    harness.SetConfigString(1079, "no_such_model");
    CmdPrintCapture prints;
    harness.Init();
    const std::string text = prints.Text();
    size_t at = 0;
    // The missing materials and the model print as they are registered.
    for (const std::string step :
         {"LOADING...  - textures\n", "'lagometer'", "LOADING...  - models\n", "'headicontalkballoon'",
          "'hudscoreboardscroll_downkey'", "LOADING...  - items\n", "LOADING...  - inline models\n",
          "LOADING...  - server models\n", "'no_such_model'", "fx_blood_drops_decal_emit",
          "LOADING...  - game media done\n"}) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << text;
        at = found;
    }
    harness.Shutdown();
}

namespace {

class CgAddonMapEntsTest : public DatabaseTest {};

} // namespace

// A client of a remote zombies server takes the addon of the map's mode group, as the server's
// map load does; beside a server, outside zombies, for a map without such an addon or with one
// loaded already, nothing changes.
TEST_F(CgAddonMapEntsTest, ARemoteZombiesClientTakesItsModeGroupsAddon)
{
    static const char *groups[] = {"zclassic", "zsurvival", "zencounter", nullptr};
    // An earlier test in the process may have left another group chosen.
    Dvar_SetFromString(Dvar_RegisterEnum("ui_zm_gamemodegroup", groups, 0, 0, ""), "zclassic");
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    const bool fastFiles = Dvar_GetBool(useFastFile);
    Dvar_SetBool(useFastFile, true);
    SetZone(1, "so_zclassic_zm_transit", 0x8);
    g_zoneIndex = 1;
    AddonMapEnts record = {};
    record.name = "maps/mp/so_zclassic_zm_transit.mapents";
    AddonMapEnts *addon = Add(ASSET_TYPE_ADDON_MAP_ENTS, &record).addonMapEnts;
    AddonMapEnts earlier = {};
    const struct {
        bool zombies;
        bool localServer;
        const char *map;
        AddonMapEnts *before;
        AddonMapEnts *after;
    } cases[] = {
        {true, false, "zm_transit", nullptr, addon},     {true, true, "zm_transit", nullptr, nullptr},
        {false, false, "zm_transit", nullptr, nullptr},  {true, false, "zm_nuked", nullptr, nullptr},
        {true, false, "zm_transit", &earlier, &earlier},
    };
    for (const auto &c : cases) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        g_addonMapEnts = c.before;
        CG_LoadAddonMapEnts(c.localServer, c.map);
        EXPECT_EQ(g_addonMapEnts, c.after) << c.zombies << c.localServer << c.map;
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    g_addonMapEnts = nullptr;
    Dvar_SetBool(useFastFile, fastFiles);
}
