// The menus' placed text draws: a virtual point mapped through the placement, the scale handed on
// as it is or normalised for the font.
#include "ui/ui_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/cl_scrplace.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_text.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};

class UiDrawText : public RendererFrameTest {};

TEST_F(UiDrawText, ThePhysicalFormMapsThePointAndKeepsTheScale)
{
    ScreenPlacement placement = {};
    placement.virtualToRealScale[0] = 2.0f;
    placement.virtualToRealScale[1] = 3.0f;
    placement.hudScale = 1.0f;
    UI_DrawTextPhysicalPlaced(&placement, "abc", 8, nullptr, 10.0f, 20.0f, 0, 0, 0.5f, kWhite, 0);
    UI_DrawTextScaled(&placement, "abc", 8, nullptr, 0, 10.0f, 20.0f, 0, 0, 0.5f, kWhite);
    const std::vector<const GfxCmdHeader *> cmds = RendererTest_CommandsFrom(0);
    ASSERT_EQ(2u, cmds.size());
    const auto *placed = reinterpret_cast<const GfxCmdDrawText2D *>(cmds[0] + 1);
    const auto *scaled = reinterpret_cast<const GfxCmdDrawText2D *>(cmds[1] + 1);
    EXPECT_FLOAT_EQ(placed->x, scaled->x);
    EXPECT_FLOAT_EQ(placed->y, scaled->y);
    EXPECT_NE(0.0f, placed->x);
    EXPECT_FLOAT_EQ(0.5f, placed->xScale);
    EXPECT_FLOAT_EQ(0.5f, placed->yScale);
    EXPECT_FLOAT_EQ(R_NormalizedTextScale(nullptr, 0.5f), scaled->xScale);
}

} // namespace
