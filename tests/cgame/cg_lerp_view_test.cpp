// Placing a player or a corpse between snapshots hands its view (movement direction, lean and
// angles) to the shared game's record its body is posed from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"

namespace {

class CgLerpViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
        cg.snap = &cg.activeSnapshots[0];
        cg.nextSnap = &cg.activeSnapshots[1];
        cg.snap->serverTime = 1000;
        cg.nextSnap->serverTime = 1100;
        cg.time = 1050;
        cg.frameInterpolation = 0.5f;
    }
    void TearDown() override { CG_FreeLocalClientRecords(); }
    static std::string View(const clientinfo_t &ci)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "%g %g %g %g %g", ci.lerpMoveDir, ci.lerpLean, ci.playerAngles[0],
                      ci.playerAngles[1], ci.playerAngles[2]);
        return text;
    }
};

TEST_F(CgLerpViewTest, PlayersAndCorpsesHandTheirViewToTheRecordTheirBodyIsPosedFrom)
{
    struct Case {
        const char *what;
        int number;
        int eType;
        int trType;
        std::string view;
    };
    const Case cases[] = {
        // Between snapshots: movement direction 10 to 30 and lean 0.2 to 0.4 halfway.
        {"an interpolated player", 3, ET_PLAYER, TR_INTERPOLATE, "20 0.3 20 90 5"},
        // Evaluated at the client's time, then placed between the snapshots as above.
        {"a player on a fixed trajectory", 3, ET_PLAYER, TR_STATIONARY, "20 0.3 20 90 5"},
        // Only evaluated: the next snapshot's direction and lean.
        {"a corpse", 19, ET_PLAYER_CORPSE, TR_STATIONARY, "30 0.4 20 90 5"},
    };
    for (const Case &c : cases) {
        CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
        centity_t *cent = CG_GetEntity(0, c.number);
        *cent = centity_t{};
        cent->nextState.number = c.number;
        cent->nextState.eType = static_cast<int16_t>(c.eType);
        cent->nextState.clientNum = 3;
        cent->prevState.pos.trType = static_cast<uint8_t>(c.trType);
        cent->nextState.lerp.pos.trType = static_cast<uint8_t>(c.trType);
        cent->prevState.apos.trType = static_cast<uint8_t>(c.trType);
        cent->nextState.lerp.apos.trType = static_cast<uint8_t>(c.trType);
        Vec3Set(cent->prevState.apos.trBase, 20.0f, 90.0f, 5.0f);
        Vec3Set(cent->nextState.lerp.apos.trBase, 20.0f, 90.0f, 5.0f);
        cent->prevState.u.player.movementDir = 10;
        cent->nextState.lerp.u.player.movementDir = 30;
        cent->prevState.u.player.leanf = 0.2f;
        cent->nextState.lerp.u.player.leanf = 0.4f;
        cg.bgs.clientinfo[3] = clientinfo_t{};
        CG_GetLocalClientStatics(0)->corpseinfo[1] = clientinfo_t{};
        CG_CalcEntityLerpPositions(0, cent);
        const clientinfo_t &record =
            c.eType == ET_PLAYER ? cg.bgs.clientinfo[3] : CG_GetLocalClientStatics(0)->corpseinfo[1];
        EXPECT_EQ(c.view, View(record)) << c.what;
        if (c.eType == ET_PLAYER) {
            EXPECT_EQ(0.0f, cent->pose.angles[0]) << c.what << ": the body stands upright";
            EXPECT_EQ(0.0f, cent->pose.angles[2]) << c.what;
        }
    }
}

} // namespace

namespace {

// An actor placed between snapshots gets its prone body pitch in its pose, where the prone
// controller bends the body by it.
TEST_F(CgLerpViewTest, AnActorsBodyPitchGoesToItsPose)
{
    centity_t *cent = CG_GetEntity(0, 60);
    *cent = centity_t{};
    cent->nextState.number = 60;
    cent->nextState.eType = ET_ACTOR;
    cent->prevState.pos.trType = TR_INTERPOLATE;
    cent->nextState.lerp.pos.trType = TR_INTERPOLATE;
    cent->prevState.u.actor.proneInfo.fBodyPitch = 1000;
    cent->nextState.lerp.u.actor.proneInfo.fBodyPitch = 3000;
    CG_CalcEntityLerpPositions(0, cent);
    EXPECT_NEAR(cent->pose.u.actor.pronePitch, 2000 * 0.0054933317f, 1e-3f);
}

} // namespace
