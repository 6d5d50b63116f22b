// The remote-mortar beam: its end-point entity is made once, when the player first casts the beam,
// stands where the view's line meets the world, and is freed with the beam.
#include <gtest/gtest.h>

#include <memory>

#include "cgame/cg_beam.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "cgame/cg_spawn.h"
#include "support/bsp_writer.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"

namespace {

class CgBeamTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        cent = CG_GetEntity(0, 3);
        cent->nextState.number = 3;
        cent->nextState.clientNum = 3;
        cent->nextState.eType = ET_PLAYER;
        cent->flags |= CENT_FLAG_NEXT_VALID;
    }
    void TearDown() override
    {
        CG_FreeAllBeamEffects(0);
        CG_FreeAllClientEntities(0);
        CG_FreeLocalClientRecords();
    }
    centity_t *cent = nullptr;
};

TEST_F(CgBeamTest, AnAimingPlayerGetsOneEndPointEntityUntilTheBeamIsFreed)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    CG_DrawBeamEffect(0, cent);
    EXPECT_EQ(CG_GetBeamState(0, 3)->entnum, 0) << "no client info: no beam";
    cgameGlob->clientinfo[3].infoValid = 1;
    cent->nextState.lerp.eFlags2 = 1 << 13;
    CG_DrawBeamEffect(0, cent);
    EXPECT_EQ(CG_GetBeamState(0, 3)->entnum, 0) << "not aiming: no beam";
    cent->nextState.lerp.eFlags2 = (1 << 28) | (1 << 13);
    CG_DrawBeamEffect(0, cent);
    const int entnum = CG_GetBeamState(0, 3)->entnum;
    EXPECT_GE(entnum, CG_MAX_SNAPSHOT_ENTITIES);
    EXPECT_TRUE(CG_FakeEntInUse(0, entnum - CG_MAX_SNAPSHOT_ENTITIES));
    CG_DrawBeamEffect(0, cent);
    EXPECT_EQ(CG_GetBeamState(0, 3)->entnum, entnum) << "made once";
    CG_FreeAllBeamEffects(0);
    EXPECT_EQ(CG_GetBeamState(0, 3)->entnum, 0);
    EXPECT_FALSE(CG_FakeEntInUse(0, entnum - CG_MAX_SNAPSHOT_ENTITIES));
    // A client number past the players is nobody's beam.
    cent->nextState.clientNum = 200;
    CG_DrawBeamEffect(0, cent);
    EXPECT_EQ(CG_GetBeamState(0, 200), nullptr);
}

TEST_F(CgBeamTest, TheEndPointStaysWhereTheViewMeetsTheFloorThroughTheClientEntityPass)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    CG_ClearEntityCollWorld(0);
    CG_SetCollTreeLocalClient(0);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // The frame's snapshots, which the client-only entity pass runs between.
    const auto snapshot = std::make_unique<snapshot_t>();
    cgameGlob->snap = cgameGlob->nextSnap = snapshot.get();
    cgameGlob->time = 1000;
    cgameGlob->clientinfo[3].infoValid = 1;
    cent->nextState.lerp.eFlags2 = (1 << 28) | (1 << 13);
    // Looking straight down from above the floor, away from the crate and the ramp.
    Vec3Set(cgameGlob->refdef.vieworg, -100.0f, -100.0f, 50.0f);
    Vec3Set(cgameGlob->refdefViewAngles, 90.0f, 0.0f, 0.0f);
    CG_DrawBeamEffect(0, cent);
    const int entnum = CG_GetBeamState(0, 3)->entnum;
    ASSERT_GE(entnum, CG_MAX_SNAPSHOT_ENTITIES);
    centity_t *end = CG_GetEntity(0, entnum);
    // The frame's client-only entity pass places the entity again from what it holds.
    cgameGlob->time = 1016;
    CG_AddFakeEntity(0, end);
    EXPECT_FLOAT_EQ(end->pose.origin[0], -100.0f);
    EXPECT_FLOAT_EQ(end->pose.origin[1], -100.0f);
    EXPECT_NEAR(end->pose.origin[2], 0.0f, 0.5f);
    // Facing up off the floor.
    vec3_t forward;
    AnglesToVectors(end->pose.angles, forward, nullptr, nullptr);
    EXPECT_NEAR(forward[2], 1.0f, 1e-5f);
    CG_FreeAllBeamEffects(0);
    CG_FreeAllClientEntities(0);
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
}

} // namespace
