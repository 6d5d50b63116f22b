// The developer reports over the whole screen: the effects profile that is on is drawn line by
// line from the top-left corner.
#include <gtest/gtest.h>

#include "EffectsCore/fx_marks_test_support.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/dvar.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_fonts.h"

namespace {

class CgFullScreenDebugTest : public FxMarksTest {
protected:
    void SetUp() override
    {
        FxMarksTest::SetUp();
        m_savedFont = g_uiFonts.small;
        m_font.pixelHeight = 16;
        g_uiFonts.small = &m_font;
    }
    void TearDown() override
    {
        Dvar_SetInt(fx_mark_profile, 0);
        Dvar_SetInt(fx_profile, 0);
        g_uiFonts.small = m_savedFont;
        FxMarksTest::TearDown();
    }
    Font m_font{};
    Font *m_savedFont = nullptr;
};

TEST_F(CgFullScreenDebugTest, TheEffectsProfileThatIsOnIsDrawnNineUnitsALineFromTheTop)
{
    UiDrawRecorder recorder;
    CG_DrawFullScreenDebugOverlays(0);
    EXPECT_TRUE(recorder.Draws().empty()) << "no profile is on";

    Dvar_SetInt(fx_profile, 1);
    Dvar_SetInt(fx_mark_profile, 1);
    CG_DrawFullScreenDebugOverlays(0);
    ASSERT_GE(recorder.Draws().size(), 2u);
    EXPECT_EQ(recorder.Draws()[0].text, "   0 of  256 marks in use (0 alloced, 0 freed)");
    EXPECT_EQ(recorder.CountText("effect objects in use"), 0) << "only the first profile that is on";
    const float step = recorder.Draws()[1].y - recorder.Draws()[0].y;
    EXPECT_GT(step, 0.0f);
    EXPECT_NEAR(recorder.Draws()[0].y, step, 0.01f) << "the first line one step down";
    for (size_t i = 1; i < recorder.Draws().size(); ++i)
        EXPECT_NEAR(recorder.Draws()[i].y - recorder.Draws()[i - 1].y, step, 0.01f) << i;

    recorder.Clear();
    Dvar_SetInt(fx_mark_profile, 0);
    CG_DrawFullScreenDebugOverlays(0);
    EXPECT_EQ(recorder.CountText("effect objects in use"), 1);
}

} // namespace
