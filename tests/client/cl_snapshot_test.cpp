// The snapshot reader: baseline and delta snapshots merged into the rings, what the client game
// reads back, refused and damaged snapshots, the performance block.
#include "client/cl_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cgame/cg_snapshot.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "client/cl_cgame_mp.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

namespace {

// Writes snapshots with the harness, reads them with the client's parser and checks what
// CL_GetSnapshot hands out or what the client globals hold. A ClientSnapshotSpec describes one
// snapshot: Baseline makes a complete one, and DeltaFrom derives the next, carrying the old state
// the writer codes against. The parser must therefore have taken the base before it reads the
// delta. Parse supplies the message number, which identifies the snapshot from then on and from
// which deltaByte counts back. Get refills one shared snapshot_t, so a pointer it returned earlier
// shows the newest result.
class ClientSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_ACTIVE);
    }
    // Some tests raise an engine error on purpose; clearing it keeps it out of the next test.
    void TearDown() override { EngineEnv_ClearPendingError(); }

    // Parses the snapshot as message messageNum; whether the message stayed legible.
    bool Parse(const ClientSnapshotSpec &spec, int messageNum, int cut = -1)
    {
        // False covers both a message that ran out of data and one the parser refused, since a
        // refused snapshot is also left marked as overflowed.
        msg_t msg;
        MSG_Init(&msg, buffer.data(), static_cast<int>(buffer.size()));
        ClientHarness_WriteSnapshot(&msg, spec);
        EXPECT_FALSE(msg.overflowed);
        // The size is shortened only after writing, so the writer finishes normally and the reader
        // is the one that runs out. The default of -1 keeps the whole message.
        if (cut >= 0)
            msg.cursize = cut;
        // The parser takes the snapshot's number from the connection, not from the message, so
        // this has to be set before parsing.
        CL_GetLocalClientConnection(0)->serverMessageSequence = messageNum;
        MSG_BeginReading(&msg);
        // CL_ParseSnapshot starts behind the command byte, so the byte is consumed here, as
        // CL_ParseServerMessage would do.
        EXPECT_EQ(12, MSG_ReadByte(&msg));
        CL_ParseSnapshot(0, &msg);
        return !msg.overflowed;
    }
    static int WrittenSize(const ClientSnapshotSpec &spec)
    {
        // A separate buffer, so measuring a spec leaves the fixture's message alone.
        std::vector<uint8_t> scratch(65536);
        msg_t msg;
        MSG_Init(&msg, scratch.data(), static_cast<int>(scratch.size()));
        ClientHarness_WriteSnapshot(&msg, spec);
        return msg.cursize;
    }
    // A baseline snapshot of three entities, two clients and an actor.
    static ClientSnapshotSpec Baseline(int serverTime = 1000)
    {
        ClientSnapshotSpec spec;
        spec.serverTime = serverTime;
        spec.flags = SNAPFLAG_BASELINE_SNAP;
        spec.ps.commandTime = serverTime - 50;
        spec.ps.clientNum = 3;
        // Entity numbers ascend, and the last argument ends up in trBase[0], which lets a test
        // tell by value which entity it got back.
        spec.entities = {ClientHarness_Entity(1, 0, 10.0f), ClientHarness_Entity(5, 0, 50.0f),
                         ClientHarness_Entity(9, 0, 90.0f)};
        spec.clients = {ClientHarness_ClientState(0, 1), ClientHarness_ClientState(3, 2)};
        spec.actors = {ClientHarness_Actor(2, 40)};
        return spec;
    }
    // The next snapshot, delta-coded against spec, deltaByte messages back.
    static ClientSnapshotSpec DeltaFrom(const ClientSnapshotSpec &spec, int deltaByte, int serverTime)
    {
        // Starts as a copy, so a caller edits just what should differ; whatever stays equal to the
        // old lists is unchanged in the delta.
        ClientSnapshotSpec next = spec;
        next.deltaByte = deltaByte;
        next.flags = 0;
        next.serverTime = serverTime;
        next.matchDelta = next.psDelta = true;
        // The old state must be what the reader holds under the message deltaByte points to, or
        // the two sides would merge against different bases.
        next.oldMatch = spec.match;
        next.oldPs = spec.ps;
        next.ps.commandTime = serverTime - 50;
        next.oldEntities = spec.entities;
        next.oldClients = spec.clients;
        next.oldActors = spec.actors;
        return next;
    }
    // The pointer is valid even when result is 0, but the contents are then not the requested
    // snapshot, so check result first.
    snapshot_t *Get(int number, int *result)
    {
        *result = CL_GetSnapshot(0, number, got.get());
        return got.get();
    }
    static std::vector<int> EntityNumbers(const snapshot_t *snap)
    {
        std::vector<int> numbers;
        for (int i = 0; i < snap->numEntities; ++i)
            numbers.push_back(snap->entities[i].number);
        return numbers;
    }

    ClientHarness harness;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(65536);
    std::unique_ptr<snapshot_t> got = std::make_unique<snapshot_t>();
};

TEST_F(ClientSnapshotTest, BaselineThenDeltasMergeTheLists)
{
    const ClientSnapshotSpec first = Baseline();
    ASSERT_TRUE(Parse(first, 1));
    int ok = 0;
    snapshot_t *snap = Get(1, &ok);
    ASSERT_EQ(1, ok);
    EXPECT_EQ(SNAPFLAG_BASELINE_SNAP, snap->snapFlags);
    EXPECT_EQ(1000, snap->serverTime);
    EXPECT_EQ(3, snap->ps.clientNum);
    EXPECT_EQ((std::vector<int>{1, 5, 9}), EntityNumbers(snap));
    EXPECT_EQ(2, snap->numClients);
    EXPECT_EQ(1, snap->numActors);
    EXPECT_EQ(40, snap->actors[0].entityNum);

    // Only entity 1 changed: the list ends after it and the others are copied from the base.
    ClientSnapshotSpec second = DeltaFrom(first, 1, 1050);
    // Entity 1 must read 11 afterwards, while entity 9, which was not altered, still has to show
    // 90 from the base.
    second.entities[0].lerp.pos.trBase[0] = 11.0f;
    ASSERT_TRUE(Parse(second, 2));
    snap = Get(2, &ok);
    ASSERT_EQ(1, ok);
    EXPECT_EQ((std::vector<int>{1, 5, 9}), EntityNumbers(snap));
    EXPECT_EQ(11.0f, snap->entities[0].lerp.pos.trBase[0]);
    EXPECT_EQ(90.0f, snap->entities[2].lerp.pos.trBase[0]);
    EXPECT_EQ(1050, snap->ps.commandTime + 50);

    // Two messages back from the third: 5 leaves, 7 comes, client 0 leaves, 7 joins, 3 changes.
    ClientSnapshotSpec third = DeltaFrom(first, 2, 1100);
    // Entity 7 has to be merged between 1 and 9 to keep the numbers ascending, and 5 is dropped
    // because it is in the old list but not in the new one.
    third.entities = {first.entities[0], ClientHarness_Entity(7, 0, 70.0f), first.entities[2]};
    third.clients = {ClientHarness_ClientState(3, 1), ClientHarness_ClientState(7, 2)};
    // Message 3 with a deltaByte of 2 is based on message 1, so the change made in message 2 plays
    // no part.
    ASSERT_TRUE(Parse(third, 3));
    snap = Get(3, &ok);
    ASSERT_EQ(1, ok);
    EXPECT_EQ((std::vector<int>{1, 7, 9}), EntityNumbers(snap));
    EXPECT_EQ(70.0f, snap->entities[1].lerp.pos.trBase[0]);
    ASSERT_EQ(2, snap->numClients);
    EXPECT_EQ(3, snap->clients[0].clientIndex);
    EXPECT_EQ(1, snap->clients[0].team);
    EXPECT_EQ(7, snap->clients[1].clientIndex);
    // Slots past the clients are not the connection's.
    uint8_t unfilled[sizeof(client_state_t)];
    // Nothing in the fixture writes 0xAA, so CL_GetSnapshot itself must fill the unused slots with
    // it.
    std::memset(unfilled, 0xAA, sizeof(unfilled));
    EXPECT_EQ(0, std::memcmp(&snap->clients[2], unfilled, sizeof(unfilled)));
    EXPECT_EQ(0, std::memcmp(&snap->clients[SNAPSHOT_MAX_CLIENTS - 1], unfilled, sizeof(unfilled)));
    // Nor are the actor slots past the one actor.
    ASSERT_EQ(1, snap->numActors);
    uint8_t unfilledActor[sizeof(snap->actors[0])];
    std::memset(unfilledActor, 0xAA, sizeof(unfilledActor));
    for (int i = 1; i < SNAPSHOT_MAX_ACTORS; ++i)
        EXPECT_EQ(0, std::memcmp(&snap->actors[i], unfilledActor, sizeof(unfilledActor))) << i;

    int number = 0;
    int serverTime = 0;
    CL_GetCurrentSnapshotNumber(0, &number, &serverTime);
    EXPECT_EQ(3, number);
    EXPECT_EQ(1100, serverTime);
    // Snapshot 1 is still held; a future one is an error.
    EXPECT_EQ(1, CL_GetSnapshot(0, 1, got.get()));
    // Number 4 lies beyond the newest snapshot, 3, and raises an error. A number that is merely no
    // longer held returns 0 instead.
    EXPECT_TRUE(EngineEnv_Raises([&] { CL_GetSnapshot(0, 4, got.get()); }));
    // The literal is split because a hex escape takes in every hex digit that follows, and the C
    // of the function name is one.
    EXPECT_STREQ("\x15"
                 "CL_GetSnapshot: snapshotNumber > cl->snapshot.messageNum",
                 com_errorMessage);
}

TEST_F(ClientSnapshotTest, ServerMessageCarriesTheSnapshot)
{
    // Goes through CL_ParseServerMessage, which has to recognise the snapshot command by itself;
    // Parse skips that step.
    msg_t msg;
    MSG_Init(&msg, buffer.data(), static_cast<int>(buffer.size()));
    MSG_WriteByte(&msg, 0); // raw body
    ClientHarness_WriteSnapshot(&msg, Baseline());
    MSG_WriteByte(&msg, 0);
    MSG_WriteByte(&msg, 14);
    // The first snapshot can carry any message number; 6 works without 1 to 5 having been read.
    CL_GetLocalClientConnection(0)->serverMessageSequence = 6;
    MSG_BeginReading(&msg);
    CL_ParseServerMessage(0, &msg);
    EXPECT_FALSE(msg.overflowed);
    EXPECT_EQ(6, CL_GetLocalClientGlobals(0)->snap.messageNum);
    EXPECT_EQ(1, CL_GetLocalClientGlobals(0)->newSnapshots);
}

TEST_F(ClientSnapshotTest, RefusedSnapshotsLeaveTheCurrentOne)
{
    // In order: neither a delta nor a baseline while none is stored; a delta against message 4,
    // which was never read; and two baselines that claim a delta of the match state or player
    // state with no old one to apply it to.
    struct Case {
        const char *name;
        int deltaByte;
        int flags;
        bool matchDelta;
        bool psDelta;
        const char *print;
    } cases[] = {
        {"nobaseline", 0, 0, false, false, "We got a non-SNAPFLAG_BASELINE snap when cls.noDeltaSnapshot is not valid"},
        {"invalid", 1, 0, true, true, "Delta from invalid frame (not supposed to happen!)."},
        {"nooldmatchstate", 0, SNAPFLAG_BASELINE_SNAP, true, false, "Server sent us a delta matchstate"},
        {"nooldplayerstate", 0, SNAPFLAG_BASELINE_SNAP, false, true, "Server sent us a delta playerstate"},
    };
    // The cases share one client and one message number, which works because a refusal must leave
    // nothing behind.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClientSnapshotSpec spec = Baseline();
        spec.deltaByte = c.deltaByte;
        spec.flags = c.flags;
        spec.matchDelta = c.matchDelta;
        spec.psDelta = c.psDelta;
        EnginePrintCapture prints;
        EXPECT_FALSE(Parse(spec, 5));
        EXPECT_TRUE(prints.Saw(c.print)) << prints.Text();
        // Number 0 means that no snapshot has been taken yet.
        EXPECT_EQ(0, CL_GetLocalClientGlobals(0)->snap.messageNum);
        EXPECT_EQ(0, CL_GetLocalClientGlobals(0)->newSnapshots);
        EXPECT_EQ(0, CL_GetSnapshot(0, 0, got.get()));
    }
    // A client numbered beyond the session's 18 slots makes the message illegible.
    ClientSnapshotSpec strangeClient = Baseline();
    // Slots run from 0 to 17, so 18 is the first index out of range.
    strangeClient.clients.push_back(ClientHarness_ClientState(18, 1));
    EXPECT_FALSE(Parse(strangeClient, 5));
    EXPECT_EQ(0, CL_GetLocalClientGlobals(0)->snap.messageNum);
    // With a baseline stored, a snapshot without delta is coded against it.
    ASSERT_TRUE(Parse(Baseline(), 5));
    // Message 6 has a deltaByte of 0 and no baseline flag, like the first refused case, but the
    // baseline from message 5 now serves as its base.
    ClientSnapshotSpec noDelta = DeltaFrom(Baseline(), 0, 1200);
    // The entity stays in oldEntities, so the writer codes entity 9 as removed.
    noDelta.entities.pop_back();
    ASSERT_TRUE(Parse(noDelta, 6));
    int ok = 0;
    EXPECT_EQ((std::vector<int>{1, 5}), EntityNumbers(Get(6, &ok)));
    EXPECT_EQ(1, ok);
}

// Every cut of a snapshot is refused whole (a drop error or an illegible message), never taken.
TEST_F(ClientSnapshotTest, CutSnapshotsAreNeverAccepted)
{
    const ClientSnapshotSpec spec = Baseline();
    const int size = WrittenSize(spec);
    // Starts at 1 because Parse first needs the command byte.
    for (int cut = 1; cut < size; ++cut) {
        SCOPED_TRACE(cut);
        // Stays false if the parser raises an error, since the assignment below is then never
        // reached.
        bool legible = false;
        EngineEnv_Raises([&] { legible = Parse(spec, 1, cut); });
        EngineEnv_ClearPendingError();
        EXPECT_FALSE(legible);
        EXPECT_EQ(0, CL_GetLocalClientGlobals(0)->snap.messageNum);
    }
    // The uncut message is taken, so the refusals above come from the cuts alone and have not
    // spoiled the client.
    EXPECT_TRUE(Parse(spec, 1, size));
}

TEST_F(ClientSnapshotTest, HeldSnapshotsAndTruncation)
{
    // A baseline of 600 entities: the client game gets the first 512.
    ClientSnapshotSpec big = Baseline();
    big.entities.clear();
    for (int i = 0; i < 600; ++i)
        big.entities.push_back(ClientHarness_Entity(i, 0, static_cast<float>(i)));
    ASSERT_TRUE(Parse(big, 1));
    // The truncation line is a developer print, so it needs this dvar on.
    const dvar_t *developer = EngineEnv_SetInt("developer", 1);
    const dvar_t *statmon = EngineEnv_SetBool("com_statmon", false);
    int ok = 0;
    const snapshot_t *snap = nullptr;
    {
        // Each hand-over reports the cut once: as a developer line, or with the status
        // monitor on as an error.
        EnginePrintCapture prints;
        snap = Get(1, &ok);
        EXPECT_EQ(1, prints.Count("CL_GetSnapshot: truncated 600 entities to 512\n")) << prints.Text();
        Get(1, &ok);
        // The count runs over everything captured since the last Clear, so two hand-overs make 2.
        EXPECT_EQ(2, prints.Count("CL_GetSnapshot: truncated 600 entities to 512\n")) << prints.Text();
        EngineEnv_SetDvar(statmon, 1);
        prints.Clear();
        Get(1, &ok);
        EXPECT_EQ(1, prints.Count("Too many client entities in snapshot ignoring remaining 600 > 512.\n"))
            << prints.Text();
        EXPECT_FALSE(prints.Saw("truncated")) << prints.Text();
        // While effects are edited the cut is not reported at all.
        const dvar_t *createfx = Dvar_RegisterString("createfx", "", 0, "");
        Dvar_SetString(createfx, "1");
        prints.Clear();
        Get(1, &ok);
        EXPECT_FALSE(prints.Saw("Too many client entities")) << prints.Text();
        // Only the report is dropped; the list is still cut.
        EXPECT_EQ(SNAPSHOT_MAX_ENTITIES, got->numEntities);
        // Dvars outlive the test, so an edit mode left on would silence the report elsewhere.
        Dvar_SetString(createfx, "");
    }
    EngineEnv_SetDvar(statmon, 0);
    EngineEnv_SetDvar(developer, 0);
    ASSERT_EQ(1, ok);
    EXPECT_EQ(SNAPSHOT_MAX_ENTITIES, snap->numEntities);
    // Entities are numbered from 0, so the first 512 end with 511.
    EXPECT_EQ(511, snap->entities[511].number);

    // A later baseline rewrites the store: the first one is no longer held nor a base.
    ASSERT_TRUE(Parse(Baseline(1100), 2));
    // Message 1 is just one behind, so it is the baseline that drops it, not the ring going round.
    EXPECT_EQ(0, CL_GetSnapshot(0, 1, got.get()));
    ClientSnapshotSpec fromFirst = DeltaFrom(big, 2, 1200);
    // Message 3 counts two back to message 1, which can no longer be a base. Being refused, it
    // leaves number 3 free for the loop below.
    EXPECT_FALSE(Parse(fromFirst, 3));

    // Once the ring has gone round, an old snapshot is gone.
    ClientSnapshotSpec previous = Baseline(1100);
    // The last number is 2 + CLIENT_PACKET_BACKUP, one full ring after message 2, whose slot is
    // thereby reused. Message 3 becomes the oldest one held.
    for (int n = 3; n <= 2 + CLIENT_PACKET_BACKUP; ++n) {
        const ClientSnapshotSpec next = DeltaFrom(previous, 1, 1100 + 50 * (n - 2));
        ASSERT_TRUE(Parse(next, n)) << n;
        previous = next;
    }
    EXPECT_EQ(0, CL_GetSnapshot(0, 2, got.get()));
    EXPECT_EQ(1, CL_GetSnapshot(0, 3, got.get()));
    EXPECT_EQ((std::vector<int>{1, 5, 9}), EntityNumbers(got.get()));
}

TEST_F(ClientSnapshotTest, PerformanceBytesSumBySpacing)
{
    // Seven kilobytes go into the sum for 50 ms or the one for 100 ms; a spacing of 70 matches
    // neither and is not counted.
    struct Case {
        int spacing;
        int sum50;
        int sum100;
    } cases[] = {{50, 7, 0}, {100, 0, 7}, {70, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spacing);
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        cl->kilobytesSum50 = cl->kilobytesSum100 = 0;
        ClientSnapshotSpec spec = Baseline(1000);
        ASSERT_TRUE(Parse(spec, 1));
        spec = DeltaFrom(spec, 1, 1000 + c.spacing);
        ASSERT_TRUE(Parse(spec, 2));
        // The spacing of the two snapshots before the third decides.
        spec = DeltaFrom(spec, 1, 2000);
        // The third snapshot comes 900 to 950 ms after the second, which fits neither sum, so a
        // count can only come from the earlier gap.
        spec.kilobytes = 7;
        spec.frameMsec = 9;
        // Just one entity is moved below, so the 2 expected in the graph must be this transmitted
        // value and not a count by the reader.
        spec.changedEntities = 2;
        spec.killcam = 4321;
        spec.entities[0].lerp.pos.trBase[0] = 12.0f;
        // The graph samples are global, so they are saved before the parse that is checked and put
        // back afterwards.
        const CgLagSamples savedSamples = cg_lagSamples;
        ASSERT_TRUE(Parse(spec, 3));
        EXPECT_EQ(c.sum50, cl->kilobytesSum50);
        EXPECT_EQ(c.sum100, cl->kilobytesSum100);
        EXPECT_EQ(9, cl->serverFrameMsec);
        EXPECT_EQ(7, cl->serverKilobytes);
        // The server's first block feeds the network graphs of the snapshot being read.
        const int slot = cg_lagSamples.snapshotCount & 127;
        EXPECT_EQ(7, cg_lagSamples.bandwidth[slot]);
        EXPECT_EQ(1, cg_lagSamples.entityCounts[slot][0]);
        EXPECT_EQ(3, cg_lagSamples.entityCounts[slot][1]);
        EXPECT_EQ(2, cg_lagSamples.entityCounts[slot][2]);
        EXPECT_EQ(4321, cg_lagSamples.killcam[slot]);
        cg_lagSamples = savedSamples;
        // The next case reuses messages 1 to 3 and needs an empty client. Zeroing also wipes the
        // ring set-up, so CL_InitSnapshotRings has to come after it.
        std::memset(static_cast<void *>(cl), 0, sizeof(*cl));
        CL_InitSnapshotRings(cl);
    }
}

} // namespace
