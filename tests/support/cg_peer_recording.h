#pragma once
// A game recorded by a loopback peer client of the in-process server (started by the caller):
// the recorder and one other player join, spawn, run forward for some server frames and score
// twice on two teams, as the game-type scripts would set the scores.
#include <map>
#include <vector>

#include "game/g_client_state.h"
#include "game/g_match_state.h"
#include "support/test_client.h"

// What the server's snapshots of one server time carry beside the entities and the player.
struct CgPeerFrame {
    std::vector<client_state_t> clients;
    match_state_t matchState;
};

struct CgPeerRecording {
    testclient::GameState state;
    int otherClientNum = -1;
    std::vector<testclient::Snapshot> snapshots;
    // By server time.
    std::map<int, CgPeerFrame> frames;
    // The server's team scores at the end.
    std::vector<int> teamScores;
};

void CgPeer_RecordTwoPlayers(int frames, CgPeerRecording *recording);
