// Players' past positions for antilag, from the position ring and from the snapshot archive, and
// a player's archived view moved to the present.
#include <gtest/gtest.h>

#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_antilag.h"
#include "server/sv_archive_test_support.h"

namespace {

// PlacePlayer sets this bit, and the archived view has to hand it back in otherFlags.
constexpr int kOtherFlagInPlay = 1 << 2;

class AntilagTest : public SnapshotArchiveTest {
protected:
    void SetUp() override
    {
        SnapshotArchiveTest::SetUp();
        m_archivePositions = Dvar_GetBool(sv_archiveClientsPositions);
    }

    void TearDown() override
    {
        Dvar_SetBool(sv_archiveClientsPositions, m_archivePositions);
        // Slots 0 and 1 are the ones PlacePlayer filled by hand; they are emptied before the base
        // class tears down.
        for (int i = 0; i < 2; ++i) {
            svs.clients[i].header.state = CS_FREE;
            svs.clients[i].gentity = nullptr;
        }
        SnapshotArchiveTest::TearDown();
    }

    // Player i in play at (x, 0, 0) looking at yaw.
    static void PlacePlayer(int i, float x, float yaw)
    {
        svs.clients[i].header.state = CS_ACTIVE;
        svs.clients[i].gentity = &g_entities[i];
        PlaceEntity(i, x);
        // PlaceEntity has just written ET_GENERAL, so the player type must come after it.
        g_entities[i].s.eType = ET_PLAYER;
        g_entities[i].s.lerp.apos.trBase[1] = yaw;
        player_state_t *ps = G_GetPlayerState(i);
        ps->otherFlags |= kOtherFlagInPlay;
        ps->origin[0] = x;
        // ArchiveFrame has already advanced svs.time when its script runs, so the state carries
        // the time of the frame being archived.
        ps->commandTime = svs.time;
    }

    bool PositionsAt(int time)
    {
        return SV_GetClientPositionsAtTime(time, m_origins, m_angles, m_found);
    }

    vec3_t m_origins[MAX_CLIENTS] = {};
    vec3_t m_angles[MAX_CLIENTS] = {};
    bool m_found[MAX_CLIENTS] = {};
    bool m_archivePositions = true;
};

TEST_F(AntilagTest, ThePositionRingInterpolatesTheShortWayAndClampsToItsEnds)
{
    // Frame i is archived at start + 50 * (i + 1), since the time advances before the script runs:
    // frame 2 at start + 150, frame 3 at start + 200.
    const int start = svs.time;
    FillArchive(10, [](int i) {
        PlacePlayer(0, static_cast<float>(i) * 10.0f, i % 2 ? -170.0f : 170.0f);
        // The second player joins in frame 5.
        if (i >= 5)
            PlacePlayer(1, 500.0f, 0.0f);
    });
    // Halfway between frames 2 and 3.
    ASSERT_TRUE(PositionsAt(start + 150 + 25));
    EXPECT_TRUE(m_found[0]);
    EXPECT_FLOAT_EQ(25.0f, m_origins[0][0]);
    // The yaw goes from 170 to -170 across the 180 seam: half of the short 20 degree turn ends at
    // 180, which comes back as -180. The long way round would give 0.
    EXPECT_FLOAT_EQ(-180.0f, m_angles[0][1]);
    EXPECT_EQ(0.0f, m_angles[0][0]);
    EXPECT_FALSE(m_found[1]);
    // Between frames 4 and 5 the second player is only in the newer one.
    ASSERT_TRUE(PositionsAt(start + 250 + 10));
    EXPECT_TRUE(m_found[1]);
    // With no older position to blend from, the newer entry's x comes back as it stands.
    EXPECT_FLOAT_EQ(500.0f, m_origins[1][0]);
    // Newer than the newest entry, older than the oldest.
    ASSERT_TRUE(PositionsAt(svs.time + 1000));
    EXPECT_FLOAT_EQ(90.0f, m_origins[0][0]);
    // Enough frames to replace the whole ring, so its oldest entry is this run's first, at x 1000,
    // and start lies before it.
    FillArchive(CLIENT_POSITION_ARCHIVE_FRAMES, [](int i) { PlacePlayer(0, 1000.0f + static_cast<float>(i), 0.0f); });
    ASSERT_TRUE(PositionsAt(start));
    EXPECT_FLOAT_EQ(1000.0f, m_origins[0][0]);
}

TEST_F(AntilagTest, TheSnapshotPathAnswersWhenThePositionArchiveIsOff)
{
    FillArchive(60, [](int i) { PlacePlayer(0, static_cast<float>(i) * 4.0f, 30.0f); });
    // 1,000 ms is 20 frames of 50 ms, so the time falls exactly on frame 59 - 20 = 39, where x is
    // 156 and no blending is involved.
    const int oneSecondBack = svs.time - 1000;
    ASSERT_TRUE(PositionsAt(oneSecondBack));
    const float fromRing = m_origins[0][0];
    // SetUp saved this dvar's value, and TearDown writes it back.
    Dvar_SetBool(sv_archiveClientsPositions, false);
    ASSERT_TRUE(PositionsAt(oneSecondBack));
    EXPECT_TRUE(m_found[0]);
    EXPECT_FLOAT_EQ(fromRing, m_origins[0][0]);
    EXPECT_FLOAT_EQ(30.0f, m_angles[0][1]);
}

TEST_F(AntilagTest, AnArchivedViewHasItsNonzeroTimesMovedToThePresent)
{
    FillArchive(60, [](int i) {
        PlacePlayer(0, static_cast<float>(i), 0.0f);
        player_state_t *ps = G_GetPlayerState(0);
        // A zero time has to stay zero, while 77, 5 and 1234 gain the 2,000 ms between the
        // archived frame and the present, giving 2077, 2005 and 3234.
        ps->pm_time = 77;
        ps->jumpTime = 0;
        ps->deltaTime = 5;
        ps->hud.archival[0].type = 1;
        ps->hud.archival[0].time = 1234;
        ps->hud.archival[0].moveStartTime = 0;
    });
    // Frame n - 41 is the one 2,000 ms old: the newest frame is the present.
    int archiveTime = 2050;
    player_state_t ps;
    int health = 0;
    int otherFlags = 0;
    ASSERT_TRUE(SV_GetArchivedClientInfo(0, false, &archiveTime, &ps, nullptr, nullptr, &health, &otherFlags));
    EXPECT_EQ(2050, archiveTime);
    EXPECT_EQ(svs.time, ps.commandTime);
    EXPECT_EQ(2077, ps.pm_time);
    EXPECT_EQ(0, ps.jumpTime);
    EXPECT_EQ(2005, ps.deltaTime);
    EXPECT_EQ(3234, ps.hud.archival[0].time);
    EXPECT_EQ(0, ps.hud.archival[0].moveStartTime);
    EXPECT_TRUE(otherFlags & kOtherFlagInPlay);
    // 60 - 41 = 19: frame 19 was archived 40 frames before the newest one, frame 59.
    EXPECT_FLOAT_EQ(19.0f, ps.origin[0]);

    // No delay: the live state.
    archiveTime = 0;
    ASSERT_TRUE(SV_GetArchivedClientInfo(0, false, &archiveTime, &ps, nullptr, nullptr, &health, &otherFlags));
    EXPECT_FLOAT_EQ(59.0f, ps.origin[0]);
}

} // namespace
