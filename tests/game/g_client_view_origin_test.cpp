// Where a player's eye is: the shared eye with its lean when standing, the seat's tag on a
// vehicle, and the driver camera of a vehicle driven in third person, behind and above it.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "bgame/bg_vehicle_defs.h"
#include "game/g_client_view.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/game_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj.h"

namespace {

class ViewOriginTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Vec3Set(m_ps.origin, -64.0f, 64.0f, 0.0f);
        m_ps.viewHeightCurrent = 60.0f;
    }
    // A vehicle whose model has "tag_origin" at its feet and the given tag 32 units up.
    game_entity_t *Vehicle(const char *upperTag, VehicleDef *def)
    {
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace("test_view_car", "tag_origin", upperTag);
        m_vehicle = G_Spawn();
        Vec3Set(m_vehicle->r.currentOrigin, -64.0f, 64.0f, 20.0f);
        level.initializing = 1;
        G_EntitySetModelIndex(m_vehicle, "test_view_car");
        level.initializing = 0;
        G_UpdateEntityDObj(m_vehicle);
        bg_vehicleDefs[0] = def;
        bg_numVehicleDefs = 1;
        g_vehicles[0].defIndex = 0;
        m_vehicle->vehicle = &g_vehicles[0];
        m_ps.eFlags |= 0x4000;
        m_ps.viewlocked_entNum = static_cast<int16_t>(m_vehicle->s.number);
        return m_vehicle;
    }
    void TearDown() override
    {
        if (m_vehicle) {
            G_FreeEntityDObj(m_vehicle);
            m_vehicle->vehicle = nullptr;
            m_model.reset();
            DObj_ShutdownStrings();
            g_empty = m_savedEmpty;
            g_vehicles[0] = {};
            BG_ClearVehicleDefs();
        }
        GameTest::TearDown();
    }
    player_state_t m_ps{};
    game_entity_t *m_vehicle = nullptr;
    std::optional<GameTestModel> m_model;
    unsigned int m_savedEmpty = 0;
};

TEST_F(ViewOriginTest, AStandingEyeLeansWithThePlayer)
{
    vec3_t eye;
    G_GetPlayerEyeOrigin(&m_ps, eye);
    EXPECT_FLOAT_EQ(eye[2], 60.0f);
    EXPECT_FLOAT_EQ(eye[1], 64.0f);
    m_ps.leanf = 0.5f;
    vec3_t leaning;
    G_GetPlayerEyeOrigin(&m_ps, leaning);
    EXPECT_NE(leaning[1], eye[1]) << "a lean moves the eye sideways";
}

TEST_F(ViewOriginTest, AGunnerSeesFromItsSeatsBarrelTag)
{
    VehicleDef def = {};
    Vehicle("tag_gunner_barrel1", &def);
    m_ps.vehiclePos = 1;
    vec3_t eye;
    G_GetPlayerEyeOrigin(&m_ps, eye);
    EXPECT_NEAR(eye[0], -64.0f, 0.01f);
    EXPECT_NEAR(eye[2], 20.0f + GameTestModel::kUpperTagHeight, 0.01f);
}

TEST_F(ViewOriginTest, AThirdPersonDriverSeesFromBehindAndAboveTheVehicle)
{
    VehicleDef def = {};
    def.thirdPersonDriver = 1;
    def.thirdPersonCameraHeightWorldRelative = 1;
    def.thirdPersonCameraHeight = 10.0f;
    def.thirdPersonCameraRange = 20.0f;
    def.thirdPersonCameraMinPitchClamp = 80.0f;
    def.thirdPersonCameraMaxPitchClamp = 80.0f;
    Vehicle("tag_player", &def);
    m_ps.vehiclePos = 0;
    vec3_t eye;
    G_GetPlayerEyeOrigin(&m_ps, eye);
    EXPECT_NEAR(eye[0], -84.0f, 0.01f);
    EXPECT_NEAR(eye[1], 64.0f, 0.01f);
    EXPECT_NEAR(eye[2], 30.0f, 0.01f);
}

// A map's vehicle model with neither the seat's tag nor "tag_player" keeps the standing eye and is
// named once; a weapon-view link whose parent lacks "tag_player" ends the map after the parent's
// model information is printed.
TEST_F(ViewOriginTest, MissingViewTagsAreNamedOrEndTheMapAfterTheParentsModelIsShown)
{
    VehicleDef def = {};
    Vehicle("tag_upper", &def);
    m_ps.vehiclePos = 2;
    EnginePrintCapture prints;
    vec3_t eye;
    G_GetPlayerEyeOrigin(&m_ps, eye);
    G_GetPlayerEyeOrigin(&m_ps, eye);
    EXPECT_FLOAT_EQ(60.0f, eye[2]) << "the standing eye";
    EXPECT_EQ(1, prints.Count("G_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle\n")) << prints.Text();

    const dvar_t *developerDvar = EngineEnv_SetInt("developer", 1);
    game_entity_t *parent = G_Spawn();
    m_ps.eFlags = 0;
    m_ps.linkFlags = 0x4;
    m_ps.viewlocked_entNum = static_cast<int16_t>(parent->s.number);
    EXPECT_TRUE(EngineEnv_Raises([&] { G_GetPlayerEyeOrigin(&m_ps, eye); }));
    EXPECT_STREQ("\x15G_GetPlayerViewOrigin(): Couldn't find \"tag_player\" on player's view-link parent.\n",
                 com_errorMessage);
    EXPECT_TRUE(prints.Saw("no model.\n")) << prints.Text();
    EngineEnv_SetDvar(developerDvar, 0);
    m_ps.linkFlags = 0;
}

} // namespace
