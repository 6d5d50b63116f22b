// The client's bullet trace in the room map: a character hit without surface flags counts as
// flesh (surface type 7), as does a script mover standing for one, the attacker is told when it hit itself, and a surface without a type
// keeps the previous one.
#include <gtest/gtest.h>

#include <optional>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_bullets.h"
#include "qcommon/cm_local.h"
#include "support/bsp_writer.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"

namespace {

// A box packed as the server does for -16..16 by -16..16 by 0..32.
constexpr int kBoxSolid = 17 | 2 << 8 | 65 << 16;

class CgBulletTraceTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        m_scope.emplace();
        m_scope->LoadMap(BspMapBuilder::Room().Write());
        CG_ClearEntityCollWorld(0);
        CG_SetCollTreeLocalClient(0);
    }
    void TearDown() override
    {
        CG_FreeLocalClientRecords();
        m_scope.reset();
    }
    static centity_t *Place(int entityNum, float x, int eType, int surfType = 0)
    {
        centity_t *cent = CG_GetEntity(0, entityNum);
        cent->nextState.number = entityNum;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->nextState.solid = kBoxSolid;
        cent->nextState.index = 1;
        cent->nextState.surfType = static_cast<uint8_t>(surfType);
        cent->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(cent->pose.origin, x, 50.0f, 0.0f);
        CG_LinkEntity(0, entityNum);
        return cent;
    }
    std::optional<BspLoadScope> m_scope;
};

TEST_F(CgBulletTraceTest, ACharacterWithoutSurfaceFlagsIsFlesh)
{
    const WeaponDef def{};
    centity_t *attacker = Place(5, -60.0f, ET_GENERAL);
    BulletFireParams params{};
    params.ignoreEntIndex = 1023;
    Vec3Set(params.start, -100.0f, 50.0f, 16.0f);
    Vec3Set(params.end, 200.0f, 50.0f, 16.0f);
    CG_UnlinkEntity(0, 5);
    struct Case {
        int eType;
        int surfType; // the entity's own surface type
        int lastSurface;
        int surface;
    };
    // A script mover is flesh only when it stands for a character; else it keeps the previous
    // surface as a box without surface flags does.
    const Case cases[] = {{ET_PLAYER_CORPSE, 0, 0, 7}, {ET_PLAYER, 0, 3, 7}, {ET_SCRIPTMOVER, 7, 3, 7},
                          {ET_SCRIPTMOVER, 9, 3, 3}, {ET_GENERAL, 7, 3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eType);
        Place(42, 60.0f, c.eType, c.surfType);
        BulletTraceResults results;
        ASSERT_TRUE(CG_BulletTrace(&results, 0, &params, &def, attacker, c.lastSurface, false)) << c.eType;
        EXPECT_EQ(42, Trace_GetEntityHitId(&results.trace));
        EXPECT_EQ(c.surface, results.depthSurfaceType) << c.eType;
        EXPECT_NEAR(44.0f, results.hitPos[0], 0.2f);
        EXPECT_EQ(0, results.ignoreHitEnt);
        CG_UnlinkEntity(0, 42);
    }
    // The world keeps its own surface, or the previous one where it has none.
    BulletTraceResults results;
    ASSERT_TRUE(CG_BulletTrace(&results, 0, &params, &def, attacker, 9, false));
    EXPECT_EQ(1022, Trace_GetEntityHitId(&results.trace));
    const int own = (results.trace.sflags >> 20) & 0x3F;
    EXPECT_EQ(own ? own : 9, results.depthSurfaceType);
    // The attacker is told when it hit itself.
    Place(42, 60.0f, ET_PLAYER_CORPSE);
    attacker->nextState.number = 42;
    ASSERT_TRUE(CG_BulletTrace(&results, 0, &params, &def, attacker, 0, false));
    EXPECT_EQ(1, results.ignoreHitEnt);
}

} // namespace
