// End to end on the server thread with the sample map, a crate placed as a dynamic entity with a
// point constraint and a rope, and the fixture's glass set of two panes: a loopback client reads
// the dynent block (the end marker alone) and the glass block of its game state; server traces
// stop at the dynent and at the panes; "shatterAllGlass" at the console runs the game type's
// CodeCallback_GlassSmash once a pane, the next snapshot carries the full list with both panes
// shattered, and traces then pass where the panes stood and where the dynent was. The client's
// glass built from the same set plays each pane's shatter sound and edge effects from that
// snapshot and cuts it into shards; a client joining later reads the panes broken in silence.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_server.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "database/db_assettypes.h"
#include "cgame/cg_main.h"
#include "game/g_local.h"
#include "gfx_d3d/r_drawsurf.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_renderer.h"
#include "glass/glass_server.h"
#include "qcommon/cm_local.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "server/sv_world.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_world_fixture.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/glass_draw_frame.h"
#include "support/glass_zone_writer.h"
#include "support/cg_world_fixture.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;
using gsc_fixture::AssignToLevel;
using gsc_fixture::Empty;

constexpr int kBulletMask = 0x280e033;

const char kDynEnts[] = "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"clutter\"\n"
                        "\"targetname\" \"box\"\n\"origin\" \"0 -60 0\"\n}\n"
                        "{\n\"classname\" \"dyn_pointconstraint\"\n\"target\" \"box\"\n\"origin\" \"0 -60 32\"\n}\n"
                        "{\n\"classname\" \"info_null\"\n\"targetname\" \"hook\"\n\"origin\" \"-100 -100 120\"\n}\n"
                        "{\n\"classname\" \"info_null\"\n\"targetname\" \"peg\"\n\"origin\" \"-100 -40 120\"\n}\n"
                        "{\n\"classname\" \"rope\"\n\"target\" \"hook\"\n\"target2\" \"peg\"\n}\n";

// The game type counts the panes that break: level.glass_smashes from 0 at its start.
GameScriptFile CallbackSetup()
{
    const std::string name = "maps/mp/gametypes/_callbacksetup.gsc";
    GscObjWriter w(name);
    w.Export("CodeCallback_StartGameType", 0);
    w.Code().Op(OP_PushZero);
    AssignToLevel(w, "glass_smashes");
    w.Code().Op(OP_End);
    w.Export("CodeCallback_GlassSmash", 2);
    w.BindParams({"origin", "direction"});
    w.Code().Op(OP_SelectLevel);
    w.StringOperand(OP_PushField, "glass_smashes", GSC_STRING_CANONICAL);
    w.Code().PushInt(1);
    w.Code().Op(OP_Add);
    AssignToLevel(w, "glass_smashes");
    w.Code().Op(OP_End);
    for (const char *callback : {"CodeCallback_PlayerConnect", "CodeCallback_PlayerDisconnect",
                                 "CodeCallback_FinalizeInitialization", "CodeCallback_PlayerMigrated",
                                 "CodeCallback_HostMigration", "CodeCallback_HostMigrationSave",
                                 "CodeCallback_PreHostMigrationSave"})
        Empty(w, callback);
    Empty(w, "CodeCallback_MenuResponse", {"menu", "response"});
    return {name, w.Build()};
}

int LevelInt(const char *name)
{
    const unsigned int id = FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId,
                                         Scr_GetCanonicalStringIndex(name, true));
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &value);
    return value.type == VAR_INTEGER ? value.u.intValue : -1;
}

// The fixture's glass set, as a map's fast file leaves it registered; kept for the process. Each
// pane is a 32-unit square in its frame (u along x, v up), clockwise, with the client's pools.
const Glasses *RegisterGlassSet()
{
    static GlassType s_type = {};
    static std::vector<GlassPane> s_panes;
    static Glasses s_set = {};
    static float s_outline[4][2] = {{-16.0f, 0.0f}, {-16.0f, 32.0f}, {16.0f, 32.0f}, {16.0f, 0.0f}};
    s_panes.clear();
    s_type.name = "glass_fixture";
    s_type.maxHealth = 100;
    s_type.minShardSize = 20.0f;
    s_type.maxShardSize = 200.0f;
    s_type.sounds[0] = "glass_crack";
    s_type.sounds[1] = "glass_shatter";
    s_type.sounds[2] = "glass_shatter_still";
    static FxEffectDef s_edgeEffect = {};
    s_edgeEffect.name = "glass_edge";
    s_type.effects[0] = &s_edgeEffect;
    for (const GlassZonePane &fixture : GlassZone_TwoPanes()) {
        GlassPane pane = {};
        pane.type = &s_type;
        pane.index = static_cast<uint32_t>(s_panes.size());
        pane.brushModel = fixture.brushModel;
        for (int i = 0; i < 3; ++i) {
            pane.origin[i] = fixture.origin[i];
            pane.absmin[i] = fixture.absmin[i];
            pane.absmax[i] = fixture.absmax[i];
            pane.frame[3][i] = fixture.origin[i];
        }
        const float axes[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
        std::memcpy(pane.frame, axes, sizeof(axes));
        pane.onFrame = 1;
        pane.numOutlineVerts = 4;
        pane.outline = s_outline;
        s_panes.push_back(pane);
    }
    s_set.name = "maps/mp/mp_room";
    s_set.numGlasses = static_cast<uint32_t>(s_panes.size());
    s_set.glasses = s_panes.data();
    s_set.shardCount = 400;
    s_set.physicsCount = 400;
    s_set.sharedMemorySize = 128 * 1024;
    s_set.groupCount = 64;
    s_set.meshIndexCount = 4096;
    s_set.meshVertexCount = 2048;
    XAssetHeader header;
    header.glasses = &s_set;
    DB_AddXAsset(ASSET_TYPE_GLASSES, &header);
    return &s_set;
}

// The loose-file test server starts its game without the map's fast file: the glass start runs
// again as a fast-file map start runs it.
void StartGlassWithFastFiles()
{
    const bool wasOn = Dvar_GetBool(useFastFile);
    Dvar_SetBool(useFastFile, true);
    GlassSv_Shutdown();
    GlassSv_Init();
    Dvar_SetBool(useFastFile, wasOn);
}

// The client's start with the map's fast files.
void StartClientGlassWithFastFiles()
{
    const bool wasOn = Dvar_GetBool(useFastFile);
    Dvar_SetBool(useFastFile, true);
    GlassCl_Init();
    Dvar_SetBool(useFastFile, wasOn);
}

TraceResults TracePoint(const vec3_t start, const vec3_t end)
{
    TraceResults results = {};
    results.fraction = 1.0f;
    G_TracePriority(&results, start, end, ENTITYNUM_NONE, kBulletMask, nullptr);
    return results;
}

// Frames until a snapshot whose glass block names changes; false when none comes.
bool NextGlassChange(TestClient &client, testclient::Snapshot *out)
{
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(client.SendMoves({svs.time}));
        RunServerFrame();
        for (const testclient::Snapshot &snapshot : DrainSnapshots(client)) {
            if (snapshot.glassChanged) {
                *out = snapshot;
                return true;
            }
        }
    }
    return false;
}

TEST(BreakablesEndToEnd, ClientsReadDynentsAndGlassAndTheConsoleShattersEveryPane)
{
    InChild([] {
        GameScriptTree_Override(CallbackSetup());
        FilesTestFileSystem fs;
        StartServerWithMap(fs, SampleMap_Build(kDynEnts), true);
        ASSERT_EQ(1, DynEnt_GetEntityCount(DYNENT_COLL_SERVER_BRUSH));
        ASSERT_EQ(2u, cm.numConstraints);
        EXPECT_EQ(0, DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH)->physConstraints[0]);
        EXPECT_EQ(1u + 32u, cm.ropeCount);
        const Glasses *set = RegisterGlassSet();
        StartGlassWithFastFiles();
        ASSERT_EQ(2u, GlassSv_NumGlasses());

        // The client's records of the same panes, unknown until the game state; its client game's
        // entities name where the panes' sounds play, and its effect system shows their edges.
        CgWorldFixture clientGame;
        CgImpactRecorder shown;
        GlassesClient *glasses = GlassCl_Create(set->glasses, 2, nullptr);
        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2390);
        client->SetGlasses(glasses);
        testclient::GameState state;
        JoinGame(*client, &state);
        ASSERT_TRUE(state.complete);
        EXPECT_TRUE(state.glassRead);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(GLASS_PRISTINE, glasses->glasses[i].stateWord & GLASS_STATE_MASK);

        // The dynent and the second pane stop server traces.
        const vec3_t aboveBox = {0.0f, -60.0f, 100.0f};
        const vec3_t intoBox = {0.0f, -60.0f, 10.0f};
        TraceResults hit = TracePoint(aboveBox, intoBox);
        EXPECT_EQ(TRACE_HITTYPE_DYNENT_BRUSH, hit.hitType);
        EXPECT_EQ(0, hit.hitId);
        const vec3_t beforePane = {-60.0f, 0.0f, 16.0f};
        const vec3_t pastPane = {-60.0f, 120.0f, 16.0f};
        hit = TracePoint(beforePane, pastPane);
        EXPECT_EQ(TRACE_HITTYPE_GLASS, hit.hitType);
        EXPECT_EQ(1, hit.hitId);

        Cmd_ExecuteLineNoItem(0, 0, "shatterAllGlass");
        EXPECT_EQ(2, LevelInt("glass_smashes"));
        testclient::Snapshot snapshot;
        ASSERT_TRUE(NextGlassChange(*client, &snapshot)) << client->DecodeError();
        EXPECT_TRUE(snapshot.glassFull);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(GLASS_SHATTERED, glasses->glasses[i].stateWord & GLASS_STATE_MASK);
        EXPECT_NE(TRACE_HITTYPE_GLASS, TracePoint(beforePane, pastPane).hitType);

        // A bullet's damage takes the clutter out of the server's collision.
        DynEntSv_EntityDamage(0, DYNENT_DRAW_BRUSH, intoBox, intoBox, 1, false);
        EXPECT_NE(TRACE_HITTYPE_DYNENT_BRUSH, TracePoint(aboveBox, intoBox).hitType);
        GlassCl_Destroy(glasses);
    });
}

TEST(BreakablesEndToEnd, AShatteredPaneFallsIntoShardsOnTheClientAndALaterClientSeesItBrokenInSilence)
{
    InChild([] {
        GameScriptTree_Override(CallbackSetup());
        FilesTestFileSystem fs;
        StartServerWithMap(fs, SampleMap_Build(kDynEnts), true);
        const Glasses *set = RegisterGlassSet();
        GlassDrawFrame frame;
        frame.Use(set->glasses[0].type);
        StartGlassWithFastFiles();
        ASSERT_EQ(2u, GlassSv_NumGlasses());
        StartClientGlassWithFastFiles();
        ASSERT_NE(nullptr, clGlasses);
        ASSERT_NE(nullptr, clGlasses->renderer);
        // The client game whose world the sounds play in; the sounds queued for the sound worker
        // and the effects alive in the effect system.
        CgWorldFixture clientGame;
        CgImpactRecorder heard;

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2391);
        client->SetGlasses(clGlasses);
        testclient::GameState state;
        JoinGame(*client, &state);
        ASSERT_TRUE(state.glassRead);
        EXPECT_TRUE(heard.Sounds().empty());
        // The client's traces stop at the standing panes.
        const vec3_t beforePane = {-60.0f, 0.0f, 16.0f};
        const vec3_t pastPane = {-60.0f, 120.0f, 16.0f};
        TraceResults hit = {};
        hit.fraction = 1.0f;
        GlassCl_PointTrace(clGlasses, beforePane, pastPane, kBulletMask, &hit);
        EXPECT_EQ(TRACE_HITTYPE_GLASS, hit.hitType);
        EXPECT_EQ(1, hit.hitId);
        EXPECT_LT(hit.fraction, 1.0f);

        Cmd_ExecuteLineNoItem(0, 0, "shatterAllGlass");
        testclient::Snapshot snapshot;
        ASSERT_TRUE(NextGlassChange(*client, &snapshot)) << client->DecodeError();
        // Each pane's shatter sound, and one effect on each of its four 32-unit edges.
        EXPECT_EQ((std::vector<std::string>{"glass_shatter", "glass_shatter"}), heard.Sounds());
        EXPECT_EQ(8u, heard.Effects().size());
        // The frame's effects vertex job runs the glass frame for the primary client's first view.
        GlassDrawFrame::NextFrame();
        Glass_GenerateVerts(0, 0);
        const GlassShardLife &life = clGlasses->renderer->life;
        int shards[2] = {0, 0};
        for (int i = 0; i < life.shardCapacity; ++i) {
            if (!life.shardUsed[i])
                continue;
            const int n = life.shards[i].packedOutline.NumVerts();
            EXPECT_GE(n, 3);
            EXPECT_LE(n, 16);
            ++shards[life.shards[i].paneIndex];
        }
        EXPECT_GT(shards[0], 1);
        EXPECT_GT(shards[1], 1);
        // The glass frame ticked the falling shards and drew every group of them in one surface.
        const GlassRenderer &renderer = *clGlasses->renderer;
        // (Shards that crossed a cell this frame join their new groups in the batch after drawing.)
        for (int i = 0; i < life.shardCapacity; ++i) {
            if (life.shardUsed[i]) {
                EXPECT_NE(nullptr, life.shards[i].group);
            }
        }
        EXPECT_GT(renderer.groups.stats.movingShards, 0);
        EXPECT_GT(renderer.groups.stats.drawnGroups, 1);
        EXPECT_LE(renderer.groups.stats.drawnGroups, renderer.groups.used);
        EXPECT_GT(renderer.groups.stats.drawnShards, renderer.groups.stats.drawnGroups);
        EXPECT_LE(renderer.groups.stats.drawnShards, shards[0] + shards[1]);
        ASSERT_EQ(renderer.groups.stats.drawnGroups, GlassDrawFrame::GlassSurfaceCount());
        for (int i = 0; i < GlassDrawFrame::GlassSurfaceCount(); ++i)
            EXPECT_EQ(uint32_t(GlassDrawFrame::kSortedIndex),
                      DrawSurf_Get(GlassDrawFrame::GlassSurface(i), DRAWSURF_MATERIAL_SORTED_INDEX));
        EXPECT_GT(renderer.groups.generatedVerts, 0u);
        const vec3_t wide = {-100.0f, -100.0f, -100.0f}, far = {100.0f, 100.0f, 100.0f};
        const GlassPane *standing[4];
        EXPECT_EQ(0, GlassCl_BoxQuery(clGlasses, wide, far, standing, 4));
        hit = TraceResults{};
        hit.fraction = 1.0f;
        GlassCl_PointTrace(clGlasses, beforePane, pastPane, kBulletMask, &hit);
        EXPECT_EQ(1.0f, hit.fraction);

        // A client joining now reads both panes shattered from its game state, without a sound.
        GlassesClient *later = GlassCl_Create(set->glasses, 2, nullptr);
        const std::unique_ptr<TestClient> second = testclient::NewPeerClient(0x2392);
        second->SetGlasses(later);
        const size_t sounds = heard.Sounds().size();
        const size_t effects = heard.Effects().size();
        testclient::GameState laterState;
        JoinGame(*second, &laterState);
        ASSERT_TRUE(laterState.glassRead);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(GLASS_SHATTERED, later->glasses[i].stateWord & GLASS_STATE_MASK);
        EXPECT_EQ(sounds, heard.Sounds().size());
        EXPECT_EQ(effects, heard.Effects().size());
        GlassCl_Destroy(later);
        GlassCl_Shutdown();
    });
}

} // namespace
