// The client's text and picture wrappers queue the renderer's 2-D commands, the virtual ones
// after placing their position and scale on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cl_draw.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"

namespace {

// Calls the CL_Draw wrappers with easily told-apart arguments and reads back the commands they
// left in the frame's list. Each command is a header with its data directly behind it, and a text
// command has its characters behind that. Commands pile up for the length of a test, so the second
// batch of pictures starts at index 4 and the list must be fetched again after more drawing.
const float kWhite[4] = {1, 1, 1, 1};

class ClientTextWrappers : public RendererFrameTest {
protected:
    static std::vector<const GfxCmdHeader *> Commands() { return RendererTest_CommandsFrom(0); }
    static const GfxCmdDrawText2D *Text(const GfxCmdHeader *header)
    {
        // The cast checks nothing: the caller must know that the header belongs to a text command.
        return reinterpret_cast<const GfxCmdDrawText2D *>(header + 1);
    }
};

TEST_F(ClientTextWrappers, EachWrapperQueuesItsTextCommand)
{
    ScreenPlacement placement = {};
    // A scale of 2 makes a wrapper that applies the placement differ from one that takes physical
    // coordinates.
    placement.virtualToRealScale[0] = placement.virtualToRealScale[1] = 2.0f;
    placement.hudScale = 1.0f;
    const float glow[4] = {1, 1, 1, 1};
    CL_DrawTextPhysical1("pad", 5, nullptr, 1, 2, 1, 1, kWhite, 0, 3.0f);
    CL_DrawText3(&placement, "cur", 5, nullptr, 10, 20, 0, 0, 1, 1, kWhite, 0, 1, '|');
    CL_DrawTextPhysical4("glo", 5, nullptr, 1, 2, 1, 1, kWhite, 0, glow, false);
    CL_DrawText7(&placement, "red", 5, nullptr, 1, 2, 0, 0, 1, 1, kWhite, 0, glow, nullptr, nullptr, 5, 1, 2, 3, 4,
                 6);
    CL_DrawRotatedPicPhysical(1, 2, 3, 4, 45.0f, 0, 0, 1, 1, kWhite, nullptr);
    const auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 5u);
    EXPECT_EQ(Text(cmds[0])->renderFlags, TEXT_RENDERFLAG_LETTER_SPACING);
    EXPECT_EQ(Text(cmds[0])->textPadding, 3.0f);
    const GfxCmdDrawText2D *cursor = Text(cmds[1]);
    EXPECT_EQ(cursor->renderFlags, TEXT_RENDERFLAG_SHOW_CURSOR);
    EXPECT_EQ(cursor->cursorPos, 1);
    EXPECT_EQ(cursor->xScale, 2.0f) << "the virtual scale on the screen";
    // The characters start right after the command's fixed part, hence cursor + 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cursor + 1)), "cur");
    EXPECT_NE(Text(cmds[2])->renderFlags & 0x100, 0);
    EXPECT_EQ(Text(cmds[3])->renderFlags & TEXT_RENDERFLAG_FX_REDACT, TEXT_RENDERFLAG_FX_REDACT);
    // The value 6 occurs once in the call, as its last argument, so no other argument can have
    // ended up here.
    EXPECT_EQ(Text(cmds[3])->fxRedactDecayDuration, 6);
    EXPECT_EQ(cmds[4]->id, RC_STRETCH_PIC_ROTATE_XY);
    EXPECT_EQ(reinterpret_cast<const GfxCmdStretchPicRotateXY *>(cmds[4] + 1)->rotation, 45.0f);
}

// The picture forms: each queues one stretched picture unless its colour is clear; the vertex w
// reaches the command only through the forms that take it, and two players on one screen squash
// the dual-play forms (half height, or twice the width) but not the full-height alignment.
TEST_F(ClientTextWrappers, PicturesQueueTheirCommandsAndTwoPlayersSquashTheDualPlayForms)
{
    // Red, green and blue are full, so the zero alpha alone must stop the picture.
    const float clear[4] = {1, 1, 1, 0};
    ScreenPlacement placement = {};
    placement.virtualToRealScale[0] = placement.virtualToRealScale[1] = 2.0f;
    placement.virtualToFullScale[0] = placement.virtualToFullScale[1] = 2.0f;
    placement.hudScale = 1.0f;
    const auto pic = [](const GfxCmdHeader *header) {
        return reinterpret_cast<const GfxCmdStretchPic *>(header + 1);
    };

    CL_DrawStretchPicPhysical(1, 2, 3, 4, 0, 0, 1, 1, clear, nullptr);
    CL_DrawStretchPicWithW(&placement, 1, 2, 0.5f, 3, 4, 0, 0, 0, 0, 1, 1, clear, nullptr);
    CL_DrawStretchPicRotatedST(&placement, 1, 2, 3, 4, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 90, clear, nullptr);
    EXPECT_TRUE(Commands().empty()) << "a clear colour queues nothing";

    // A null colour is a different case from a clear one: the picture is queued, in opaque white.
    CL_DrawStretchPicPhysical(1, 2, 3, 4, 0, 0, 1, 1, nullptr, nullptr);
    CL_DrawStretchPicPhysicalNoAlphaTest(1, 2, 0.25f, 3, 4, 0, 0, 1, 1, kWhite, nullptr);
    CL_DrawStretchPicWithW(&placement, 1, 2, 0.5f, 3, 4, 0, 0, 0, 0, 1, 1, kWhite, nullptr);
    CL_DrawStretchPicRotatedST(&placement, 1, 2, 3, 4, 0, 0, 0.5f, 0.25f, 0.5f, 1, 1, 90, kWhite, nullptr);
    auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(pic(cmds[0])->w, 1.0f);
    EXPECT_EQ(pic(cmds[0])->color, 0xFFFFFFFFu) << "no colour is white";
    EXPECT_EQ(pic(cmds[1])->w, 0.25f);
    EXPECT_EQ(pic(cmds[2])->w, 0.5f);
    // The virtual width 3 times the scale 2.
    EXPECT_EQ(pic(cmds[2])->width, 6.0f) << "placed on the screen";
    EXPECT_EQ(cmds[3]->id, RC_STRETCH_PIC_ROTATE_ST);
    // The value 0.25 is passed between two of 0.5, so a mix-up with its neighbours would show.
    EXPECT_EQ(reinterpret_cast<const GfxCmdStretchPicRotateST *>(cmds[3] + 1)->centerT, 0.25f);

    const bool dualPlay = Dvar_GetBool(r_dualPlayActive);
    Dvar_SetBool(r_dualPlayActive, true);
    CL_DrawStretchPicPhysicalHalfHeight(10, 20, 8, 40, 0, 0, 1, 1, kWhite, nullptr);
    CL_DrawStretchPicPhysicalDoubleWidth(10, 20, 8, 40, 0, 0, 1, 1, kWhite, nullptr);
    CL_DrawStretchPicDualPlay(&placement, 5, 10, 4, 20, 0, 0, 0, 0, 1, 1, kWhite, nullptr);
    CL_DrawStretchPicDualPlay(&placement, 5, 10, 4, 20, 0, SCRPLACE_ALIGN_FULLSCREEN, 0, 0, 1, 1, kWhite, nullptr);
    // Turned off for one more draw with the same arguments, to give the full-height case an
    // unsquashed picture to compare with.
    Dvar_SetBool(r_dualPlayActive, false);
    CL_DrawStretchPicDualPlay(&placement, 5, 10, 4, 20, 0, SCRPLACE_ALIGN_FULLSCREEN, 0, 0, 1, 1, kWhite, nullptr);
    Dvar_SetBool(r_dualPlayActive, dualPlay);
    cmds = Commands();
    // The four pictures from before plus five new ones, which start at index 4.
    ASSERT_EQ(cmds.size(), 9u);
    struct Expected {
        float x, y, width, height;
    };
    // Squashing keeps the centre. Half height turns y 20, height 40 into y 30, height 20; double
    // width turns x 10, width 8 into x 6, width 16. The dual-play form first scales (5, 10, 4, 20)
    // by 2 to (10, 20, 8, 40) and then halves the height, which gives the first rectangle again.
    const Expected expected[] = {{10, 30, 8, 20}, {6, 20, 16, 40}, {10, 30, 8, 20}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pic(cmds[4 + i])->x, expected[i].x);
        EXPECT_EQ(pic(cmds[4 + i])->y, expected[i].y);
        EXPECT_EQ(pic(cmds[4 + i])->width, expected[i].width);
        EXPECT_EQ(pic(cmds[4 + i])->height, expected[i].height);
    }
    EXPECT_EQ(pic(cmds[7])->y, pic(cmds[8])->y) << "a full-height alignment is not squashed";
    // The virtual height 20 times 2, not halved although two-player mode was on for this draw.
    EXPECT_EQ(pic(cmds[7])->height, 40.0f);
}

} // namespace
