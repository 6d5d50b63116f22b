// The menus' placed draws: a virtual point mapped through the placement, a text's scale handed on
// as it is or normalised for the font, a framed picture's border mapped per axis.
#include "ui/ui_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/cl_scrplace.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"

namespace {

// Calls the UI's placed draw functions and reads back the render commands they queue, without
// looking at any pixels. Each test builds a ScreenPlacement by hand with a different scale for
// each thing it must tell apart, draws, and then casts the bytes behind the command header to the
// expected command type. Commands pile up within a test, so the tests with several cases count
// them before each draw.
const float kWhite[4] = {1, 1, 1, 1};

// Adds nothing to the renderer's frame fixture and only gives these tests a suite name of their
// own.
class UiDrawText : public RendererFrameTest {};

TEST_F(UiDrawText, ThePhysicalFormMapsThePointAndKeepsTheScale)
{
    ScreenPlacement placement = {};
    // Different scales for x and y, so that swapped axes would show.
    placement.virtualToRealScale[0] = 2.0f;
    placement.virtualToRealScale[1] = 3.0f;
    placement.hudScale = 1.0f;
    // Both calls draw the same point at the same scale, so the two commands may differ only in how
    // the scale is handed on.
    UI_DrawTextPhysicalPlaced(&placement, "abc", 8, nullptr, 10.0f, 20.0f, 0, 0, 0.5f, kWhite, 0);
    UI_DrawTextScaled(&placement, "abc", 8, nullptr, 0, 10.0f, 20.0f, 0, 0, 0.5f, kWhite);
    const std::vector<const GfxCmdHeader *> cmds = RendererTest_CommandsFrom(0);
    ASSERT_EQ(2u, cmds.size());
    // A command's data follows directly after its header, hence the + 1.
    const auto *placed = reinterpret_cast<const GfxCmdDrawText2D *>(cmds[0] + 1);
    const auto *scaled = reinterpret_cast<const GfxCmdDrawText2D *>(cmds[1] + 1);
    EXPECT_FLOAT_EQ(placed->x, scaled->x);
    EXPECT_FLOAT_EQ(placed->y, scaled->y);
    // Guards against both forms agreeing only because neither placed the text.
    EXPECT_NE(0.0f, placed->x);
    // This form passes 0.5 through untouched, while the other one below turns it into a scale for
    // the font.
    EXPECT_FLOAT_EQ(0.5f, placed->xScale);
    EXPECT_FLOAT_EQ(0.5f, placed->yScale);
    EXPECT_FLOAT_EQ(R_NormalizedTextScale(nullptr, 0.5f), scaled->xScale);
}

// The rounded text lands on whole pixels; only with the special flag does it carry the glow colour.
TEST_F(UiDrawText, TheRoundedTextGlowsOnlyWithTheSpecialFlag)
{
    ScreenPlacement placement = {};
    // At 1.5 the point (10.5, 20.5) scales to (15.75, 30.75), so it lands between pixels unless it
    // is rounded.
    placement.virtualToRealScale[0] = 1.5f;
    placement.virtualToRealScale[1] = 1.5f;
    placement.hudScale = 1.0f;
    const float glow[4] = {1, 0, 0, 1};
    struct Case {
        const float *glow;
        bool special;
        bool glows;
    };
    // The glow needs both the colour and the flag. Either of them alone draws plain text.
    const Case cases[] = {{glow, true, true}, {glow, false, false}, {nullptr, true, false}};
    for (const Case &c : cases) {
        // Earlier cases have left their commands in the list, so one more than this count proves
        // that the call queued exactly one.
        const int start = static_cast<int>(RendererTest_CommandsFrom(0).size());
        UI_DrawTextRounded(&placement, "abc", 8, nullptr, 10.5f, 20.5f, 0, 0, 0.5f, kWhite, 0, c.glow, c.special);
        const std::vector<const GfxCmdHeader *> cmds = RendererTest_CommandsFrom(0);
        ASSERT_EQ(static_cast<size_t>(start + 1), cmds.size());
        const auto *text = reinterpret_cast<const GfxCmdDrawText2D *>(cmds.back() + 1);
        EXPECT_EQ(c.glows, (text->renderFlags & TEXT_RENDERFLAG_GLOW) != 0) << c.special;
        // Going to int and back changes any number with a fraction, so equality holds only for
        // whole pixels.
        EXPECT_FLOAT_EQ(text->x, static_cast<float>(static_cast<int>(text->x))) << "whole pixels";
        EXPECT_FLOAT_EQ(text->y, static_cast<float>(static_cast<int>(text->y)));
        EXPECT_FLOAT_EQ(R_NormalizedTextScale(nullptr, 0.5f), text->xScale);
    }
}

// The border is scaled as each axis is: by the real scale, the full-screen scale or not at all.
TEST_F(UiDrawText, TheScaledBorderPicMapsItsBorderPerAxis)
{
    ScreenPlacement placement = {};
    // Four different scales, so the size of the border tells which one was used.
    placement.virtualToRealScale[0] = 2.0f;
    placement.virtualToRealScale[1] = 3.0f;
    placement.virtualToFullScale[0] = 4.0f;
    placement.virtualToFullScale[1] = 5.0f;
    placement.hudScale = 1.0f;
    Material framedMaterial{};
    framedMaterial.info.name = "frame";
    struct Case {
        int horzAlign, vertAlign;
        float sizeX, sizeY;
    };
    // The border is 8 wide. Aligned left it becomes 8 * 2 = 16 by 8 * 3 = 24. In the second row x
    // uses the full-screen scale, 8 * 4 = 32, and y stays at 8.
    const Case cases[] = {
        {SCRPLACE_ALIGN_LEFT, SCRPLACE_ALIGN_LEFT, 16.0f, 24.0f},
        {SCRPLACE_ALIGN_FULLSCREEN, SCRPLACE_ALIGN_NOSCALE, 32.0f, 8.0f},
    };
    for (const Case &c : cases) {
        const int start = static_cast<int>(RendererTest_CommandsFrom(0).size());
        UI_DrawScaledBorderPic(&placement, 10.0f, 20.0f, 100.0f, 50.0f, c.horzAlign, c.vertAlign, 8.0f, 0.25f, 9,
                               kWhite, &framedMaterial);
        const std::vector<const GfxCmdHeader *> cmds = RendererTest_CommandsFrom(0);
        ASSERT_EQ(static_cast<size_t>(start + 1), cmds.size());
        // The type is checked before the cast below, which would misread any other command.
        ASSERT_EQ(RC_DRAW_FRAMED, cmds.back()->id);
        const auto *framed = reinterpret_cast<const GfxCmdDrawFramed *>(cmds.back() + 1);
        // The expected rectangle comes from the placement code itself, so this checks only that
        // the draw goes through it. The border sizes are worked out by hand.
        float x = 10.0f, y = 20.0f, w = 100.0f, h = 50.0f;
        ScrPlace_ApplyRect(&placement, &x, &y, &w, &h, c.horzAlign, c.vertAlign);
        EXPECT_FLOAT_EQ(x, framed->x) << c.horzAlign;
        EXPECT_FLOAT_EQ(y, framed->y);
        EXPECT_FLOAT_EQ(w, framed->width);
        EXPECT_FLOAT_EQ(h, framed->height);
        EXPECT_FLOAT_EQ(c.sizeX, framed->borderX) << c.horzAlign;
        EXPECT_FLOAT_EQ(c.sizeY, framed->borderY) << c.vertAlign;
        // The border's share of the texture is no screen length, so it is passed on unscaled.
        EXPECT_FLOAT_EQ(0.25f, framed->borderST);
        EXPECT_EQ(9u, framed->flags);
        EXPECT_EQ(&framedMaterial, framed->material);
    }
}

} // namespace
