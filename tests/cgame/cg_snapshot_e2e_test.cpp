// End to end: two loopback peer clients play and score on the sample map of the in-process server
// while one of them records its snapshots and reliable commands; fed to the client game with the
// server's game state, every frame places each entity of the next snapshot once, the other player
// is seen moving, and the scoreboard follows the server's scores.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_view.h"
#include "server/sv_thread_test_support.h"
#include "support/cg_harness.h"
#include "support/cg_peer_snapshot.h"
#include "support/cg_peer_recording.h"
#include "support/cg_snapshot_feed.h"
#include "support/child_process.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"

namespace {

std::map<int, int> s_handledThisFrame;

void CountHandled(int, const centity_t *cent)
{
    ++s_handledThisFrame[cent->nextState.number];
}

void Convert(const testclient::Snapshot &from, const CgPeerFrame &sent, snapshot_t &to)
{
    to.matchState = sent.matchState;
    for (const client_state_t &client : sent.clients) {
        if (to.numClients < SNAPSHOT_MAX_CLIENTS)
            to.clients[to.numClients++] = client;
    }
    CgPeerSnapshot_Convert(from, to);
    for (int actor : from.actors) {
        const auto state = from.actorStates.find(actor);
        if (state != from.actorStates.end() && to.numActors < SNAPSHOT_MAX_ACTORS)
            to.actors[to.numActors++] = state->second;
    }
}

} // namespace

TEST(CgSnapshotEndToEnd, EveryEntityOfTheRecordedSnapshotsIsPlacedOncePerFrame)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), CgHarness_Files(), nullptr, true);
        CgPeerRecording recording;
        CgPeer_RecordTwoPlayers(12, &recording);
        const testclient::GameState &state = recording.state;
        const std::vector<testclient::Snapshot> &recorded = recording.snapshots;
        ASSERT_NE(state.clientNum, recording.otherClientNum);
        ASSERT_GE(recorded.size(), 4u);

        CgHarness harness({.attachToServer = true});
        harness.SetConfigStrings(state.configStrings);
        harness.Init(state.clientNum);
        CgSnapshotFeed feed;
        int latestCommand = 0;
        int commands = 0;
        for (const testclient::Snapshot &snapshot : recorded) {
            const auto sent = recording.frames.find(snapshot.serverTime);
            ASSERT_NE(sent, recording.frames.end()) << snapshot.serverTime;
            for (const auto &command : snapshot.serverCommands) {
                latestCommand = harness.AddServerCommand(command.second);
                ++commands;
            }
            const auto converted = std::make_unique<snapshot_t>();
            Convert(snapshot, sent->second, *converted);
            converted->serverCommandSequence = latestCommand;
            feed.Add(snapshot.serverTime) = *converted;
        }
        EXPECT_GE(commands, 2);
        CG_SetEntityHandlerObserverForTest(CountHandled);
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        float firstSeen = 0.0f;
        float lastSeen = 0.0f;
        int drawn = 0;
        for (const testclient::Snapshot &snapshot : recorded) {
            s_handledThisFrame.clear();
            if (!CG_DrawActiveFrame(0, snapshot.serverTime, 0, 0, 0, 1))
                continue;
            ++drawn;
            const snapshot_t *next = cgameGlob->nextSnap;
            int placed = 0;
            for (int i = 0; i < next->numEntities; ++i) {
                if (next->entities[i].eType >= ET_EVENTS)
                    continue;
                ++placed;
                EXPECT_EQ(s_handledThisFrame[next->entities[i].number], 1) << next->entities[i].number;
            }
            // Besides them only the local player's own entity, placed from its predicted state,
            // and the hidden link anchors.
            s_handledThisFrame.erase(cgameGlob->predictedPlayerEntity.nextState.number);
            for (int i = 0; i < CG_LINK_ANCHOR_ENTS; ++i) {
                const int anchor = CG_GetLinkAnchorEnt(0, i);
                EXPECT_EQ(s_handledThisFrame[anchor], 1) << anchor;
                s_handledThisFrame.erase(anchor);
            }
            EXPECT_EQ(static_cast<int>(s_handledThisFrame.size()), placed);
            // The scoreboard is the server's: clients by place, and the count of each team.
            int teamCount[CG_TEAM_COUNT] = {};
            int ranked = 0;
            for (int i = 0; i < next->numClients; ++i) {
                const client_state_t &cs = next->clients[i];
                if (cs.score.place < 1)
                    continue;
                ++ranked;
                EXPECT_EQ(cgameGlob->sortedClients[cs.score.place - 1], cs.clientIndex) << cs.clientIndex;
                ++teamCount[cs.team];
            }
            EXPECT_EQ(cgameGlob->sortedClients[ranked], CG_MAX_CLIENTS);
            for (int team = 0; team < CG_TEAM_COUNT; ++team)
                EXPECT_EQ(cgameGlob->teamCount[team], teamCount[team]) << team;
            const centity_t *seen = CG_GetEntity(0, recording.otherClientNum);
            if (seen->flags & CENT_FLAG_NEXT_VALID) {
                if (!firstSeen)
                    firstSeen = seen->pose.origin[0];
                lastSeen = seen->pose.origin[0];
            }
        }
        CG_SetEntityHandlerObserverForTest(nullptr);
        EXPECT_GE(drawn, 3);
        // The last scores: the recorder first on team 1, the other second on team 2.
        EXPECT_EQ(cgameGlob->sortedClients[0], state.clientNum);
        EXPECT_EQ(cgameGlob->sortedClients[1], recording.otherClientNum);
        EXPECT_EQ(cgameGlob->teamCount[1], 1);
        EXPECT_EQ(cgameGlob->teamCount[2], 1);
        for (int team = 0; team < CG_TEAM_COUNT; ++team)
            EXPECT_EQ(cgameGlob->teamScores[team], recording.teamScores[team]) << team;
        EXPECT_NE(firstSeen, 0.0f);
        EXPECT_NE(firstSeen, lastSeen);
        harness.Shutdown();
    });
}
