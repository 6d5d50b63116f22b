// What the client game queues through the client besides pictures: its scenes (whose view origin
// the client keeps), the full-screen viewport, shader constants and subtitles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scene_pose.h"
#include "cgame/cg_sound.h"
#include "client/cl_cgame.h"
#include "client/cl_cgame_mp.h"
#include "client/cl_console.h"
#include "client/client.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_backend.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/loc_test_support.h"

namespace {

// A frame open on the renderer's command list.
class ClientRenderCommandTest : public RendererTest {
protected:
    // The order matters: registered is set by hand after R_Init and before R_BeginFrame, because a
    // renderer that is not registered draws nothing. The frame stays open when this returns, so a
    // test can queue commands at once.
    void SetUp() override
    {
        RendererTest::SetUp();
        R_Init(&GFX_DEDICATED_CONFIG);
        rg.registered = true;
        R_BeginFrame();
    }
    // The open frame is dropped by clearing inFrame rather than by R_EndFrame, which also works
    // for a test that has already ended its frame. The list's counters and last command are
    // globals, so they are reset here or the next test would start with this one's commands.
    void TearDown() override
    {
        cls.vidConfig = {};
        rg.inFrame = false;
        rg.registered = false;
        s_frontEndCmds.usedTotal = 0;
        s_frontEndCmds.usedCritical = 0;
        s_frontEndCmds.lastCmd = nullptr;
        RendererTest::TearDown();
    }
    // The commands queued since the frame opened.
    static std::vector<const GfxCmdHeader *> Commands(int from)
    {
        std::vector<const GfxCmdHeader *> out;
        // Commands lie end to end with differing sizes, and byteCount is the step from one header
        // to the next. The returned pointers point into the command list itself, so they hold only
        // until it is reused.
        for (int at = from; at < s_frontEndCmds.usedTotal;) {
            const GfxCmdHeader *header = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
            out.push_back(header);
            at += header->byteCount;
        }
        return out;
    }
};

TEST_F(ClientRenderCommandTest, TheViewportCoversTheDisplayAndConstantsCarryTheirValues)
{
    cls.vidConfig = {1920, 1080, 16.0f / 9.0f, 1.0f};
    // Read after the fixture opened the frame, so anything R_BeginFrame queued is left out of the
    // count below.
    const int start = s_frontEndCmds.usedTotal;
    CL_SetFullScreenViewport();
    CL_SetCustomConstant(25, 1.0f, 2.0f, 3.0f, 4.0f);
    CL_SetCustomConstant(211, 1.0f, 2.0f, 3.0f, 4.0f); // no such code constant: not queued
    const std::vector<const GfxCmdHeader *> cmds = Commands(start);
    // This must be an ASSERT, since the lines below index both entries.
    ASSERT_EQ(2u, cmds.size());
    ASSERT_EQ(RC_SET_VIEWPORT, cmds[0]->id);
    // The payload follows its header directly: cmds[0] + 1 steps over one GfxCmdHeader, not one
    // byte.
    const GfxViewport &viewport = reinterpret_cast<const GfxCmdSetViewport *>(cmds[0] + 1)->viewport;
    EXPECT_EQ(0, viewport.x);
    EXPECT_EQ(0, viewport.y);
    EXPECT_EQ(1920, viewport.width);
    EXPECT_EQ(1080, viewport.height);
    ASSERT_EQ(RC_SET_CUSTOM_CONSTANT, cmds[1]->id);
    const GfxCmdSetCustomConstant *constant = reinterpret_cast<const GfxCmdSetCustomConstant *>(cmds[1] + 1);
    EXPECT_EQ(25, constant->type);
    EXPECT_EQ(3.0f, constant->vec[2]);

    // Outside a frame nothing is queued.
    R_EndFrame();
    // Taken after R_EndFrame, so commands added by closing the frame do not count against the
    // viewport call.
    const int closed = s_frontEndCmds.usedTotal;
    CL_SetFullScreenViewport();
    EXPECT_EQ(closed, s_frontEndCmds.usedTotal);
}

TEST_F(ClientRenderCommandTest, ScenesRememberTheirViewOriginUntilTheClientGameEnds)
{
    refdef_t refdef{};
    refdef.width = 640;
    refdef.height = 480;
    refdef.tanHalfFovX = refdef.tanHalfFovY = 1.0f;
    refdef.lodTanHalfFov[0] = refdef.lodTanHalfFov[1] = 0.5f;
    refdef.viewaxis[0][0] = refdef.viewaxis[1][1] = refdef.viewaxis[2][2] = 1.0f;
    refdef.lodScaleRigid = refdef.lodScaleSkinned = 1.0f;
    // Three different values, one negative, make a swapped, repeated or sign-flipped component
    // show up. Each is exact in a float, so plain equality is enough.
    refdef.vieworg[0] = 10.0f;
    refdef.vieworg[1] = -20.0f;
    refdef.vieworg[2] = 30.5f;
    // A renderer not registered (the dedicated one) draws nothing; the client records the origins.
    rg.registered = false;
    CL_RenderScene(&refdef, nullptr, nullptr);
    float view[3] = {};
    float scene[3] = {};
    CL_GetViewOrigin(view);
    CL_GetSceneViewOrigin(scene);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(refdef.vieworg[i], view[i]);
        EXPECT_EQ(refdef.vieworg[i], scene[i]);
    }
    // A later scene moves the scene's origin.
    refdef.vieworg[0] = 99.0f;
    // Only the scene origin is read back after this call, so the test fixes nothing about the view
    // origin after a second scene.
    CL_RenderScene(&refdef, nullptr, nullptr);
    CL_GetSceneViewOrigin(scene);
    EXPECT_EQ(99.0f, scene[0]);
    CL_ShutdownCGame(0);
    // The array still holds 10, -20 and 30.5 from the first read, so the zeros expected below must
    // be written by this call.
    CL_GetViewOrigin(view);
    EXPECT_EQ(0.0f, view[0]);
    EXPECT_EQ(0.0f, view[1]);
    EXPECT_EQ(0.0f, view[2]);
}

// Fixture with one known translation and a freshly started console, so that LastLine gives what
// the latest subtitle print added.
class ClientSubtitleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        SEH_InitLanguage();
        LocTest_SetFastFiles(true);
        LocTest_ForgetAssets();
        // Linked after the earlier assets are forgotten. SUB_MISSING is deliberately not linked,
        // and the tests rely on it having no translation.
        LocTest_LinkLocalize("SUB_HELLO", "Hello there");
        EngineEnv_InitCore();
        harness.AllocateLocalClients();
        Con_InitChannels();
        // Shutting the console down before starting it keeps lines printed by an earlier test out
        // of LastLine.
        Con_Shutdown();
        Con_Init();
    }
    void TearDown() override
    {
        Con_Shutdown();
        // The warning switches outlive a test, and the first one below ends with both on, so they
        // are put back here.
        LocTest_SetWarnings(false, false);
        LocTest_ForgetAssets();
        EngineEnv_ClearPendingError();
    }
    // The newest line of the console window.
    static std::string LastLine()
    {
        const MessageWindow *wnd = &con.consoleWindow;
        // With no active line the sum below would point one before firstLineIndex, so an empty
        // window gives an empty string.
        if (!wnd->activeLineCount)
            return std::string();
        // The lines form a ring. With firstLineIndex 6, 3 active lines and a lineCount of 8, the
        // newest is (6 + 3 - 1) % 8 = 0.
        const MessageLine &line = wnd->lines[(wnd->firstLineIndex + wnd->activeLineCount - 1) % wnd->lineCount];
        std::string text;
        // A line's characters may run over the end of the circular buffer. The mask does the
        // wrapping and needs textBufSize to be a power of two: with size 1024, position 1020 and k
        // = 5 the index is 1025 & 1023 = 1.
        for (int k = 0; k < line.textBufSize; ++k)
            text += wnd->circBuffer[(line.textBufPos + k) & (wnd->textBufSize - 1)];
        return text;
    }

    ClientHarness harness;
};

TEST_F(ClientSubtitleTest, TheTranslationIsShownElseTheTextMarkedWhenWarningsAreOn)
{
    // A null warning means that the prints are not checked for that case, not that silence is
    // required. The first case has warnings on to show that a translated text is never marked.
    struct Case {
        const char *text;
        bool warnings;
        const char *shown;
        const char *warning;
    } cases[] = {
        {"SUB_HELLO", true, "Hello there", nullptr},
        {"SUB_MISSING", false, "SUB_MISSING", nullptr},
        {"SUB_MISSING", true, "^1UNLOCALIZED(^7SUB_MISSING^1)^7",
         "WARNING: Could not translate subtitle text: \"SUB_MISSING\"\n"},
    };
    for (const Case &c : cases) {
        LocTest_SetWarnings(c.warnings, false);
        // Created anew in each pass, before the print, so a warning found below belongs to this
        // case.
        EnginePrintCapture prints;
        CL_SubtitlePrint(0, c.text, 3000, 0);
        EXPECT_EQ(c.shown, LastLine()) << c.text;
        if (c.warning) {
            EXPECT_TRUE(prints.Saw(c.warning)) << prints.Text();
        }
    }
    // With the second switch on as well, the missing translation raises an error instead of
    // printing the marked text.
    LocTest_SetWarnings(true, true);
    EXPECT_TRUE(EngineEnv_Raises([] { CL_SubtitlePrint(0, "SUB_MISSING", 3000, 0); }));
    EXPECT_STREQ("Could not translate subtitle text: \"SUB_MISSING\"", com_errorMessage);
}

// A subtitle of a sound the client game plays reaches the console's lines through the client's
// subtitle print, translated.
TEST_F(ClientSubtitleTest, ASoundsSubtitleIsPrintedThroughTheClient)
{
    // The client game's records are global and may already exist. They are allocated only when
    // missing and freed only when this test allocated them, so other tests find them as they were.
    const bool hadRecords = cgsArray != nullptr;
    if (!hadRecords)
        CG_AllocLocalClientRecords();
    harness.UseLocalClient(0, 0);
    CG_SubtitleCallback(700, "SUB_HELLO");
    EXPECT_EQ("Hello there", LastLine());
    if (!hadRecords)
        CG_FreeLocalClientRecords();
}

} // namespace
