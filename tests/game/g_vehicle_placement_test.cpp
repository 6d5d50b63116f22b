// The placement test of deployable vehicles on a floor with a ledge, a step and a wall: flat
// ground takes the vehicle level; a hanging corner, a step of 25 units under the corners, a wall
// before the eyes and another player's spot within two radii refuse it; without a sweep the box
// stays where it is put. The player method's usage errors.
#include "game/g_scr_player_test_support.h"

#include "game/g_vehicle_placement.h"
#include "server/sv_world.h"
#include "support/bsp_writer.h"
#include "universal/com_vector.h"

namespace {

constexpr float kLedgeX = 600.0f;
constexpr float kStepX = 100.0f;
constexpr float kStepY = 300.0f;
constexpr float kWallY = -600.0f;

class VehiclePlacementTest : public PlayerBuiltinTest {
protected:
    std::vector<uint8_t> BuildMap() const override
    {
        BspMapBuilder map;
        const int solid = map.AddMaterial("caulk", 0, 1);
        const std::vector<int> brushes = {
            map.AddBrush({-1024, -1024, -64}, {kLedgeX, 1024, 0}, solid),
            map.AddBrush({kStepX, kStepY - 100, 0}, {kStepX + 100, kStepY + 100, 25}, solid),
            map.AddBrush({40, kWallY - 100, 0}, {50, kWallY + 100, 200}, solid),
        };
        map.AddOneLeafWorld(brushes);
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        return map.Write();
    }
    // Player n stands at (x, y, 0) with his eyes 60 up, looking along the yaw.
    static void Stand(int n, float x, float y, float yaw)
    {
        game_entity_t *ent = &g_entities[n];
        player_state_t &ps = ent->client->ps;
        Vec3Set(ps.origin, x, y, 0.0f);
        Vec3Set(ps.viewangles, 0.0f, yaw, 0.0f);
        ps.viewHeightCurrent = 60.0f;
        Vec3Copy(ps.origin, ent->r.currentOrigin);
        SV_LinkEntity(ent);
    }
    void SetUp() override
    {
        PlayerBuiltinTest::SetUp();
        Stand(1, -900.0f, 900.0f, 0.0f); // out of the way
    }
    // radius, height, forward, up, sweep, min normal.
    bool Place(float radius, float sweep = 60.0f, float minNormal = 0.7f, int player = 0)
    {
        return G_CanPlayerPlaceVehicle(&g_entities[player], radius, 20.0f, 80.0f, 40.0f, sweep, minNormal, m_origin,
                                       m_angles);
    }
    vec3_t m_origin = {};
    vec3_t m_angles = {};
};

TEST_F(VehiclePlacementTest, FlatGroundTakesTheVehicleLevelOnTheFloor)
{
    Stand(0, 0.0f, 0.0f, 90.0f);
    EXPECT_TRUE(Place(30.0f));
    EXPECT_NEAR(0.0f, m_origin[0], 0.01f);
    EXPECT_NEAR(80.0f, m_origin[1], 0.01f);
    EXPECT_NEAR(0.0f, m_origin[2], 0.2f);
    EXPECT_NEAR(0.0f, m_angles[0], 1e-3f);
    EXPECT_NEAR(90.0f, m_angles[1], 1e-3f);
    EXPECT_NEAR(0.0f, m_angles[2], 1e-3f);
}

TEST_F(VehiclePlacementTest, HangingCornerStepAndWallRefuseTheSpot)
{
    Stand(0, kLedgeX - 60.0f, 0.0f, 0.0f);
    EXPECT_FALSE(Place(30.0f)) << "the front corners at x 650 find no floor";
    EXPECT_NEAR(0.0f, m_origin[2], 0.2f) << "the box itself landed";

    Stand(0, kStepX - 80.0f, kStepY, 0.0f);
    EXPECT_FALSE(Place(30.0f, 60.0f, 0.0f)) << "25 units between the front and back corners";
    EXPECT_NEAR(25.0f, m_origin[2], 0.2f) << "on the step";

    Stand(0, 0.0f, kWallY, 0.0f);
    EXPECT_FALSE(Place(30.0f));
    EXPECT_FLOAT_EQ(80.0f, m_origin[0]);
    EXPECT_FLOAT_EQ(0.0f, m_origin[2]) << "a failure before the sweep keeps the player's height";
}

TEST_F(VehiclePlacementTest, WithoutASweepTheBoxStaysWhereItIsPut)
{
    Stand(0, 0.0f, 0.0f, 45.0f);
    EXPECT_TRUE(Place(30.0f, 0.0f, 0.99f));
    EXPECT_NEAR(40.0f, m_origin[2], 0.01f) << "raised by the up distance, in the air";
    EXPECT_NEAR(0.0f, m_angles[0], 1e-3f);
    EXPECT_NEAR(45.0f, m_angles[1], 1e-3f);
    EXPECT_NEAR(0.0f, m_angles[2], 1e-3f);
}

TEST_F(VehiclePlacementTest, AnotherPlayersSpotWithinTwoRadiiRefusesIt)
{
    Stand(0, -400.0f, 0.0f, 90.0f);
    ASSERT_TRUE(Place(60.0f)) << "the first test, alone";
    Stand(1, -300.0f, 0.0f, 90.0f);
    EXPECT_FALSE(Place(60.0f, 60.0f, 0.7f, 1)) << "the second, 100 units beside him: their spots below 120 apart";
    EXPECT_TRUE(Place(45.0f, 60.0f, 0.7f, 1)) << "100 is not below 90";
}

TEST_F(VehiclePlacementTest, MethodNeedsSixArgumentsAndReturnsTheSpot)
{
    Stand(0, 0.0f, 0.0f, 90.0f);
    EXPECT_EQ("USAGE: CanPlayerPlaceVehicle( <radius>, <height>, <forward distance>, <up distance>, <sweep distance>, "
              "<min normal> )\n",
              Method(0, "canplayerplacevehicle", {F(30), F(20), F(80), F(40), F(60)}).error);
    EXPECT_EQ("", Method(0, "canplayerplacevehicle", {F(30), F(20), F(80), F(40), F(60), F(0.7f)}).error);
}

} // namespace
