// Bullets that hit breakables: a clutter dynent leaves the server's collision at the first hit, a
// destructible one once its health is gone, and a glass pane takes the bullet's damage.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DynEntity/dynent.h"
#include "bgame/bg_weapons_def.h"
#include "game/bullet.h"
#include "game/g_test_support.h"
#include "glass/glass_assets.h"
#include "glass/glass_server.h"
#include "server/sv_world.h"
#include "support/sample_map.h"
#include "universal/com_vector.h"

namespace {

// Brush dynents of the map's crate model at y = -60: clutter at x = 0, destructible of health 50
// at x = -60.
const char kCrates[] = "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"clutter\"\n"
                       "\"origin\" \"0 -60 0\"\n}\n"
                       "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"destruct\"\n"
                       "\"health\" \"50\"\n\"origin\" \"-60 -60 0\"\n}\n";

class BulletBreakablesTest : public GameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SampleMap_Build(kCrates); }

    void SetUp() override
    {
        GameTest::SetUp();
        m_def = std::make_unique<WeaponDef>();
        m_def->damage = 40;
        m_def->minDamage = 40;
        m_wp.weapDef = m_def.get();
        Vec3Set(m_wp.forward, 0.0f, 1.0f, 0.0f);
        Vec3Set(m_wp.right, 1.0f, 0.0f, 0.0f);
        Vec3Set(m_wp.up, 0.0f, 0.0f, 1.0f);
        m_shooter = &g_entities[0];
        m_shooter->r.inuse = 1;
        m_shooter->s.number = 0;
    }
    void TearDown() override
    {
        GlassSv_Shutdown();
        GameTest::TearDown();
    }

    // Along +y from the south wall at height 16.
    void Fire(float x, float y = -120.0f)
    {
        const vec3_t muzzle = {x, y, 16.0f};
        Vec3Copy(muzzle, m_wp.muzzleTrace);
        Bullet_Fire(m_shooter, 0.0f, &m_wp, m_shooter, level.time);
    }
    static bool Linked(int id) { return DynEnt_GetEntityColl(DYNENT_COLL_SERVER_BRUSH, id)->sector != 0; }

    std::unique_ptr<WeaponDef> m_def;
    weaponParms m_wp{};
    game_entity_t *m_shooter = nullptr;
};

TEST_F(BulletBreakablesTest, BulletsUnlinkDynentsByTypeAndDamageGlass)
{
    ASSERT_EQ(2, DynEnt_GetEntityCount(DYNENT_COLL_SERVER_BRUSH));
    const int clutter = DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH)->type == DYNENT_TYPE_CLUTTER ? 0 : 1;
    const int destruct = 1 - clutter;
    Fire(0.0f);
    EXPECT_FALSE(Linked(clutter));
    Fire(-60.0f);
    EXPECT_TRUE(Linked(destruct));
    EXPECT_EQ(10, DynEnt_GetServerEntity(destruct, DYNENT_DRAW_BRUSH)->health);
    Fire(-60.0f);
    EXPECT_FALSE(Linked(destruct));

    // A pane of the crate's model at (-60, 60, 0): the bullet cracks it.
    GlassType type = {};
    type.maxHealth = 100;
    GlassPane pane = {};
    pane.type = &type;
    pane.brushModel = 1;
    Vec3Set(pane.origin, -60.0f, 60.0f, 0.0f);
    Vec3Set(pane.absmin, -76.0f, 44.0f, 0.0f);
    Vec3Set(pane.absmax, -44.0f, 76.0f, 32.0f);
    Glasses set = {};
    set.numGlasses = 1;
    set.glasses = &pane;
    GlassSv_Shutdown();
    GlassSv_BindPanes(&set);
    Fire(-60.0f, 0.0f);
    EXPECT_EQ(GLASS_CRACKED, GlassSv_GetState(GlassSv_GetPane(0)));
}

} // namespace
