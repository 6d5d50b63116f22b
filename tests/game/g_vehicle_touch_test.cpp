// What a moving vehicle touches: the look-ahead of its touch pass, entities standing on it, script
// models without a model; missiles stuck on it riding through its move; the box of its collision
// map and the point clamped into it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_vehicle_test_support.h"
#include "game/g_vehicle_think.h"
#include "game/g_vehicle_touch.h"
#include "qcommon/cm_local.h"
#include "server/sv_world.h"
#include "support/game_test_weapons.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"

namespace {

std::vector<std::pair<unsigned int, std::string>> s_notifies;

void RecordNotify(unsigned int entId, unsigned int stringValue)
{
    s_notifies.emplace_back(entId, SL_ConvertToString(stringValue));
}

class VehicleTouchTest : public VehicleGameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        StartVehicles(VehicleTestModel::FourWheels(), RecordNotify);
        m_def.name = "test_car";
        m_def.type = VEH_TYPE_4_WHEEL;
        s_notifies.clear();
    }
    void ReleaseTestData() override
    {
        m_weapons.reset();
        VehicleGameTest::ReleaseTestData();
    }
    // A vehicle at the origin, facing +x, moving at the speed along x with no move this frame; it
    // collides as the test model's box.
    game_entity_t *Car(float speed)
    {
        const vec3_t mins = {-26.0f, -16.0f, 8.0f};
        const vec3_t maxs = {26.0f, 16.0f, 24.0f};
        GiveCollmapBrush(mins, maxs);
        game_entity_t *car = SpawnTestVehicle("test_car");
        vehicle_physic_t &phys = car->vehicle->phys;
        Vec3Set(phys.vel, speed, 0.0f, 0.0f);
        Vec3Copy(phys.origin, phys.prevOrigin);
        Vec3Copy(phys.angles, phys.prevAngles);
        return car;
    }
    // A solid box of the given half size.
    game_entity_t *Box(const vec3_t at, const vec3_t half, int eType = ET_SCRIPTMOVER)
    {
        game_entity_t *ent = G_Spawn();
        m_spawned.push_back(ent);
        ent->s.eType = static_cast<uint8_t>(eType);
        ent->r.contents = 1;
        ent->s.groundEntityNum = ENTITYNUM_NONE;
        for (int i = 0; i < 3; ++i) {
            ent->r.mins[i] = -half[i];
            ent->r.maxs[i] = half[i];
        }
        G_SetEntityOrigin(ent, at);
        SV_LinkEntity(ent);
        Watch(ent);
        return ent;
    }
    static int Touches(const game_entity_t *ent)
    {
        const unsigned int id = FindEntityId(SCRIPTINSTANCE_SERVER, ent->s.number, 0, 0);
        int count = 0;
        for (const auto &n : s_notifies)
            count += n.first == id && n.second == "touch";
        return count;
    }
    // The test model's collision box is the brush of its one geometry.
    void GiveCollmapBrush(const vec3_t mins, const vec3_t maxs)
    {
        Vec3Copy(mins, m_brush.mins);
        Vec3Copy(maxs, m_brush.maxs);
        m_brush.contents = 1;
        m_model->Get()->collmaps[0]->geoms[0].brush = &m_brush;
    }
    std::optional<GameTestWeapons> m_weapons;
    CollisionBrush m_brush = {};
};

TEST_F(VehicleTouchTest, AtAThousandInchesASecondTheCarTouchesUpToOneHundredFiftyInchesAhead)
{
    // The car's box ends 26 ahead of its origin. Without a move
    // this frame, the pass tests the car 150 ahead (0.15 s); nearer contacts are the entity
    // touches' own.
    struct Case {
        float gap;
        bool touched;
    };
    for (const Case c : {Case{100.0f, true}, Case{140.0f, true}, Case{149.5f, true}, Case{151.0f, false},
                         Case{300.0f, false}}) {
        game_entity_t *car = Car(1000.0f);
        const vec3_t at = {0.0f, 0.0f, 16.0f};
        const vec3_t half = {10.0f, 10.0f, 10.0f};
        game_entity_t *mover = Box(at, half);
        // Its linked box (which the pass tests) begins the gap ahead of the car's front.
        const vec3_t placed = {26.0f + c.gap - mover->r.absmin[0], 0.0f, 16.0f};
        G_SetEntityOrigin(mover, placed);
        SV_LinkEntity(mover);
        s_notifies.clear();
        VEH_TouchEntities(car);
        EXPECT_EQ(c.touched ? 1 : 0, Touches(mover)) << c.gap;
        EXPECT_EQ(c.touched ? 1 : 0, Touches(car)) << c.gap;
        G_FreeEntity(mover);
        G_FreeEntity(car);
        m_spawned.clear();
    }
}

TEST_F(VehicleTouchTest, TheFirstThinkTouchesWhatLiesAheadOfAMovingCar)
{
    game_entity_t *car = Car(1000.0f);
    ASSERT_EQ(ENT_HANDLER_VEHICLE_INIT, car->handler);
    const vec3_t at = {0.0f, 0.0f, 16.0f};
    const vec3_t half = {10.0f, 10.0f, 10.0f};
    game_entity_t *mover = Box(at, half);
    const vec3_t placed = {26.0f + 100.0f - mover->r.absmin[0], 0.0f, 16.0f};
    G_SetEntityOrigin(mover, placed);
    SV_LinkEntity(mover);
    VEH_FirstThink(car);
    EXPECT_EQ(1, Touches(mover));
    EXPECT_EQ(ENT_HANDLER_VEHICLE, car->handler);
}

TEST_F(VehicleTouchTest, WithoutSpeedOnlyWhatMeetsTheCarIsTouched)
{
    game_entity_t *car = Car(0.0f);
    const vec3_t half = {10.0f, 10.0f, 10.0f};
    const vec3_t beside = {36.0f, 0.0f, 16.0f};
    const vec3_t ahead = {60.0f, 0.0f, 16.0f};
    game_entity_t *near = Box(beside, half);
    game_entity_t *far = Box(ahead, half);
    VEH_TouchEntities(car);
    EXPECT_EQ(1, Touches(near));
    EXPECT_EQ(0, Touches(far));
}

TEST_F(VehicleTouchTest, EntitiesStandingOnTheCarAndScriptModelsWithoutAModelAreNotTouched)
{
    game_entity_t *car = Car(0.0f);
    const vec3_t away = {2000.0f, 0.0f, 0.0f};
    G_SetEntityOrigin(car, away);
    SV_LinkEntity(car);
    Vec3Copy(away, car->vehicle->phys.origin);
    Vec3Copy(away, car->vehicle->phys.prevOrigin);
    const vec3_t half = {10.0f, 10.0f, 10.0f};
    const vec3_t onTop = {2000.0f, 0.0f, 30.0f};
    game_entity_t *rider = Box(onTop, half, ET_PLAYER);
    rider->s.groundEntityNum = static_cast<int16_t>(car->s.number);
    const vec3_t beside = {2036.0f, 0.0f, 16.0f};
    game_entity_t *model = Box(beside, half);
    Scr_SetString(&model->classname, scr_const.script_model);
    const vec3_t other = {1964.0f, 0.0f, 16.0f};
    game_entity_t *plain = Box(other, half, ET_ITEM);
    VEH_TouchEntities(car);
    EXPECT_EQ(0, Touches(rider));
    EXPECT_EQ(0, Touches(model));
    EXPECT_EQ(0, Touches(plain));
    EXPECT_EQ(0, Touches(car));
}

TEST_F(VehicleTouchTest, AScriptModelIsTestedWithItsModelBoundsAtItsOriginNotItsLinkedBox)
{
    game_entity_t *car = Car(0.0f);
    // Linked boxes 40 each way reach the car; the model's box (52 long) reaches it only from 50.
    const vec3_t half = {40.0f, 40.0f, 40.0f};
    struct Case {
        float x;
        bool touched;
    };
    for (const Case c : {Case{50.0f, true}, Case{70.0f, false}}) {
        const vec3_t at = {c.x, 0.0f, 0.0f};
        game_entity_t *model = Box(at, half);
        Scr_SetString(&model->classname, scr_const.script_model);
        G_EntitySetModelIndex(model, VehicleTestModel::kName);
        G_UpdateEntityDObj(model);
        s_notifies.clear();
        VEH_TouchEntities(car);
        EXPECT_EQ(c.touched ? 1 : 0, Touches(model)) << c.x;
        G_FreeEntity(model);
        m_spawned.pop_back();
    }
}

TEST_F(VehicleTouchTest, AMissileStuckOnTheCarRidesItsMoveAndTurnUnlessItHangsOnATag)
{
    m_weapons.emplace(false);
    const Weapon sticky = BG_MakeWeapon(m_weapons->Register("m_sticky_mp", {{"weaponType", "grenade"},
                                                                              {"inventoryType", "offhand"},
                                                                              {"stickiness", "Stick to all"}}));
    const Weapon plain = BG_MakeWeapon(m_weapons->Register("m_plain_mp", {{"weaponType", "grenade"},
                                                                             {"inventoryType", "offhand"}}));
    game_entity_t *car = Car(0.0f);
    vehicle_physic_t &phys = car->vehicle->phys;
    // The car moved 10 along x and turned 90 degrees to the left this frame.
    Vec3Set(phys.prevOrigin, 0.0f, 0.0f, 0.0f);
    Vec3Set(phys.prevAngles, 0.0f, 0.0f, 0.0f);
    Vec3Set(phys.origin, 10.0f, 0.0f, 0.0f);
    Vec3Set(phys.angles, 0.0f, 90.0f, 0.0f);
    const vec3_t half = {2.0f, 2.0f, 2.0f};
    const vec3_t at = {20.0f, 0.0f, 24.0f};
    game_entity_t *missile = Box(at, half, ET_MISSILE);
    missile->s.weapon = sticky;
    missile->s.groundEntityNum = static_cast<int16_t>(car->s.number);
    ASSERT_TRUE(VEH_IsMissileStuckToVehicle(missile, car));
    VEH_TouchEntities(car);
    EXPECT_NEAR(10.0f, missile->r.currentOrigin[0], 1e-3f);
    EXPECT_NEAR(20.0f, missile->r.currentOrigin[1], 1e-3f);
    EXPECT_NEAR(24.0f, missile->r.currentOrigin[2], 1e-3f);
    EXPECT_NEAR(20.0f, missile->s.lerp.pos.trBase[1], 1e-3f);
    EXPECT_NEAR(90.0f, missile->r.currentAngles[1], 1e-3f);
    EXPECT_NEAR(90.0f, missile->s.lerp.apos.trBase[1], 1e-3f);
    EXPECT_EQ(0, Touches(missile));

    // Not sticky, or not resting on this car, or hung on a tag: left where it is.
    const vec3_t before = {20.0f, 0.0f, 24.0f};
    missile->s.weapon = plain;
    EXPECT_FALSE(VEH_IsMissileStuckToVehicle(missile, car));
    missile->s.weapon = sticky;
    missile->s.groundEntityNum = ENTITYNUM_WORLD;
    EXPECT_FALSE(VEH_IsMissileStuckToVehicle(missile, car));
    missile->s.groundEntityNum = static_cast<int16_t>(car->s.number);
    G_SetEntityOrigin(missile, before);
    missile->tagInfo = reinterpret_cast<tagInfo_s *>(car);
    VEH_TouchMissile(missile, car);
    missile->tagInfo = nullptr;
    EXPECT_FLOAT_EQ(0.0f, missile->r.currentOrigin[1]);
}

using VehicleCollmapTest = VehicleTouchTest;

TEST_F(VehicleCollmapTest, TheBoundsAreTheBrushesOfTheFirstCollisionMapOrElseTheModelBounds)
{
    game_entity_t *car = Car(0.0f);
    vec3_t mins, maxs;
    const vec3_t brushMins = {-40.0f, -20.0f, 0.0f};
    const vec3_t brushMaxs = {40.0f, 20.0f, 30.0f};
    GiveCollmapBrush(brushMins, brushMaxs);
    VEH_GetCollmapBounds(car, mins, maxs);
    EXPECT_EQ(-40.0f, mins[0]);
    EXPECT_EQ(20.0f, maxs[1]);
    EXPECT_EQ(30.0f, maxs[2]);
    // A collision map without a brush: the model's own bounds, not an empty box.
    m_model->Get()->collmaps[0]->geoms[0].brush = nullptr;
    VEH_GetCollmapBounds(car, mins, maxs);
    EXPECT_EQ(-26.0f, mins[0]);
    EXPECT_EQ(24.0f, maxs[2]);
    // Without a collision map: the model's own bounds.
    m_model->Get()->collmapCount = 0;
    VEH_GetCollmapBounds(car, mins, maxs);
    m_model->Get()->collmapCount = 1;
    EXPECT_EQ(-26.0f, mins[0]);
    EXPECT_EQ(24.0f, maxs[2]);
}

TEST_F(VehicleCollmapTest, PointsInsideGoToTheNearestSideFaceAndPointsOutsideOntoTheBox)
{
    game_entity_t *car = Car(0.0f);
    const vec3_t brushMins = {-40.0f, -20.0f, 0.0f};
    const vec3_t brushMaxs = {40.0f, 20.0f, 30.0f};
    GiveCollmapBrush(brushMins, brushMaxs);
    // The car stands at (100, 50, 0) turned 90 degrees: its x runs along world y.
    const vec3_t origin = {100.0f, 50.0f, 0.0f};
    const vec3_t angles = {0.0f, 90.0f, 0.0f};
    G_SetEntityOrigin(car, origin);
    Vec3Copy(angles, car->r.currentAngles);
    struct Case {
        vec3_t local;
        vec3_t expected; // local
        bool outside;
    };
    const Case cases[] = {
        {{0.0f, 10.0f, 10.0f}, {0.0f, 20.0f, 10.0f}, false},   // nearer the y face
        {{0.0f, 0.0f, 10.0f}, {0.0f, -20.0f, 10.0f}, false},   // halfway: the minimum face
        {{30.0f, 10.0f, 50.0f}, {40.0f, 10.0f, 30.0f}, false}, // equal distances: the x face
        {{35.0f, 0.0f, -5.0f}, {40.0f, 0.0f, 0.0f}, false},    // nearer the x face; height clamped
        {{60.0f, 5.0f, 10.0f}, {40.0f, 5.0f, 10.0f}, true},
        {{-50.0f, -30.0f, 40.0f}, {-40.0f, -20.0f, 30.0f}, true},
    };
    for (const Case &c : cases) {
        // Local (x, y, z) lies at world origin + x * (0, 1, 0) + y * (-1, 0, 0) + z * up.
        const vec3_t world = {origin[0] - c.local[1], origin[1] + c.local[0], origin[2] + c.local[2]};
        vec3_t out;
        EXPECT_EQ(c.outside, VEH_ClampPointToCollmapBounds(car, world, out)) << c.local[0] << " " << c.local[1];
        EXPECT_NEAR(origin[0] - c.expected[1], out[0], 1e-3f) << c.local[0] << " " << c.local[1];
        EXPECT_NEAR(origin[1] + c.expected[0], out[1], 1e-3f) << c.local[0] << " " << c.local[1];
        EXPECT_NEAR(origin[2] + c.expected[2], out[2], 1e-3f) << c.local[0] << " " << c.local[1];
    }
}

} // namespace
