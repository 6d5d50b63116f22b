// The entity slide move on the course map: steps up to 18 units, slides along walls and stops
// at what it cannot climb.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "game/g_local.h"
#include "game/g_slidemove.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "server/sv_world.h"
#include "support/slide_course_map.h"

namespace {

class EntitySlideMoveTest : public GameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SlideCourseMap_Build(); }

    // One second of a 30 x 30 x 40 box moving at 100 along +x (unless told otherwise) in the lane.
    struct Result {
        vec3_t origin;
        vec3_t velocity;
        bool hit;
        uint8_t stuck;
    };
    // With a key, a vehicle's convex shape slides instead of the box.
    Result Move(float laneY, float z = 0.25f, const vec3_t velocity = nullptr, float x = 0.0f,
                const void *gjkKey = nullptr)
    {
        Result result = {{x, laneY, z}, {100.0f, 0.0f, 0.0f}, false, 0};
        if (velocity)
            Vec3Copy(velocity, result.velocity);
        stepslide_params_t params{};
        params.frameTime = 1.0f;
        params.mins = m_mins;
        params.maxs = m_maxs;
        params.origin = result.origin;
        params.velocity = result.velocity;
        params.stuckOut = &result.stuck;
        params.passEntityNum = ENTITYNUM_NONE;
        params.clipMask = 1;
        params.clipVelocity = PM_ClipVelocity;
        if (gjkKey) {
            params.useGjk = 1;
            params.gjkKey = gjkKey;
            result.hit = G_SlideMove(&params);
            return result;
        }
        result.hit = G_StepSlideMove(&params);
        return result;
    }

    vec3_t m_mins = {-15, -15, 0};
    vec3_t m_maxs = {15, 15, 40};
};

TEST_F(EntitySlideMoveTest, StepsUpEighteenUnitsButNotNineteen)
{
    const Result low = Move(kCourseLowLaneY);
    EXPECT_TRUE(low.hit);
    EXPECT_NEAR(low.origin[0], 100.0f, 0.2f);
    EXPECT_NEAR(low.origin[2], 18.0f, 0.2f);
    const Result high = Move(kCourseHighLaneY);
    EXPECT_TRUE(high.hit);
    EXPECT_NEAR(high.origin[0], kCourseLedgeX - 15.0f, 0.2f);
    EXPECT_NEAR(high.origin[2], 0.25f, 0.01f);
}

TEST_F(EntitySlideMoveTest, SlidesAlongAWallAndStartsStuckInSolid)
{
    // Past the 10-unit wall, at an angle into the 20-unit one: x stops at the wall, y goes on.
    const vec3_t diagonal = {100.0f, 50.0f, 0.0f};
    const Result along = Move(kCourseWallLaneY, 0.25f, diagonal, kCourseLowWallX + 40.0f);
    EXPECT_TRUE(along.hit);
    EXPECT_NEAR(along.origin[0], kCourseHighWallX - 15.0f, 0.2f);
    EXPECT_NEAR(along.origin[1], kCourseWallLaneY + 50.0f, 0.5f);
    EXPECT_NEAR(along.origin[2], 0.25f, 0.01f);
    // The 10-unit wall is stepped over.
    const Result over = Move(kCourseWallLaneY, 0.25f, nullptr, kCourseLowWallX - 40.0f);
    EXPECT_GT(over.origin[0], kCourseLowWallX + 8.0f);
    // Deep in the floor: stuck, and the vertical speed is dropped.
    const vec3_t rising = {0.0f, 0.0f, 50.0f};
    const Result stuck = Move(kCourseLowLaneY, -50.0f, rising);
    EXPECT_TRUE(stuck.hit);
    EXPECT_EQ(stuck.stuck, 1);
    EXPECT_EQ(stuck.velocity[2], 0.0f);
}

TEST_F(EntitySlideMoveTest, ClimbsTheSlopeAlongItsSurface)
{
    const Result up = Move(kCourseSlopeLaneY);
    EXPECT_TRUE(up.hit);
    // The box moves as a capsule of its half width: its rounded bottom rests on the ramp, which
    // puts the base 15 / 0.8 - 15 units above the ramp under its centre.
    const float surface = kCourseSlopeRise * (up.origin[0] - kCourseSlopeX) + 15.0f / 0.8f - 15.0f;
    EXPECT_GT(up.origin[0], kCourseSlopeX);
    EXPECT_NEAR(up.origin[2], surface, 0.5f);
    EXPECT_GT(up.velocity[2], 0.0f);
}

TEST_F(EntitySlideMoveTest, OpenGroundIsNoHit)
{
    const vec3_t backwards = {-100.0f, 0.0f, 0.0f};
    const Result open = Move(kCourseLowLaneY, 0.25f, backwards);
    EXPECT_FALSE(open.hit);
    EXPECT_NEAR(open.origin[0], -100.0f, 0.01f);
}

TEST_F(EntitySlideMoveTest, VehicleShapeSlidesThroughTheConvexCollision)
{
    // A vehicle's convex shape runs into the wooden wall and stops at its face; in the open it goes
    // the whole way without a hit.
    static const int key = 0;
    const vec3_t fast = {200.0f, 0.0f, 0.0f};
    const Result walled = Move(kCourseThinWallLaneY, 10.0f, fast, 0.0f, &key);
    EXPECT_TRUE(walled.hit);
    EXPECT_NEAR(walled.origin[0], kCourseWoodWallX - 15.0f, 1.0f);
    EXPECT_NEAR(walled.origin[1], kCourseThinWallLaneY, 0.5f);
    const Result open = Move(kCourseThinWallLaneY - 300.0f, 10.0f, fast, 0.0f, &key);
    EXPECT_FALSE(open.hit);
    EXPECT_NEAR(open.origin[0], 200.0f, 0.01f);
}

TEST_F(EntitySlideMoveTest, AVehiclesShapeFillsItsBoundsAsAnUprightCylinder)
{
    // A long or a wide low vehicle: its cylinder is as wide as the wider side of its box, so it
    // stops 40 units short of the wall either way (a player's shape from the same box would be no
    // wider than the box is long along x or high).
    const struct {
        float halfX, halfY;
    } boxes[] = {{40.0f, 10.0f}, {10.0f, 40.0f}};
    static const int key = 0;
    const vec3_t fast = {200.0f, 0.0f, 0.0f};
    for (const auto &box : boxes) {
        GjkCollision_ClearServer();
        Vec3Set(m_mins, -box.halfX, -box.halfY, 0.0f);
        Vec3Set(m_maxs, box.halfX, box.halfY, 40.0f);
        const Result walled = Move(kCourseThinWallLaneY, 10.0f, fast, 0.0f, &key);
        EXPECT_TRUE(walled.hit) << box.halfX;
        EXPECT_NEAR(walled.origin[0], kCourseWoodWallX - 40.0f, 1.0f) << box.halfX;
        EXPECT_NEAR(walled.origin[1], kCourseThinWallLaneY, 0.5f) << box.halfX;
    }
}

TEST_F(EntitySlideMoveTest, AVehiclesShapePassesThePlayersItCarriesAndStopsAtOthers)
{
    // A player standing in the vehicle's way: the one the vehicle owns (its rider) is left out of the
    // vehicle's sweep with the vehicle itself; any other player stops it.
    game_entity_t *vehicle = G_Spawn();
    game_entity_t *player = &g_entities[0];
    player->r.inuse = 1;
    player->s.number = 0;
    player->s.eType = ET_PLAYER;
    const vec3_t standing = {60.0f, kCourseThinWallLaneY - 300.0f, 0.0f};
    const vec3_t playerMins = {-15.0f, -15.0f, 0.0f}, playerMaxs = {15.0f, 15.0f, 70.0f};
    Vec3Copy(standing, player->r.currentOrigin);
    Vec3Copy(playerMins, player->r.mins);
    Vec3Copy(playerMaxs, player->r.maxs);
    player->r.contents = 0x2000000;
    SV_LinkEntity(player);
    static const int key = 0;
    for (const bool rider : {true, false}) {
        GjkCollision_ClearServer();
        player->r.ownerNum.setEnt(rider ? vehicle : nullptr);
        vec3_t origin = {0.0f, standing[1], 10.0f};
        vec3_t velocity = {100.0f, 0.0f, 0.0f};
        stepslide_params_t params{};
        params.frameTime = 1.0f;
        params.mins = m_mins;
        params.maxs = m_maxs;
        params.origin = origin;
        params.velocity = velocity;
        params.passEntityNum = vehicle->s.number;
        params.clipMask = 1 | 0x2000000;
        params.clipVelocity = PM_ClipVelocity;
        params.useGjk = 1;
        params.gjkKey = &key;
        const bool hit = G_SlideMove(&params);
        EXPECT_EQ(hit, !rider) << rider;
        // Stopped where the vehicle's cylinder (15 less 0.375, with the 0.5 margin) meets a corner
        // of the player's 12-gon (14.625 / cos 15, with the margin), the skin apart.
        const float reach = 15.125f + (14.625f / std::cos(15.0f * static_cast<float>(M_PI) / 180.0f) + 0.5f);
        EXPECT_NEAR(origin[0], rider ? 100.0f : 60.0f - reach - 0.125f, 0.01f) << rider;
    }
    player->r.ownerNum.setEnt(nullptr);
    SV_UnlinkEntity(player);
    player->r.contents = 0;
    player->r.inuse = 0;
    G_FreeEntity(vehicle);
}

} // namespace
