/*
 * Drives two loopback clients through joining, spawning and a fixed number of server frames, and
 * keeps both ends of the exchange: the snapshots the recorder decoded and the game state the
 * server held after each frame. Server time, the key of the frames map, ties the two together.
 * Score changes are made before the server frame runs, so the copy taken after it includes them.
 */
#include "support/cg_peer_recording.h"

#include <memory>

#include <gtest/gtest.h>

#include "game/g_local.h"
#include "game/g_main.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/test_client_peer.h"
#include "universal/q_shared.h"

namespace {

void SetScore(int clientNum, int team, int place, int score)
{
    client_state_t *cs = G_GetClientState(clientNum);
    cs->team = team;
    cs->score.place = place;
    cs->score.score = score;
    cs->score.kills = score / 5;
}

// What a game-type script's team score does: the game keeps it and tells every client.
void SetTeamScore(int team, int score)
{
    level.teamScores[team] = score;
    SV_SendGameCommandToClient(-1, SV_CMD_RELIABLE, va("i %i %i", team, score));
}

// The game's client states and match state as the snapshots of this server frame carry them.
CgPeerFrame SentFrame()
{
    CgPeerFrame frame;
    for (int i = 0; i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state < CS_CONNECTED)
            continue;
        // Slots below CS_CONNECTED are skipped and the list is packed, so a position in it is not
        // a client number. With slots 0 and 2 connected, the second element gets clientIndex 2
        // below.
        frame.clients.push_back(*G_GetClientState(i));
        frame.clients.back().clientIndex = i;
    }
    frame.matchState = *G_GetMatchState();
    return frame;
}

} // namespace

void CgPeer_RecordTwoPlayers(int frames, CgPeerRecording *recording)
{
    const std::unique_ptr<testclient::TestClient> recorder = testclient::NewPeerClient(0x2345);
    const std::unique_ptr<testclient::TestClient> other = testclient::NewPeerClient(0x2346);
    testclient::GameState otherState;
    JoinGame(*recorder, &recording->state);
    JoinGame(*other, &otherState);
    const int self = recording->state.clientNum;
    recording->otherClientNum = otherState.clientNum;
    const vec3_t start = {0.0f, 0.0f, 16.0f};
    const vec3_t otherStart = {64.0f, 64.0f, 16.0f};
    SpawnPlayer(self, start);
    SpawnPlayer(otherState.clientNum, otherStart);
    // The record starts with both players in the game.
    DrainSnapshots(*recorder);
    DrainSnapshots(*other);
    for (int frame = 0; frame < frames; ++frame) {
        // Integer division picks the frames: 30 frames change the scores at 10 and 20. A run of
        // one frame gives 0 for both tests, and only the first change happens.
        if (frame == frames / 3) {
            SetScore(self, 1, 2, 5);
            SetScore(otherState.clientNum, 2, 1, 10);
            SetTeamScore(2, 10);
        } else if (frame == 2 * frames / 3) {
            SetScore(self, 1, 1, 20);
            SetScore(otherState.clientNum, 2, 2, 10);
            SetTeamScore(1, 20);
        }
        EXPECT_TRUE(recorder->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
        EXPECT_TRUE(other->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
        RunServerFrame();
        // Keyed by the server time after the frame has run, so a snapshot's serverTime finds the
        // states that belong to it.
        recording->frames[svs.time] = SentFrame();
        for (const testclient::Snapshot &snapshot : DrainSnapshots(*recorder))
            recording->snapshots.push_back(snapshot);
        DrainSnapshots(*other);
    }
    recording->teamScores.assign(level.teamScores, level.teamScores + TEAM_NUM_TEAMS);
}
