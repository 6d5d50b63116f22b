// The snapshot archive as the server fills it frame by frame: key frames and the delta frames
// against them decode back to what was archived, requests far back clamp to the oldest frame, a
// message across the buffer's end reads whole, the availability test agrees with decoding, and a
// delayed view is rebuilt from the archive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bgame/bg_state.h"
#include "game/actor.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_match_state.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/resident_pages.h"
#include "server/server.h"
#include "server/sv_archive_test_support.h"
#include "server/sv_init.h"
#include "server/sv_snapshot.h"
#include "server/sv_snapshot_archive.h"

namespace {

constexpr int kMover = 200;
constexpr int kLeaver = 201;

bool IsKeyFrame(int n)
{
    const archivedSnapshot_t *frame = &svs.archivedSnapshotFrames[n % NUM_ARCHIVED_FRAMES];
    const int offset = frame->start % sv_archivedSnapshotBufferSize;
    return svs.archivedSnapshotBuffer[offset] & 1;
}

TEST_F(SnapshotArchiveTest, KeyAndDeltaFramesDecodeWhatWasArchivedAndAnEntityGoneIsAbsent)
{
    const int start = svs.time;
    PlaceEntity(kLeaver, -5.0f);
    FillArchive(30, [](int i) {
        PlaceEntity(kMover, static_cast<float>(i) * 10.0f);
        if (i == 5)
            RemoveEntity(kLeaver);
    });
    ASSERT_EQ(30, svs.nextArchivedSnapshotFrames);
    // The first frame after the archive was reset has no base.
    EXPECT_TRUE(IsKeyFrame(0));
    EXPECT_FALSE(IsKeyFrame(1));
    for (int n : {0, 1, 4, 5, 12, 20, 21, 29}) {
        const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(n, 0, false);
        ASSERT_NE(nullptr, frame) << n;
        EXPECT_EQ(n, frame->archivedFrame);
        EXPECT_EQ(start + SV_FRAME_MSEC * (n + 1), frame->time) << n;
        EXPECT_EQ(static_cast<float>(n) * 10.0f, CachedEntityX(frame, kMover)) << n;
        // No removal is written: a delta frame simply lacks the entity.
        EXPECT_EQ(n < 5, !std::isnan(CachedEntityX(frame, kLeaver))) << n;
    }
}

TEST_F(SnapshotArchiveTest, RequestsByTimeClampToTheArchiveAndReportTheOffsetObtained)
{
    FillArchive(10, [](int i) { PlaceEntity(kMover, static_cast<float>(i)); });
    int offset = 5000;
    const cachedSnapshot_t *frame = SV_GetCachedSnapshot(&offset);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(0, frame->archivedFrame);
    EXPECT_EQ(500, offset);
    offset = 0;
    EXPECT_EQ(nullptr, SV_GetCachedSnapshot(&offset));

    // Key frames fall on every 21st frame: with 1,263 frames the oldest of the last 1,200 is one.
    FillArchive(NUM_ARCHIVED_FRAMES + 63 - 10, [](int i) { PlaceEntity(kMover, static_cast<float>(i)); });
    const int next = svs.nextArchivedSnapshotFrames;
    ASSERT_TRUE(IsKeyFrame(next - NUM_ARCHIVED_FRAMES));
    offset = 70000;
    frame = SV_GetCachedSnapshot(&offset);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(60000, offset);
    EXPECT_EQ(next - NUM_ARCHIVED_FRAMES, frame->archivedFrame);
    offset = 100;
    frame = SV_GetCachedSnapshot(&offset);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(next - 2, frame->archivedFrame);
    EXPECT_EQ(100, offset);
    EXPECT_EQ(NUM_ARCHIVED_FRAMES * 50, SV_GetEarliestArchivedClientInfoTime());
}

TEST_F(SnapshotArchiveTest, AMessageAcrossTheBuffersEndDecodesTheSame)
{
    svs.nextArchivedSnapshotBuffer = kBufferSize - 7;
    FillArchive(3, [](int i) { PlaceEntity(kMover, 100.0f + static_cast<float>(i)); });
    const archivedSnapshot_t *first = &svs.archivedSnapshotFrames[0];
    ASSERT_GT(first->start + first->size, kBufferSize);
    for (int n = 0; n < 3; ++n) {
        // Decoded again from the buffer, not taken from the cache the writer filled.
        svs.nextCachedSnapshotEntities += NUM_CACHED_SNAPSHOT_ENTITIES;
        const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(n, 0, false);
        ASSERT_NE(nullptr, frame) << n;
        EXPECT_EQ(100.0f + static_cast<float>(n), CachedEntityX(frame, kMover)) << n;
    }
}

TEST_F(SnapshotArchiveTest, AvailabilityAgreesWithDecodingForEveryFrameAndAtTheCacheMargin)
{
    FillArchive(45, [](int i) { PlaceEntity(kMover, static_cast<float>(i)); });
    // The buffer moved on past frame 30: older data is gone, and delta frames lose their bases.
    svs.nextArchivedSnapshotBuffer = svs.archivedSnapshotFrames[30].start + kBufferSize;
    int available = 0;
    for (int n = 0; n < 45; ++n) {
        const bool has = SV_HasCachedSnapshotInternal(n, 0);
        EXPECT_EQ(has, SV_GetCachedSnapshotInternal(n, 0, false) != nullptr) << n;
        available += has;
    }
    EXPECT_GT(available, 0);
    EXPECT_LT(available, 15);

    // A cached frame whose first entity lies exactly at the margin is decoded again; one past it is taken.
    const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(44, 0, false);
    ASSERT_NE(nullptr, frame);
    const cachedSnapshot_t *cached = nullptr;
    for (int i = svs.nextCachedSnapshotFrames - 1; i >= 0 && !cached; --i) {
        const cachedSnapshot_t *c = &svs.cachedSnapshotFrames[i % NUM_CACHED_SNAPSHOT_FRAMES];
        if (!c->usesDelta)
            cached = c;
    }
    ASSERT_NE(nullptr, cached);
    for (int shift : {0, 1}) {
        svs.nextCachedSnapshotEntities = cached->firstEntityIndex + NUM_CACHED_SNAPSHOT_ENTITIES - shift;
        const int n = cached->archivedFrame;
        const bool has = SV_HasCachedSnapshotInternal(n, 0);
        const int before = svs.nextCachedSnapshotFrames;
        EXPECT_EQ(has, SV_GetCachedSnapshotInternal(n, 0, false) != nullptr) << shift;
        EXPECT_EQ(shift == 1, svs.nextCachedSnapshotFrames == before) << shift;
    }
}

TEST_F(SnapshotArchiveTest, ATruncatedArchivedMessageIsADropError)
{
    FillArchive(3, [](int i) { PlaceEntity(kMover, static_cast<float>(i)); });
    svs.archivedSnapshotFrames[2].size = 6;
    svs.nextCachedSnapshotEntities += NUM_CACHED_SNAPSHOT_ENTITIES;
    EXPECT_TRUE(EngineEnv_Raises([] { SV_GetCachedSnapshotInternal(2, 0, false); }));
    EXPECT_STREQ("\x15SV_GetCachedSnapshot: end of message", com_errorMessage);
}

TEST_F(SnapshotArchiveTest, AnOverflowedMessageIsNotStoredAndTheResetClearsEveryCounter)
{
    uint8_t buffer[4];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    SV_SetupSvsHeader();
    SV_WriteArchivedSnapshot(&msg);
    SV_ReleaseSvsHeader();
    ASSERT_TRUE(msg.overflowed);
    SV_StoreArchivedSnapshot(&msg);
    EXPECT_EQ(0, svs.nextArchivedSnapshotFrames);

    FillArchive(3);
    svs.nextCachedSnapshotActors = 0x7FFFF000;
    SV_ResetSnapshotArchive();
    EXPECT_EQ(0, svs.nextCachedSnapshotActors);
    EXPECT_EQ(0, svs.nextCachedSnapshotEntities);
    EXPECT_EQ(0, svs.nextCachedSnapshotFrames);
    EXPECT_EQ(0, svs.nextArchivedSnapshotFrames);
    EXPECT_EQ(0, svs.nextArchivedSnapshotBuffer);
}

TEST_F(SnapshotArchiveTest, OnAOnePlayerServerADeltaFrameOfThirtyTwoActorsDecodesAgainstItsKeyFrame)
{
    SV_FreeClientArrays();
    SV_AllocClientArrays(1);
    uint32_t flags[MAX_ACTORS];
    actorState_t states[MAX_ACTORS];
    for (int i = 0; i < MAX_ACTORS; ++i) {
        flags[i] = level.actors[i].flags;
        states[i] = level.actors[i].actorState;
        level.actors[i].flags |= 1;
        level.actors[i].actorState.actorIndex = i;
    }
    FillArchive(2, [](int frame) {
        for (int i = 0; i < MAX_ACTORS; ++i)
            level.actors[i].actorState.modelindex = 100 * frame + i;
    });
    ASSERT_TRUE(IsKeyFrame(0));
    ASSERT_FALSE(IsKeyFrame(1));
    const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(1, 0, false);
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(MAX_ACTORS, frame->actorCount);
    for (int i = 0; i < MAX_ACTORS; ++i) {
        EXPECT_EQ(i, SV_GetCachedSnapshotActor(frame, i)->actorIndex) << i;
        EXPECT_EQ(100 + i, SV_GetCachedSnapshotActor(frame, i)->modelindex) << i;
    }
    for (int i = 0; i < MAX_ACTORS; ++i) {
        level.actors[i].flags = flags[i];
        level.actors[i].actorState = states[i];
    }
    SV_FreeClientArrays();
    SV_AllocClientArrays(MAX_CLIENTS);
}

// The x of entity number in a client frame's entities, or NAN when the frame lacks it.
float FrameEntityX(const client_snapshot_t *frame, int number)
{
    for (int i = 0; i < frame->entityCount; ++i) {
        const entity_state_t *ent = SV_GetSnapshotEntity(i, frame->firstEntityIndex, frame->entityCount);
        if (ent->number == number)
            return ent->lerp.pos.trBase[0];
    }
    return NAN;
}

TEST_F(SnapshotArchiveTest, ADelayedViewGetsTheWorldOfItsPastMomentAndFallsBackToLiveWithoutIt)
{
    server_client_t *cl = ActivateClient(NewClient());
    ASSERT_NE(nullptr, cl);
    const int clientNum = static_cast<int>(cl - svs.clients);
    cl->hasAckedBaselineData = 1;
    match_state_t *live = G_GetMatchState();
    const match_state_t saved = *live;
    FillArchive(60, [live](int i) {
        PlaceEntity(kMover, static_cast<float>(i) * 10.0f);
        live->archivedState.roundsPlayed = i;
    });
    PlaceEntity(kMover, 9999.0f);
    live->archivedState.roundsPlayed = 99;
    live->unarchivedState.teamScores[1] = 7;
    int offset = 2500;
    const cachedSnapshot_t *past = SV_GetCachedSnapshot(&offset);
    ASSERT_NE(nullptr, past);
    ASSERT_EQ(2500, offset);

    G_SetClientArchiveTime(clientNum, 2500);
    ASSERT_NE(nullptr, g_listEntityCounts);
    Dvar_SetFromString(g_listEntityCounts, "1");
    ASSERT_EQ(1, Dvar_GetInt(g_listEntityCounts));
    SV_ResetClientFrame(cl);
    SV_BuildClientSnapshot(cl);
    Dvar_SetFromString(g_listEntityCounts, "0");
    const client_snapshot_t *frame = &cl->frames[cl->netchan.outgoingSequence & svs.packetBackupMask];
    EXPECT_EQ(2500, frame->deltaTime);
    EXPECT_EQ(svs.time - 2500, frame->serverTime);
    EXPECT_EQ(CachedEntityX(past, kMover), FrameEntityX(frame, kMover));
    EXPECT_EQ(past->clientCount, frame->clientCount);
    EXPECT_EQ(frame->entityCount, Dvar_GetInt(g_entsInSnapshot));
    const match_state_t *sent = &svs.snapshotMatchStates[frame->matchStateIndex % svs.numSnapshotMatchStates];
    EXPECT_EQ(SV_GetCachedSnapshotMatchState(past)->archivedState.roundsPlayed, sent->archivedState.roundsPlayed);
    EXPECT_EQ(7, sent->unarchivedState.teamScores[1]) << "the unarchived part is live";
    EXPECT_EQ(2500, G_GetClientArchiveTime(clientNum));

    // With the archive gone the view returns to live and the archive time to 0.
    SV_ResetSnapshotArchive();
    svs.time += SV_FRAME_MSEC;
    SV_ResetClientFrame(cl);
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(0, G_GetClientArchiveTime(clientNum));
    EXPECT_EQ(0, frame->deltaTime);
    EXPECT_EQ(svs.time, frame->serverTime);
    EXPECT_EQ(9999.0f, FrameEntityX(frame, kMover));
    *live = saved;
}

// The archived player state of a client as the archive keeps it now.
cachedClient_t ArchivedClientNow(int clientNum)
{
    cachedClient_t expected = {};
    expected.cs = *G_GetClientState(clientNum);
    expected.cs.clientIndex = clientNum;
    expected.hasPlayerState = SV_GetArchivedPlayerState(clientNum, &expected.ps) ? 1 : 0;
    return expected;
}

const cachedClient_t *CachedClientOf(const cachedSnapshot_t *frame, int clientNum)
{
    for (int i = 0; i < frame->clientCount; ++i)
        if (SV_GetCachedSnapshotClient(frame, i)->cs.clientIndex == clientNum)
            return SV_GetCachedSnapshotClient(frame, i);
    return nullptr;
}

// The client cache's ring is written leaving empty pages untouched: every record reads back what
// was archived, the HUD at its end too, when its slot held a HUD before and now gets none.
TEST_F(SnapshotArchiveTest, CachedClientsReadBackEveryFieldWhenTheirSlotsAreReused)
{
    server_client_t *cl = ActivateClient(NewClient());
    ASSERT_NE(nullptr, cl);
    const int clientNum = static_cast<int>(cl - svs.clients);
    player_state_t *ps = G_GetPlayerState(clientNum);
    const player_state_t saved = *ps;
    ps->otherFlags |= 4; // in play: the archive keeps its player state
    // More frames than the ring has records: each delta frame's decode takes one, so it wraps.
    const int frames = svs.numCachedSnapshotClients + 100;
    const int hudUntil = frames / 2;
    for (int n = 0; n < frames; ++n) {
        ArchiveFrame([&] {
            ps->origin[0] = static_cast<float>(n);
            ps->stats[PS_STAT_HEALTH] = 100 - n % 50;
            std::memset(&ps->hud, 0, sizeof(ps->hud));
            ps->hud.current[0].type = HE_TYPE_TEXT; // not archived
            // Every archived element: the HUD reaches into the record's second page.
            for (int e = 0; n < hudUntil && e < MAX_HUDELEMS; ++e) {
                hudelem_t *elem = &ps->hud.archival[e];
                elem->type = HE_TYPE_VALUE;
                elem->x = static_cast<float>(n + e);
                elem->value = static_cast<float>(7 * e + 1);
                elem->flags = 1u + static_cast<uint32_t>(e % 4);
            }
        });
        const cachedClient_t expected = ArchivedClientNow(clientNum);
        ASSERT_EQ(1, expected.hasPlayerState);
        ASSERT_EQ(HE_TYPE_FREE, expected.ps.hud.current[0].type);
        const bool key = IsKeyFrame(n);
        const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(n, 0, false);
        ASSERT_NE(nullptr, frame) << n;
        const cachedClient_t *got = CachedClientOf(frame, clientNum);
        ASSERT_NE(nullptr, got) << n;
        if (key) {
            // The key frame's record is the archived copy itself.
            EXPECT_EQ(0, std::memcmp(&expected, got, sizeof(expected))) << n;
        }
        // A decoded record: what the messages carry.
        EXPECT_EQ(0, std::memcmp(&expected.cs, &got->cs, sizeof(expected.cs))) << n;
        EXPECT_EQ(1, got->hasPlayerState) << n;
        EXPECT_EQ(static_cast<float>(n), got->ps.origin[0]) << n;
        EXPECT_EQ(100 - n % 50, got->ps.stats[PS_STAT_HEALTH]) << n;
        EXPECT_EQ(0, std::memcmp(&expected.ps.hud, &got->ps.hud, sizeof(expected.ps.hud))) << n;
    }
    EXPECT_GT(svs.nextCachedSnapshotClients, svs.numCachedSnapshotClients) << "the ring wrapped";
    *ps = saved;
}

// The buffer's bytes older than the oldest frame in range are given back; what the frames in
// range hold stays, also when the buffer is smaller than they need (nothing is out of range then).
TEST_F(SnapshotArchiveTest, DataOfFramesOutOfRangeIsGivenBackAndFramesInRangeStillDecode)
{
    constexpr int kMovers = 40;
    constexpr int kFirstMover = 300;
    const int frames = NUM_ARCHIVED_FRAMES + 400;
    for (const int size : {kBufferSize, 16 * 1024}) {
        SV_FreeClientArrays();
        SV_SetSnapshotArchiveSizes(size, 40 * size);
        SV_AllocClientArrays(MAX_CLIENTS);
        SV_ResetSnapshotArchive();
        FillArchive(frames, [](int n) {
            for (int e = 0; e < kMovers; ++e)
                PlaceEntity(kFirstMover + e, static_cast<float>(n * 10 + e));
        });
        const int next = svs.nextArchivedSnapshotFrames;
        ASSERT_EQ(frames, next);
        const int oldest = svs.archivedSnapshotFrames[(next - NUM_ARCHIVED_FRAMES) % NUM_ARCHIVED_FRAMES].start;
        if (size == kBufferSize) {
            ASSERT_LT(oldest, size) << "the buffer has not wrapped";
            ASSERT_GT(oldest, 16 * 4096) << "frames large enough to leave pages behind";
            // Only the two partial pages at the ends of the old part may stay.
            EXPECT_LE(ResidentPages(svs.archivedSnapshotBuffer, static_cast<size_t>(oldest)), 2u);
        }
        // The newest frames decode; with the large buffer every frame in range from its oldest key
        // frame on does (a delta frame before it has lost its base with the frames out of range).
        int first = size == kBufferSize ? next - NUM_ARCHIVED_FRAMES : next - 5;
        while (first < next && !IsKeyFrame(first))
            ++first;
        for (int n = first; n < next; ++n) {
            const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(n, 0, false);
            ASSERT_NE(nullptr, frame) << size << " " << n;
            ASSERT_EQ(static_cast<float>(n * 10 + 7), CachedEntityX(frame, kFirstMover + 7)) << size << " " << n;
        }
    }
    for (int e = 0; e < kMovers; ++e)
        RemoveEntity(kFirstMover + e);
    SV_FreeClientArrays();
    SV_SetSnapshotArchiveSizes(kBufferSize, kWrapSize);
    SV_AllocClientArrays(MAX_CLIENTS);
}

} // namespace
