// End to end: one shotgun shot on the sample map, fired by the server's bullet code with its
// impacts sent as events, and the same shot simulated by the client game from its fire event
// (same time, muzzle and aim): every pellet's first hit is at the same point, on the same surface,
// the floor's or the ramp's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapon_props.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "game/bullet.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_harness.h"
#include "support/cg_pellet_match.h"
#include "support/child_process.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "universal/com_vector.h"

namespace {

constexpr int kPellets = 8;
constexpr int kRampSurface = 1;

// The world impact events of the frame, in entity order (the order the pellets spawned them); an
// event's origin is its hit point cut to whole units.
std::vector<CgServerImpact> ServerImpacts()
{
    std::vector<CgServerImpact> hits;
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t &ent = g_entities[i];
        if (!ent.r.inuse || ent.s.eType != static_cast<int>(ET_EVENTS) + static_cast<int>(EV_BULLET_HIT))
            continue;
        hits.push_back({{ent.r.currentOrigin[0], ent.r.currentOrigin[1], ent.r.currentOrigin[2]}, ent.s.surfType});
    }
    return hits;
}

} // namespace

TEST(CgBulletShotgunEndToEnd, TheClientsPelletsFirstHitWhereAndWhatTheServersDid)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), CgHarness_Files(), nullptr, true);
        const std::unique_ptr<testclient::TestClient> client = testclient::NewPeerClient(0x2347);
        testclient::GameState state;
        JoinGame(*client, &state);
        const vec3_t spawn = {-100.0f, -100.0f, 1.0f};
        SpawnPlayer(state.clientNum, spawn);

        WeaponDef def{};
        def.weaponType = WEAPTYPE_BULLET;
        def.weaponClass = 3; // spread
        def.impactType = 1;
        def.shotCount = kPellets;
        def.minDamageRange = 2000.0f;
        def.hipSpreadStandMin = 6.0f;
        def.penetrateType = 0;
        CgTestWeapon shotgun(def, "cg_e2e_shotgun_mp");

        // Down at the ramp's low corner: the pellets land apart on the floor and on the ramp.
        const vec3_t muzzle = {-100.0f, -100.0f, 40.0f};
        const vec3_t angles = {14.0f, 27.0f, 0.0f};
        vec3_t axis[3];
        AnglesToVectors(angles, axis[0], axis[1], axis[2]);
        const int gameTime = level.time + 7;

        // The server's shot, its impacts as events.
        Dvar_SetBool(Dvar_FindByName("sv_clientSideBullets"), false);
        weaponParms wp{};
        Vec3Copy(axis[0], wp.forward);
        Vec3Copy(axis[1], wp.right);
        Vec3Copy(axis[2], wp.up);
        Vec3Copy(muzzle, wp.muzzleTrace);
        Vec3Copy(axis[0], wp.gunForward);
        wp.weapon = shotgun.weapon();
        wp.weapDef = &shotgun.def();
        game_entity_t *attacker = &g_entities[state.clientNum];
        Bullet_Fire(attacker, def.hipSpreadStandMin, &wp, attacker, gameTime);
        const std::vector<CgServerImpact> server = ServerImpacts();
        ASSERT_EQ(server.size(), static_cast<size_t>(kPellets)) << "each pellet hits the room once";
        // The ramp's terrain (surface type 1) rises along y over x 16..80, z = (y + 64) / 4; the
        // floor around it is of the default surface.
        int onRamp = 0;
        int onFloor = 0;
        for (const CgServerImpact &hit : server) {
            if (hit.surfType == kRampSurface) {
                ++onRamp;
                EXPECT_NEAR(hit.position[2], (hit.position[1] + 64.0f) / 4.0f, 1.5f) << "on the ramp's face";
            } else if (hit.surfType == 0 && hit.position[2] == 0.0f) {
                ++onFloor;
            }
        }
        EXPECT_GT(onRamp, 0) << "pellets meet the ramp from above";
        EXPECT_GT(onFloor, 0);
        EXPECT_EQ(onRamp + onFloor, kPellets);

        // The client game simulates the shot from the fire event's entity.
        Dvar_SetBool(Dvar_FindByName("sv_clientSideBullets"), true);
        CgHarness harness({.attachToServer = true});
        harness.SetConfigStrings(state.configStrings);
        harness.Init(state.clientNum);
        centity_t *shooter = CG_GetEntity(0, 200);
        shooter->nextState.number = 200;
        shooter->nextState.eType = static_cast<int16_t>(static_cast<int>(ET_EVENTS) + static_cast<int>(EV_FIRE_WEAPON));
        Vec3Copy(muzzle, shooter->pose.origin);
        Vec3Copy(angles, shooter->pose.angles);
        player_state_t ps{};
        ps.commandTime = gameTime;
        CgImpactRecorder recorder;
        CG_SimulateBulletFire(&ps, 0, shooter, "tag_flash", shotgun.weapon(), EV_FIRE_WEAPON, true);
        CgExpectPelletsMatchServer(recorder, server, shotgun.weapon());
        harness.Shutdown();
    });
}
