// The client entity record's accessors: client-only entity numbering and in-use bits, pose
// handles, placement by client scripts and the per-type block on a type change.
#include <gtest/gtest.h>

#include <cstring>

#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "support/engine_test_env.h"

namespace {

// Gives each test freshly allocated client records and checks the accessors against the raw record
// fields. The engine core is brought up before the records are allocated, and the teardown frees
// them again. The tests write non-zero values straight into a record, call one accessor and read
// the fields back, so a value that should have been reset or redirected shows up.
class CgEntitiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
    }
    void TearDown() override { CG_FreeLocalClientRecords(); }
};

} // namespace

TEST_F(CgEntitiesTest, FakeEntitiesCountFromTheMostSignificantBit)
{
    // Slot n is word n / 32, counted down from bit 31: slot 0 is the top bit of word 0, and 767 =
    // 23 * 32 + 31 is the lowest bit of word 23.
    cg_fakeEntInUse[0][0] = 0x80000000u;
    cg_fakeEntInUse[0][23] = 0x1u;
    EXPECT_TRUE(CG_FakeEntInUse(0, 0));
    EXPECT_FALSE(CG_FakeEntInUse(0, 1));
    EXPECT_TRUE(CG_FakeEntInUse(0, 767));
    // Client-only slots follow entity 1023, so slot 767 is entity 1024 + 767 = 1791.
    EXPECT_EQ(CG_GetFakeEntity(0, 767), CG_GetEntity(0, 1791));
    EXPECT_EQ(CG_GetFakeEntity(0, 0), CG_GetEntity(0, 1024));
}

TEST_F(CgEntitiesTest, HandlesFromTheViewModelsOnGiveTheExtraOrientation)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->extraObjectOrigin[2] = 9.0f;
    cgameGlob->extraObjectAxis[0][0] = 1.0f;
    CG_GetEntity(0, 7)->pose.origin[0] = 3.0f;
    vec3_t axis[3];
    vec3_t origin;
    for (int handle : {1792, 2047}) {
        CG_GetDObjOrientation(0, handle, axis, origin);
        EXPECT_EQ(origin[2], 9.0f) << handle;
        EXPECT_EQ(axis[0][0], 1.0f) << handle;
    }
    CG_GetDObjOrientation(0, 7, axis, origin);
    EXPECT_EQ(origin[0], 3.0f);
}

TEST_F(CgEntitiesTest, PlacementMakesAStationaryTrajectory)
{
    centity_t *cent = CG_GetEntity(0, 1030);
    cent->nextState.lerp.pos.trType = 4;
    cent->nextState.lerp.pos.trDelta[1] = 5.0f;
    const vec3_t origin = {1.0f, 2.0f, 3.0f};
    CG_SetEntityOrigin(cent, origin);
    EXPECT_EQ(cent->nextState.lerp.pos.trType, 0);
    EXPECT_EQ(cent->nextState.lerp.pos.trDelta[1], 0.0f);
    EXPECT_EQ(cent->nextState.lerp.pos.trBase[2], 3.0f);
    EXPECT_EQ(cent->pose.origin[1], 2.0f);
}

TEST_F(CgEntitiesTest, ATypeChangeTearsDownTheOldBlock)
{
    centity_t *cent = CG_GetEntity(0, 40);
    cent->pose.eTypeUnion = ET_FX;
    cent->pose.u.fx.triggerTime = 100;
    cent->nextState.eType = ET_GENERAL;
    CG_ChangeEntityType(0, cent);
    EXPECT_EQ(cent->pose.eTypeUnion, 0);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 0);

    // The union now holds the general block, so this mark is stale data that the change to a
    // player must wipe.
    cent->pose.u.general.linked = 1;
    cent->nextState.eType = ET_PLAYER;
    CG_ChangeEntityType(0, cent);
    EXPECT_EQ(cent->pose.eTypeUnion, ET_PLAYER);
    EXPECT_EQ(cent->pose.u.general.linked, 0);
}
