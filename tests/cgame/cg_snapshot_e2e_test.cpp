// End to end: two loopback peer clients play and score on the sample map of the in-process server
// while one of them records its snapshots and reliable commands; fed to the client game with the
// server's game state, every frame places each entity of the next snapshot once, the other player
// is seen moving, and the scoreboard follows the server's scores.
#include <gtest/gtest.h>

#include <memory>
#include <set>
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

// The entity pass stamps each entity it hands out with the pass's parity, which every pass
// inverts.
bool Stamped(const centity_t *cent, bool parity)
{
    return (cent->flags & CENT_FLAG_PROCESSED) && ((cent->flags & CENT_FLAG_PARITY) != 0) == parity;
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
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        float firstSeen = 0.0f;
        float lastSeen = 0.0f;
        int drawn = 0;
        for (const testclient::Snapshot &snapshot : recorded) {
            const bool parity = CG_GetLocalClientStatics(0)->frameParity != 0;
            std::set<int> stampedBefore;
            for (int number = 0; number < CG_MAX_SNAPSHOT_ENTITIES; ++number) {
                if (Stamped(CG_GetEntity(0, number), parity))
                    stampedBefore.insert(number);
            }
            if (!CG_DrawActiveFrame(0, snapshot.serverTime, 0, 0, 0, 1))
                continue;
            ++drawn;
            // Every entity of the next snapshot was handed out by this frame's pass, its events
            // never; no entity outside the snapshot was.
            ASSERT_NE(CG_GetLocalClientStatics(0)->frameParity != 0, parity) << "one pass";
            const snapshot_t *next = cgameGlob->nextSnap;
            std::set<int> inSnapshot;
            for (int i = 0; i < next->numEntities; ++i) {
                const entity_state_t &es = next->entities[i];
                inSnapshot.insert(es.number);
                EXPECT_EQ(Stamped(CG_GetEntity(0, es.number), parity), es.eType < ET_EVENTS) << es.number;
            }
            for (int number = 0; number < CG_MAX_SNAPSHOT_ENTITIES; ++number) {
                if (!inSnapshot.count(number) && !stampedBefore.count(number)) {
                    EXPECT_FALSE(Stamped(CG_GetEntity(0, number), parity)) << number;
                }
            }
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
