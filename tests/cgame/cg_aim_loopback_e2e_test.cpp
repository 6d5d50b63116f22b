// End to end: a loopback peer client of the in-process server records the sample map with an
// enemy player standing in front of it and a rumble the server plays on the recorder's player;
// fed to the client game with the server's game state, the rumble sets the gamepad motors from
// its graphs and the enemy is seen on the other team; with the body model his snapshots name he
// is listed as an aim target, his "j_spine4" gives the aim point, a point trace across it meets
// his hit box, and a yaw input across him is slowed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_view.h"
#include "game/g_client_state.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "bgame/bg_weapon_ammo.h"
#include "game/g_player_model.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/cg_harness.h"
#include "support/cg_peer_snapshot.h"
#include "support/cg_snapshot_feed.h"
#include "support/child_process.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_test_weapons.h"
#include "support/gamepad_test_support.h"
#include "support/ik_player_model.h"
#include "support/rumble_files.h"
#include "support/sample_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "win32/win_gamepad.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// "j_spine4" of the body's skeleton.
constexpr int kSpineBone = 4;
// A part class point traces test (class 0 is never hit).
constexpr uint8_t kHitClass = 2;

struct Recorded {
    testclient::GameState state;
    int enemy = -1;
    int rumble = 0;
    std::optional<GameTestWeapons> weapons;
    int rifle = 0;
    std::vector<snapshot_t> snapshots;
};

// The recorder on team 1 facing +x, the enemy of team 2 200 units ahead on the same line; half way
// the server plays the rumble on the recorder's player as a level script's playRumbleOnEntity does.
void Record(int frames, Recorded *out)
{
    // Registered before the game state is sent, as a level's start registers its rumbles.
    out->rumble = G_RumbleIndex("quake");
    // The recorder's rifle, whose aim assist reaches 1,000 units.
    out->weapons.emplace(false);
    out->rifle = out->weapons->Register("test_aim_rifle_mp", {{"weaponType", "bullet"}, {"inventoryType", "primary"},
                                                             {"clipSize", "30"}, {"maxAmmo", "120"},
                                                             {"aimAssistRange", "1000"}, {"aimAssistRangeAds", "1000"}});
    // The players' body model, precached as a level's start does.
    const int initializing = level.initializing;
    level.initializing = 1;
    const int body = G_ModelIndex(IKPlayerModel::kName);
    level.initializing = initializing;
    const std::unique_ptr<testclient::TestClient> recorder = testclient::NewPeerClient(0x2345);
    const std::unique_ptr<testclient::TestClient> enemy = testclient::NewPeerClient(0x2346);
    testclient::GameState enemyState;
    JoinGame(*recorder, &out->state);
    JoinGame(*enemy, &enemyState);
    const int self = out->state.clientNum;
    out->enemy = enemyState.clientNum;
    // Along the room's south side, clear of the crate and the ramp.
    const vec3_t start = {-100.0f, -100.0f, 1.0f};
    const vec3_t ahead = {100.0f, -100.0f, 1.0f};
    SpawnPlayer(self, start);
    SpawnPlayer(out->enemy, ahead);
    player_state_t *ps = &g_clients[self].ps;
    G_GivePlayerWeapon(ps, BG_MakeWeapon(out->rifle), 0, 0);
    ps->weapon = BG_MakeWeapon(out->rifle);
    BG_SetAmmoInClip(ps, ps->weapon, 30);
    // The held weapon as the frame's entity copy writes it, so the body below is built with it.
    g_entities[self].s.weapon = ps->weapon;
    g_entities[self].s.lerp.u.player.primaryWeapon = ps->weapon;
    // What the level's script does for a spawned player: his body model. Models load on the main
    // thread: the server builds each body here once, and its frames find the model list unchanged.
    for (int client : {self, out->enemy}) {
        g_entities[client].model = static_cast<uint16_t>(body);
        I_strlcpy(level_bgs.clientinfo[client].model, IKPlayerModel::kName, sizeof(level_bgs.clientinfo[client].model));
        bgs = &level_bgs;
        G_UpdatePlayerModel(&g_entities[client]);
        bgs = nullptr;
    }
    G_GetClientState(self)->team = 1;
    G_GetClientState(out->enemy)->team = 2;
    DrainSnapshots(*recorder);
    DrainSnapshots(*enemy);
    for (int frame = 0; frame < frames; ++frame) {
        if (frame == frames / 2)
            G_AddEntityEvent(&g_entities[self], EV_PLAY_RUMBLE_ON_ENT, static_cast<unsigned int>(out->rumble));
        EXPECT_TRUE(recorder->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
        EXPECT_TRUE(enemy->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
        RunServerFrame();
        for (const testclient::Snapshot &snapshot : DrainSnapshots(*recorder)) {
            out->snapshots.emplace_back();
            CgPeerSnapshot_Convert(snapshot, out->snapshots.back());
            CgPeerSnapshot_AddServerClients(out->snapshots.back());
        }
        DrainSnapshots(*enemy);
    }
}

// The sample map's server with the rumble's files as the client reads them: "rumble/quake" of
// two seconds, its high graph a ramp from 1 to 0 and its low graph flat at 0.5; the recording fed
// to a client game started from the recorded game state.
class CgAimLoopback {
public:
    explicit CgAimLoopback(FilesTestFileSystem &fs)
    {
        std::vector<std::pair<std::string, std::string>> files = CgHarness_Files();
        files.emplace_back("main_shared/rumble/quake", RumbleInfoFileText({2.0f, 0.0f, false, false}));
        files.emplace_back("main_shared/rumble/high.rmb", RumbleRampGraphText(1.0f, 0.0f));
        files.emplace_back("main_shared/rumble/low.rmb", RumbleRampGraphText(0.5f, 0.5f));
        // The players' body: a skeleton standing on the origin with "j_spine4" 56 units up.
        StartServerWithMapAndFiles(fs, SampleMap_Build(), files, [this] {
            // The animation system as the start-up leaves it.
            XAnim_Init();
            DObj_InitStrings();
            body.emplace();
            // A hit box around the upper spine, 40 to 64 units up.
            body->Model().Box(kSpineBone, {-8.0f, -8.0f, -16.0f}, {8.0f, 8.0f, 8.0f}, kHitClass);
            body->RegisterForLookup();
        }, true);
        Record(10, &recorded);
    }
    // Draws every recorded frame; whether the enemy was ever in the aim target list.
    bool Play(CgHarness &harness)
    {
        harness.SetConfigStrings(recorded.state.configStrings);
        harness.Init(recorded.state.clientNum);
        GPadTest_Reset();
        for (const snapshot_t &snapshot : recorded.snapshots)
            feed.Add(snapshot.serverTime) = snapshot;
        bool listed = false;
        for (const snapshot_t &snapshot : recorded.snapshots) {
            if (!CG_DrawActiveFrame(0, snapshot.serverTime, 0, 0, 0, 1))
                continue;
            ++drawn;
            AimTarget *list = nullptr;
            int count = 0;
            AimTarget_GetTargetList(0, &list, &count);
            for (int i = 0; i < count; ++i)
                listed |= list[i].entIndex == recorded.enemy;
        }
        return listed;
    }

    std::optional<IKPlayerModel> body;
    Recorded recorded;
    CgSnapshotFeed feed;
    int drawn = 0;
};

TEST(CgAimLoopbackEndToEnd, TheServersRumbleOnTheLocalPlayerDrivesTheMotorsAndTheEnemyIsSeen)
{
    InChild([] {
        FilesTestFileSystem fs;
        CgAimLoopback loopback(fs);
        const Recorded &recorded = loopback.recorded;
        ASSERT_GT(recorded.rumble, 0) << "the server registers the rumble";
        ASSERT_GE(recorded.snapshots.size(), 4u);
        CgHarness harness({.attachToServer = true});
        loopback.Play(harness);
        EXPECT_GE(loopback.drawn, 3);

        // The enemy stands ahead in the last snapshot, on the other team.
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        const centity_t *enemy = CG_GetEntity(0, recorded.enemy);
        EXPECT_EQ(enemy->nextState.eType, ET_PLAYER);
        EXPECT_TRUE(enemy->flags & CENT_FLAG_NEXT_VALID);
        EXPECT_GT(enemy->pose.origin[0], 50.0f);
        EXPECT_TRUE(cgameGlob->clientinfo[recorded.enemy].infoValid);
        EXPECT_EQ(cgameGlob->clientinfo[recorded.enemy].team, 2);
        EXPECT_EQ(cgameGlob->clientinfo[recorded.state.clientNum].team, 1);

        // The server's rumble on the local player: the high ramp from 1 and the flat low graph at 0.5.
        const ActiveRumble *active = CG_GetActiveRumbles(0);
        ASSERT_GT(active[0].startTime, 0);
        EXPECT_EQ(active[0].rumbleInfo, CG_GetRumbleInfo(0, recorded.rumble));
        const GamePad *pad = &g_gamePads[0];
        EXPECT_FLOAT_EQ(pad->lowRumble, 0.5f);
        EXPECT_GT(pad->highRumble, 0.5f);
        CG_ClearEventState(0);
        harness.Shutdown();
        EXPECT_EQ(pad->lowRumble, 0.0f) << "the shutdown stops the rumble";
        GPadTest_Reset();
    });
}

// The snapshots name the enemy's body model; the client game builds his body from it, so he is
// an aim target with an upper spine to aim at and a hit box a trace meets.
TEST(CgAimLoopbackEndToEnd, TheEnemyInViewIsAnAimTargetThatSlowsAYawAcrossHim)
{
    InChild([] {
        FilesTestFileSystem fs;
        CgAimLoopback loopback(fs);
        const Recorded &recorded = loopback.recorded;
        CgHarness harness({.attachToServer = true});
        EXPECT_TRUE(loopback.Play(harness)) << "the enemy ahead is an aim target";

        // His aim point is his upper spine, above his feet.
        vec3_t aimPos = {};
        ASSERT_TRUE(AimAssist_GetTargetAimPos(aimPos, 0, recorded.enemy));
        EXPECT_NEAR(aimPos[0], CG_GetEntity(0, recorded.enemy)->pose.origin[0], 16.0f);
        EXPECT_GT(aimPos[2], CG_GetEntity(0, recorded.enemy)->pose.origin[2]);
        // A point trace from the recorder's eye across the enemy's spine meets his hit box.
        {
            const vec3_t &eye = CG_GetLocalClientGlobals(0)->refdef.vieworg;
            const vec3_t end = {aimPos[0] + 64.0f, aimPos[1], aimPos[2]};
            TraceResults trace;
            CG_TracePointDefaultFilter(&trace, eye, end, recorded.state.clientNum, 0x2000000 | 0x8000, false, nullptr);
            EXPECT_EQ(trace.hitType, TRACE_HITTYPE_ENTITY);
            EXPECT_EQ(Trace_GetEntityHitId(&trace), recorded.enemy);
            EXPECT_LT(trace.fraction, 1.0f);
        }
        ASSERT_GE(AimAssist_GetScreenTargetCount(0), 1);
        EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, 0), recorded.enemy);

        // A full yaw stick across him turns at the slowed rate.
        EngineEnv_SetBool("aim_input_graph_enabled", false);
        EngineEnv_SetBool("aim_accel_turnrate_enabled", false);
        EngineEnv_SetFloat("aim_view_sensitivity_override", 1.0f);
        EngineEnv_SetFloat("aim_slowdown_yaw_scale", 0.4f);
        AimInput input{};
        input.deltaTime = 1.0f;
        input.yawAxis = 1.0f;
        input.ps = &CG_GetLocalClientGlobals(0)->predictedPlayerState;
        AimOutput over{};
        AimAssist_UpdateGamepadInput(&input, &over);
        EXPECT_EQ(AimAssist_GetGlobals(0)->slowdownTargetEnt, recorded.enemy);
        EngineEnv_SetBool("aim_slowdown_enabled", false);
        AimOutput free{};
        AimAssist_UpdateGamepadInput(&input, &free);
        EngineEnv_SetBool("aim_slowdown_enabled", true);
        EXPECT_GT(free.yaw, 0.0f);
        EXPECT_NEAR(over.yaw, free.yaw * 0.4f, 0.01f);
        CG_ClearEventState(0);
        harness.Shutdown();
        GPadTest_Reset();
    });
}

} // namespace
