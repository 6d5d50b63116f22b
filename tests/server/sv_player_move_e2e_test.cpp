// End to end on the server thread with the sample map: a loopback client's game state carries the
// running game's client-field layout, its keyed forward moves go through the server's client think
// into the shared movement, and its decoded snapshots show the player walking; a second client
// sees the first one's entity with the state copied from its player state, its legs playing the
// run of the player animation script the map start loaded. A client holding a
// fixture rifle presses attack: the weapon machine's fire events and the falling clip come back in
// its snapshots.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_weapon_recoil.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_snapshot.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/player_anim_files.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/weapon_def_writer.h"

namespace {

using testclient::TestClient;

const int MOVE_FRAMES = 12; // 600 ms of game time

// A field of the level's scripts, as the game start registers it: the layout the game state names.
void RegisterLevelClientField()
{
    bgs = &level_bgs;
    level_bgs.clientFields.finalized = 0;
    BG_RegisterClientField(CLIENT_FIELD_SET_WORLD, "move_e2e_flag", 7, 4, CLIENT_FIELD_TYPE_INT, 0, false, false);
    BG_FinalizeClientFields();
    bgs = nullptr;
}

TEST(PlayerMoveEndToEnd, ForwardMovesWalkThePlayerAndItsEntityCarriesTheCopiedState)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        RegisterLevelClientField();
        bgs = &level_bgs;
        const uint32_t hash = BG_GetClientFieldHash();
        const uint32_t highestVersion = BG_GetClientFieldHighestVersion();
        bgs = nullptr;
        ASSERT_NE(0u, hash);
        ASSERT_EQ(7u, highestVersion);

        const std::unique_ptr<TestClient> walker = testclient::NewPeerClient(0x2345);
        const std::unique_ptr<TestClient> watcher = testclient::NewPeerClient(0x2346);
        testclient::GameState walkerState, watcherState;
        JoinGame(*walker, &walkerState);
        JoinGame(*watcher, &watcherState);
        EXPECT_EQ(hash, walkerState.clientFieldWords[0]);
        EXPECT_EQ(highestVersion, walkerState.clientFieldWords[1]);
        ASSERT_EQ(0, walkerState.clientNum);
        ASSERT_EQ(1, watcherState.clientNum);
        ASSERT_EQ(CS_ACTIVE, svs.clients[0].header.state);
        ASSERT_EQ(CS_ACTIVE, svs.clients[1].header.state);

        const vec3_t start = {-96.0f, -96.0f, 0.0f};
        SpawnPlayer(0, start);
        DrainSnapshots(*walker);
        DrainSnapshots(*watcher);
        // The player's origin by command time: the spawn's, then the one after each frame.
        std::map<int, std::array<float, 3>> origins;
        origins[G_GetPlayerState(0)->commandTime] = {start[0], start[1], start[2]};
        std::vector<testclient::Snapshot> own, seen;
        for (int frame = 0; frame < MOVE_FRAMES; ++frame) {
            // Each command runs to the frame about to be run.
            const int commandTime = svs.time + SV_FRAME_MSEC;
            ASSERT_TRUE(walker->SendMoves({commandTime}, true, -1, 127));
            ASSERT_TRUE(watcher->SendMoves({commandTime}));
            RunServerFrame();
            const player_state_t *ps = G_GetPlayerState(0);
            EXPECT_EQ(commandTime, ps->commandTime) << frame;
            // The server's trace row found the room's floor under the player.
            EXPECT_EQ(ENTITYNUM_WORLD, ps->groundEntityNum) << frame;
            origins[svs.time] = {ps->origin[0], ps->origin[1], ps->origin[2]};
            for (testclient::Snapshot &snapshot : DrainSnapshots(*walker))
                own.push_back(snapshot);
            for (testclient::Snapshot &snapshot : DrainSnapshots(*watcher))
                seen.push_back(snapshot);
        }

        // The movement took the player forward, from a standstill up to the run speed.
        float lastX = start[0];
        int walked = 0;
        for (const auto &[time, origin] : origins) {
            EXPECT_GE(origin[0], lastX) << time;
            EXPECT_NEAR(start[1], origin[1], 0.01f) << time;
            walked += origin[0] > lastX;
            lastX = origin[0];
        }
        EXPECT_GE(walked, MOVE_FRAMES - 2);
        EXPECT_EQ(Dvar_GetInt(g_speed), G_GetPlayerState(0)->speed);
        EXPECT_GT(lastX - start[0], 50.0f);
        EXPECT_LT(lastX, 113.0f);

        // A snapshot is built from the last command the server had run: the frame's own, or the
        // one before when the frame's packet was taken after the snapshot was built.
        const auto ranBefore = [&](int serverTime, int commandTime) {
            const auto frame = origins.find(serverTime);
            return frame != origins.end() &&
                   (commandTime == serverTime || (frame != origins.begin() && std::prev(frame)->first == commandTime));
        };

        // The walker's snapshots hold the player state the movement left, one every 100 ms.
        EXPECT_GE(own.size(), static_cast<size_t>(MOVE_FRAMES / 2 - 1));
        for (const testclient::Snapshot &snapshot : own) {
            EXPECT_EQ(0, snapshot.playerClientNum);
            ASSERT_TRUE(ranBefore(snapshot.serverTime, snapshot.playerCommandTime))
                << snapshot.serverTime << " " << snapshot.playerCommandTime;
            const std::array<float, 3> &origin = origins[snapshot.playerCommandTime];
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(origin[i], snapshot.playerOrigin[i]) << snapshot.serverTime << " axis " << i;
        }

        // The watcher sees entity 0: a player whose origins are snapped to whole units and, with
        // g_smoothClients (on by default), run on along its velocity from the command time.
        int withPlayer = 0;
        for (const testclient::Snapshot &snapshot : seen) {
            if (snapshot.flags & SNAPFLAG_BASELINE)
                continue;
            const auto found = snapshot.entityStates.find(0);
            ASSERT_NE(snapshot.entityStates.end(), found) << snapshot.serverTime;
            ++withPlayer;
            const entity_state_t &es = found->second;
            EXPECT_EQ(ET_PLAYER, es.eType);
            EXPECT_EQ(0, es.clientNum);
            EXPECT_EQ(TR_LINEAR_STOP, es.lerp.pos.trType);
            // The copy of one of the two player states the snapshot may have been built from.
            int copied = -1;
            for (const auto &[commandTime, origin] : origins) {
                bool near = ranBefore(snapshot.serverTime, commandTime);
                for (int i = 0; i < 3 && near; ++i)
                    near = std::fabs(origin[i] - es.lerp.pos.trBase[i]) <= 0.5f;
                if (near)
                    copied = commandTime;
            }
            EXPECT_NE(-1, copied) << snapshot.serverTime << ": (" << es.lerp.pos.trBase[0] << ", "
                                  << es.lerp.pos.trBase[1] << ", " << es.lerp.pos.trBase[2] << ")";
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(std::round(es.lerp.pos.trBase[i]), es.lerp.pos.trBase[i]) << snapshot.serverTime;
        }
        EXPECT_GE(withPlayer, MOVE_FRAMES / 2 - 2);

        // The map start loaded the sample game's player animation script: running forward plays
        // its run on the legs, and the watcher's last snapshot carries it in the player's entity.
        const player_anim_t *anims = BG_GetServerAnimData()->animScriptData.animations;
        const int legs = G_GetPlayerState(0)->legsAnim & ~ANIM_TOGGLEBIT;
        EXPECT_STREQ(kPlayerRunAnim, anims[legs].name);
        ASSERT_FALSE(seen.empty());
        const auto last = seen.back().entityStates.find(0);
        ASSERT_NE(seen.back().entityStates.end(), last);
        EXPECT_STREQ(kPlayerRunAnim, anims[last->second.un2.anim.legsAnim & ~ANIM_TOGGLEBIT].name);
    });
}

// A 3-round burst rifle registered from its weapon file, held with a full clip.
Weapon GiveFixtureRifle(player_state_t *ps)
{
    static WeaponFullDef rifle;
    BG_InitWeaponFullDef(&rifle);
    const std::string text = WeaponDef_WeaponFile(
        {{"clipSize", "30"},
         {"fireTime", "0.1"},
         {"fireType", "3-Round Burst"},
         {"burstFireDelay", "0.3"},
         {"hipViewKickPitchMin", "1"},
         {"hipViewKickPitchMax", "2"}});
    EXPECT_TRUE(BG_ParseWeaponFileBuffer(&rifle, "e2e_rifle_mp", text.data(), static_cast<int>(text.size())));
    const Weapon weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&rifle.weapVariantDef));
    ps->heldWeapons[0].weapon = weapon;
    ps->ammoInClip[0] = 30;
    ps->ammoNotInClip[0] = 60;
    ps->weapon = weapon;
    return weapon;
}

TEST(PlayerMoveEndToEnd, AttackWithAHeldRifleFiresAndTheSnapshotsCarryTheShots)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        const std::unique_ptr<TestClient> shooter = testclient::NewPeerClient(0x2347);
        testclient::GameState state;
        JoinGame(*shooter, &state);
        ASSERT_EQ(0, state.clientNum);
        const vec3_t start = {0.0f, 0.0f, 0.0f};
        SpawnPlayer(0, start);
        const Weapon rifle = GiveFixtureRifle(G_GetPlayerState(0));
        DrainSnapshots(*shooter);

        // A command for the next frame, the rifle selected.
        const auto command = [&](uint32_t buttons) {
            user_cmd_t cmd = {};
            cmd.serverTime = svs.time + SV_FRAME_MSEC;
            cmd.buttons[0] = buttons;
            cmd.weapon = rifle;
            return cmd;
        };
        // A spawned player fires only after a command with the trigger up.
        ASSERT_TRUE(shooter->SendCommands({command(0)}));
        RunServerFrame();
        DrainSnapshots(*shooter);
        // The events by their sequence number, as the snapshots' player states carry them.
        std::map<int, std::pair<int, unsigned int>> events;
        std::vector<int> clips;
        for (int frame = 0; frame < 12; ++frame) {
            ASSERT_TRUE(shooter->SendCommands({command(BUTTON_ATTACK)}));
            RunServerFrame();
            for (const testclient::Snapshot &snapshot : DrainSnapshots(*shooter)) {
                const player_state_t &ps = snapshot.playerState;
                for (int seq = std::max(0, ps.predictableEventSequence - MAX_PS_EVENTS);
                     seq < ps.predictableEventSequence; ++seq)
                    events[seq] = {ps.predictableEvents[seq & 3], ps.predictableEventParms[seq & 3]};
                clips.push_back(ps.ammoInClip[0]);
            }
        }
        std::vector<unsigned int> shotCounts;
        for (const auto &[seq, event] : events) {
            if (event.first == EV_FIRE_WEAPON)
                shotCounts.push_back(event.second);
        }
        // One burst of three (then the trigger must be let go), numbered by the pull's shot count.
        EXPECT_EQ((std::vector<unsigned int>{1, 2, 3}), shotCounts);
        ASSERT_FALSE(clips.empty());
        for (size_t i = 1; i < clips.size(); ++i)
            EXPECT_LE(clips[i], clips[i - 1]);
        EXPECT_EQ(27, clips.back()) << "a round per shot";
        EXPECT_EQ(27, G_GetPlayerState(0)->ammoInClip[0]);
        // Each shot's recoil kicked the view up (the rifle's hip kick pitches 1 to 2 degrees).
        EXPECT_LE(G_GetPlayerState(0)->delta_angles[0], -3.0f);
        EXPECT_GE(G_GetPlayerState(0)->delta_angles[0], -6.0f);
        EXPECT_GT(G_GetWeaponRecoilState(0)->lastKickTime, 0) << "the last kick's time is kept";
    });
}

} // namespace
