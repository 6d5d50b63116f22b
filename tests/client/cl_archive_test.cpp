// The client archive: one entry per server time, the newest entry not after a time answers, and
// a time older than every entry finds none.
#include "client/cl_archive.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_player_state.h"
#include "support/client_harness.h"

namespace {

// The test framework builds a new fixture for each test, and the local clients are allocated
// before the body runs, since archiving writes to client 0.
class ClientArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { harness.AllocateLocalClients(); }

    // A predicted player and vehicle whose values tell the server time.
    static void Archive(int serverTime)
    {
        PlayerVehicleState vehicle{};
        vehicle.origin[0] = static_cast<float>(serverTime);
        // Twice the time, so a height delta mixed up with the origin would show: time 1050 gives
        // 1050 and 2100.
        vehicle.targetHeightDelta = 2.0f * serverTime;
        CL_ArchiveVehiclePrediction(0, serverTime, &vehicle);
        player_state_t predicted{};
        predicted.origin[0] = static_cast<float>(serverTime);
        predicted.velocity[2] = -1.0f;
        predicted.bobCycle = serverTime & 0xFF;
        predicted.movementDir = 3;
        CL_ArchivePlayerPrediction(0, serverTime, &predicted);
    }

    ClientHarness harness;
};

TEST_F(ClientArchiveTest, OneEntryPerServerTimeAndTheNewestNotAfterAnswers)
{
    Archive(1000);
    // The repeated time adds no entry, so three calls leave the archive index at 2, with 1000 in
    // slot 0 and 1050 in slot 1.
    Archive(1000);
    Archive(1050);
    EXPECT_EQ(2, CL_GetLocalClientGlobals(0)->clientArchiveIndex);

    struct Case {
        int asked;
        float origin; // 0: not found
        int index;
    } cases[] = {{1000, 1000.0f, 0}, {1049, 1000.0f, 0}, {1050, 1050.0f, 1}, {5000, 1050.0f, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        int index = -1;
        ASSERT_TRUE(CL_FindClientArchiveIndex(0, c.asked, &index));
        EXPECT_EQ(c.index, index);
        player_state_t ps{};
        ASSERT_TRUE(CL_GetPredictedPlayerInformationForServerTime(0, c.asked, &ps));
        EXPECT_EQ(c.origin, ps.origin[0]);
        EXPECT_EQ(-1.0f, ps.velocity[2]);
        EXPECT_EQ(3, ps.movementDir);
        PlayerVehicleState vehicle{};
        // Archive left the flags at zero, so 77 surviving the lookup shows that it leaves this
        // field of the caller's struct alone.
        vehicle.flags = 77;
        ASSERT_TRUE(CL_GetPredictedVehicleForServerTime(0, c.asked, &vehicle));
        EXPECT_EQ(c.origin, vehicle.origin[0]);
        EXPECT_EQ(2.0f * c.origin, vehicle.targetHeightDelta);
        EXPECT_EQ(77, vehicle.flags);
    }
}

TEST_F(ClientArchiveTest, ATimeOlderThanEveryEntryFindsNone)
{
    // 517 entries go through a ring of 256, so i = 0 to 260 are overwritten and the oldest one
    // left is i = 261, at time 15050.
    for (int i = 0; i < 2 * 256 + 5; ++i)
        Archive(2000 + 50 * i);
    int index = -1;
    // At 15049, one below the oldest entry, the search fails and still sets the index to 0; at
    // 15050 it succeeds.
    EXPECT_FALSE(CL_FindClientArchiveIndex(0, 2000 + 50 * 261 - 1, &index));
    EXPECT_EQ(0, index);
    player_state_t ps{};
    EXPECT_FALSE(CL_GetPredictedPlayerInformationForServerTime(0, 1999, &ps));
    PlayerVehicleState vehicle{};
    EXPECT_FALSE(CL_GetPredictedVehicleForServerTime(0, 1999, &vehicle));
    EXPECT_TRUE(CL_FindClientArchiveIndex(0, 2000 + 50 * 261, &index));
}

TEST_F(ClientArchiveTest, APredictionThatIsNotFiniteIsNoBase)
{
    player_state_t predicted{};
    // One NaN component is enough to refuse the entry. The time asked for matches exactly, so age
    // can't be the cause.
    predicted.velocity[1] = NAN;
    CL_ArchivePlayerPrediction(0, 100, &predicted);
    player_state_t ps{};
    EXPECT_FALSE(CL_GetPredictedPlayerInformationForServerTime(0, 100, &ps));
}

} // namespace
