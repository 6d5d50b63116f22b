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
#include "cgame/cg_weapons.h"
#include "qcommon/com_dobj.h"
#include "support/cg_bullet_fixture.h"
#include "support/engine_env.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim_test_support.h"

namespace {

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
        model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
        skelMemory.emplace();
    }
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
    void GiveModel(int handle)
    {
        DObjModel dobjModel{};
        dobjModel.model = model.Get();
        ASSERT_NE(Com_ClientDObjCreate(&dobjModel, 1, nullptr, handle, 0), nullptr);
    }
    centity_t *Shooter(int eType)
    {
        centity_t *cent = CG_GetEntity(0, kShooter);
        cent->nextState.number = kShooter;
        cent->nextState.eType = static_cast<int16_t>(eType);
        Vec3Set(cent->pose.origin, 100.0f, 200.0f, 30.0f);
        return cent;
    }
    InMemoryModel model{2, "cgw_bullet_tag_model"};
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
        EXPECT_FLOAT_EQ(setup.tracerStart[2], c.muzzleZ);
    }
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
        cent->nextState.lerp.eFlags = aiming ? 0x80000 : 0;
        BulletFireSetup setup{};
        ASSERT_TRUE(
            CG_DrawBulletImpacts(0, cent, "tag_flash", nullptr, weapon.weapon(), EV_FIRE_WEAPON, false, &setup));
        EXPECT_FLOAT_EQ(aiming ? 0.5f : 2.0f, setup.spread) << (aiming ? "aiming" : "from the hip");
    }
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
    EXPECT_FALSE(CG_GetEntityTagOrigin(0, cent, "tag_not_on_the_model", origin));
    EXPECT_FALSE(CG_GetEntityTagOrigin(0, cent, nullptr, origin));
    EXPECT_FALSE(CG_GetEntityTagOrigin(-1, cent, "tag_flash", origin));

    EXPECT_FALSE(CG_GetViewModelTagOrientation(0, "tag_flash", origin, axis)) << "no view model";
    GiveModel(CG_GetViewModelDObjHandle(0));
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    Vec3Set(cgameGlob->viewModelPose.origin, -5.0f, 6.0f, 7.0f);
    ASSERT_TRUE(CG_GetViewModelTagOrientation(0, "tag_flash", origin, axis));
    EXPECT_FLOAT_EQ(origin[0], -5.0f);
    EXPECT_FLOAT_EQ(origin[1], 6.0f);
    EXPECT_FLOAT_EQ(origin[2], 17.0f);
}

} // namespace
