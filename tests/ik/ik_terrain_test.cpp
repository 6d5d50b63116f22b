// IK on a map: the feet find the ground (a 16-unit step, a 40-unit ledge, a 30-degree ramp),
// snap after a jump or a pause, keep within 18 units of each other and tilt at most about 23.6
// degrees; a wall ahead of the head pulls the body back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/g_test_support.h"
#include "ik/ik_test_support.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

constexpr float kStepX = 64.0f;
constexpr float kLedgeTop = 40.0f;
constexpr float kRampSlope = 0.57735027f; // tan 30
constexpr float kWallX = 200.0f;
constexpr float kWallY = 350.0f;
// A foot's ground height: the centre of the trace's sphere of radius 3 where it stops (0.125 clear
// of the surface) less the radius.
constexpr float kAboveSurface = 0.125f;

class IKTerrainTest : public GameTest, protected IKPlayerRig {
protected:
    std::vector<uint8_t> BuildMap() const override
    {
        BspMapBuilder map;
        const int solid = map.AddMaterial("caulk", 0, 1);
        // The ramp's top side rises 30 degrees towards +x from (-600, 0).
        const int rampPlane = map.AddPlane({-0.5f, 0.0f, 0.8660254f}, 300.0f);
        std::vector<int> brushes = {
            map.AddBrush({-1024, -1024, -64}, {1024, 1024, 0}, solid),
            map.AddBrush({kStepX, -64, 0}, {256, 64, 16}, solid),
            map.AddBrush({400, -64, 0}, {600, 64, kLedgeTop}, solid),
            map.AddBrush({-600, -64, 0}, {-400, 64, 120}, solid, {rampPlane}),
            map.AddBrush({kWallX, kWallY - 50, 0}, {kWallX + 16, kWallY + 50, 128}, solid),
        };
        map.AddOneLeafWorld(brushes);
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        return map.Write();
    }
    void BeforeGameStart() override
    {
        // The model instances' empty duplicate-parts string, in the test's string pool.
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
    }
    void ReleaseTestData() override
    {
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }
    void SetUp() override
    {
        GameTest::SetUp();
        BeginRig();
        m_obj = Player();
    }
    void TearDown() override
    {
        if (m_client)
            g_entities[0].client = nullptr;
        EndRig();
        GameTest::TearDown();
    }
    void Place(float x, float y, float z)
    {
        Vec3Set(g_entities[0].r.currentOrigin, x, y, z);
    }
    // A connected client moving at the speed.
    void Moving(float speed)
    {
        m_client = std::make_unique<game_client_t>();
        std::memset(m_client.get(), 0, sizeof(*m_client));
        m_client->sess.connected = CON_CONNECTED;
        m_client->ps.velocity[1] = speed;
        g_entities[0].client = m_client.get();
    }
    // Frames at the place from time on; the time of the last.
    int Stand(int frames)
    {
        m_time = RunFrames(m_obj, m_time + 50, frames);
        return m_time;
    }
    const DObjAnimMat *Frame()
    {
        m_time += 50;
        return Evaluate(m_obj, m_time);
    }

    DObj *m_obj = nullptr;
    int m_time = 1000;
    std::unique_ptr<game_client_t> m_client;
    unsigned int m_savedEmpty = 0;
};

TEST_F(IKTerrainTest, AJumpOf64OrMoreSnapsFeetAndPelvisWhileAShorterMoveIsSmoothed)
{
    Place(kStepX - 24.0f, 0.0f, 0.0f);
    Stand(10);
    const IKState *state = State();
    EXPECT_NEAR(kAboveSurface, state->prevFootHeights[0], 1e-3f) << "on the floor";
    // 60 units onto the step: smoothed.
    Place(kStepX + 36.0f, 0.0f, 16.0f);
    Frame();
    EXPECT_LT(state->prevFootHeights[0], 16.0f + kAboveSurface - 1.0f);
    const float pelvisAfterMove = state->pelvisHeight;
    Frame();
    EXPECT_NE(pelvisAfterMove, state->pelvisHeight) << "the pelvis is still on its way";
    Stand(20);
    // A jump onto the ledge: both snap in one frame.
    Place(500.0f, 0.0f, kLedgeTop);
    Frame();
    EXPECT_NEAR(kLedgeTop + kAboveSurface, state->prevFootHeights[0], 1e-3f);
    EXPECT_NEAR(kLedgeTop + kAboveSurface, state->prevFootHeights[1], 1e-3f);
    // Each foot's trace remembers the ledge it stands on, and tries it first next time.
    EXPECT_GT(state->footTraceHints[0], 0);
    EXPECT_EQ(state->footTraceHints[0], state->footTraceHints[2]) << "both feet on the one brush";
    const float pelvis = state->pelvisHeight;
    Frame();
    EXPECT_NEAR(pelvis, state->pelvisHeight, 1e-3f) << "already at its target";
}

TEST_F(IKTerrainTest, APauseOver200MillisecondsSnapsTheFeet)
{
    Place(0.0f, 0.0f, 0.0f);
    Stand(10);
    Place(kStepX + 36.0f, 0.0f, 16.0f);
    m_time += 250;
    Frame();
    EXPECT_NEAR(16.0f + kAboveSurface, State()->prevFootHeights[0], 1e-3f);
}

TEST_F(IKTerrainTest, AFootFarBelowTheOtherIsLiftedTo18UnitsBelowIt)
{
    // On the ledge's side edge, fast: the left foot hangs over the floor 40 units down.
    Moving(300.0f);
    Place(500.0f, 64.0f, kLedgeTop);
    Stand(6);
    const IKState *state = State();
    EXPECT_NEAR(kLedgeTop + kAboveSurface, state->prevFootHeights[1], 1e-3f);
    EXPECT_NEAR(state->prevFootHeights[1] - 18.0f, state->prevFootHeights[0], 1e-3f);
}

TEST_F(IKTerrainTest, TheSmoothedFootNormalTiltsAtMostAbout23Point6Degrees)
{
    const float x = -500.0f;
    Place(x, 0.0f, (x + 600.0f) * kRampSlope);
    Stand(20);
    for (int foot = 0; foot < 2; ++foot) {
        const float *hit = State()->footNormals[foot];
        EXPECT_NEAR(30.0f, std::acos(hit[2]) * 180.0f / static_cast<float>(M_PI), 0.05f) << "the ramp, foot " << foot;
        const float *n = State()->smoothedFootNormals[foot];
        const float tilt = std::acos(n[2]) * 180.0f / static_cast<float>(M_PI);
        EXPECT_LE(tilt, 23.6f) << foot;
        EXPECT_GT(tilt, 23.5f) << foot;
        EXPECT_NEAR(1.0f, Vec3Length(n), 1e-5f);
    }
}

TEST_F(IKTerrainTest, AWallSixUnitsAheadOfTheHeadPullsTheBodyBackSix)
{
    // The head stands at x + 0; a line trace stops 0.125 before the wall.
    Place(kWallX - 6.125f, kWallY, 0.0f);
    const DObjAnimMat *skel = nullptr;
    Stand(10);
    skel = Frame();
    EXPECT_NEAR(-6.0f, skel[IKBONE_MAINROOT].trans[0], 1e-3f);
    EXPECT_NEAR(-6.0f, skel[IKBONE_LFOOT].trans[0], 0.01f) << "the feet go back with it";

    Place(kWallX - 40.0f, kWallY, 0.0f);
    Stand(10);
    skel = Frame();
    EXPECT_NEAR(0.0f, skel[IKBONE_MAINROOT].trans[0], 1e-3f);
    const IKState *state = State();
    const int retry = state->obstructionRetryTime;
    EXPECT_GT(retry, state->time);
    EXPECT_LE(retry, state->time + 200) << "tested again no sooner than 200 ms after the last miss";
}

} // namespace
