// The frame around the command list: the end query taken every frame, the present and its sync,
// the gamma ramp, and one whole frame of pictures, text, lines, UI quads and a UI window's command.
#include <cmath>

#include "client/cl_challenges.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_draw2d.h"
#include "gfx_d3d/rb_fonticon.h"
#include "gfx_d3d/rb_text.h"
#include "gfx_d3d/rb_timers.h"
#include "gfx_d3d/r_init.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_stats.h"
#include "client/client.h"
#include "qcommon/com_localclients.h"
#include "ui/ui_main.h"
#include "ui/ui_active.h"
#include "ui/ui_menus.h"
#include "win32/win_input.h"
#include "platform/d3d11/d3d11.h"
#include "support/rb_frame_fixture.h"

namespace {

// Fixture for the tests below. They change process-wide dvars, the gamma state and the icon asset
// list, so TearDown puts these back before the base fixture takes the renderer down.
class FrameTest : public RbFrameTest {
protected:
    void TearDown() override
    {
        // Vsync on and no loading screen are the values the next test starts from, whatever a case
        // table left behind.
        Dvar_SetBool(r_vsync, true);
        Dvar_SetBool(r_loadingScreen, false);
        R_ClearGammaRampDirty();
        // The icon assets listed by the whole-frame tests are locals of the test body and are gone
        // by now, so the list must not keep pointers to them.
        R_ClearFontIconAssets();
        RbFrameTest::TearDown();
    }
};

// Drives one empty command list through different issue flags. Bit 1 begins the frame and ends its
// query; bit 2 executes the list and presents. Only the value 3 does both.
TEST_F(FrameTest, EndQueryPresentAndSync)
{
    UseSwapChain();
    RB_CreateEndFrameQueries();
    RbCommandList empty;
    const void *cmds = empty.End();

    // A frame that only begins is neither executed nor presented, but ends its query.
    m_data.issueFlags = 1;
    Run(cmds);
    EXPECT_EQ(1, Count("End"));
    EXPECT_EQ(backEnd.endFrameQueries[0], backEnd.endFrameQuery);
    EXPECT_EQ(0, m_swapChain->presentCount);

    struct Case {
        bool vsync, loadingScreen;
        uint32_t interval;
    };
    // Either vsync or the loading screen is enough for a sync interval of 1; only with both off
    // does the present go out with interval 0.
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}};
    m_data.issueFlags = 3;
    for (const Case &c : cases) {
        Dvar_SetBool(r_vsync, c.vsync);
        Dvar_SetBool(r_loadingScreen, c.loadingScreen);
        const int presents = m_swapChain->presentCount;
        Run(cmds);
        EXPECT_EQ(presents + 1, m_swapChain->presentCount);
        EXPECT_EQ(c.interval, m_swapChain->lastSyncInterval) << c.vsync << c.loadingScreen;
    }
    // One begin-only run and three full ones make four ended queries. The first run took slot 0 of
    // the ring, so the fourth leaves slot 3 current.
    EXPECT_EQ(4, Count("End"));
    EXPECT_EQ(backEnd.endFrameQueries[3], backEnd.endFrameQuery) << "the ring's next query each frame";
}

// The present keeps the system cursor as the input layer asked for it, or shown while the menus
// show theirs.
TEST_F(FrameTest, ThePresentShowsTheSystemCursorOnlyWhenAskedOrForTheMenus)
{
    // Win32 gives out the display count only as the result of changing it. Raising it and lowering
    // it again returns the count unchanged: from 0 it goes to 1, then back to 0, and 0 is
    // returned.
    const auto displayCount = [] {
        ShowCursor(true);
        return ShowCursor(false);
    };
    const bool savedRequest = g_wmv.cursorShown;
    LocalClientState *client = CL_GetLocalClientState(0);
    const uint32_t savedCatchers = client->keyCatchers;
    UiContext *dc = UI_GetContext(0);
    const int savedActive = dc->cursorActive;
    const int savedDevice = clientGameStates[0].lastInputDevice;
    // Two extra shows put the count above its resting value, so one hide is not enough. From 0,
    // for example, it stands at 2 and the present has to take it down three steps to reach -1.
    ShowCursor(true);
    ShowCursor(true);

    g_wmv.cursorShown = false;
    RB_Present();
    EXPECT_EQ(-1, displayCount()) << "hidden from a shown count";
    g_wmv.cursorShown = true;
    RB_Present();
    EXPECT_EQ(0, displayCount()) << "the input layer asked for it";
    // The input layer's request is withdrawn first, so that only the menus can be the reason for
    // the cursor in this last case.
    g_wmv.cursorShown = false;
    dc->cursorActive = 1;
    client->keyCatchers |= UI_KEYCATCH_UI;
    clientGameStates[0].lastInputDevice = INPUT_DEVICE_MOUSE;
    // The menu cursor's visibility is worked out from the fields set above, so it has to be
    // updated before the present. The assert makes sure the case really is set up.
    UI_UpdateCursorVisibility(0);
    ASSERT_TRUE(UI_IsMenuCursorVisible());
    RB_Present();
    EXPECT_EQ(0, displayCount()) << "the menus show their cursor";

    // The fields go back first and the visibility is updated from them after that. Last, the
    // system's display count is stepped to match the saved request, since the presents above moved
    // it.
    client->keyCatchers = savedCatchers;
    dc->cursorActive = savedActive;
    clientGameStates[0].lastInputDevice = savedDevice;
    UI_UpdateCursorVisibility(0);
    g_wmv.cursorShown = savedRequest;
    IN_StepCursorDisplayCount(savedRequest);
}

// Runs the same list twice after dropping the buffers. The first run has to create and bind them,
// and the second must find them bound.
TEST_F(FrameTest, TheFirstFrameOfADeviceMakesTheConstantBuffersAndBindsThemOnce)
{
    R_ReleaseConstantBuffers();
    // Without a device in the primitive state the next frame counts as the first one and sets the
    // state up again.
    gfxCmdBufState.prim.device = nullptr;
    RbCommandList empty;
    const void *cmds = empty.End();
    Run(cmds);
    Run(cmds);
    EXPECT_NE(nullptr, gfxConstantBuffers[3]);
    EXPECT_EQ(dx.context, gfxCmdBufState.prim.device) << "the immediate context's state drives it";
    // Still one call after two frames: the second run bound nothing again.
    EXPECT_EQ(1, Count("VSSetConstantBuffers"));
    EXPECT_EQ(1, Count("PSSetConstantBuffers"));
}

// A begun frame handles at most one modified filter dvar, the first in the order below, and leaves
// the rest flagged for later frames. Two pending changes therefore need two begun frames.
TEST_F(FrameTest, ABegunFrameTakesOneTextureFilterChangeInItsOrder)
{
    const dvar_t *const order[] = {r_texFilterAnisoMax, r_texFilterDisable, r_texFilterAnisoMin, r_texFilterMipMode,
                                   r_texFilterMipBias};
    // Flags left from registration or earlier tests would be taken before the two changes made
    // here, so all five are cleared.
    for (const dvar_t *dvar : order)
        Dvar_ClearModified(dvar);
    // The bias is set before the minimum anisotropy, the reverse of the checking order. That way
    // the test tells the fixed order from the order of the changes.
    Dvar_SetFloat(r_texFilterMipBias, 1.0f);
    Dvar_SetInt(r_texFilterAnisoMin, 2);
    RbCommandList empty;
    const void *cmds = empty.End();
    m_data.issueFlags = 2;
    Run(cmds);
    EXPECT_TRUE(Dvar_GetModified(r_texFilterAnisoMin)) << "a frame that does not begin checks nothing";
    m_data.issueFlags = 3;
    Run(cmds);
    EXPECT_FALSE(Dvar_GetModified(r_texFilterAnisoMin)) << "the earlier one in the order goes first";
    EXPECT_TRUE(Dvar_GetModified(r_texFilterMipBias)) << "and it stops the check";
    // With the anisotropy flag gone, this second begun frame gets as far as the mip bias.
    Run(cmds);
    EXPECT_FALSE(Dvar_GetModified(r_texFilterMipBias));
    // Putting the values back flags them as modified again, hence the second round of clearing.
    Dvar_SetFloat(r_texFilterMipBias, 0.0f);
    Dvar_SetInt(r_texFilterAnisoMin, 1);
    for (const dvar_t *dvar : order)
        Dvar_ClearModified(dvar);
}

TEST_F(FrameTest, TheCommandListIsTimedAsTwoDAndTheTimerFrameEndsWithThePresent)
{
    UseSwapChain();
    R_GPU_InitTimers(dx.device);
    R_GPU_SetDisplayStyle(13); // measures, draws nothing
    RB_ResetGpuTimers();
    RbCommandList empty;
    const void *cmds = empty.End();
    EngineAssertCapture asserts;
    // A frame that is not executed opens no timer and ends no timer frame.
    const uint32_t flags[] = {3, 1, 3, 2};
    // The flags 3, 3 and 2 execute the list and the flag 1 does not, which gives the three "2D"
    // timings expected below.
    for (uint32_t f : flags) {
        m_data.issueFlags = f;
        Run(cmds);
    }
    EXPECT_EQ(3, RB_GpuTimerCount("2D"));
    EXPECT_EQ(0, asserts.Count()) << "each frame found its timer frame current and nothing open";
    // A bracket named for no timer begins none and does not close the one it lies in.
    R_GPU_BeginTimer(GPU_TIMER_MAINPASS_TOTAL);
    RB_BeginGpuTimer("no such stage");
    // If this end closed the main pass timer, the R_GPU_EndTimer after it would have nothing left
    // to end.
    RB_EndGpuTimer();
    R_GPU_EndTimer();
    R_GPU_EndFrame();
    EXPECT_EQ(0, asserts.Count());
    R_GPU_ShutdownTimers();
}

// The loop itself fills the sonar slot, unless zombies rendering is on. The slot is emptied before
// both runs, so a picture found there was put there by that run.
TEST_F(FrameTest, MultiplayerListsSampleTheSonarPicture)
{
    RbCommandList empty;
    const void *cmds = empty.End();
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_SONAR_COLOR] = nullptr;
    RB_ExecuteRenderCommandsLoop(cmds, nullptr, RB_CMD_LIST_UNBOUNDED);
    EXPECT_EQ(R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR),
              gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_SONAR_COLOR]);
    R_SetZombiesRendering(true);
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_SONAR_COLOR] = nullptr;
    RB_ExecuteRenderCommandsLoop(cmds, nullptr, RB_CMD_LIST_UNBOUNDED);
    R_SetZombiesRendering(false);
    EXPECT_EQ(nullptr, gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_SONAR_COLOR]);
}

// The two materials are registered in reverse name order, so only a real sort gives the expected
// result.
TEST_F(FrameTest, SortingAllMaterialsWithoutFastFilesSortsTheRegisteredList)
{
    Material *b = Unlit("sort_b");
    Material *a = Unlit("sort_a");
    // The registered list is shared by the renderer. Its first two entries and its count are
    // borrowed here and put back at the end; a count of 2 keeps the sort to these two.
    Material *const saved[2] = {rgp.sortedMaterials[0], rgp.sortedMaterials[1]};
    const int savedCount = rgp.materialCount;
    rgp.sortedMaterials[0] = b;
    rgp.sortedMaterials[1] = a;
    rgp.materialCount = 2;
    ASSERT_FALSE(IsFastFileLoad());
    R_SortAllMaterials();
    EXPECT_EQ(a, rgp.sortedMaterials[0]);
    EXPECT_EQ(b, rgp.sortedMaterials[1]);
    // The sorted index is read from the 12 bits of the draw surface key that start at bit 32.
    // "sort_b" comes second, so it holds 1.
    EXPECT_EQ(1u, (b->info.drawSurf >> 32) & 0xFFF) << "each takes its sorted index";
    rgp.sortedMaterials[0] = saved[0];
    rgp.sortedMaterials[1] = saved[1];
    rgp.materialCount = savedCount;
}

// Checks the ramp's values first, then when a brightness change reaches the output.
TEST_F(FrameTest, GammaRamp)
{
    float bright[64], capped[64], plain[64];
    RB_BuildGammaRamp(2.0f, 64, bright);
    RB_BuildGammaRamp(1.5f, 64, capped);
    RB_BuildGammaRamp(1.0f, 64, plain);
    EXPECT_EQ(0, std::memcmp(bright, capped, sizeof(bright))) << "brightness is held to 1.5";
    EXPECT_EQ(0.0f, plain[0]);
    // Entry 32 of 64 is x = 0.5. At brightness 1 it is squared to 0.25 and then sRGB-encoded,
    // giving about 0.537. The power formula alone would give -0.055 at entry 0, where the ramp
    // must be 0.
    const float x = 32.0f / 64.0f;
    EXPECT_NEAR(1.055f * std::pow(x * x, 1.0f / 2.4f) - 0.055f, plain[32], 1e-6f);

    // A display without hardware gamma keeps its ramp.
    UseSwapChain();
    // A reference into the live video configuration, so assigning to it switches hardware gamma
    // for the frames that follow. The saved value goes back at the end.
    uint32_t &hardwareGamma = vidConfig.words[GFX_VIDCONFIG_WORDS - 1];
    const uint32_t savedHardwareGamma = hardwareGamma;
    hardwareGamma = 0;
    R_SetBrightness(1.1f);
    RbCommandList empty;
    Run(empty.End());
    EXPECT_EQ(0, m_swapChain->output->gammaSets);

    // On one with it a pending change is applied at the frame's end, once.
    hardwareGamma = 1;
    R_SetBrightness(1.25f);
    Run(empty.End());
    EXPECT_EQ(1, m_swapChain->output->gammaSets);
    float expected[DXGI_GAMMA_CONTROL_POINTS_MAX];
    RB_BuildGammaRamp(1.25f, DXGI_GAMMA_CONTROL_POINTS_MAX, expected);
    EXPECT_EQ(expected[700], m_swapChain->output->gamma.GammaCurve[700].Green);
    // No brightness change is pending any more, so the count of gamma sets must stay at 1.
    Run(empty.End());
    EXPECT_EQ(1, m_swapChain->output->gammaSets);

    // An output without gamma control keeps its ramp.
    m_swapChain->output->controlPoints = 0;
    R_SetBrightness(1.0f);
    Run(empty.End());
    EXPECT_EQ(1, m_swapChain->output->gammaSets);
    hardwareGamma = savedHardwareGamma;
}

// Writes the command list by hand and checks how its contents are batched. A quad takes 6 indices,
// and neighbouring quads of one material share a draw.
TEST_F(FrameTest, AWholeFrame)
{
    UseSwapChain();
    RB_CreateEndFrameQueries();
    Material *white = Unlit("white");
    Material *hud = Unlit("hud_icon");
    Material *button = Unlit("button_x");
    Material *quads = Unlit("menu_quads");
    // The glyphs cover the codes 32 to 127 without a gap, which includes all the letters of the
    // text below.
    Glyph glyphs[96] = {};
    for (int i = 0; i < 96; ++i) {
        glyphs[i].letter = static_cast<uint16_t>(32 + i);
        glyphs[i].dx = glyphs[i].pixelWidth = 6;
        glyphs[i].pixelHeight = 10;
    }
    Font font = {"fonts/frame", 12, 0, 96, 0, Unlit("fonts/frame"), nullptr, glyphs, nullptr};
    FontIconEntry entry = {"button_x", static_cast<int32_t>(Com_HashStringNoCase("button_x", 0)), button, 16, 1, 1};
    FontIcon icons = {"icons", 1, 0, &entry, nullptr};
    R_AddFontIconAsset(&icons);

    RbCommandList list;
    const GfxCmdProjectionSet twoD = {0};
    const GfxCmdStretchPic pic = {white, 0, 0, 1, 8, 8, 0, 0, 1, 1, 0xFFFFFFFFu};
    list.Add(RC_PROJECTION_SET, twoD).Add(RC_STRETCH_PIC, pic).Add(RC_STRETCH_PIC, pic); // white: 2 quads
    GfxCmdDrawText2D text = {};
    text.font = &font;
    text.xScale = text.yScale = 1;
    text.color = 0xFFFFFFFFu;
    text.maxChars = 100;
    RbPayload line;
    line.Put(text).Text("^1ab^Bbutton_x^cd^H\x20\x20\x08hud_icon"); // font, button, font, hud
    list.Bytes(RC_DRAW_TEXT_2D, line.Data(), line.Size());
    RbPayload lines;
    lines.Put(GfxCmdDrawLines{2, 3, 2});
    // Four end points make two lines, and each line is drawn as one quad.
    const GfxPointVertex ends[4] = {{{0, 0, 0}, 1}, {{10, 0, 0}, 1}, {{0, 5, 0}, 1}, {{10, 5, 0}, 1}};
    lines.Put(ends);
    list.Bytes(RC_DRAW_LINES, lines.Data(), lines.Size()); // white: 2 quads
    RbPayload ui;
    // One quad per command. The same payload is added twice, and with one material the two
    // commands merge into a single draw of 12 indices.
    ui.Put(GfxCmdDrawUIQuads{quads, 1, 0, 0});
    const float corners[4][3] = {};
    const float st[4][2] = {};
    ui.Put(corners).Put(st).Put(0xFFFFFFFFu);
    list.Bytes(RC_DRAW_UI_QUADS, ui.Data(), ui.Size()).Bytes(RC_DRAW_UI_QUADS, ui.Data(), ui.Size());
    list.Add(RC_STRETCH_PIC, pic, 0x83); // UI window 3's: not the main pass's
    const GfxPrimStats savedStats = g_primStatsShared;
    // Starting from zeroed statistics, the sums below hold this frame's batches only. The shared
    // counters are put back once they are read.
    g_primStatsShared = GfxPrimStats{};
    Run(list.End());
    const uint32_t twoDBatches = R_SumPrimStats(0, GFX_PRIM_STATS_STAGE_2D, GFX_PRIM_STATS_STAGE_2D, 0, 9);
    const uint32_t otherBatches = R_SumPrimStats(0, 0, GFX_PRIM_STATS_STAGE_2D - 1, 0, 9);
    g_primStatsShared = savedStats;
    EXPECT_EQ(7u, twoDBatches) << "the list's draws are counted in the 2-D stage";
    EXPECT_EQ(0u, otherBatches);

    // The text splits wherever the material changes: "ab" is 12 indices, the button 6, "cd" 12 and
    // the HUD icon 6. With the pictures, lines and UI quads that makes the seven batches counted
    // above; the window's picture adds none.
    EXPECT_EQ((std::vector<int>{12, 12, 6, 12, 6, 12, 12}), DrawSizes())
        << "pictures, letters, button, letters, HUD icon, lines, the merged UI quads";
    EXPECT_EQ(1, Count("End"));
    EXPECT_EQ(1, m_swapChain->presentCount);
    // Nothing may stay in the tessellation buffer once the frame has ended.
    EXPECT_EQ(0, tess.indexCount);
    (void)hud;
}

// The same kinds of content as the front end's writers put them in the frame's list.
TEST_F(FrameTest, AWholeFrameWrittenByTheFrontEnd)
{
    UseSwapChain();
    RB_CreateEndFrameQueries();
    Material *white = Unlit("white");
    Material *hud = Unlit("hud_icon");
    Material *button = Unlit("button_x");
    Glyph glyphs[96] = {};
    for (int i = 0; i < 96; ++i) {
        glyphs[i].letter = static_cast<uint16_t>(32 + i);
        glyphs[i].dx = glyphs[i].pixelWidth = 6;
        glyphs[i].pixelHeight = 10;
    }
    Font font = {"fonts/frame", 12, 0, 96, 0, Unlit("fonts/frame"), nullptr, glyphs, nullptr};
    FontIconEntry entry = {"button_x", static_cast<int32_t>(Com_HashStringNoCase("button_x", 0)), button, 16, 1, 1};
    FontIcon icons = {"icons", 1, 0, &entry, nullptr};
    R_AddFontIconAsset(&icons);
    // Maps slot 0 of the set to a script constant and gives it the values 5, 6, 7 and 8. The last
    // of them is looked for in the back end's constants after the run.
    GfxShaderConstantSet set;
    R_ShaderConstantSetClear(&set);
    ASSERT_TRUE(R_ShaderConstantSetMapConstant(&set, 0, "scriptVector1"));
    ASSERT_TRUE(R_ShaderConstantSetSetFloat4(&set, 0, 5, 6, 7, 8));

    // The frame has to be open before the front end's writers add commands, and it stays open
    // until the back end has run the list.
    RendererTest_OpenFrame();
    static const float kWhite[4] = {1, 1, 1, 1};
    R_AddCmdProjectionSet();
    R_AddCmdDrawStretchPic(0, 0, 1, 8, 8, 0, 0, 1, 1, kWhite, white);
    R_AddCmdDrawStretchPic(10, 0, 1, 8, 8, 0, 0, 1, 1, kWhite, white); // white: 2 quads
    R_AddCmdDrawText("^1ab^Bbutton_x^cd^H\x20\x20\x08hud_icon", 100, &font, 0, 20, 1, 1, 0, kWhite, 0);
    GfxUI3DWindowStack *stack = R_UI3D_GetWindowStack();
    // Commands added between the push and the pop belong to window 3, so the main pass skips them.
    R_UI3D_PushWindow(stack, 3);
    R_AddCmdDrawStretchPic(0, 0, 1, 8, 8, 0, 0, 1, 1, kWhite, white); // window 3's, not the main pass's
    R_UI3D_PopWindow(stack);
    R_AddCmdDrawStretchPic(0, 40, 1, 8, 8, 0, 0, 1, 1, kWhite, hud);
    // The constant set cuts the run of the HUD material. The picture before it joins the text's
    // HUD icon in one draw of 12, and the same picture after it is drawn alone with 6.
    R_AddCmdConstantSet(&set);
    R_AddCmdDrawStretchPic(0, 40, 1, 8, 8, 0, 0, 1, 1, kWhite, hud); // after the set's flush
    R_EndFrame();
    EXPECT_EQ(0, s_frontEndCmds.usedTotal) << "the array is rewound; its bytes stay for the back end";
    Run(s_frontEndCmds.cmds, s_frontEndCmds.byteSize);
    RendererTest_CloseFrame();

    EXPECT_EQ((std::vector<int>{12, 12, 6, 12, 12, 6}), DrawSizes())
        << "pictures, letters, button, letters, the HUD icon with the HUD picture (one material run), and "
           "the HUD picture after the set's flush";
    EXPECT_EQ(8, gfxCmdBufSourceState.input.consts[170][3]);
    EXPECT_EQ(1, Count("End")) << "the end-frame query";
    EXPECT_EQ(backEnd.endFrameQueries[0], backEnd.endFrameQuery);
    EXPECT_EQ(1, m_swapChain->presentCount);
    EXPECT_EQ(0, tess.indexCount);

    // The window's picture runs only in window 3's pass.
    const int before = Draws();
    const int three = 3;
    // Replays the same bytes, now for window 3 instead of the main pass. Only the picture written
    // between push and pop is drawn, hence one more draw.
    RB_ExecuteRenderCommandsLoop(s_frontEndCmds.cmds, &three, s_frontEndCmds.byteSize);
    EXPECT_EQ(before + 1, Draws());
}

} // namespace
