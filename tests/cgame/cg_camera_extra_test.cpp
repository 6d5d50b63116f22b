// The camera trace, the scripted extra cameras' turns and the script camera of the server's "X"
// command, on the local-client harness in its room, with solid boxes set in the camera's way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_camera.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_values.h"
#include "support/cg_harness.h"
#include "universal/com_vector.h"

namespace {

// The camera traces run from (-60, -100, z), in the open part of the room (clear of its crate and
// ramp, under its ceiling at 128).
constexpr float kBaseX = -60.0f, kBaseY = -100.0f;

// A solid entity in the camera's way, relative to the trace's base: a box of that half width
// around (x, y) from z0 to z1, which traces meet as the capsule inside it (its radius the smaller
// of the half width and half height). The camera's 12-unit box is met as a ball of radius 6.
struct Box {
    int entityNum;
    float x, y, half, z0, z1;
};

class CgCameraExtraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        player_state_t &ps = cgameGlob->predictedPlayerState;
        ps.clientNum = 3;
        ps.viewlocked_entNum = ENTITYNUM_NONE;
        ps.vehicleState.entity = ENTITYNUM_NONE;
        CG_InitScriptExtraCams(0);
    }
    void TearDown() override { Clear(); }
    // The boxes stand in the client game's collision tree (as a snapshot's solid entities do).
    void Set(const std::vector<Box> &boxes, float baseZ = 40.0f)
    {
        Clear();
        Vec3Set(m_base, kBaseX, kBaseY, baseZ);
        for (const Box &box : boxes) {
            centity_t *cent = CG_GetEntity(0, box.entityNum);
            cent->nextState.number = box.entityNum;
            // Unpacked as half width x - 1, 2 - z below and z - 33 above the origin.
            cent->nextState.solid = static_cast<int>(box.half + 1.0f) | (2 << 8) | (static_cast<int>(box.z1 - box.z0 + 33.0f) << 16);
            Vec3Set(cent->pose.origin, m_base[0] + box.x, m_base[1] + box.y, m_base[2] + box.z0);
            CG_LinkEntity(0, box.entityNum);
            m_boxes.push_back(box.entityNum);
        }
    }
    void Clear()
    {
        for (int entityNum : m_boxes) {
            CG_UnlinkEntity(0, entityNum);
            *CG_GetEntity(0, entityNum) = centity_t{};
        }
        m_boxes.clear();
    }
    // The camera trace between points relative to the base; out comes back relative too.
    float Trace(const vec3_t from, const vec3_t to, vec3_t out, bool slideUp, bool ignoreStartSolid)
    {
        vec3_t start, end;
        Vec3Add(m_base, from, start);
        Vec3Add(m_base, to, end);
        const float fraction = CG_CameraTrace(cgameGlob, start, end, 1, out, slideUp, ignoreStartSolid);
        Vec3Sub(out, m_base, out);
        return fraction;
    }
    std::vector<int> m_boxes;
    vec3_t m_base = {kBaseX, kBaseY, 40.0f};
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

// Walls are tall boxes of half width 20: the camera stops 26 short of a wall's middle. Traces stop
// a little short of what they meet, so fractions and points are near the geometry's.
TEST_F(CgCameraExtraTest, TheCameraTraceGivesTheEndTheStartOrTheSlidUpPoint)
{
    const vec3_t start = {0.0f, 0.0f, 0.0f}, end = {100.0f, 0.0f, 0.0f};
    struct Case {
        const char *what;
        std::vector<Box> boxes;
        float baseZ;
        bool slideUp;
        float expectFraction;
        vec3_t expectOut;
    } cases[] = {
        {"no hit", {}, 40.0f, true, 1.0f, {100.0f, 0.0f, 0.0f}},
        {"a hit within 0.001 stays at the start", {{40, 26.05f, 0.0f, 20.0f, -40.0f, 40.0f}}, 40.0f, false, 0.0f,
         {0.0f, 0.0f, 0.0f}},
        {"a hit halfway", {{40, 76.0f, 0.0f, 20.0f, -40.0f, 40.0f}}, 40.0f, false, 0.5f, {50.0f, 0.0f, 0.0f}},
        {"slid up by (1 - f) x 32", {{40, 76.0f, 0.0f, 20.0f, -40.0f, 40.0f}}, 40.0f, true, 1.0f,
         {50.0f, 0.0f, 16.0f}},
        // The slide aims 24 up from the hit at 25; the room's ceiling 18 above the start stops it
        // halfway.
        {"slid up and half blocked", {{40, 51.0f, 0.0f, 20.0f, -40.0f, 40.0f}}, 110.0f, true, 0.5f,
         {12.5f, 0.0f, 12.0f}},
    };
    for (const Case &c : cases) {
        Set(c.boxes, c.baseZ);
        vec3_t out = {-1.0f, -1.0f, -1.0f};
        EXPECT_NEAR(Trace(start, end, out, c.slideUp, false), c.expectFraction, 0.01f) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expectOut[i], 0.25f) << c.what << " " << i;
    }
}

// The first trace passes the vehicle the player rides, the slide the entity he is locked to.
TEST_F(CgCameraExtraTest, ACameraTraceStartingInSolidStopsOneUnitAlongAndPassesTheRiddenVehicle)
{
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.vehicleState.entity = 40;
    ps.viewlocked_entNum = 41;
    ps.eFlags = 1 << 14;
    const vec3_t start = {0.0f, 0.0f, 0.0f}, end = {0.0f, 10.0f, 0.0f};
    vec3_t out;
    // A wall stops the first trace halfway; the vehicle lies low in its way only (it would stop it
    // at 0.3), the locked entity in the slide's way only.
    Set({{42, 0.0f, 31.0f, 20.0f, -40.0f, 40.0f}, {40, 0.0f, 10.0f, 2.0f, -6.0f, -2.0f},
         {41, 0.0f, 3.0f, 2.0f, 17.0f, 21.0f}});
    EXPECT_EQ(Trace(start, end, out, true, false), 1.0f);
    EXPECT_NEAR(out[1], 5.0f, 0.2f);
    EXPECT_NEAR(out[2], (1.0f - out[1] / 10.0f) * 32.0f, 0.05f) << "slid up by (1 - f) x 32";
    Clear();

    // Starting inside the room's west wall (x -144 to -128), ending in the room.
    const vec3_t inWall = {-136.0f, 0.0f, 64.0f}, inRoom = {-100.0f, 0.0f, 64.0f};
    EXPECT_EQ(CG_CameraTrace(cgameGlob, inWall, inRoom, 1, out, true, false), 0.0f);
    EXPECT_FLOAT_EQ(out[0], -135.0f) << "one unit along";
    // Told to ignore a solid start, the trace goes on with its fraction.
    EXPECT_EQ(CG_CameraTrace(cgameGlob, inWall, inRoom, 1, out, false, true), 1.0f);
    EXPECT_FLOAT_EQ(out[0], -100.0f);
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
    cams.entityNums[2] = ENTITYNUM_NONE;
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
