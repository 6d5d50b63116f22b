// The server's dynamic entities over the room map's crate: bullet and radius damage by type and
// flags, the explosion's nearest-first limit, and traces that pass once an entity has left.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_dvars.h"
#include "DynEntity/dynent_server.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"

namespace {

struct CrateSpec {
    float x;
    const char *type;
    int health;
    int spawnflags;
};

class DynEntServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CmdTest_Init();
        DynEnt_RegisterDvars();
        DynEntSv_RegisterDvars();
    }
    void TearDown() override
    {
        Dvar_SetFloat(dynEnt_damageRadiusScale, 1.0f);
        Dvar_SetInt(dynEnt_explodeMaxEnts, 20);
        m_scope.reset();
    }
    // Crates along the x axis at y = 0, as brush ids 0, 1, ... in this order.
    void Load(const std::vector<CrateSpec> &crates)
    {
        BspMapBuilder map = BspMapBuilder::Room();
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        for (const CrateSpec &c : crates) {
            map.entities += "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"" + std::string(c.type) +
                            "\"\n\"origin\" \"" + std::to_string(c.x) + " 0 0\"\n\"health\" \"" +
                            std::to_string(c.health) + "\"\n\"spawnflags\" \"" + std::to_string(c.spawnflags) +
                            "\"\n}\n";
        }
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
        DynEntSv_InitEntities();
    }
    static bool Active(int id)
    {
        return DynEnt_GetServerEntity(id, DYNENT_DRAW_BRUSH)->flags & DYNENT_SV_ACTIVE;
    }
    static bool Linked(int id) { return DynEnt_GetEntityColl(DYNENT_COLL_SERVER_BRUSH, id)->sector != 0; }
    static int Health(int id) { return DynEnt_GetServerEntity(id, DYNENT_DRAW_BRUSH)->health; }
    static void Bullet(int id, int damage)
    {
        const vec3_t zero = {0.0f, 0.0f, 0.0f};
        DynEntSv_EntityDamage(id, DYNENT_DRAW_BRUSH, zero, zero, damage, false);
    }
    // A blast at height 16 on the x axis.
    static void Blast(float x, float radius, float inner, float outer, float coneCos = -1.0f,
                      const vec3_t coneDir = nullptr)
    {
        const vec3_t origin = {x, 0.0f, 16.0f};
        DynEntSv_RadiusDamage(origin, radius, coneCos, coneDir, inner, outer);
    }

    std::optional<BspLoadScope> m_scope;
};

TEST_F(DynEntServerTest, BulletsUnlinkClutterAtOnceAndDestructAtZeroHealthUnlessFlagsRefuse)
{
    Load({{-96.0f, "clutter", 100, 0}, {-32.0f, "destruct", 30, 0}, {32.0f, "destruct", 30, 4}, {96.0f, "clutter", 5, 8}});
    for (int id = 0; id < 4; ++id) {
        EXPECT_TRUE(Active(id));
        EXPECT_TRUE(Linked(id));
    }
    // Clutter leaves whatever the damage, even none.
    Bullet(0, 0);
    EXPECT_FALSE(Active(0));
    EXPECT_FALSE(Linked(0));
    Bullet(1, 29);
    EXPECT_TRUE(Linked(1));
    EXPECT_EQ(1, Health(1));
    Bullet(1, 1);
    EXPECT_FALSE(Linked(1));
    // No damage at all (spawnflags 4).
    Bullet(2, 1000);
    EXPECT_TRUE(Linked(2));
    EXPECT_EQ(30, Health(2));
    // No radius damage (spawnflags 8) still takes bullets.
    Blast(96.0f, 200.0f, 100.0f, 100.0f);
    EXPECT_TRUE(Linked(3));
    Bullet(3, 1);
    EXPECT_FALSE(Linked(3));

    // Traces pass where the entities left.
    const vec3_t start = {-96.0f, 0.0f, 100.0f};
    const vec3_t end = {-96.0f, 0.0f, 8.0f};
    DynEntityClip clip = {};
    Vec3Copy(start, clip.extents.start);
    Vec3Copy(end, clip.extents.end);
    CM_CalcTraceExtents(&clip.extents);
    clip.contentmask = 1;
    TraceResults results = {};
    results.fraction = 1.0f;
    DynEntSv_PointTrace(&clip, &results);
    EXPECT_EQ(TRACE_HITTYPE_NONE, results.hitType);
}

TEST_F(DynEntServerTest, RadiusDamageFallsOffToNothingAtTheScaledRadiusAndKeepsToItsCone)
{
    // Crate 0's box (the brush model's bounds, a unit wider than its brush) reaches x = 17: a
    // blast at x = 101 is 84 away.
    Load({{0.0f, "destruct", 50, 0}});
    Blast(101.0f, 84.0f, 1000.0f, 1000.0f);
    EXPECT_EQ(50, Health(0));
    Blast(101.0f, 168.0f, 20.0f, 0.0f);
    EXPECT_EQ(40, Health(0));
    // Inside the box the blast deals its inner damage.
    Blast(0.0f, 10.0f, 39.0f, 0.0f);
    EXPECT_EQ(1, Health(0));
    EXPECT_TRUE(Linked(0));
    // Pointing away, the cone spares it; a scale of 0 ends every blast.
    const vec3_t away = {1.0f, 0.0f, 0.0f};
    Blast(100.0f, 500.0f, 50.0f, 50.0f, 0.5f, away);
    EXPECT_EQ(1, Health(0));
    Dvar_SetFloat(dynEnt_damageRadiusScale, 0.0f);
    Blast(0.0f, 500.0f, 50.0f, 50.0f);
    EXPECT_EQ(1, Health(0));
    Dvar_SetFloat(dynEnt_damageRadiusScale, 0.5f);
    Blast(100.0f, 200.0f, 50.0f, 50.0f);
    EXPECT_FALSE(Linked(0));
}

TEST_F(DynEntServerTest, BeyondTheExplosionLimitOnlyTheNearestAreHit)
{
    Load({{-96.0f, "clutter", 1, 0}, {-48.0f, "clutter", 1, 0}, {0.0f, "clutter", 1, 0}, {48.0f, "clutter", 1, 0},
          {96.0f, "clutter", 1, 0}});
    Dvar_SetInt(dynEnt_explodeMaxEnts, 2);
    const vec3_t origin = {60.0f, 0.0f, 16.0f};
    const vec3_t mins = {-200.0f, -200.0f, -200.0f};
    const vec3_t maxs = {200.0f, 200.0f, 200.0f};
    uint16_t list[DYNENT_MAX_COUNT];
    ASSERT_EQ(2, DynEntSv_GetExplosionEntities(origin, mins, maxs, list, DYNENT_DRAW_BRUSH));
    EXPECT_EQ(3, list[0]);
    EXPECT_EQ(4, list[1]);
    Blast(60.0f, 300.0f, 10.0f, 10.0f);
    EXPECT_TRUE(Linked(0));
    EXPECT_TRUE(Linked(1));
    EXPECT_TRUE(Linked(2));
    EXPECT_FALSE(Linked(3));
    EXPECT_FALSE(Linked(4));
    // The next blast reaches the next nearest.
    Blast(60.0f, 300.0f, 10.0f, 10.0f);
    EXPECT_TRUE(Linked(0));
    EXPECT_FALSE(Linked(1));
    EXPECT_FALSE(Linked(2));
}

} // namespace
