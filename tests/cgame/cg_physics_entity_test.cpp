// Physics missiles of the snapshots through the client game's frame: one client physics object
// each, made from the missile's projectile model, followed every frame, pushed again when the
// server counts a new impulse and dropped when the missile leaves; snapshot values the physics
// cannot take make none.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_main.h"
#include "cgame/cg_physics_entity.h"
#include "cgame/cg_physics_entity.h"
#include "cgame/cg_view.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/phys_game_world.h"
#include "support/vehicle_test_model.h"
#include "universal/com_quat.h"
#include "xanim/xanim.h"

namespace {

constexpr int kMissile = 300;

class CgPhysicsEntityTest : public testing::Test {
protected:
    void SetUp() override
    {
        XAnim_InitStrings();
        m_world.Start();
        m_preset.mass = 1.0f;
        m_preset.friction = 0.5f;
        m_preset.bulletForceScale = 2.0f;
        m_model.Get()->physPreset = &m_preset;
        WeaponDef def{};
        def.projectileModel = m_model.Get();
        m_weapon = std::make_unique<CgTestWeapon>(def, "cg_test_phys_grenade_mp");
        m_objectsBefore = Phys_ObjListCount();
    }
    void TearDown() override
    {
        CG_ReleaseEntity(0, Missile(), true);
        CG_FreeEntityDObj(0, kMissile);
        m_weapon.reset();
        m_world.Stop();
    }
    // A grenade in physics 500 units up, thrown along x.
    entity_state_t &AddMissile(CgFedSnapshot &s)
    {
        entity_state_t &es = m_feed.AddEntity(s, kMissile, ET_MISSILE);
        es.weapon = m_weapon->weapon();
        es.lerp.pos.trType = TR_PHYSICS;
        es.lerp.apos.trType = TR_PHYSICS;
        Vec3Set(es.lerp.pos.trBase, 0.0f, 0.0f, 500.0f);
        Vec3Set(es.lerp.pos.trDelta, 200.0f, 0.0f, 0.0f);
        Vec3Set(es.lerp.apos.trDelta, 0.0f, 0.0f, 1.0f);
        return es;
    }
    centity_t *Missile() { return CG_GetEntity(0, kMissile); }

    CgHarness m_harness;
    PhysGameWorld m_world;
    CgSnapshotFeed m_feed;
    VehicleTestModel m_model{{}, kBoxCentre, kBoxHalf};
    PhysPreset m_preset{};
    std::unique_ptr<CgTestWeapon> m_weapon;
    int m_objectsBefore = 0;
    static constexpr float kBoxCentre[3] = {0.0f, 0.0f, 0.0f};
    static constexpr float kBoxHalf[3] = {2.0f, 2.0f, 2.0f};
};

TEST_F(CgPhysicsEntityTest, AMissileFollowsItsOneObjectTakesTheServersImpulsesAndDropsItWhenItLeaves)
{
    AddMissile(m_feed.Add(100));
    AddMissile(m_feed.Add(150));
    // The first frame builds the model instance the object is made of.
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    ASSERT_EQ(CG_DrawActiveFrame(0, 110, 0, 0, 0, 1), 1);
    const physObjId id = CG_EntityPhysObj(Missile());
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(Phys_ObjListCount(), m_objectsBefore + 1);
    EXPECT_EQ(id->owner, kMissile);
    EXPECT_FLOAT_EQ(id->body->t_vel.x, 200.0f) << "launched with the trajectory's delta";
    // What bullets of the dynamic entities push.
    EXPECT_EQ(CG_GetEntityPhysObj(0, kMissile), id);
    EXPECT_EQ(CG_GetEntityModelPreset(0, kMissile), &m_preset);

    Phys_RunToTime(100);
    ASSERT_EQ(CG_DrawActiveFrame(0, 120, 0, 0, 0, 1), 1);
    vec3_t origin;
    vec4_t quat;
    Phys_ObjGetInterpolatedState(id, origin, quat);
    vec3_t angles;
    QuatToAngles(quat, angles);
    const centity_t *cent = Missile();
    EXPECT_GT(origin[0], 5.0f) << "the object flew";
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(cent->pose.origin[i], origin[i]) << i;
        EXPECT_FLOAT_EQ(cent->pose.angles[i], angles[i]) << i;
    }

    // The server's second launch (its impulse count in the duration) adds the new push, scaled
    // by the preset, once; the same object carries on.
    entity_state_t &relaunch = AddMissile(m_feed.Add(200));
    relaunch.lerp.pos.trDuration = 1;
    Vec3Set(relaunch.lerp.pos.trDelta, 0.0f, 0.0f, 300.0f);
    AddMissile(m_feed.Add(250)).lerp.pos.trDuration = 1;
    Phys_RunToTime(150);
    ASSERT_EQ(CG_DrawActiveFrame(0, 160, 0, 0, 0, 1), 1);
    EXPECT_EQ(Phys_ObjGetImpulseCount(id), 0) << "the count arrives with the snapshot of 200";
    const float before = id->body->t_vel.z;
    ASSERT_EQ(CG_DrawActiveFrame(0, 210, 0, 0, 0, 1), 1);
    ASSERT_EQ(CG_EntityPhysObj(Missile()), id);
    EXPECT_EQ(Phys_ObjGetImpulseCount(id), 1);
    EXPECT_NEAR(id->body->t_vel.z - before, 600.0f, 1e-2f);
    ASSERT_EQ(CG_DrawActiveFrame(0, 220, 0, 0, 0, 1), 1);
    EXPECT_NEAR(id->body->t_vel.z - before, 600.0f, 1e-2f) << "not again for the same count";
    EXPECT_EQ(Phys_ObjListCount(), m_objectsBefore + 1);

    // A push that the preset would make faster than the physics takes is counted, not applied.
    for (const int time : {300, 350}) {
        entity_state_t &es = AddMissile(m_feed.Add(time));
        es.lerp.pos.trDuration = 70000;
        Vec3Set(es.lerp.pos.trDelta, 0.0f, 0.0f, 60000.0f);
    }
    ASSERT_EQ(CG_DrawActiveFrame(0, 260, 0, 0, 0, 1), 1);
    ASSERT_EQ(CG_DrawActiveFrame(0, 310, 0, 0, 0, 1), 1);
    EXPECT_EQ(Phys_ObjGetImpulseCount(id), 0xFFFF) << "a count past 16 bits stops at the last";
    EXPECT_NEAR(id->body->t_vel.z - before, 600.0f, 1e-2f);

    // Gone from the snapshots: the object goes with it.
    m_feed.Add(400);
    m_feed.Add(450);
    for (const int time : {360, 410, 460})
        ASSERT_EQ(CG_DrawActiveFrame(0, time, 0, 0, 0, 1), 1);
    EXPECT_EQ(Missile()->pose.physObjId, 0);
    EXPECT_EQ(Phys_ObjListCount(), m_objectsBefore);
}

// Values of the snapshots the physics cannot take: the missile gets no object (and is not drawn)
// and the client carries on.
TEST_F(CgPhysicsEntityTest, SnapshotValuesThePhysicsCannotTakeMakeNoObject)
{
    WeaponDef bare{};
    CgTestWeapon noModel(bare, "cg_test_phys_bare_mp");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        std::function<void(entity_state_t &)> spoil;
    };
    const Case cases[] = {
        {"an origin far outside any world", [](entity_state_t &es) { es.lerp.pos.trBase[2] = 1e9f; }},
        {"a launch faster than the physics takes", [](entity_state_t &es) { es.lerp.pos.trDelta[0] = 1e7f; }},
        {"a launch too fast only in its length",
         [](entity_state_t &es) { Vec3Set(es.lerp.pos.trDelta, 90000.0f, 90000.0f, 0.0f); }},
        {"a spin the physics cannot take", [](entity_state_t &es) { es.lerp.apos.trDelta[1] = -1e8f; }},
        {"angles not a number", [nan](entity_state_t &es) { es.lerp.apos.trBase[0] = nan; }},
        {"a weapon past the registered ones", [](entity_state_t &es) { es.weapon = Weapon{250}; }},
        {"a weapon without a projectile model", [&noModel](entity_state_t &es) { es.weapon = noModel.weapon(); }},
    };
    int time = 100;
    for (const Case &c : cases) {
        for (int i = 0; i < 2; ++i)
            c.spoil(AddMissile(m_feed.Add(time + 50 * i)));
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_EQ(CG_DrawActiveFrame(0, time + 10 * frame, 0, 0, 0, 1), 1) << c.what;
        EXPECT_EQ(CG_EntityPhysObj(Missile()), nullptr) << c.what;
        EXPECT_EQ(Phys_ObjListCount(), m_objectsBefore) << c.what;
        // The missile leaves before the next case.
        m_feed.Add(time + 100);
        m_feed.Add(time + 150);
        for (const int t : {time + 60, time + 110, time + 160})
            ASSERT_EQ(CG_DrawActiveFrame(0, t, 0, 0, 0, 1), 1) << c.what;
        EXPECT_EQ(Missile()->pose.physObjId, 0) << c.what;
        time += 200;
    }
}

} // namespace
