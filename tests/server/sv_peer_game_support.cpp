/*
 * Takes a loopback client through the handshake into a game that runs on the same thread, spawns
 * its player and reads back its snapshots. Because client and server share the thread, the
 * client's waits during the join must run server frames themselves. A test joins first, spawns
 * next, then alternates commands with frames and drains what arrived.
 */
#include "server/sv_peer_game_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_state.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/e2e_wait.h"

namespace {

} // namespace

void JoinGame(testclient::TestClient &client, testclient::GameState *state)
{
    client.SetBeforeReceive(RunServerFrame);
    const std::optional<int> challenge = client.GetChallenge(E2E_REPLY_TIMEOUT_MS);
    ASSERT_TRUE(challenge);
    ASSERT_EQ("connectResponse", client.Connect(client.ConnectUserinfo(*challenge), E2E_REPLY_TIMEOUT_MS));
    ASSERT_TRUE(client.UploadStats(E2E_REPLY_TIMEOUT_MS));
    ASSERT_TRUE(client.SendMessage());
    ASSERT_TRUE(client.ReceiveGameState(state, E2E_REPLY_TIMEOUT_MS));
    ASSERT_TRUE(client.SendMoves({svs.time}));
    RunServerFrame();
    // Cleared so that later receives leave the game time alone and the caller decides when a frame
    // runs.
    client.SetBeforeReceive(nullptr);
}

std::vector<testclient::Snapshot> DrainSnapshots(testclient::TestClient &client)
{
    std::vector<testclient::Snapshot> snapshots;
    testclient::Snapshot snapshot;
    while (client.ReceiveSnapshot(&snapshot, 0))
        snapshots.push_back(snapshot);
    // The loop also stops on a message that cannot be decoded; only this text means that the queue
    // simply ran out.
    EXPECT_EQ("no message", client.DecodeError());
    return snapshots;
}

void SpawnPlayer(int clientNum, const vec3_t origin)
{
    game_entity_t *ent = &g_entities[clientNum];
    ent->client->sess.sessionState = SESS_STATE_PLAYING;
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    bgs = &level_bgs;
    ClientSpawn(ent, origin, angles);
    bgs = nullptr;
}

int32_t PeerCommandAngle(float degrees)
{
    // Masking wraps negative and full turns: 90 gives 16384, -90 gives 49152 and 360 gives 0.
    return static_cast<int32_t>(std::lround(degrees * 65536.0f / 360.0f)) & 0xffff;
}

user_cmd_t PeerCommand(uint32_t buttons)
{
    user_cmd_t cmd = {};
    cmd.serverTime = svs.time + SV_FRAME_MSEC;
    cmd.buttons[0] = buttons;
    return cmd;
}

int RunFramesCountingHint(testclient::TestClient &client, int frames, int hint, int entnum)
{
    int hinted = 0;
    for (int frame = 0; frame < frames; ++frame) {
        EXPECT_TRUE(client.SendCommands({PeerCommand(0)}));
        RunServerFrame();
        // Counts matching snapshots, not frames, so a frame that delivers none adds nothing.
        for (const testclient::Snapshot &snapshot : DrainSnapshots(client))
            hinted += snapshot.playerState.cursorHint == hint && snapshot.playerState.cursorHintEntIndex == entnum;
    }
    return hinted;
}

void JoinAsPlayingClient0(testclient::TestClient &client, const vec3_t origin)
{
    testclient::GameState state;
    JoinGame(client, &state);
    ASSERT_EQ(0, state.clientNum);
    SpawnPlayer(0, origin);
    // The game-type scripts give a spawned player its health.
    g_entities[0].health = 100;
}
