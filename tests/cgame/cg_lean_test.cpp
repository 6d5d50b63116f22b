// The lean counter: cl_leanCountMin leans make a lean match; 0 switches counting off.
#include <gtest/gtest.h>

#include <memory>

#include "bgame/bg_dvars.h"
#include "cgame/cg_lean.h"
#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "ddl/livestats_client.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"

namespace {

// Drives the lean counter at three levels: the raw count against its threshold dvar, the check of
// whether a player may lean, and the stats pass that turns a match with enough leans into a
// counted lean match. The count and the dvar pointer are globals, so the fixture clears the one
// and swaps the other around every test. The tests themselves put back or clear the further
// globals they replace.
class LeanCountTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        m_saved = cl_leanCountMin;
        cl_leanCountMin = Dvar_RegisterInt("cl_leanCountMin", 1, 0, 10, 0x20000, "Keep stats of lean use");
        CG_ResetLeanCount();
    }
    void TearDown() override
    {
        CG_ResetLeanCount();
        cl_leanCountMin = m_saved;
    }
    const dvar_t *m_saved = nullptr;
};

TEST_F(LeanCountTest, EnoughLeansMakeALeanMatchAndTheCountRestarts)
{
    // Five leans are fed in while the threshold is 0, so the later check at threshold 1 can tell
    // apart leans that were never recorded from leans that were merely not reported: had the five
    // been stored, 5 against 1 would read as reached.
    Dvar_SetInt(cl_leanCountMin, 0);
    for (int i = 0; i < 5; ++i)
        CG_CountLean();
    EXPECT_FALSE(CG_LeanCountReached());
    // Counting was off: turning it on finds nothing counted.
    Dvar_SetInt(cl_leanCountMin, 1);
    EXPECT_FALSE(CG_LeanCountReached());

    // The threshold is inclusive: with 3 set, two leans are not enough and the third is.
    Dvar_SetInt(cl_leanCountMin, 3);
    CG_CountLean();
    CG_CountLean();
    EXPECT_FALSE(CG_LeanCountReached());
    CG_CountLean();
    EXPECT_TRUE(CG_LeanCountReached());
    CG_ResetLeanCount();
    EXPECT_FALSE(CG_LeanCountReached());
}

TEST_F(LeanCountTest, OnlyAStandingPlayerWithTheLeanFlagMayLean)
{
    EXPECT_FALSE(CG_CanLean(0)); // no client game
    const dvar_t *savedHeight = player_standingViewHeight;
    player_standingViewHeight = Dvar_RegisterInt("player_standingViewHeight", 60, 0, 70, 0x80, "");
    Dvar_SetInt(player_standingViewHeight, 60);
    auto globals = std::make_unique<CgameGlobals>();
    cgArray = globals.get();
    struct Case {
        float viewHeight;
        int pmFlags;
        bool canLean;
    };
    // 59.5 against a standing height of 60 fails although the flag is set. 64 with 0x8001 passes,
    // so the height need not match exactly and other flag bits do not disturb the test.
    for (const Case &c : {Case{60.0f, 0x8000, true}, {59.5f, 0x8000, false}, {64.0f, 0x8001, true}, {60.0f, 0, false}}) {
        globals->predictedPlayerState.viewHeightCurrent = c.viewHeight;
        globals->predictedPlayerState.pm_flags = c.pmFlags;
        EXPECT_EQ(c.canLean, CG_CanLean(0)) << c.viewHeight << " " << c.pmFlags;
    }
    // cgArray only borrows the record that globals owns, so it must be cleared before the
    // unique_ptr frees it at the end of the test.
    cgArray = nullptr;
    player_standingViewHeight = savedHeight;
}

TEST_F(LeanCountTest, APublicMatchOutsideZombiesWithEnoughLeansCountsAsALeanMatch)
{
    const auto savedModes = sSessionModeState;
    Dvar_SetInt(cl_leanCountMin, 2);
    struct Case {
        bool online;
        bool isPrivate;
        bool zombies;
        int leans;
        int counted;
    };
    const Case cases[] = {
        {true, false, false, 2, 1},  // a public match with enough leans
        {true, false, false, 1, 0},  // too few leans
        {true, true, false, 2, 0},   // a private match
        {false, false, false, 2, 0}, // offline
        {true, false, true, 2, 0},   // zombies
    };
    // Nothing in the loop resets the count, so each case relies on the stats pass having cleared
    // it. If the two leans of the first case stayed, the single lean of the second would make 3
    // and pass the threshold of 2.
    for (const Case &c : cases) {
        Com_SessionMode_SetOnlineGame(c.online);
        Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, c.isPrivate);
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        for (int i = 0; i < c.leans; ++i)
            CG_CountLean();
        // The total keeps growing across the cases, so only the difference over one stats pass is
        // compared.
        const int before = LiveStats_GetPlayerLeanMatchesCount(0);
        LiveStats_CompareStatsVsStableBuffer(0, 1);
        EXPECT_EQ(c.counted, LiveStats_GetPlayerLeanMatchesCount(0) - before)
            << c.online << c.isPrivate << c.zombies << " " << c.leans;
        EXPECT_FALSE(CG_LeanCountReached()) << "the count starts again for the next match";
    }
    EXPECT_EQ(0, LiveStats_GetPlayerLeanMatchesCount(-1));
    sSessionModeState = savedModes;
}

} // namespace
