// The client bullets' muzzle comes from the flash tag of the shooter's model (or of the view model
// for the local player's own shot): a shooter whose type needs the tag fires from it, and without a
// model drops the shot.
#include <gtest/gtest.h>

#include <optional>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_vehicle.h"
#include "cgame/cg_weapons.h"
#include "bgame/bg_vehicle_defs.h"
#include "qcommon/com_dobj.h"
#include "support/cg_bullet_fixture.h"
#include "support/engine_env.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim_test_support.h"

namespace {

// The number is both the entity's number and the handle of its client DObj, so Shooter() and
// GiveModel(kShooter) act on the same entity and TearDown can free its model by it.
constexpr int kShooter = 300;

// A model whose "tag_flash" sits 10 units above its root.
class CgBulletTagsTest : public XAnimTest {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        BG_RegisterDvars();
        XAnimTest::SetUp();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        model.NameBones({"tag_origin", "tag_flash"});
        // Bone 1 is "tag_flash", the second name. The rotation is the identity in 16-bit fixed
        // point, so the tag keeps its root's facing. With the entity at z 30 the tag comes out at
        // z 40.
        model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
        skelMemory.emplace();
    }
    // This also runs after a failed ASSERT, so it frees both handles a test may have left filled.
    // The DObjs go before the DObj system shuts down, and the model's names are released only once
    // no DObj uses the model.
    void TearDown() override
    {
        skelMemory.reset();
        Com_SafeClientDObjFree(kShooter, 0);
        Com_SafeClientDObjFree(CG_GetViewModelDObjHandle(0), 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
    // The handle must be free on entry. A failed ASSERT here leaves only this helper, and the
    // calling test runs on.
    void GiveModel(int handle)
    {
        DObjModel dobjModel{};
        dobjModel.model = model.Get();
        ASSERT_NE(Com_ClientDObjCreate(&dobjModel, 1, nullptr, handle, 0), nullptr);
    }
    // Sets the number, type and origin of one shared entity and leaves its other state alone. No
    // angles are set, and the expected offsets along x count on it facing +x.
    centity_t *Shooter(int eType)
    {
        centity_t *cent = CG_GetEntity(0, kShooter);
        cent->nextState.number = kShooter;
        cent->nextState.eType = static_cast<int16_t>(eType);
        Vec3Set(cent->pose.origin, 100.0f, 200.0f, 30.0f);
        return cent;
    }
    InMemoryModel model{2, "cgw_bullet_tag_model"};
    // Optional, so that it is built at the end of SetUp and dropped first in TearDown, not with
    // the fixture object.
    std::optional<SkelMemoryScope> skelMemory;
};

TEST_F(CgBulletTagsTest, ShootersFireFromTheirFlashTagAndWithoutAModelDropTheShot)
{
    WeaponDef def{};
    def.impactType = 1;
    CgTestWeapon weapon(def);
    struct Case {
        int eType;
        bool model;
        bool fires;
        float muzzleZ;
    };
    // With a model the muzzle is the origin's z 30 plus the tag's 10, so 40. The 0 in the cases
    // that don't fire is never compared.
    const Case cases[] = {
        {ET_ACTOR, true, true, 40.0f},
        {ET_ACTOR, false, false, 0.0f},
        {ET_VEHICLE, true, true, 40.0f},
        {ET_VEHICLE, false, false, 0.0f},
        // A script mover without a model fires from its origin.
        {ET_SCRIPTMOVER, true, true, 40.0f},
        {ET_SCRIPTMOVER, false, true, 30.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "eType " << c.eType << (c.model ? " with" : " without") << " a model");
        // The previous case's model would otherwise serve a case meant to have none, or occupy the
        // handle GiveModel needs.
        Com_SafeClientDObjFree(kShooter, 0);
        if (c.model)
            GiveModel(kShooter);
        centity_t *shooter = Shooter(c.eType);
        BulletFireSetup setup{};
        ASSERT_EQ(CG_DrawBulletImpacts(0, shooter, "tag_flash", nullptr, weapon.weapon(), EV_FIRE_WEAPON, false,
                                       &setup),
                  c.fires);
        if (!c.fires)
            continue;
        EXPECT_FLOAT_EQ(setup.muzzle[0], 100.0f);
        EXPECT_FLOAT_EQ(setup.muzzle[1], 200.0f);
        EXPECT_FLOAT_EQ(setup.muzzle[2], c.muzzleZ);
        // A shot that isn't the local player's starts its tracer at the muzzle itself.
        EXPECT_FLOAT_EQ(setup.tracerStart[2], c.muzzleZ);
    }
}

// The local player's shot from a vehicle leaves its flash tag moved by the vehicle's tracer
// offsets; the driver of a tank aims and sees from his own view.
TEST_F(CgBulletTagsTest, ALocalVehicleShotTakesTheTracerOffsetsAndATanksDriverHisView)
{
    InMemoryModel tank{3, "cgw_bullet_tank_model"};
    tank.NameBones({"tag_origin", "tag_flash", "tag_player"}, 1, {0, 0});
    tank.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
    // This bone ends up at world z 90, well apart from the flash tag at z 40.
    tank.Local(2, {0, 0, 0, 32767}, {0.0f, 0.0f, 60.0f});
    DObjModel dobjModel{};
    dobjModel.model = tank.Get();
    ASSERT_NE(Com_ClientDObjCreate(&dobjModel, 1, nullptr, kShooter, 0), nullptr);
    // The registry is given this object's address, and a failed ASSERT can leave the test before
    // the definitions are cleared, so it must outlive the body.
    static VehicleDef vehicle{};
    vehicle.tracerOffsetForward = 5.0f;
    vehicle.tracerOffsetUp = 2.0f;
    vehicle.type = VEH_TYPE_4_WHEEL;
    const int defIndex = BG_AddVehicleDef(&vehicle);
    centity_t *shooter = Shooter(ET_VEHICLE);
    // Ties the entity to the registered definition, which holds the tracer offsets.
    shooter->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
    WeaponDef def{};
    def.impactType = 1;
    CgTestWeapon weapon(def);
    BulletFireSetup setup{};
    ASSERT_TRUE(CG_DrawBulletImpacts(0, shooter, "tag_flash", nullptr, weapon.weapon(), EV_FIRE_WEAPON, false, &setup));
    EXPECT_FLOAT_EQ(100.0f, setup.muzzle[0]) << "another's vehicle: the bare tag";
    // Only the local flag differs from the call before. The height is 30 for the origin, 10 for
    // the tag and 2 for the offset, so 42.
    ASSERT_TRUE(CG_DrawBulletImpacts(0, shooter, "tag_flash", nullptr, weapon.weapon(), EV_FIRE_WEAPON, true, &setup));
    EXPECT_FLOAT_EQ(105.0f, setup.muzzle[0]) << "5 along the vehicle's forward axis";
    EXPECT_FLOAT_EQ(42.0f, setup.muzzle[2]) << "2 along its up axis";
    EXPECT_FLOAT_EQ(105.0f, setup.tracerStart[0]);
    // Its driver, looking to the left, in a tank.
    player_state_t &ps = CG_GetLocalClientGlobals(0)->predictedPlayerState;
    // The flag, the entity he is locked to and position 0 together make him this vehicle's driver.
    // His yaw of 90 turns his aim to +y, away from the vehicle's +x, so the two can't be confused
    // below.
    ps.eFlags |= EF_VEHICLE;
    ps.viewlocked_entNum = kShooter;
    ps.vehiclePos = 0;
    ps.viewangles[1] = 90.0f;
    // Changed in place after registration; the next call is expected to see the new type without
    // registering again.
    vehicle.type = VEH_TYPE_TANK;
    ASSERT_TRUE(CG_DrawBulletImpacts(0, shooter, "tag_flash", nullptr, weapon.weapon(), EV_FIRE_WEAPON, true, &setup));
    vec3_t eye, forward;
    // The expected eye and aim come from the client's own view functions, so the shot is held to
    // what the player sees, not to fixed numbers.
    ASSERT_TRUE(CG_GetPlayerViewOrigin(0, &ps, eye));
    CG_GetPlayerAimVectors(0, &ps, nullptr, forward, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(eye[i], setup.tracerStart[i]) << i;
        EXPECT_NEAR(forward[i], setup.axis[0][i], 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(105.0f, setup.muzzle[0]) << "the muzzle stays at the tag";
    ps = player_state_t{};
    // TearDown would free this too late: the DObj refers to the local tank model, which is gone
    // once the body ends.
    Com_SafeClientDObjFree(kShooter, 0);
    tank.ReleaseNames();
    BG_ClearVehicleDefs();
}

// Another player's shot takes the sights' spread in place of the hip minimum while his entity
// shows him aiming down the sights.
TEST_F(CgBulletTagsTest, AnAimingPlayersShotTakesTheSightsSpread)
{
    constexpr int kPlayer = 4;
    WeaponDef def{};
    def.hipSpreadStandMin = 2.0f;
    def.hipSpreadMax = 8.0f;
    def.adsSpread = 0.5f;
    CgTestWeapon weapon(def);
    GiveModel(kPlayer);
    centity_t *cent = CG_GetEntity(0, kPlayer);
    cent->nextState.number = kPlayer;
    cent->nextState.eType = ET_PLAYER;
    cent->flags |= CENT_FLAG_NEXT_VALID;
    for (const bool aiming : {false, true}) {
        // The sights are shown only by this bit of the entity's flags, as no player state is
        // passed.
        cent->nextState.lerp.eFlags = aiming ? 0x80000 : 0;
        BulletFireSetup setup{};
        ASSERT_TRUE(
            CG_DrawBulletImpacts(0, cent, "tag_flash", nullptr, weapon.weapon(), EV_FIRE_WEAPON, false, &setup));
        // A standing player from the hip gets the minimum of 2, not the maximum of 8.
        EXPECT_FLOAT_EQ(aiming ? 0.5f : 2.0f, setup.spread) << (aiming ? "aiming" : "from the hip");
    }
    // TearDown doesn't know this handle, so the test frees it and resets the entity itself.
    Com_SafeClientDObjFree(kPlayer, 0);
    *cent = centity_t{};
}

TEST_F(CgBulletTagsTest, TagLookupsAnswerOnTheEntityAndTheViewModelPoses)
{
    centity_t *cent = Shooter(ET_GENERAL);
    vec3_t origin;
    vec3_t axis[3];
    EXPECT_FALSE(CG_GetEntityTagOrigin(0, cent, "tag_flash", origin)) << "no model";
    GiveModel(kShooter);
    ASSERT_TRUE(CG_GetEntityTagOrigin(0, cent, "tag_flash", origin));
    EXPECT_FLOAT_EQ(origin[2], 40.0f);
    // A missing tag, a null name and a negative client number each answer false, even with a model
    // present.
    EXPECT_FALSE(CG_GetEntityTagOrigin(0, cent, "tag_not_on_the_model", origin));
    EXPECT_FALSE(CG_GetEntityTagOrigin(0, cent, nullptr, origin));
    EXPECT_FALSE(CG_GetEntityTagOrigin(-1, cent, "tag_flash", origin));

    EXPECT_FALSE(CG_GetViewModelTagOrientation(0, "tag_flash", origin, axis)) << "no view model";
    GiveModel(CG_GetViewModelDObjHandle(0));
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // The view model has its own handle and pose, apart from any entity: its z of 7 plus the tag's
    // 10 gives 17.
    Vec3Set(cgameGlob->viewModelPose.origin, -5.0f, 6.0f, 7.0f);
    ASSERT_TRUE(CG_GetViewModelTagOrientation(0, "tag_flash", origin, axis));
    EXPECT_FLOAT_EQ(origin[0], -5.0f);
    EXPECT_FLOAT_EQ(origin[1], 6.0f);
    EXPECT_FLOAT_EQ(origin[2], 17.0f);
}

} // namespace
