// A fire bottle landing in water floats on as a physics copy of its projectile model: a client
// dynamic entity in the room map, with the physics world up and a local client active.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_dvars.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_physics_launch.h"
#include "cgame/cg_riotshield_fx.h"
#include "client/client.h"
#include "physics/phys_assets.h"
#include "qcommon/cm_local.h"
#include "support/bsp_writer.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_world_fixture.h"
#include "support/engine_test_env.h"
#include "support/phys_box_model.h"
#include "support/phys_game_world.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

class CgMolotovFloatTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CmdTest_Init();
        DynEnt_RegisterDvars();
        BG_RegisterDvars();
    }
    void SetUp() override
    {
        m_physics.Start();
        CL_LocalClient_SetFlags(0, LCF_ACTIVE);
        m_clientGame.emplace();
        m_map.emplace();
        m_map->LoadMap(BspMapBuilder::Room().Write());
        DynEntCl_InitEntities(0);
    }
    void TearDown() override
    {
        DynEntCl_Shutdown(0);
        m_map.reset();
        m_clientGame.reset();
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        EXPECT_EQ(Phys_ObjListCount(), 0);
        m_physics.Stop();
    }
    centity_t *Bottle(Weapon weapon, entity_state_t *es)
    {
        const vec3_t origin = {10.0f, 20.0f, -4.0f};
        const vec3_t angles = {0.0f, 90.0f, 0.0f};
        centity_t *cent = &m_clientGame->Place(77, origin, angles);
        *es = entity_state_t{};
        es->number = 77;
        es->weapon = weapon;
        Vec3Set(es->lerp.pos.trBase, 10.0f, 20.0f, -4.0f);
        Vec3Set(es->lerp.pos.trDelta, 0.0f, 0.0f, 30.0f);
        return cent;
    }
    // The first spawned client model: the copy a launch made.
    static int Copy() { return cm.dynEntPlacedModelCount; }

    PhysGameWorld m_physics;
    std::optional<CgWorldFixture> m_clientGame;
    std::optional<BspLoadScope> m_map;
    static constexpr vec3_t kHalf = {2.0f, 2.0f, 4.0f};
    PhysBoxModel m_bottle{"molotov_model", "molotov_preset", 1.0f, kHalf, 5.0f};
    XModel &m_model = m_bottle.model;
};

TEST_F(CgMolotovFloatTest, TheProjectileModelFloatsFromAboveTheEntityWithTheEventsPush)
{
    WeaponDef def{};
    def.projectileModel = &m_model;
    CgTestWeapon molotov(def, "cg_test_molotov_mp");
    entity_state_t es;
    centity_t *cent = Bottle(molotov.weapon(), &es);
    CG_MolotovFloat(0, cent, &es);
    ASSERT_EQ(DynEntCl_ExtraCount(), 1);
    EXPECT_EQ(DynEnt_GetEntityDef(Copy(), DYNENT_DRAW_MODEL)->xModel, &m_model);
    const DynEntityPose *pose = DynEnt_GetClientPose(Copy(), DYNENT_DRAW_MODEL);
    EXPECT_FLOAT_EQ(pose->origin[0], 10.0f);
    EXPECT_FLOAT_EQ(pose->origin[1], 20.0f);
    EXPECT_FLOAT_EQ(pose->origin[2], 1.0f) << "5 units above the entity";
    vec4_t turned;
    AnglesToQuat(cent->pose.angles, turned);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(pose->quat[i], turned[i]) << i;
    // The event's push reaches the copy's body at the entity's spot, 5 units below its centre.
    const physObjId body = static_cast<physObjId>(DynEnt_GetClientEntity(Copy(), DYNENT_DRAW_MODEL)->physObjId);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->body->m_force_accum.z, 30.0f);
    EXPECT_FLOAT_EQ(body->body->m_force_accum.x, 0.0f);

    // Only the first local client launches.
    CG_MolotovFloat(1, cent, &es);
    EXPECT_EQ(DynEntCl_ExtraCount(), 1);
}

// The weapon comes with the event: bad indices, a weapon without a projectile model, a model
// without physics or a non-finite push float nothing and never stop the client.
TEST_F(CgMolotovFloatTest, EventsThatCannotFloatAnythingAreIgnored)
{
    WeaponDef withModel{};
    withModel.projectileModel = &m_model;
    CgTestWeapon molotov(withModel, "cg_test_molotov_mp");
    WeaponDef bare{};
    CgTestWeapon noModel(bare, "cg_test_nomodel_mp");
    entity_state_t es;
    centity_t *cent = Bottle(noModel.weapon(), &es);
    CG_MolotovFloat(0, cent, &es);
    es.weapon = Weapon{0x7FFu};
    CG_MolotovFloat(0, cent, &es);
    es.weapon = Weapon{0};
    CG_MolotovFloat(0, cent, &es);
    es.weapon = molotov.weapon();
    es.lerp.pos.trDelta[0] = std::numeric_limits<float>::quiet_NaN();
    CG_MolotovFloat(0, cent, &es);
    es.lerp.pos.trDelta[0] = 0.0f;
    m_model.physPreset = nullptr;
    CG_MolotovFloat(0, cent, &es);
    EXPECT_EQ(DynEntCl_ExtraCount(), 0);
    EXPECT_EQ(CG_LaunchPhysicsModel(0, nullptr, es.lerp.pos.trBase, cent->pose.angles, nullptr,
                                    es.lerp.pos.trDelta, 17),
              -1);
}

} // namespace
