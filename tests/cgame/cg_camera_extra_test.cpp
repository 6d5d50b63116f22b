// The camera trace, the scripted extra cameras' turns and the script camera of the server's "X"
// command, on the local-client harness with the view's traces stood in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_camera.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_values.h"
#include "support/cg_harness.h"
#include "universal/com_vector.h"

namespace {

// The traces the camera asked for and the fractions they answer, in turn.
struct TraceCall {
    vec3_t start;
    vec3_t end;
    int passEntityNum;
};
std::vector<TraceCall> s_calls;
std::vector<float> s_fractions;
bool s_startSolid;

void ScriptedTrace(TraceResults *results, const vec3_t start, const vec3_t, const vec3_t, const vec3_t end,
                   int passEntityNum, int)
{
    TraceCall call{};
    Vec3Copy(start, call.start);
    Vec3Copy(end, call.end);
    call.passEntityNum = passEntityNum;
    const size_t index = s_calls.size();
    s_calls.push_back(call);
    *results = TraceResults{};
    results->fraction = index < s_fractions.size() ? s_fractions[index] : 1.0f;
    results->startsolid = s_startSolid;
}

class CgCameraExtraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        player_state_t &ps = cgameGlob->predictedPlayerState;
        ps.clientNum = 3;
        ps.viewlocked_entNum = CG_ENTITYNUM_NONE;
        ps.vehicleState.entity = CG_ENTITYNUM_NONE;
        CG_InitScriptExtraCams(0);
        s_calls.clear();
        s_fractions.clear();
        s_startSolid = false;
        CG_SetViewTraceForTest(ScriptedTrace);
    }
    void TearDown() override { CG_SetViewTraceForTest(nullptr); }
    centity_t *Entity(int number, float x)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->flags |= CENT_FLAG_NEXT_VALID;
        cent->pose.origin[0] = x;
        cent->pose.origin[1] = cent->pose.origin[2] = 0.0f;
        return cent;
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgCameraExtraTest, TheCameraTraceGivesTheEndTheStartOrTheSlidUpPoint)
{
    const vec3_t start = {0.0f, 0.0f, 0.0f}, end = {100.0f, 0.0f, 0.0f};
    struct Case {
        const char *what;
        std::vector<float> fractions;
        bool slideUp;
        float expectFraction;
        vec3_t expectOut;
        float secondEndZ; // where the second trace aims, -1 for none
    } cases[] = {
        {"no hit", {1.0f}, true, 1.0f, {100.0f, 0.0f, 0.0f}, -1.0f},
        {"a hit at 0.0005 stays at the start", {0.0005f}, false, 0.0005f, {0.0f, 0.0f, 0.0f}, -1.0f},
        {"a hit halfway", {0.5f}, false, 0.5f, {50.0f, 0.0f, 0.0f}, -1.0f},
        {"slid up by (1 - f) x 32", {0.5f, 1.0f}, true, 1.0f, {50.0f, 0.0f, 16.0f}, 16.0f},
        {"slid up and half blocked", {0.25f, 0.5f}, true, 0.5f, {12.5f, 0.0f, 12.0f}, 24.0f},
    };
    for (const Case &c : cases) {
        s_calls.clear();
        s_fractions = c.fractions;
        vec3_t out = {-1.0f, -1.0f, -1.0f};
        EXPECT_EQ(CG_CameraTrace(cgameGlob, start, end, 1, out, c.slideUp, false), c.expectFraction) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out[i], c.expectOut[i]) << c.what << " " << i;
        ASSERT_EQ(s_calls.size(), c.secondEndZ < 0.0f ? 1u : 2u) << c.what;
        if (c.secondEndZ >= 0.0f) {
            EXPECT_FLOAT_EQ(s_calls[1].end[2], c.secondEndZ) << c.what;
        }
    }
}

TEST_F(CgCameraExtraTest, ACameraTraceStartingInSolidStopsOneUnitAlongAndPassesTheRiddenVehicle)
{
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.vehicleState.entity = 40;
    ps.viewlocked_entNum = 41;
    ps.eFlags = 1 << 14;
    const vec3_t start = {0.0f, 0.0f, 0.0f}, end = {0.0f, 10.0f, 0.0f};
    vec3_t out;
    s_fractions = {0.5f, 1.0f};
    CG_CameraTrace(cgameGlob, start, end, 1, out, true, false);
    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[0].passEntityNum, 40);
    EXPECT_EQ(s_calls[1].passEntityNum, 41);

    s_calls.clear();
    s_startSolid = true;
    EXPECT_EQ(CG_CameraTrace(cgameGlob, start, end, 1, out, true, false), 0.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    // Told to ignore a solid start, the trace goes on with its fraction.
    s_fractions = {1.0f};
    s_calls.clear();
    EXPECT_EQ(CG_CameraTrace(cgameGlob, start, end, 1, out, false, true), 1.0f);
    EXPECT_FLOAT_EQ(out[1], 10.0f);
}

TEST_F(CgCameraExtraTest, TheScriptedSlotsInUseTakeTurnsOneAFrame)
{
    cg_script_extra_cams_t &cams = cgameGlob->scriptExtraCam;
    cams.requested = 1;
    struct Case {
        std::vector<int> slots;
        int start;
        std::vector<int> turns;
    } cases[] = {
        {{0, 2}, 0, {2, 0, 2, 0}},
        {{3}, -1, {3, 3, 3}},
        {{1}, 1, {1, 1}},
    };
    for (const Case &c : cases) {
        CG_InitScriptExtraCams(0);
        cams.requested = 1;
        for (int slot : c.slots) {
            cams.entityNums[slot] = 100 + slot;
            Entity(100 + slot, 10.0f * static_cast<float>(slot));
        }
        cams.curCameraIndex = c.start;
        for (int expected : c.turns) {
            CG_UpdateScriptExtraCams(0);
            EXPECT_EQ(cams.curCameraIndex, expected);
            EXPECT_TRUE(CG_ScriptedExtraCamActive(0));
            EXPECT_FLOAT_EQ(cams.origins[expected][0], 10.0f * static_cast<float>(expected));
        }
    }
}

TEST_F(CgCameraExtraTest, ARequestWithoutASlotCountsAsNoScriptedCameraAndReportsNothing)
{
    cg_script_extra_cams_t &cams = cgameGlob->scriptExtraCam;
    cams.requested = 1;
    // A number a client script set that names no client entity is not a slot to show.
    cams.entityNums[2] = 5000;
    CG_UpdateScriptExtraCams(0);
    EXPECT_EQ(cams.curCameraIndex, -1);
    EXPECT_TRUE(cams.active);
    EXPECT_FALSE(CG_ScriptedExtraCamActive(0));
    EXPECT_NE(CG_GetExtraCamType(0), CG_CAMERA_EXTRA_SCRIPTED);
    cams.entityNums[2] = CG_ENTITYNUM_NONE;
    ExtraCamPositions positions{};
    positions.validMask = 77;
    CG_GetExtraCamPositions(0, &positions);
    EXPECT_EQ(positions.validMask, 77);
    ExtraCamRenderMode mode{9, 0};
    CG_GetExtraCamRenderMode(0, &mode);
    EXPECT_EQ(mode.mode, 1);
    EXPECT_EQ(mode.cameraIndex, 9);
    // The extra camera's fov is the dvar's, not entry -1.
    CG_UpdateExtraCamFov(0);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.fov_x, 30.0f);
}

TEST_F(CgCameraExtraTest, TheScriptCameraLooksAtItsPointAndEndsWhenItsEntityLeavesTheSnapshot)
{
    Entity(7, 0.0f);
    CG_GetEntity(0, 7)->pose.origin[2] = 50.0f;
    CgHarness::RunServerCommand("X 1");
    CgHarness::RunServerCommand("X 4 7");
    CgHarness::RunServerCommand("X 8 0 100 50");
    ASSERT_TRUE(CG_ScrCamActive(0));
    CG_CalcScrCamView(0);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.vieworg[2], 50.0f);
    EXPECT_NEAR(cgameGlob->refdef.viewaxis[0][1], 1.0f, 1e-5f);

    CG_GetEntity(0, 7)->flags &= ~CENT_FLAG_NEXT_VALID;
    Vec3Clear(cgameGlob->refdef.vieworg);
    CG_CalcScrCamView(0);
    EXPECT_FALSE(CG_ScrCamActive(0));
    EXPECT_EQ(cgameGlob->refdef.vieworg[2], 0.0f);

    // The look-at entity gone ends it the same way.
    Entity(7, 0.0f);
    Entity(9, 10.0f);
    CgHarness::RunServerCommand("X 1");
    CgHarness::RunServerCommand("X 16 9");
    ASSERT_TRUE(CG_ScrCamActive(0));
    CG_GetEntity(0, 9)->flags &= ~CENT_FLAG_NEXT_VALID;
    CG_CalcScrCamView(0);
    EXPECT_FALSE(CG_ScrCamActive(0));
}

} // namespace
