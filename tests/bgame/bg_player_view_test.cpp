// The prone fit over the fake world (flat ground, a wall at the feet, no ground), the eye
// position, the sprint budget and the linked-view roll.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_player_view.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "qcommon/dvar_table.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

class PlayerViewTest : public BgTest {
protected:
    // The check as movement calls it: radius 15, height 30, feet 50 behind, facing +x (the feet
    // lie toward -x), standing where a ground trace leaves a player on a floor at z 0.
    bool Fits(bool onGround, float *torso, float *waist, bool alreadyProne = false)
    {
        const vec3_t origin = {0.0f, 0.0f, 0.125f};
        return BG_CheckProne(nullptr, 0, origin, 15.0f, 30.0f, 0.0f, torso, waist, alreadyProne, onGround, true,
                             PMOVE_HANDLER_SERVER, false, 50.0f);
    }

    PmoveFakeWorld m_world;
};

} // namespace

TEST_F(PlayerViewTest, FlatGroundFitsWithLevelPitches)
{
    m_world.AddFloor(0.0f);
    float torso = 99.0f;
    float waist = 99.0f;
    EXPECT_TRUE(Fits(true, &torso, &waist));
    EXPECT_NEAR(0.0f, torso, 1e-3f);
    EXPECT_NEAR(0.0f, waist, 1e-3f);
    // Either output may be absent.
    EXPECT_TRUE(Fits(true, nullptr, nullptr));
}

TEST_F(PlayerViewTest, WallAtTheFeetTakesTheRaisedRetry)
{
    m_world.AddFloor(0.0f);
    // The feet trace (a box of 6 at height 24) meets the wall's face 20 units back: length 20
    // leaves room for the radius (17) but not for the knee (24 x 0.7 + 12 = 28.8), so the trace
    // is tried again with its end raised by 22. Over a wall 22 high the retry is clear and the
    // check goes on to the knee and feet ground.
    const vec3_t lowMins = {-60.0f, -64.0f, 0.0f};
    const vec3_t lowMaxs = {-20.0f, 64.0f, 22.0f};
    m_world.AddBox(lowMins, lowMaxs);
    int before = m_world.TraceCount();
    Fits(true, nullptr, nullptr);
    EXPECT_GT(m_world.TraceCount() - before, 3) << "standing room, feet, retry, then the body";
    // A wall that also blocks the raised trace leaves no room: standing room, feet, retry.
    const vec3_t highMins = {-60.0f, -64.0f, 0.0f};
    const vec3_t highMaxs = {-20.0f, 64.0f, 200.0f};
    m_world.AddBox(highMins, highMaxs);
    before = m_world.TraceCount();
    EXPECT_FALSE(Fits(true, nullptr, nullptr));
    EXPECT_EQ(3, m_world.TraceCount() - before);
}

TEST_F(PlayerViewTest, NoKneeGroundFitsInTheAirOnly)
{
    float torso = 5.0f;
    float waist = 5.0f;
    EXPECT_FALSE(Fits(true, &torso, &waist));
    EXPECT_TRUE(Fits(false, &torso, &waist));
    EXPECT_FLOAT_EQ(0.0f, torso);
    EXPECT_FLOAT_EQ(0.0f, waist);
}

// A body whose pitches were found but that the clearance refuses still writes them before it is
// refused on the ground: the old pitches do not stay behind.
TEST_F(PlayerViewTest, ABodyTheClearanceRefusesWritesItsPitchesFirst)
{
    m_world.AddFloor(0.0f);
    // A low bump between the knee and the feet: only the line from knee to feet meets it.
    const vec3_t bumpMins = {-30.0f, -64.0f, 0.0f};
    const vec3_t bumpMaxs = {-28.0f, 64.0f, 7.0f};
    m_world.AddBox(bumpMins, bumpMaxs);
    float torso = 99.0f;
    float waist = 99.0f;
    EXPECT_FALSE(Fits(true, &torso, &waist));
    EXPECT_NEAR(0.0f, torso, 1e-3f);
    EXPECT_EQ(0.0f, waist) << "the blocked line levels the waist";
    // In the air the refused body lies level.
    torso = 99.0f;
    waist = 99.0f;
    EXPECT_TRUE(Fits(false, &torso, &waist));
    EXPECT_EQ(0.0f, torso);
    EXPECT_EQ(0.0f, waist);
}

TEST_F(PlayerViewTest, StandingRoomIsNeededUnlessAlreadyProne)
{
    m_world.AddFloor(0.0f);
    const vec3_t mins = {-8.0f, -8.0f, 20.0f};
    const vec3_t maxs = {8.0f, 8.0f, 60.0f};
    m_world.AddBox(mins, maxs);
    EXPECT_FALSE(Fits(true, nullptr, nullptr));
}

TEST_F(PlayerViewTest, EyeNeverDropsBelowEightUnitsAboveTheOrigin)
{
    player_state_t ps{};
    const vec3_t origin = {0.0f, 0.0f, 100.0f};
    PmoveFakeWorld::InitPlayerState(&ps, origin, 0);
    vec3_t eye;
    BG_GetPlayerEyePosition(&ps, eye, 0);
    EXPECT_FLOAT_EQ(160.0f, eye[2]);
    ps.viewHeightCurrent = 0.0f;
    ps.velocity[0] = 300.0f;
    for (int cycle = 0; cycle < 256; cycle += 16) {
        ps.bobCycle = cycle;
        BG_GetPlayerEyePosition(&ps, eye, 0);
        EXPECT_GE(eye[2], 108.0f) << cycle;
    }
}

TEST_F(PlayerViewTest, SprintBudgetCapsAt16383)
{
    player_state_t ps{};
    ps.sprintState.sprintDuration = 4000;
    EXPECT_EQ(7000, BG_GetMaxSprintTime(&ps)) << "the default weapon's duration scale is 1.75";
    ps.eFlags = EF_VEHICLE;
    SetFloat(vehicle_perk_boost_duration_seconds, 100.0f);
    EXPECT_EQ(16383, BG_GetMaxSprintTime(&ps));
    // A snapshot's duration past the int range after scaling stays at the cap.
    ps.eFlags = 0;
    ps.sprintState.sprintDuration = 2000000000;
    EXPECT_EQ(16383, BG_GetMaxSprintTime(&ps));
}

TEST_F(PlayerViewTest, LinkedViewRollFollowsTheParent)
{
    const vec3_t parent = {0.0f, 0.0f, 30.0f};
    vec3_t view = {0.0f, 0.0f, 0.0f};
    BG_SetLinkedViewRoll(parent, view);
    EXPECT_NEAR(30.0f, view[2], 1e-3f);
}
