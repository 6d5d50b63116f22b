// A fire bottle landing in water floats on as a physics copy of its projectile model.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_physics_launch.h"
#include "cgame/cg_riotshield_fx.h"
#include "physics/phys_assets.h"
#include "support/cg_bullet_fixture.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

struct Launch {
    XModel *model;
    vec3_t origin;
    vec3_t angles;
    vec3_t point;
    vec3_t vector;
    int kind;
};
std::vector<Launch> s_launches;

int RecordLaunch(XModel *model, const vec3_t origin, const vec3_t angles, const vec3_t point, const vec3_t vector,
                 int kind)
{
    Launch l{model, {}, {}, {}, {}, kind};
    Vec3Copy(origin, l.origin);
    Vec3Copy(angles, l.angles);
    Vec3Copy(point, l.point);
    Vec3Copy(vector, l.vector);
    s_launches.push_back(l);
    return 7;
}

class CgMolotovFloatTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        s_launches.clear();
        CG_SetPhysicsLaunchForTest(RecordLaunch);
        m_model.physPreset = &m_preset;
    }
    void TearDown() override
    {
        CG_SetPhysicsLaunchForTest(nullptr);
        CG_FreeLocalClientRecords();
    }
    centity_t *Bottle(Weapon weapon, entity_state_t *es)
    {
        centity_t *cent = CG_GetEntity(0, 77);
        cent->nextState.number = 77;
        Vec3Set(cent->pose.origin, 10.0f, 20.0f, -4.0f);
        Vec3Set(cent->pose.angles, 0.0f, 90.0f, 0.0f);
        *es = entity_state_t{};
        es->number = 77;
        es->weapon = weapon;
        Vec3Set(es->lerp.pos.trBase, 10.0f, 20.0f, -4.0f);
        Vec3Set(es->lerp.pos.trDelta, 0.0f, 0.0f, 30.0f);
        return cent;
    }
    PhysPreset m_preset{};
    XModel m_model{};
};

TEST_F(CgMolotovFloatTest, TheProjectileModelFloatsFromAboveTheEntityWithTheEventsPush)
{
    WeaponDef def{};
    def.projectileModel = &m_model;
    CgTestWeapon molotov(def, "cg_test_molotov_mp");
    entity_state_t es;
    centity_t *cent = Bottle(molotov.weapon(), &es);
    CG_MolotovFloat(0, cent, &es);
    ASSERT_EQ(s_launches.size(), 1u);
    const Launch &l = s_launches[0];
    EXPECT_EQ(l.model, &m_model);
    EXPECT_FLOAT_EQ(l.origin[0], 10.0f);
    EXPECT_FLOAT_EQ(l.origin[1], 20.0f);
    EXPECT_FLOAT_EQ(l.origin[2], 1.0f) << "5 units above the entity";
    EXPECT_FLOAT_EQ(l.angles[1], 90.0f);
    EXPECT_FLOAT_EQ(l.point[2], -4.0f);
    EXPECT_FLOAT_EQ(l.vector[2], 30.0f);
    EXPECT_EQ(l.kind, 17);

    // Only the first local client launches.
    s_launches.clear();
    CG_MolotovFloat(1, cent, &es);
    EXPECT_TRUE(s_launches.empty());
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
    EXPECT_TRUE(s_launches.empty());
    EXPECT_EQ(CG_LaunchPhysicsModel(0, nullptr, es.lerp.pos.trBase, cent->pose.angles, nullptr,
                                    es.lerp.pos.trDelta, 17),
              -1);
}

} // namespace
