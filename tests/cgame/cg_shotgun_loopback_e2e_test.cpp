// End to end over the loopback road: a peer client of the in-process server on the sample map
// holds a shotgun and sends user commands with the attack button; the server's player fires it
// (its pellets' impacts sent as events) and the snapshots carry the fire event to the client
// game, which simulates the same shot from it: every pellet's first hit is where the server's
// was, on the same surface.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_weapon.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_command_ring.h"
#include "support/cg_harness.h"
#include "support/cg_peer_snapshot.h"
#include "support/cg_pellet_match.h"
#include "support/cg_snapshot_feed.h"
#include "support/child_process.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_test_weapons.h"
#include "support/sample_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/xanim_writer.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_filedata.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr int kPellets = 8;
constexpr int kRampSurface = 1;
constexpr int kMaxFrames = 40;
// Frames with the trigger up before it is held: the client game draws some with the gun in hand
// before the shot.
constexpr int kIdleFrames = 6;
// From the spawn at the ramp's low corner, down at the ramp and the floor before it.
constexpr float kPitch = 21.0f;
constexpr float kYaw = 27.0f;
// How far the client's newest command runs ahead of the time it draws: past the next snapshot's
// commands (snapshots come every other server frame), so each frame predicts its newest command.
constexpr int kCommandLead = 3 * SV_FRAME_MSEC;

constexpr const char *kHands = "test_e2e_hands";
constexpr const char *kGun = "test_e2e_shotgun_view";
constexpr const char *kIdleAnim = "test_e2e_shotgun_idle";

// The view model's pieces: hands with the gun's "tag_weapon" and a gun whose "tag_flash" are both
// at their roots, so the view model fires from where it is placed.
struct ViewModelPieces {
    InMemoryModel hands{2, kHands};
    InMemoryModel gun{2, kGun};
    ViewModelPieces()
    {
        hands.NameBones({"tag_origin", "tag_weapon"});
        gun.NameBones({"tag_origin", "tag_flash"});
        for (InMemoryModel *model : {&hands, &gun}) {
            XModel *x = model->Get();
            x->name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, x->name, x, SV_AllocXModelPrecache);
        }
    }
};

struct Recorded {
    testclient::GameState state;
    std::optional<GameTestWeapons> weapons;
    int shotgun = 0;
    int fireTime = 0;
    std::vector<snapshot_t> snapshots;
    // The commands the peer sent, as the client's ring holds them.
    std::vector<user_cmd_t> commands;
    std::vector<CgServerImpact> hits;
};

bool IsBulletHit(const entity_state_t &es)
{
    return es.eType == static_cast<int>(ET_EVENTS) + static_cast<int>(EV_BULLET_HIT);
}

// The snapshot as the client game gets it, less the server's impact events, kept as its record of
// the shot. An event entity stays for some snapshots: it counts in the first that carries it.
void Convert(const testclient::Snapshot &from, snapshot_t &to, std::vector<CgServerImpact> *hits, std::set<int> *seen)
{
    CgPeerSnapshot_Convert(from, to, [&](const entity_state_t &es) {
        if (!IsBulletHit(es))
            return true;
        if (seen->insert(es.number).second)
            hits->push_back({{es.lerp.pos.trBase[0], es.lerp.pos.trBase[1], es.lerp.pos.trBase[2]}, es.surfType});
        return false;
    });
    CgPeerSnapshot_AddServerClients(to);
}

// The player at the ramp's low corner looking down at it, the shotgun in his hands; one command a
// frame, the trigger up first, then held until the server's player fires.
void Record(Recorded *out)
{
    out->weapons.emplace(false);
    out->shotgun = out->weapons->Register("test_e2e_shotgun_mp", {{"weaponType", "bullet"},
                                                                 {"weaponClass", "spread"},
                                                                 {"inventoryType", "primary"},
                                                                 {"impactType", "shotgun"},
                                                                 {"shotCount", "8"},
                                                                 {"minDamageRange", "2000"},
                                                                 {"hipSpreadStandMin", "6"},
                                                                 {"hipSpreadMax", "6"},
                                                                 {"clipSize", "8"},
                                                                 {"gunModel", kGun},
                                                                 {"idleAnim", kIdleAnim},
                                                                 {"maxAmmo", "32"}});
    // The hands, precached as a level's start does.
    const int initializing = level.initializing;
    level.initializing = 1;
    const int hands = G_ModelIndex(kHands);
    level.initializing = initializing;
    const std::unique_ptr<testclient::TestClient> peer = testclient::NewPeerClient(0x2348);
    JoinGame(*peer, &out->state);
    const int self = out->state.clientNum;
    const vec3_t start = {-100.0f, -100.0f, 1.0f};
    SpawnPlayer(self, start);
    // What the level's script does for a spawned player: his view model's hands.
    g_clients[self].sess.viewmodelIndex = hands;
    player_state_t *ps = &g_clients[self].ps;
    const Weapon shotgun = BG_MakeWeapon(out->shotgun);
    G_GivePlayerWeapon(ps, shotgun, 0, 0);
    ps->weapon = shotgun;
    BG_SetAmmoInClip(ps, shotgun, 8);
    g_entities[self].s.weapon = shotgun;
    DrainSnapshots(*peer);
    std::set<int> seen;
    // One server frame of one command, the view held on the ramp.
    const auto frame = [&](uint32_t buttons) {
        user_cmd_t cmd = PeerCommand(buttons);
        cmd.weapon = shotgun;
        cmd.angles[0] = PeerCommandAngle(kPitch);
        cmd.angles[1] = PeerCommandAngle(kYaw);
        const int clip = BG_GetAmmoInClip(ps, shotgun);
        out->commands.push_back(cmd);
        EXPECT_TRUE(peer->SendCommands({cmd}));
        RunServerFrame();
        if (BG_GetAmmoInClip(ps, shotgun) < clip)
            out->fireTime = cmd.serverTime;
        for (const testclient::Snapshot &snapshot : DrainSnapshots(*peer)) {
            if (!snapshot.hasSnapshot)
                continue;
            out->snapshots.emplace_back();
            Convert(snapshot, out->snapshots.back(), &out->hits, &seen);
        }
    };
    for (int i = 0; i < kMaxFrames && !out->fireTime; ++i)
        frame(i < kIdleFrames ? 0u : static_cast<uint32_t>(BUTTON_ATTACK));
    // The snapshots after the shot, the trigger up.
    for (int i = 0; i < 3; ++i)
        frame(0);
}

} // namespace

TEST(CgShotgunLoopbackEndToEnd, APlayersShotOverTheRoadFirstHitsOnTheClientWhereItDidOnTheServer)
{
    InChild([] {
        FilesTestFileSystem fs;
        std::vector<std::pair<std::string, std::string>> files = CgHarness_Files();
        files.emplace_back(std::string("main_shared/xanim/") + kIdleAnim, XAnimFileWriter().Frames(31).Looping().Bytes());
        std::optional<ViewModelPieces> pieces;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), files, [&] {
            // The animation system as the start-up leaves it.
            XAnim_Init();
            DObj_InitStrings();
            pieces.emplace();
        }, true);
        // The server sends the impacts of its own shot; the client game simulates its bullets.
        Dvar_SetBool(Dvar_FindByName("sv_clientSideBullets"), false);
        Recorded recorded;
        Record(&recorded);
        ASSERT_GT(recorded.fireTime, 0) << "the server's player fired";
        ASSERT_EQ(recorded.hits.size(), static_cast<size_t>(kPellets)) << "each pellet hits the room once";
        // The ramp's terrain is of surface type 1, the floor before it of the default surface.
        int onRamp = 0;
        int onFloor = 0;
        for (const CgServerImpact &hit : recorded.hits) {
            onRamp += hit.surfType == kRampSurface;
            onFloor += hit.surfType == 0 && hit.position[2] == 0.0f;
        }
        EXPECT_GT(onRamp, 0);
        EXPECT_GT(onFloor, 0);
        EXPECT_EQ(onRamp + onFloor, kPellets);
        Dvar_SetBool(Dvar_FindByName("sv_clientSideBullets"), true);
        CgHarness harness({.attachToServer = true});
        harness.SetConfigStrings(recorded.state.configStrings);
        harness.Init(recorded.state.clientNum);
        CgSnapshotFeed feed;
        for (const snapshot_t &snapshot : recorded.snapshots)
            feed.Add(snapshot.serverTime) = snapshot;
        CgImpactRecorder recorder;
        // A client frame for each command the peer sent: its ring holds the commands up to the
        // frame's, which run ahead of the snapshots it draws between.
        for (int time = recorded.snapshots.front().serverTime; time <= recorded.snapshots.back().serverTime;
             time += SV_FRAME_MSEC) {
            CgCommandRing_Fill(recorded.commands, time + kCommandLead);
            CG_DrawActiveFrame(0, time, 0, 0, 0, 1);
        }
        // One shot of the shotgun, the local player's own from his fire event: one impact sound a
        // pellet, each the shotgun's for the server's surface at the server's hit, from the
        // player's own view, and nothing else heard (another's bullets would pass the view with
        // a near miss).
        CgExpectPelletsMatchServer(recorder, recorded.hits, BG_MakeWeapon(recorded.shotgun));
        harness.Shutdown();
    });
}
