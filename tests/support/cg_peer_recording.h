#pragma once
// A game recorded by a loopback peer client of the in-process server (started by the caller):
// the recorder and one other player join, spawn and run forward for some server frames.
#include <vector>

#include "support/test_client.h"

struct CgPeerRecording {
    testclient::GameState state;
    int otherClientNum = -1;
    std::vector<testclient::Snapshot> snapshots;
};

void CgPeer_RecordTwoPlayers(int frames, CgPeerRecording *recording);
