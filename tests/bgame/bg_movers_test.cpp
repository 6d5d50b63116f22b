// Movers: the 32-sample position history, the carry of a rider between two moments, the server's
// histories kept by entity, and the rewind and restore of the listed movers.
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_movers.h"
#include "bgame/bg_test_support.h"
#include "game/g_local.h"
#include "game/g_mover.h"
#include "universal/com_vector.h"

namespace {

// A tolerance of 0 asks for exact equality; the axis is printed on failure.
void ExpectVec3Near(const vec3_t expected, const vec3_t actual, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << i;
}

TEST(PosHistoryTest, AnswersTheOldestUpToItsTimeInterpolatesAndClampsToTheNewest)
{
    PosHistory history;
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t noAngles = {0.0f, 0.0f, 0.0f};
    PosHistory_Init(&history, start, noAngles, 1000);
    const vec3_t at1050 = {10.0f, 0.0f, 0.0f};
    const vec3_t angles1050 = {0.0f, 170.0f, 0.0f};
    const vec3_t at1100 = {30.0f, 40.0f, 0.0f};
    const vec3_t angles1100 = {0.0f, -170.0f, 0.0f};
    PosHistory_Add(&history, at1050, angles1050, 1050);
    PosHistory_Add(&history, at1100, angles1100, 1100);

    vec3_t origin, angles;
    // A time before the first sample and the time of that sample both answer the starting place;
    // nothing is extrapolated backwards.
    for (int time : {0, 1000}) {
        PosHistory_GetAtTime(&history, time, origin, angles);
        ExpectVec3Near(start, origin, 0.0f);
    }
    // 1075 is halfway between the samples at 1050 and 1100, so x is (10 + 30) / 2 and y is (0 +
    // 40) / 2. The yaw goes from 170 to -170, a turn of 20 degrees, while a plain average would
    // give 0.
    PosHistory_GetAtTime(&history, 1075, origin, angles);
    const vec3_t halfway = {20.0f, 20.0f, 0.0f};
    ExpectVec3Near(halfway, origin, 0.0001f);
    // The turn takes the short way through 180.
    EXPECT_NEAR(180.0f, angles[1], 0.0001f);
    for (int time : {1100, 5000}) {
        PosHistory_GetAtTime(&history, time, origin, angles);
        ExpectVec3Near(at1100, origin, 0.0f);
    }
}

TEST(PosHistoryTest, OlderSamplesAreIgnoredEqualOnesOverwriteAndTheRingForgets)
{
    PosHistory history;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    PosHistory_Init(&history, zero, zero, 1000);
    const vec3_t a = {5.0f, 0.0f, 0.0f};
    PosHistory_Add(&history, a, zero, 1100);
    PosHistory before;
    // Comparing the bytes of the whole history catches a write to any sample, not just to the
    // newest.
    memcpy(&before, &history, sizeof(before));
    const vec3_t older = {99.0f, 0.0f, 0.0f};
    PosHistory_Add(&history, older, zero, 1050);
    EXPECT_EQ(0, memcmp(&before, &history, sizeof(before)));

    const vec3_t same = {7.0f, 0.0f, 0.0f};
    PosHistory_Add(&history, same, zero, 1100);
    // A sample with the same time replaces the newest in place: the index stays and the origin
    // goes from 5 to 7.
    EXPECT_EQ(before.newest, history.newest);
    EXPECT_EQ(7.0f, history.samples[history.newest].origin[0]);

    // After 32 more samples the first added one is the oldest.
    PosHistory_Init(&history, zero, zero, 1000);
    // These samples lie at 1001 to 1032, and the last of them pushes out the one from
    // PosHistory_Init. Asking for 1000 then answers the oldest one left, at 1001 with x = 1.
    for (int i = 1; i <= POS_HISTORY_SAMPLES; ++i) {
        const vec3_t origin = {static_cast<float>(i), 0.0f, 0.0f};
        PosHistory_Add(&history, origin, zero, 1000 + i);
    }
    vec3_t origin, angles;
    PosHistory_GetAtTime(&history, 1000, origin, angles);
    EXPECT_EQ(1.0f, origin[0]);
}

// Sets up one entity that keeps a position history. The entities, the server's histories and the
// list of movers are all global, so TearDown empties them for the next test.
class MoverTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_mover = &g_entities[kMoverNum];
        memset(m_mover, 0, sizeof(*m_mover));
        m_mover->r.inuse = 1;
        // Without this flag BG_MoverHistoryRecord refuses the entity and returns null.
        m_mover->s.lerp.eFlags2 = EF2_POSITION_HISTORY;
    }

    void TearDown() override
    {
        BG_ClearServerPositionHistories();
        G_ClearMovers();
        memset(m_mover, 0, sizeof(*m_mover));
        BgTest::TearDown();
    }

    // Leaves room above it for the further entities the list test uses, up to 273, well below the
    // special numbers 1022 and 1023.
    static constexpr int kMoverNum = 200;
    game_entity_t *m_mover = nullptr;
};

TEST_F(MoverTest, RiderOfAMoverTurning90DegreesIsCarriedToTheRotatedPoint)
{
    const vec3_t pivot = {100.0f, 0.0f, 0.0f};
    const vec3_t unturned = {0.0f, 0.0f, 0.0f};
    const vec3_t turned = {0.0f, 90.0f, 0.0f};
    ASSERT_TRUE(BG_MoverHistoryRecord(m_mover, pivot, unturned, 1000));
    ASSERT_TRUE(BG_MoverHistoryRecord(m_mover, pivot, turned, 1100));

    vec3_t origin = {150.0f, 0.0f, 10.0f};
    vec3_t angles = {0.0f, 30.0f, 0.0f};
    // The rider stands 50 units along x from the pivot. A quarter turn moves that offset to y,
    // giving (100, 50, 10), and adds 90 to its yaw of 30.
    BG_EvaluateMoverPosition(MOVER_SIDE_SERVER, 0, kMoverNum, 1000, 1100, origin, angles);
    const vec3_t rotated = {100.0f, 50.0f, 10.0f};
    ExpectVec3Near(rotated, origin, 0.001f);
    EXPECT_NEAR(120.0f, angles[1], 0.01f);

    vec3_t point = {150.0f, 0.0f, 10.0f};
    // Angles are optional: with a null pointer the point is still carried in the same way.
    BG_EvaluateMoverPosition(MOVER_SIDE_SERVER, 0, kMoverNum, 1000, 1100, point, nullptr);
    ExpectVec3Near(rotated, point, 0.001f);
}

TEST_F(MoverTest, TheWorldAndNoEntityMoveNothing)
{
    for (int moverNum : {1022, 1023}) {
        vec3_t origin = {1.0f, 2.0f, 3.0f};
        vec3_t angles = {4.0f, 5.0f, 6.0f};
        BG_EvaluateMoverPosition(MOVER_SIDE_SERVER, 0, moverNum, 0, 1000, origin, angles);
        const vec3_t sameOrigin = {1.0f, 2.0f, 3.0f};
        const vec3_t sameAngles = {4.0f, 5.0f, 6.0f};
        ExpectVec3Near(sameOrigin, origin, 0.0f);
        ExpectVec3Near(sameAngles, angles, 0.0f);
    }
}

TEST_F(MoverTest, OnlyHistoryKeepingEntitiesRecordAndAFreedEntityForgets)
{
    game_entity_t *plain = &g_entities[kMoverNum + 1];
    // Zeroing also clears the history flag, which is the only thing that sets this entity apart
    // from m_mover here.
    memset(plain, 0, sizeof(*plain));
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(nullptr, BG_MoverHistoryRecord(plain, zero, zero, 1000));
    EXPECT_NE(nullptr, BG_MoverHistoryRecord(m_mover, zero, zero, 1000));
    EXPECT_EQ(1, BG_GetPositionHistoryCount(MOVER_SIDE_SERVER));
    BG_FreeEntityPositionHistory(m_mover);
    EXPECT_EQ(nullptr, BG_FindServerPositionHistory(m_mover));
    EXPECT_EQ(0, BG_GetPositionHistoryCount(MOVER_SIDE_SERVER));
}

TEST_F(MoverTest, AdjustPutsListedMoversAtTheirPastPlacementAndRestoreBringsThemBack)
{
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const vec3_t past = {0.0f, 0.0f, 0.0f};
    const vec3_t now = {64.0f, 0.0f, 0.0f};
    BG_MoverHistoryRecord(m_mover, past, zero, 1000);
    // The current place is set by hand, away from the recorded one, so that the rewind has a
    // visible distance to cover.
    Vec3Copy(now, m_mover->r.currentOrigin);
    // Running a frame puts the mover on the list, and AdjustMovers handles only listed movers.
    G_MoverRunFrame(m_mover);

    AdjustMovers(MOVER_SIDE_SERVER, 0, 1000, 0);
    ExpectVec3Near(past, m_mover->r.currentOrigin, 0.0f);
    // Restore brings back what the Adjust before it saved, so the two calls have to come in pairs.
    RestoreMovers(MOVER_SIDE_SERVER, 0, 0);
    ExpectVec3Near(now, m_mover->r.currentOrigin, 0.0f);
}

TEST_F(MoverTest, TheListHoldsAtMost64MoversAndTheWalkStaysInIt)
{
    // A mover is listed once however often it runs.
    G_MoverRunFrame(m_mover);
    // The second run must not add the mover again, so the count stays at 1.
    G_MoverRunFrame(m_mover);
    const int *list = nullptr;
    EXPECT_EQ(1, G_GetMovers(&list));
    // More movers than the list's 64 slots: the walk stops at the saved arrays' end.
    for (int i = 1; i < MAX_MOVERS + 10; ++i) {
        game_entity_t *mover = &g_entities[kMoverNum + i];
        memset(mover, 0, sizeof(*mover));
        mover->r.inuse = 1;
        mover->s.lerp.eFlags2 = EF2_POSITION_HISTORY;
        G_MoverRunFrame(mover);
    }
    EXPECT_EQ(MAX_MOVERS, G_GetMovers(&list));
    AdjustMovers(MOVER_SIDE_SERVER, 0, 1000, 0);
    RestoreMovers(MOVER_SIDE_SERVER, 0, 0);
    // TearDown clears only kMoverNum, so the extra entities are wiped here.
    for (int i = 1; i < MAX_MOVERS + 10; ++i)
        memset(&g_entities[kMoverNum + i], 0, sizeof(g_entities[0]));
}

TEST_F(MoverTest, EntityAdjustmentMovesAPointWithItsMoverAndPutsItBack)
{
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const vec3_t later = {0.0f, 32.0f, 0.0f};
    BG_MoverHistoryRecord(m_mover, zero, zero, 1000);
    BG_MoverHistoryRecord(m_mover, later, zero, 1100);
    vec3_t point = {5.0f, 0.0f, 0.0f};
    EntityMoverAdjustment adjustment;
    // The times run backwards, from 1100 to 1000. The mover was 32 units lower in y at the earlier
    // time, so the point goes from 0 to -32.
    adjustment.Adjust(nullptr, kMoverNum, 1100, 1000, point, nullptr);
    EXPECT_EQ(-32.0f, point[1]);
    adjustment.Restore();
    EXPECT_EQ(0.0f, point[1]);
    EXPECT_EQ(5.0f, point[0]);

    // On the world nothing is saved or moved.
    adjustment.Adjust(nullptr, 1022, 1100, 1000, point, nullptr);
    // A Restore that still wrote back the point saved by the first Adjust would turn this 9 into
    // 5.
    point[0] = 9.0f;
    adjustment.Restore();
    EXPECT_EQ(9.0f, point[0]);
}

} // namespace
