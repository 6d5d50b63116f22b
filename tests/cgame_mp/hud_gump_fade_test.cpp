// The zombies gump fade: it holds while a gump loads and then fades out, longer during demo
// playback, and covers the screen while it shows.
#include <gtest/gtest.h>

#include "cgame/cg_local.h"
#include "cgame_mp/cg_gump_fade_mp.h"
#include "demo/demo.h"
#include "hud_fixture.h"
#include "win32/win_threads.h"

namespace {

class HudGumpFadeTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        EndLoad();
        CG_ResetGumpLoadFade(0);
        Cg().time = 10000;
    }
    void TearDown() override
    {
        EndLoad();
        CG_ResetGumpLoadFade(0);
        HudTest::TearDown();
    }
    // A gump load the database has pending ends.
    static void EndLoad()
    {
        if (Sys_IsGumpLoadPending())
            Sys_GumpLoaded();
    }
    const CgGumpFade &Fade() { return *CG_GetGumpLoadFade(0); }
    void Frame(int time)
    {
        Cg().time = time;
        Draws().Clear();
        CG_DrawGumpLoadFade(0);
    }
};

TEST_F(HudGumpFadeTest, HoldsWhileTheGumpLoadsThenFadesOut)
{
    ASSERT_TRUE(CG_BeginGumpLoadFade(0));
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_STARTED);
    EXPECT_FALSE(CG_BeginGumpLoadFade(0)) << "a started fade is not started again";
    Sys_BeginGumpLoad();
    Frame(10100);
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_LOADING);
    EXPECT_FALSE(Draws().Draws().empty()) << "the screen is covered";
    EXPECT_FALSE(CG_BeginGumpLoadFade(0));
    Frame(12000);
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_LOADING) << "still loading";
    Sys_GumpLoaded();
    Frame(12100);
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_FADING);
    struct Step {
        int time;
        float alpha;
        int state;
    } steps[] = {{12600, 1.0f, CG_GUMP_FADE_FADING},
                 {12725, 0.5f, CG_GUMP_FADE_FADING},
                 {12850, 0.0f, CG_GUMP_FADE_OFF}};
    for (const Step &s : steps) {
        Frame(s.time);
        EXPECT_NEAR(Fade().alpha, s.alpha, 1e-4f) << s.time;
        EXPECT_EQ(Fade().state, s.state) << s.time;
        EXPECT_EQ(Draws().Draws().empty(), s.alpha == 0.0f) << s.time;
    }
    // Off: a new fade may start.
    EXPECT_TRUE(CG_BeginGumpLoadFade(0));
}

TEST_F(HudGumpFadeTest, WithoutALoadItFadesAfterAQuarterSecondAndALoadBringsItBack)
{
    ASSERT_TRUE(CG_BeginGumpLoadFade(0));
    Frame(10250);
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_STARTED);
    Frame(10251);
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_FADING);
    EXPECT_TRUE(CG_BeginGumpLoadFade(0)) << "a fading fade starts again";
    Frame(10600);
    Sys_BeginGumpLoad();
    Frame(10700);
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_LOADING) << "a load sends it back to loading";
    // A load that never ends is given up after five seconds.
    Frame(15700);
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_LOADING);
    Frame(15701);
    EXPECT_EQ(Fade().state, CG_GUMP_FADE_FADING);
}

} // namespace
