// The frame's list with the commands of several client views in it (split screen): each view's own
// commands, closed by their end marker, run in that view's pass; the frame's main pass runs the
// rest to the list's real end.
#include <memory>

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/rb_ui3d.h"
#include "platform/d3d11/d3d11.h"
#include "support/rb_frame_fixture.h"

namespace {

class ViewCmdsTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        m_world = std::make_unique<GfxWorld>();
        rgp.world = m_world.get();
        gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER_COMPOSITE] = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
        RendererTest_OpenFrame();
        for (GfxViewInfo &view : s_viewInfo)
            view = {};
        // The frame starts with no views, whatever an earlier test's frame left.
        frontEndDataOut->viewInfoCount = 0;
        rg.viewInfoCount = 0;
    }
    void TearDown() override
    {
        for (GfxViewInfo &view : s_viewInfo)
            view = {};
        frontEndDataOut->viewInfoCount = 0;
        rg.viewInfoCount = 0;
        RendererTest_CloseFrame();
        rgp.world = nullptr;
        RbFrameTest::TearDown();
    }
    // An off-screen section, as the emblem work queues its commands ahead of the views.
    void Offscreen(const Material *material)
    {
        ASSERT_TRUE(R_MarkOffscreenCommandStart());
        Pic(material);
        R_AddCmdEndOfList();
    }
    void Pic(const Material *material)
    {
        static const float kWhite[4] = {1, 1, 1, 1};
        R_AddCmdDrawStretchPic(0, 0, 1, 16, 16, 0, 0, 1, 1, kWhite, material);
    }
    // One client's view as the client draws it: its commands, and a view of the scene or none.
    void ClientView(const Material *material, bool madeView)
    {
        R_BeginViewCmds();
        Pic(material);
        if (madeView)
            R_AllocViewInfo();
        R_EndViewCmds();
    }
    // The back end runs the closed frame (its 3-D views are not drawn here).
    void RunFrame()
    {
        const int views = frontEndDataOut->viewInfoCount;
        R_EndFrame();
        m_data.commands = &s_frontEndCmds;
        m_data.viewInfo = s_viewInfo;
        m_data.viewInfoCount = views;
        R_CopyOffscreenCmdsToBackEnd(&m_data);
        RB_BeginBackEndFrame(&m_data);
        RB_CallExecuteRenderCommands();
        RB_EndFrame(m_data.issueFlags);
    }
    std::unique_ptr<GfxWorld> m_world;
};

TEST_F(ViewCmdsTest, TwoClientViewsAndTheScreenPassAllRunOnce)
{
    const Material *first = Unlit("view_first");
    const Material *second = Unlit("view_second");
    const Material *screen = Unlit("screen_pic");
    const Material *console = Unlit("console_pic");
    const Material *emblem = Unlit("emblem_pic");
    const struct {
        bool firstMadeView;
        bool secondMadeView;
        int viewLists; // views that got lists of their own
    } cases[] = {{true, true, 2}, {false, true, 1}, {true, false, 1}, {false, false, 0}};
    for (const auto &c : cases) {
        frontEndDataOut->viewInfoCount = 0;
        rg.viewInfoCount = 0;
        Offscreen(emblem);
        ClientView(first, c.firstMadeView);
        ClientView(second, c.secondMadeView);
        Pic(screen);
        Pic(console);
        int lists = 0;
        for (const GfxViewInfo &view : s_viewInfo)
            lists += view.renderCmds != nullptr;
        EXPECT_EQ(lists, c.viewLists) << c.firstMadeView << c.secondMadeView;
        const int draws = Draws();
        RunFrame();
        // Each picture is drawn once: a view's own commands are not run again by the main pass,
        // and no section's end marker stops the passes after it.
        EXPECT_EQ(Draws() - draws, 5) << c.firstMadeView << c.secondMadeView;
        for (GfxViewInfo &view : s_viewInfo)
            view = {};
        R_BeginFrame();
    }
}

TEST_F(ViewCmdsTest, TheFramesPiecesFollowTheViewsLists)
{
    const Material *pic = Unlit("piece_pic");
    Offscreen(pic);
    Pic(pic); // before any view
    ClientView(pic, true);
    ClientView(pic, true);
    Pic(pic);
    m_data.commands = &s_frontEndCmds;
    m_data.viewInfo = s_viewInfo;
    m_data.viewInfoCount = frontEndDataOut->viewInfoCount;
    R_CopyOffscreenCmdsToBackEnd(&m_data);
    RbCmdPiece pieces[RB_CMD_PIECE_MAX];
    const int count = RB_FrameCmdPieces(&m_data, pieces);
    ASSERT_EQ(count, 5);
    const int expectedViews[] = {RB_CMD_PIECE_OFFSCREEN, RB_CMD_PIECE_MAIN, 0, 1, RB_CMD_PIECE_MAIN};
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(pieces[i].view, expectedViews[i]) << i;
    for (int i = 0; i + 1 < count; ++i)
        EXPECT_EQ(static_cast<const uint8_t *>(pieces[i].cmds) + pieces[i].byteCount, pieces[i + 1].cmds)
            << "the pieces follow each other, " << i;
    EXPECT_EQ(s_viewInfo[1].renderCmds, pieces[3].cmds);
    // A view list that points into another view's, or outside the list, is no piece.
    s_viewInfo[1].renderCmds = static_cast<const uint8_t *>(pieces[2].cmds) + 4;
    EXPECT_EQ(RB_FrameCmdPieces(&m_data, pieces), 4);
    const uint8_t outside[8] = {};
    s_viewInfo[1].renderCmds = outside;
    EXPECT_EQ(RB_FrameCmdPieces(&m_data, pieces), 4);
}

} // namespace
