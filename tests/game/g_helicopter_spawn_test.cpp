// Helicopters spawned as scripts spawn them: a vehicle entity with a vehicle record of a loaded
// type, its bounds, the owner packed into the faction (288 without a player owner), and a type
// that is not loaded refused with the vehicle set-up's message.
#include <gtest/gtest.h>

#include "bgame/bg_entity_state.h"
#include "game/g_helicopter.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "support/engine_test_env.h"
#include "support/game_test_weapons.h"
#include "bgame/bg_weapons.h"
#include <optional>
#include "vehicle/vehicle_record.h"
#include "game/g_vehicle_defs.h"

namespace {

// Spawns helicopters by type name and checks the entity, its vehicle record and its row of entity
// handlers. The fixture publishes its own definition as the single loaded type, by pointer, so a
// test can still change the definition before it spawns, and the spawn can change it in turn.
// Tear-down empties that table before the base class ends the game. Weapons are loaded only by the
// test that hits the helicopter.
class HelicopterSpawnTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_def.name = "heli_test";
        m_def.type = VEH_TYPE_HELICOPTER;
        m_def.heliCollisionScalar = 1.0f;
        bg_vehicleDefs[0] = &m_def;
        bg_numVehicleDefs = 1;
    }
    // Resetting an empty optional does nothing, so tests that never loaded weapons pass through
    // here too.
    void ReleaseTestData() override { m_weapons.reset(); }
    void TearDown() override
    {
        // The table points into this fixture, so the entry must be gone before the fixture is
        // destroyed.
        bg_vehicleDefs[0] = nullptr;
        bg_numVehicleDefs = 0;
        GameTest::TearDown();
    }

    VehicleDef m_def = {};
    std::optional<GameTestWeapons> m_weapons;
};

TEST_F(HelicopterSpawnTest, AHelicopterWithoutAPlayerOwnerHasFaction288)
{
    m_def.type = 0; // a four-wheel type spawned as a helicopter becomes one
    game_entity_t *heli = G_SpawnVehicleEntity();
    ASSERT_TRUE(G_SpawnHelicopter(heli, nullptr, "heli_test", ""));
    EXPECT_EQ(ET_HELICOPTER, heli->s.eType);
    // In the packing of the next test, team | index << 4, 288 is team 0 with index 18 (18 x 16),
    // which no client index below 18 can produce.
    EXPECT_EQ(288, heli->s.lerp.faction.teamAndOwnerIndex);
    ASSERT_TRUE(heli->vehicle);
    EXPECT_EQ(0, heli->vehicle->defIndex);
    // The spawn writes the type into the loaded definition itself, so the change is seen by
    // whatever uses that definition afterwards.
    EXPECT_EQ(VEH_TYPE_HELICOPTER, m_def.type);
    EXPECT_EQ(ENTITYNUM_NONE, heli->vehicle->lookAtEnt);
    EXPECT_EQ(ENT_HANDLER_VEHICLE_INIT, heli->handler);
    EXPECT_EQ(0x2800491, heli->clipmask);
    EXPECT_EQ(0x10, heli->r.svFlags & 0x10);
    EXPECT_EQ(99999, heli->health);
    EXPECT_EQ(level.time + 50, heli->thinkTime);
    EXPECT_EQ(-50.0f, heli->r.mins[0]);
    EXPECT_EQ(50.0f, heli->r.maxs[2]);
    G_FreeEntity(heli);
    // Freeing the entity must also detach its vehicle record.
    EXPECT_FALSE(heli->vehicle);
}

TEST_F(HelicopterSpawnTest, APlayerOwnerPacksItsTeamAndClientIndex)
{
    game_entity_t *owner = &g_entities[3];
    game_client_t *client = &level.clients[3];
    owner->client = client;
    client->sess.cs.team = 2;
    level.maxclients = 18;
    game_entity_t *heli = G_SpawnVehicleEntity();
    ASSERT_TRUE(G_SpawnHelicopter(heli, owner, "heli_test", ""));
    // The team sits in the low four bits and the client index above them: 2 | 48 = 50.
    EXPECT_EQ(2 | (3 << 4), heli->s.lerp.faction.teamAndOwnerIndex);
    G_FreeEntity(heli);
    owner->client = nullptr;
    client->sess.cs.team = 0;
}

TEST_F(HelicopterSpawnTest, ATypeThatIsNotLoadedEndsTheMapWithoutTheDefault)
{
    EnginePrintCapture prints;
    game_entity_t *heli = G_SpawnVehicleEntity();
    // Only "heli_test" is loaded, so the lookup fails twice: first for the given name, with a
    // warning, then for the fallback, which drops. The message literal is split after "\x15"
    // because the C that follows is a hex digit and would be read as part of the escape.
    EXPECT_EQ(DropErrorOf([&] { G_SpawnHelicopter(heli, nullptr, "no_such_heli", ""); }),
              "\x15" "Cannot find vehicle info for 'defaultvehicle'. This is a default vehicle info that you should "
              "have.\n");
    EXPECT_TRUE(prints.Saw("WARNING: couldn't find vehicle info for 'no_such_heli', attempting to use "
                           "'defaultvehicle'.\n"))
        << prints.Text();
    // The refused spawn leaves no vehicle record behind, but the entity still exists and is the
    // caller's to free.
    EXPECT_FALSE(heli->vehicle);
    G_FreeEntity(heli);
}

TEST_F(HelicopterSpawnTest, TheHelicopterRowThinksOnItsBeatAndGrenadesPushItAlongTheHit)
{
    m_def.joltVehicle = 1;
    m_def.joltTime = 0.5f;
    m_def.joltMaxTime = 1.0f;
    m_def.maxBodyPitch = 10.0f;
    m_weapons.emplace();
    game_entity_t *heli = G_SpawnVehicleEntity();
    ASSERT_TRUE(G_SpawnHelicopter(heli, nullptr, "heli_test", ""));
    const entityHandler_t &row = entityHandlers[ENT_HANDLER_HELICOPTER];
    // The handlers are called directly through the row below, so a null one must stop the test
    // here.
    ASSERT_TRUE(row.think && row.pain && row.die && row.controller);
    row.think(heli);
    EXPECT_EQ(level.time + 50, heli->thinkTime);
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t point = {0.0f, 0.0f, 0.0f};
    // The two hits that must not push come first, while the jolt time is still 0, so a wrong push
    // from either would show.
    row.pain(heli, nullptr, 10, point, 0, BG_MakeWeapon(m_weapons->rifle), dir, 0, 0);
    EXPECT_EQ(0.0f, heli->vehicle->jolt.joltTimeLeft) << "a bullet does not push it";
    row.pain(heli, nullptr, 10, point, 0, BG_MakeWeapon(m_weapons->frag), nullptr, 0, 0);
    EXPECT_EQ(0.0f, heli->vehicle->jolt.joltTimeLeft) << "nor a hit without a direction";
    // The same weapon with a direction does push, and it does so through the die handler as well.
    row.die(heli, nullptr, nullptr, 10, 0, BG_MakeWeapon(m_weapons->frag), dir, 0, 0);
    EXPECT_FLOAT_EQ(0.5f, heli->vehicle->jolt.joltTimeLeft);
    // The whole maxBodyPitch of 10 is used, because the strength is 1 and the hit runs straight
    // along the x axis.
    EXPECT_FLOAT_EQ(10.0f, heli->vehicle->jolt.joltPitch) << "at strength 1 along the hit";
    G_FreeEntity(heli);
}

} // namespace
