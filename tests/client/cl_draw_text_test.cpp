// The client's text and picture wrappers queue the renderer's 2-D commands, the virtual ones
// after placing their position and scale on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cl_draw.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};

class ClientTextWrappers : public RendererFrameTest {
protected:
    static std::vector<const GfxCmdHeader *> Commands() { return RendererTest_CommandsFrom(0); }
    static const GfxCmdDrawText2D *Text(const GfxCmdHeader *header)
    {
        return reinterpret_cast<const GfxCmdDrawText2D *>(header + 1);
    }
};

TEST_F(ClientTextWrappers, EachWrapperQueuesItsTextCommand)
{
    ScreenPlacement placement = {};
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
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cursor + 1)), "cur");
    EXPECT_NE(Text(cmds[2])->renderFlags & 0x100, 0);
    EXPECT_EQ(Text(cmds[3])->renderFlags & TEXT_RENDERFLAG_FX_REDACT, TEXT_RENDERFLAG_FX_REDACT);
    EXPECT_EQ(Text(cmds[3])->fxRedactDecayDuration, 6);
    EXPECT_EQ(cmds[4]->id, RC_STRETCH_PIC_ROTATE_XY);
    EXPECT_EQ(reinterpret_cast<const GfxCmdStretchPicRotateXY *>(cmds[4] + 1)->rotation, 45.0f);
}

} // namespace
