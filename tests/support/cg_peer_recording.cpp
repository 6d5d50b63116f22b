#include "support/cg_peer_recording.h"

#include <memory>

#include <gtest/gtest.h>

#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/test_client_peer.h"

void CgPeer_RecordTwoPlayers(int frames, CgPeerRecording *recording)
{
    const std::unique_ptr<testclient::TestClient> recorder = testclient::NewPeerClient(0x2345);
    const std::unique_ptr<testclient::TestClient> other = testclient::NewPeerClient(0x2346);
    testclient::GameState otherState;
    JoinGame(*recorder, &recording->state);
    JoinGame(*other, &otherState);
    recording->otherClientNum = otherState.clientNum;
    const vec3_t start = {0.0f, 0.0f, 16.0f};
    const vec3_t otherStart = {64.0f, 64.0f, 16.0f};
    SpawnPlayer(recording->state.clientNum, start);
    SpawnPlayer(otherState.clientNum, otherStart);
    for (int frame = 0; frame < frames; ++frame) {
        EXPECT_TRUE(recorder->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
        EXPECT_TRUE(other->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
        RunServerFrame();
        for (const testclient::Snapshot &snapshot : DrainSnapshots(*recorder))
            recording->snapshots.push_back(snapshot);
        DrainSnapshots(*other);
    }
}
