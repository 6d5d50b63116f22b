// The remote-mortar beam: its end-point entity is made once, when the player first casts the beam,
// and freed with the beam.
#include <gtest/gtest.h>

#include "cgame/cg_beam.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "cgame/cg_spawn.h"
#include "support/engine_test_env.h"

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

} // namespace
