// The client game's start from the game state (loading, the client game's start-up with the
// connection's numbers, primed) and the server clock it shows: the first snapshot, the delta to
// the real time and its adjustment.
#include "client/cl_cgame_mp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "cgame/cg_init.h"
#include "cgame/cg_main.h"
#include "bgame/bg_state.h"
#include "cgame/cg_local.h"
#include "client/cl_gamestate.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/files.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "support/cg_harness.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "client/cl_loose_files_test_support.h"
#include "support/xmodel_in_memory.h"
#include "support/string_table_builder.h"
#include "universal/q_shared.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_ui3d.h"
#include "win32/win_critsect.h"
#include "xanim/xmodel.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_skinned_verts.h"
#include "qcommon/com_dobj.h"
#include "xanim/dobj.h"
#include "ui/ui_active.h"
#include "ui/ui_frame.h"
#include "ui/ui_menus.h"
#include "universal/com_hunk.h"

namespace {

// The client game's start pauses the client until the game state's parse that called it ends; a
// test that calls the start directly unpauses it when it ends, however it ends, so the frames of
// the tests after it run unpaused.
struct UnpauseWhenDone {
    UnpauseWhenDone() = default;
    UnpauseWhenDone(const UnpauseWhenDone &) = delete;
    UnpauseWhenDone &operator=(const UnpauseWhenDone &) = delete;
    ~UnpauseWhenDone()
    {
        if (cl_paused)
            Dvar_SetInt(cl_paused, 0);
    }
};

// The client game's start ends with its UI started over the level (the UI texture windows, the
// saved gump loaded again) and the frame clock restarted: the load is not timed as one frame.
TEST(ClientCGameStartTest, TheStartEndsWithTheUiStartedAndTheFrameClockRestarted)
{
    const UnpauseWhenDone unpause;
    CgHarness harness;
    const dvar_t *restoreGump = Dvar_FindByName("restore_gump_name");
    if (!restoreGump)
        restoreGump = Dvar_RegisterString("restore_gump_name", "", 0, "");
    Dvar_SetString(restoreGump, "gump_saved");
    R_UI3D_Shutdown();
    Cbuf_Execute(0, 0);
    EngineTestClock clock(40000);
    com_lastFrameTime = 1000;
    CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
    CL_DownloadsComplete(0);
    ASSERT_EQ(CA_PRIMED, CL_GetLocalClientConnectionState(0));
    EXPECT_EQ(40000, com_lastFrameTime);
    EXPECT_TRUE(g_ui3dStatus.initialized);
    EXPECT_STREQ("", Dvar_GetString(restoreGump));
    const CmdText &queued = cmd_textArray[0];
    EXPECT_NE(std::string::npos, std::string(reinterpret_cast<const char *>(queued.data), queued.cmdsize)
                                     .find("loadGump gump_saved 1\n"));
    EnginePrintCapture quiet;
    Cbuf_Execute(0, 0);
}

TEST(ClientCGameStartTest, TheGameStateStartsTheClientGameOnce)
{
    CgHarness harness;
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    ASSERT_NE(nullptr, clc);
    clc->serverMessageSequence = 9;
    clc->lastExecutedServerCommand = 4;
    clc->clientNum = 3;
    CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
    // The menus' visibility bits of the last game start cleared.
    UI_SetVisibilityBit(0, 3, true);
    EnginePrintCapture prints;
    CL_DownloadsComplete(0);
    EXPECT_EQ(CA_PRIMED, CL_GetLocalClientConnectionState(0));
    EXPECT_TRUE(CL_LocalClient_IsCGameInitialized(0));
    EXPECT_EQ(0u, UI_GetContext(0)->visibilityBits);
    EXPECT_TRUE(prints.Saw("Setting state to CA_LOADING in CL_InitCGame\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("CL_InitCGame: ")) << prints.Text();
    EXPECT_EQ(3, CG_GetClientNum(0));
    if (cl_paused) {
        EXPECT_EQ(1, Dvar_GetInt(cl_paused));
    }

    // A second game state while it runs does not start it again: from the own server (after a
    // host migration) the running client game restarts and waits for a first snapshot again,
    // forgetting its snapshots; from a remote server nothing more happens.
    CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    ASSERT_NE(nullptr, cg);
    cg->snap = &cg->activeSnapshots[0];
    cg->nextSnap = &cg->activeSnapshots[1];
    // The client reads the engine's handle of "sv_running".
    const dvar_t *savedRunning = sv_running;
    sv_running = EngineEnv_SetBool("sv_running", true);
    CL_DownloadsComplete(0);
    EXPECT_EQ(1, prints.Count("CL_InitCGame: "));
    EXPECT_EQ(CA_PRIMED, CL_GetLocalClientConnectionState(0));
    EXPECT_TRUE(prints.Saw("Setting state to CA_PRIMED in CL_RestartCGame\n")) << prints.Text();
    EXPECT_EQ(nullptr, cg->snap);
    EXPECT_EQ(nullptr, cg->nextSnap);
    EngineEnv_SetBool("sv_running", false);
    CL_DownloadsComplete(0);
    EngineEnv_SetBool("sv_running", true);
    EXPECT_EQ(1, prints.Count("CL_InitCGame: "));
    EXPECT_EQ(1, prints.Count("in CL_RestartCGame"));
    EXPECT_EQ(CA_LOADING, CL_GetLocalClientConnectionState(0));

    // A migration restore: once the textures are in, the client game's map restarts (on its own
    // animation state) before the first snapshot starts the game.
    CL_SetLocalClientConnectionState(0, CA_PRIMED);
    CL_SetLocalClientMigrationState(0, 1);
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    cl->snap.valid = 1;
    cl->snap.snapFlags = 0;
    cl->snap.serverTime = 1000;
    cl->newSnapshots = 1;
    bgs_t *before = BG_GetCurrentState();
    cg->scrCam.flags = 1;
    CL_SetCGameTime(0);
    CL_SetLocalClientMigrationState(0, 0);
    sv_running = savedRunning;
    EXPECT_EQ(0u, cg->scrCam.flags) << "the map restart clears the script camera";
    EXPECT_EQ(before, BG_GetCurrentState());
    EXPECT_EQ(CA_ACTIVE, CL_GetLocalClientConnectionState(0));

    EXPECT_TRUE(cg_mediaLoaded);
    CL_ShutdownCGame(0);
    EXPECT_FALSE(CL_LocalClient_IsCGameInitialized(0));
    EXPECT_FALSE(CL_GetLocalClientState(0)->flags & LCF_CGAME_INIT_CALLED);
    EXPECT_FALSE(cg_mediaLoaded) << "the client game's media go with it";
    // The start paused the client; the tests after this one run unpaused.
    if (cl_paused)
        Dvar_SetInt(cl_paused, 0);
}

// Without a local server the client's level starts from an empty model-instance map and makes
// the skinned-vertex cache the level's asset asks for; a count no cache could hold is refused.
TEST(ClientCGameStartTest, ARemoteServersLevelStartsWithNoClientModelsAndTheLevelsSkinnedCache)
{
    static SkinnedVerts s_asset = {"skinnedVerts", 0};
    struct Case {
        uint32_t count;
        int total;
    };
    const Case cases[] = {
        {64, 64 * GFX_SKINNED_VERTEX_SIZE},
        {96, 96 * GFX_SKINNED_VERTEX_SIZE},
        // The last client game's shutdown released its cache, and these counts make none.
        {GFX_MAX_SKINNED_CACHE_VERTS + 1u, 0},
        {0xFFFFFFFFu, 0},
    };
    InMemoryModel model{1, "cl_level_leftover"};
    std::vector<DObjModel> models(1);
    models[0].model = model.Get();
    const int leftover = CLIENT_DOBJ_HANDLE_MAX - 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        CgHarness harness;
        // The client reads the engine's handle of "sv_running", which a test before may have left
        // set: without it the client sees no local server (the client game's own test of the dvar,
        // which picks its script checks, stays as the harness set it).
        const dvar_t *savedRunning = sv_running;
        sv_running = nullptr;
        ASSERT_FALSE(CL_IsServerRunning(0));
        // The database keeps a copy of the asset.
        s_asset.maxSkinnedVerts = c.count;
        if (!DB_XAssetExists(ASSET_TYPE_SKINNEDVERTS, "skinnedVerts")) {
            XAssetHeader header;
            header.skinnedVerts = &s_asset;
            DB_AddXAsset(ASSET_TYPE_SKINNEDVERTS, &header);
        }
        CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
        CL_DownloadsComplete(0);
        CL_ShutdownCGame(0);
        // An instance left behind after the last level's client game went.
        const bool ownStrings = !g_empty;
        DObj_InitStrings();
        ASSERT_NE(nullptr, Com_ClientDObjCreate(models.data(), 1, nullptr, leftover, 0));

        CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
        CL_DownloadsComplete(0);
        EXPECT_EQ(CA_PRIMED, CL_GetLocalClientConnectionState(0));
        EXPECT_EQ(nullptr, Com_GetClientDObj(leftover, 0));
        for (const GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
            EXPECT_EQ(c.total, vb.total);
            EXPECT_EQ(c.total != 0, vb.verts != nullptr);
        }
        Com_SafeClientDObjFree(leftover, 0);
        if (ownStrings)
            DObj_ShutdownStrings();
        CL_ShutdownCGame(0);
        EXPECT_EQ(0, gfxBuf.skinnedCacheVbPool[0].total) << "the client game's buffers go with it";
        sv_running = savedRunning;
    }
    R_ReleaseSkinnedCacheVbPool();
    EXPECT_EQ(0, gfxBuf.skinnedCacheVbPool[0].total);
    if (cl_paused)
        Dvar_SetInt(cl_paused, 0);
}

// The map's rows of the fix-up table give its static models their cull distances: by model, or
// only the one at a position; a row without a model puts the defaults back; rows of other maps,
// unknown models and bad numbers change nothing.
TEST(ClientCGameStartTest, TheFixupTableSetsTheMapsStaticModelCullDistances)
{
    ClientHarness harness;
    static XModel s_model{};
    s_model.name = "cl_fixup_tree";
    s_model.numLods = 2;
    s_model.lodInfo[0].dist = 100.0f;
    // A loaded zone's model (zone 1), linked where the registry keeps it.
    const auto linkModel = [] {
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        XAssetEntry *entry = DB_AllocXAssetEntry(ASSET_TYPE_XMODEL, 1);
        *entry->asset.header.model = s_model;
        DB_LinkXAssetEntry(entry, 1);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        return entry->asset.header.model;
    };
    XModel *tree = linkModel();
    ASSERT_TRUE(DB_XAssetExists(ASSET_TYPE_XMODEL, "cl_fixup_tree"));

    std::vector<GfxStaticModelDrawInst> insts(3);
    for (size_t i = 0; i < insts.size(); ++i) {
        insts[i].model = tree;
        insts[i].origin[0] = 100.0f * static_cast<float>(i);
        insts[i].scale = 1.0f;
    }
    static GfxWorld s_world{};
    s_world.dpvs.smodelCount = static_cast<uint32_t>(insts.size());
    s_world.dpvs.smodelDrawInsts = insts.data();
    GfxWorld *const savedWorld = rgp.world;
    rgp.world = &s_world;
    // Registered with the client game's default (off) before it is set, so the client game's own
    // registration in a later test meets the same default.
    if (!Dvar_FindByName("cg_fixupSmodelCullDists"))
        Dvar_RegisterBool("cg_fixupSmodelCullDists", false, DVAR_NOFLAG, "");
    const dvar_t *fixup = EngineEnv_SetBool("cg_fixupSmodelCullDists", true);
    EngineEnv_SetBool("useFastFile", true);

    struct Case {
        std::vector<std::vector<std::string>> rows;
        float cull[3];
    };
    const Case cases[] = {
        {{{"mp_fix", "cl_fixup_tree", "", "", "", "800"}}, {800, 800, 800}},
        {{{"MP_FIX", "cl_fixup_tree", "100", "0", "0", "900"}}, {123, 900, 123}},
        {{{"mp_fix", "", "", "", "", ""}}, {500, 500, 500}},
        {{{"mp_other", "cl_fixup_tree", "", "", "", "800"}}, {123, 123, 123}},
        {{{"mp_fix", "cl_no_such_model", "", "", "", "800"}}, {123, 123, 123}},
        {{{"mp_fix", "cl_fixup_tree", "", "", "", "nan"}}, {500, 500, 500}},
        {{{"mp_fix", "cl_fixup_tree", "1e9x", "0", "0", "700"}}, {700, 700, 700}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows[0][0] + " " + c.rows[0][1] + " " + c.rows[0][5]);
        tree->lodInfo[1].dist = 500.0f;
        for (GfxStaticModelDrawInst &inst : insts) {
            inst.model = tree;
            inst.cullDist = 123.0f;
        }
        StringTableBuilder table{"mp/smodelLodFixups.csv", c.rows};
        table.Link();
        CL_ApplyStaticModelFixups("mp_fix");
        for (size_t i = 0; i < insts.size(); ++i)
            EXPECT_FLOAT_EQ(c.cull[i], insts[i].cullDist) << i;
        StringTableTest_ForgetTables();
        tree = linkModel();
    }
    // The drone map's far fog plane moves out, and only that plane of that world (whether the
    // model table is used or not).
    EngineEnv_SetDvar(fixup, 0);
    static float s_fogPlanes[78][4];
    GfxWorldSpan &fogPlanes = s_world.spans[GFX_SPAN_WORLD_FOG_VOLUMES + 1];
    fogPlanes = {78, s_fogPlanes};
    const struct {
        const char *map;
        uint32_t planeCount;
        float dist;
        float after;
    } fogCases[] = {
        {"mp_drone", 78, 299.5f, 600.0f}, {"MP_DRONE", 78, 298.0f, 600.0f}, {"mp_drone", 78, 301.5f, 301.5f},
        {"mp_drone", 77, 299.0f, 299.0f}, {"mp_fix", 78, 299.0f, 299.0f},
    };
    for (const auto &c : fogCases) {
        fogPlanes.count = c.planeCount;
        s_fogPlanes[76][3] = c.dist;
        CL_ApplyStaticModelFixups(c.map);
        EXPECT_FLOAT_EQ(c.after, s_fogPlanes[76][3]) << c.map << " " << c.planeCount << " " << c.dist;
    }
    fogPlanes = {};
    EngineEnv_SetDvar(fixup, 1);

    // Without a loaded world there is nothing to fix.
    rgp.world = nullptr;
    insts[0].cullDist = 123.0f;
    StringTableBuilder table{"mp/smodelLodFixups.csv", {{"mp_fix", "cl_fixup_tree", "", "", "", "800"}}};
    table.Link();
    CL_ApplyStaticModelFixups("mp_fix");
    EXPECT_FLOAT_EQ(123.0f, insts[0].cullDist);
    StringTableTest_ForgetTables();
    rgp.world = savedWorld;
    EngineEnv_SetDvar(fixup, 0);
}

// After a migration restore the zombies mode drops the old host's scoreboard once the client
// game holds its second snapshot; other modes keep it for the client game's own snapshots.
TEST(ClientCGameStartTest, AZombiesMigrationRestoreDropsTheOldScoreboardAtTheSecondSnapshot)
{
    for (const bool zombies : {false, true}) {
        SCOPED_TRACE(zombies ? "zombies" : "multiplayer");
        CgHarness harness;
        ClientConnection *clc = CL_GetLocalClientConnection(0);
        ASSERT_NE(nullptr, clc);
        CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
        CL_DownloadsComplete(0);
        ASSERT_EQ(CA_PRIMED, CL_GetLocalClientConnectionState(0));
        CgameGlobals *cg = CG_GetLocalClientGlobals(0);
        ASSERT_NE(nullptr, cg);
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        cl->snap.valid = 1;
        cl->snap.snapFlags = 0;
        cl->snap.serverTime = 1000;
        cl->newSnapshots = 1;
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, zombies);
        CL_SetLocalClientMigrationState(0, 1);
        CL_SetCGameTime(0);
        CL_SetLocalClientMigrationState(0, 0);
        ASSERT_EQ(CA_ACTIVE, CL_GetLocalClientConnectionState(0));

        const auto fillScoreboard = [cg] {
            for (int i = 0; i < CG_MAX_CLIENTS; ++i)
                cg->sortedClients[i] = i;
            for (int i = 0; i < CG_TEAM_COUNT; ++i)
                cg->teamScores[i] = cg->teamClientBits[i] = 100 + i;
        };
        const auto scoreboardCleared = [cg] {
            for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
                if (cg->sortedClients[i] != CG_MAX_CLIENTS)
                    return false;
            }
            for (int i = 0; i < CG_TEAM_COUNT; ++i) {
                if (cg->teamScores[i] || cg->teamClientBits[i])
                    return false;
            }
            return true;
        };
        const auto scoreboardKept = [cg] { return cg->sortedClients[5] == 5 && cg->teamScores[3] == 103; };
        // One snapshot only: nothing yet.
        fillScoreboard();
        cg->nextSnap = nullptr;
        CL_SetCGameTime(0);
        EXPECT_TRUE(scoreboardKept());
        cg->nextSnap = &cg->activeSnapshots[1];
        CL_SetCGameTime(0);
        EXPECT_EQ(zombies, scoreboardCleared());
        EXPECT_EQ(!zombies, scoreboardKept());
        // Once only: the scoreboard filled later stays.
        fillScoreboard();
        CL_SetCGameTime(0);
        EXPECT_TRUE(scoreboardKept());

        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        cg->nextSnap = nullptr;
        CL_ShutdownCGame(0);
        if (cl_paused)
            Dvar_SetInt(cl_paused, 0);
    }
}

class ClientServerClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_PRIMED);
        cl = CL_GetLocalClientGlobals(0);
        // The pause settings as the engine registers them: integers, read by the clock.
        if (!sv_paused)
            sv_paused = Dvar_RegisterInt("sv_paused", 0, 0, 2, DVAR_READ_ONLY, "Pause the server");
        if (!cl_paused)
            cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, DVAR_NOFLAG, "Pause the client");
    }
    void TearDown() override { EngineEnv_ClearPendingError(); }

    ClientHarness harness;
    ClientActive *cl = nullptr;
};

TEST_F(ClientServerClockTest, TheFirstSnapshotStartsTheClockThatFollowsTheRealTime)
{
    cls.realtime = 1000;
    cl->snap.valid = 1;
    cl->snap.serverTime = 50000;
    cl->prevSnapServerTime = 50000;
    cl->cmds[7].serverTime = 1234;
    // Not active on the server yet: the connection waits.
    cl->snap.snapFlags = 0x2;
    cl->newSnapshots = 1;
    CL_SetCGameTime(0);
    EXPECT_EQ(CA_PRIMED, CL_GetLocalClientConnectionState(0));

    cl->snap.snapFlags = 0;
    cl->newSnapshots = 1;
    // The menus are up while the game loads; the game's start closes them.
    cls.uiStarted = 1;
    UI_SetActiveMenu(0, UIMENU_MAIN);
    ASSERT_EQ(UIMENU_MAIN, UI_GetActiveMenu(0));
    CL_SetCGameTime(0);
    EXPECT_EQ(UIMENU_NONE, UI_GetActiveMenu(0));
    cls.uiStarted = 0;
    EXPECT_EQ(CA_ACTIVE, CL_GetLocalClientConnectionState(0));
    EXPECT_EQ(50000, cl->firstSnapServerTime);
    EXPECT_EQ(0, cl->cmds[7].serverTime);
    EXPECT_EQ(49000, cl->serverTimeDelta);
    EXPECT_EQ(50000, cl->serverTime);

    cls.realtime += 30;
    CL_SetCGameTime(0);
    EXPECT_EQ(50030, cl->serverTime);

    // A remote server's clock never runs back; the own server's restart starts it again.
    cl->snap.serverTime = 40000;
    EXPECT_TRUE(EngineEnv_Raises([&] { CL_SetCGameTime(0); }));
    EXPECT_STREQ("\x15"
                 "cl->snap.serverTime < cl->oldFrameServerTime",
                 com_errorMessage);
    EngineEnv_ClearPendingError();
    std::strcpy(cls.servername, "localhost");
    EXPECT_FALSE(EngineEnv_Raises([&] { CL_SetCGameTime(0); }));
    EXPECT_EQ(40000, cl->firstSnapServerTime);

    cl->snap.valid = 0;
    EXPECT_TRUE(EngineEnv_Raises([&] { CL_SetCGameTime(0); }));
    EXPECT_STREQ("\x15"
                 "CL_SetCGameTime: !cl->snap.valid",
                 com_errorMessage);
}

TEST_F(ClientServerClockTest, TheDeltaMovesTowardTheIdealBySizeOfTheError)
{
    // Snapshots at 10000 and real time 1000: the ideal delta is 10000 - 1000 - 5 = 8995.
    const int ideal = 10000 - 1000 - snapshotRenderDelay;
    struct Case {
        const char *name;
        int delta;
        bool extrapolated;
        int expected;
        bool reset;
    } cases[] = {
        {"150 ms behind: halved", ideal - 150, false, (ideal - 150 + ideal) >> 1, false},
        {"20 ms behind: one step", ideal - 20, false, ideal - 19, false},
        {"20 ms ahead: one step back", ideal + 20, false, ideal + 19, false},
        {"extrapolated: two back", ideal - 20, true, ideal - 22, false},
        {"2 s late: reset", ideal - 2000, false, ideal, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cls.realtime = 1000;
        cl->snap.serverTime = 10000;
        cl->prevSnapServerTime = 10000;
        cl->serverTimeDelta = c.delta;
        cl->extrapolatedSnapshot = c.extrapolated;
        cl->newSnapshots = 1;
        EnginePrintCapture prints;
        CL_AdjustTimeDelta(0);
        EXPECT_EQ(c.expected, cl->serverTimeDelta);
        EXPECT_EQ(0, cl->newSnapshots);
        EXPECT_EQ(c.reset, prints.Saw("Cl_AdjustTimeDelta RESET: snap is 10000")) << prints.Text();
        if (c.reset) {
            EXPECT_EQ(10000, cl->serverTime);
        }
    }
}

TEST_F(ClientServerClockTest, APausedLocalServerStopsTheShownTime)
{
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    cls.realtime = 1000;
    cl->snap.valid = 1;
    cl->snap.serverTime = 50000;
    cl->serverTimeDelta = 49000;
    // The clock reads the engine's handle of "sv_running".
    const dvar_t *savedRunning = sv_running;
    const dvar_t *running = EngineEnv_SetBool("sv_running", true);
    sv_running = running;
    EngineEnv_SetDvar(sv_paused, 1);
    EngineEnv_SetDvar(cl_paused, 1);
    cl->serverTime = 50000;
    cls.realtime = 1500;
    CL_SetCGameTime(0);
    EXPECT_EQ(50000, cl->serverTime);
    EngineEnv_SetDvar(sv_paused, 0);
    CL_SetCGameTime(0);
    EXPECT_EQ(50500, cl->serverTime);
    EngineEnv_SetDvar(cl_paused, 0);
    EngineEnv_SetDvar(running, 0);
    sv_running = savedRunning;
}

TEST(ClientCGameStartTest, AMapNameThatCouldLeaveTheMapFolderIsRefused)
{
    ClientHarness harness;
    harness.AllocateLocalClients();
    harness.ActivateLocalClient(0, CA_CONNECTED);
    for (const char *name : {"../../evil", "a/b", "", "c:x"}) {
        CL_ClearConfigStrings();
        CL_StoreConfigString(0, (std::string("\\mapname\\") + name).c_str());
        EXPECT_TRUE(EngineEnv_Raises([] { CL_InitCGame(0); })) << name;
        EXPECT_STREQ("PLATFORM_MISSINGMAP", com_errorMessage) << name;
        EngineEnv_ClearPendingError();
        EXPECT_FALSE(CL_LocalClient_IsCGameInitialized(0));
        EXPECT_STREQ("", CL_GetClientMapFileName());
    }
    CL_ClearConfigStrings();
}

class ClientHunkUsageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.Start();
        I_strlcpy(cl_clientMapFileName, "maps/mp/mp_a.d3dbsp", sizeof(cl_clientMapFileName));
    }
    void TearDown() override
    {
        cl_clientMapFileName[0] = 0;
        EngineEnv_ClearPendingError();
        files.Stop();
    }
    static void WriteUsage(const std::string &text)
    {
        ASSERT_TRUE(FS_WriteFile("hunkusage.dat", text.data(), static_cast<int>(text.size())));
    }
    static std::string ReadUsage()
    {
        void *buffer = nullptr;
        const int size = FS_ReadFile("hunkusage.dat", &buffer);
        if (size < 0 || !buffer)
            return "<none>";
        std::string text(static_cast<const char *>(buffer), static_cast<size_t>(size));
        FS_FreeFile(buffer);
        return text;
    }

    ClientLooseFiles files;
};

TEST_F(ClientHunkUsageTest, TheExpectationIsTheMapsNumber)
{
    struct Case {
        const char *file;
        const char *map;
        int expected;
    } cases[] = {
        {nullptr, "maps/mp/mp_a.d3dbsp", 0},
        {"maps/mp/mp_b.d3dbsp 500\nmaps/mp/MP_A.d3dbsp 1234\n", "maps/mp/mp_a.d3dbsp", 1234},
        {"maps/mp/mp_b.d3dbsp 500\n", "maps/mp/mp_a.d3dbsp", 0},
        {"maps/mp/mp_a.d3dbsp", "maps/mp/mp_a.d3dbsp", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        if (c.file)
            WriteUsage(c.file);
        else
            FS_Delete("hunkusage.dat");
        CL_SetExpectedHunkUsage(c.map);
        EXPECT_EQ(c.expected, CL_GetExpectedHunkUsage());
    }
}

TEST_F(ClientHunkUsageTest, TheUpdateRewritesOnlyWhenTheNumberChanged)
{
    const std::string used = std::to_string(Hunk_Used());
    FS_Delete("hunkusage.dat");
    CL_UpdateLevelHunkUsage();
    EXPECT_EQ("maps/mp/mp_a.d3dbsp " + used + "\n", ReadUsage());

    WriteUsage("maps/mp/mp_a.d3dbsp 7\nmaps/mp/mp_b.d3dbsp 500\n");
    CL_UpdateLevelHunkUsage();
    EXPECT_EQ("maps/mp/mp_b.d3dbsp 500\nmaps/mp/mp_a.d3dbsp " + used + "\n", ReadUsage());
    // The same number again: the file stays as it is, even in another order.
    const std::string same = "maps/mp/mp_a.d3dbsp " + used + "\nmaps/mp/mp_b.d3dbsp 500\n";
    WriteUsage(same);
    CL_UpdateLevelHunkUsage();
    CL_UpdateLevelHunkUsage();
    EXPECT_EQ(same, ReadUsage());

    WriteUsage("maps/mp/mp_b.d3dbsp");
    EXPECT_TRUE(EngineEnv_Raises([] { CL_UpdateLevelHunkUsage(); }));
    EXPECT_STREQ("EXE_ERR_HUNGUSAGE_CORRUPT", com_errorMessage);
}

TEST_F(ClientHunkUsageTest, AFailedWriteLeavesTheOldFile)
{
    const std::string old = "maps/mp/mp_a.d3dbsp 7\nmaps/mp/mp_b.d3dbsp 500\n";
    WriteUsage(old);
    // A folder where the new file would be written: it cannot be created.
    char blocker[MAX_OSPATH];
    ASSERT_TRUE(FS_BuildOSPath(Dvar_GetString(Dvar_FindVar("fs_homepath")), fs_gamedir, "hunkusage.dat.tmp", blocker, 1));
    ASSERT_EQ(0, mkdir(blocker, 0700)) << blocker;
    EXPECT_TRUE(EngineEnv_Raises([] { CL_UpdateLevelHunkUsage(); }));
    EXPECT_STREQ("EXE_ERR_CANT_CREATE\x15hunkusage.dat", com_errorMessage);
    EXPECT_EQ(old, ReadUsage());
    rmdir(blocker);
    EngineEnv_ClearPendingError();
    CL_UpdateLevelHunkUsage();
    EXPECT_EQ("maps/mp/mp_b.d3dbsp 500\nmaps/mp/mp_a.d3dbsp " + std::to_string(Hunk_Used()) + "\n", ReadUsage());
    EXPECT_FALSE(FS_FileExists("hunkusage.dat.tmp"));
}

} // namespace
