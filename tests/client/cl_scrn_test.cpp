// The screen refresh: throttled by connection state before the game is active, never nested,
// handing a display restart to the renderer; the frame's command list and its 2-D pass by
// connection state; the menus' queries; and "cubemapShot", which checks its arguments before
// anything is rendered.
#include "client/cl_scrn.h"

#include <gtest/gtest.h>

#include "client/cl_net_profile.h"
#include "gfx_d3d/r_cinematic.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cgame/cg_camera_extra.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_cgame.h"
#include "client/cl_commands.h"
#include "client/cl_draw.h"
#include "client/cl_keyevents.h"
#include "client/cl_scrplace.h"
#include "client/cl_voice.h"
#include "client/client.h"
#include "demo/demo.h"
#include "sound/snd_commands.h"
#include "sound/snd_core.h"
#include "sound/snd_queue.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "qcommon/cmd.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_profile.h"
#include "support/cg_harness.h"
#include "support/client_harness.h"
#include "cgame/cg_dvars.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_loadscreen.h"
#include "ui/ui_menus.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

// The clock the refresh tests read, in milliseconds. It sits at namespace scope because the clock
// hook takes a lambda that captures nothing, so the hook and the tests have to meet in a global.
int g_now;

// Drives the refresh with a clock the test sets by hand, so whether a refresh is throttled depends
// on the listed times and not on how fast the machine runs.
class ClScreenRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before anything in the fixture asks for the time. It has to come out again in
        // TearDown, as it would otherwise freeze the clock for the tests that follow in the same
        // process.
        Sys_SetTestClock([] { return g_now; });
        g_now = 100000;
        EnableRefresh();
        m_state = CL_GetLocalClientConnectionState(0);
    }
    void TearDown() override
    {
        // The harness is a member and is destroyed after TearDown, so the client state can still
        // be written here.
        CL_SetLocalClientConnectionState(0, m_state);
        cl_screenRefresh = ClientScreenRefresh{};
        Sys_SetTestClock(nullptr);
    }
    // Refreshes on, as the client starts them, with no refresh throttled yet.
    static void EnableRefresh()
    {
        CL_EnableScreenRefresh();
        // The cases of one test start again at the same time, 200000. A throttle time left by the
        // case before would hold back the first refresh of the next and its count would come out
        // one short.
        cl_screenRefresh.lastThrottleTime = 0;
    }
    // Frames run by a refresh at each of the times.
    static int FramesAt(std::initializer_list<int> times)
    {
        // The result is a difference, so frames run earlier in the test do not count and the
        // counter need not be reset.
        const int before = cl_screenRefresh.frameCount;
        for (int t : times) {
            g_now = t;
            // One call for each time. A refresh that is throttled, disabled or spent on a display
            // restart leaves frameCount as it was, which is how the tests tell these from a drawn
            // frame.
            CL_UpdateScreen();
        }
        return cl_screenRefresh.frameCount - before;
    }

    ClientHarness harness;
    connstate_t m_state = CA_DISCONNECTED;
};

// Asks for a display restart; the render side takes the hand-over, makes the display 1280 x 720
// and lets go.
std::thread StartDisplayRestartTo1280x720()
{
    // Set before the thread exists, so the request is already standing when the caller's next
    // refresh looks for it.
    r_glob.restartPending = true;
    return std::thread([] {
        while (!r_glob.restartInProgress)
            std::this_thread::yield();
        vidConfig.words[0] = 1280;
        vidConfig.words[1] = 720;
        // Cleared last: the refresh may go on as soon as this drops, and by then both display
        // words must hold the new size.
        r_glob.restartInProgress = false;
    });
}

} // namespace

TEST_F(ClScreenRefreshTest, RefreshesBeforeTheGameAreThrottledByState)
{
    // The first refresh of each case passes and the later ones are measured from it. While
    // connecting, 10 ms is too soon and 16 ms is enough; while loading 20 ms is still too soon.
    // For CA_PRIMED 32 ms is refused and 33 ms passes, which also shows that a refused refresh
    // does not move the throttle time: 200033 is 1 ms after the refused one but 33 ms after the
    // last that ran.
    struct Case {
        connstate_t state;
        std::initializer_list<int> times;
        int frames;
    } cases[] = {
        {CA_CONNECTING, {200000, 200010}, 1},
        {CA_CONNECTING, {200000, 200016}, 2},
        {CA_LOADING, {200000, 200020}, 1},
        {CA_PRIMED, {200000, 200032, 200033}, 2},
        {CA_ACTIVE, {200000, 200010}, 2},
        // A clock that went backwards does not throttle.
        {CA_CONNECTING, {200000, 199990}, 2},
    };
    for (const Case &c : cases) {
        EnableRefresh();
        CL_SetLocalClientConnectionState(0, c.state);
        EXPECT_EQ(FramesAt(c.times), c.frames) << connstateNames[c.state] << " " << *c.times.begin();
    }
    // Not enabled: no frame, though the throttle passes.
    cl_screenRefresh.enabled = false;
    // An active connection is not throttled, as the case of 10 ms above shows, so a count of zero
    // here can come from nothing but the cleared enabled flag.
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    EXPECT_EQ(FramesAt({300000}), 0);
}

// Runs the console command through the real command table: SetUp registers the client commands and
// TearDown removes them. The client's flags are kept because the tests set and clear the client
// game flag to pick which check of the command answers.
class ClCubemapShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CL_InitCommands();
        m_flags = CL_GetLocalClientState(0)->flags;
    }
    void TearDown() override
    {
        CL_GetLocalClientState(0)->flags = m_flags;
        CL_RemoveCommands();
    }
    // Executes one console line for local client 0 and returns what was printed while it ran. The
    // capture starts before the command and is stopped by the return, so output from other cases
    // does not mix in.
    static std::string Run(const std::string &line)
    {
        EnginePrintCapture prints;
        Cmd_ExecuteLineNoItem(0, 0, line.c_str());
        return prints.Stop();
    }

    ClientHarness harness;
    uint32_t m_flags = 0;
};

TEST_F(ClCubemapShotTest, BadArgumentsPrintTheUsageAndGoodOnesDoNot)
{
    // With the client game marked as initialized the command gets past its check for a map, so
    // what it prints depends on the arguments.
    CL_GetLocalClientState(0)->flags |= LCF_CGAME_INITIALIZED;
    // One name at the longest accepted length and one a single character over it.
    const std::string name40(40, 'n'), name41(41, 'n');
    // The size must be a power of two from 4 to 1024 written in decimal: 48 is no power of two, 2
    // and 2048 lie just outside, and 0x10 is refused although it would be 16. Fresnel wants a
    // first number of at least 1, so 0.5 is refused; nan is refused too, though it compares false
    // with everything and would slip past a plain "less than" test. Keywords match in either case,
    // and lighting needs three numbers.
    struct Case {
        std::string args;
        bool usage;
    } cases[] = {
        {"48 sky", true},
        {"2048 sky", true},
        {"2 sky", true},
        {"0x10 sky", true},
        {"64 " + name41, true},
        {"64 sky fresnel 0.5 1.333", true},
        {"64 sky fresnel 1 nan", true},
        {"64 sky glass 1 1.333", true},
        {"64 sky lighting 1 1", true},
        {"64", true},
        {"4 sky", false},
        {"1024 " + name40, false},
        {"64 sky fresnel 1 1.333", false},
        {"64 sky FRESNEL 1 1.333", false},
        {"16 sky lighting 0.5 0.25 1", false},
    };
    for (const Case &c : cases) {
        const std::string out = Run("cubemapShot " + c.args);
        // Compared with the expected flag in both directions, so good arguments fail the test if
        // they bring up the usage. Nothing more is asked of them here.
        EXPECT_EQ(out.find("Syntax: cubemapShot size basefilename [lighting r g b | fresnel n0 n1]\n") !=
                      std::string::npos,
                  c.usage)
            << c.args;
        // The length rule is part of the usage text, so it is printed for each bad argument and
        // not just for a name that is too long.
        if (c.usage) {
            EXPECT_NE(out.find("* basefilename must not exceed 40 chars\n"), std::string::npos);
        }
    }
}

TEST(ClCubemapShotNames, TheSixFacesTakeTheirDirectionSuffixes)
{
    // Faces 1 to 6 carry a suffix. Index 0 and the values just outside the range, 7 and -1, give
    // an empty string rather than a null pointer or a read past the table.
    const char *const expected[] = {"", "_rt", "_lf", "_bk", "_ft", "_up", "_dn", ""};
    for (int face = 0; face <= 7; ++face)
        EXPECT_STREQ(CL_CubemapShotFaceSuffix(face), expected[face]) << face;
    EXPECT_STREQ(CL_CubemapShotFaceSuffix(-1), "");
}

TEST_F(ClCubemapShotTest, WithoutAClientGameItAsksForAMap)
{
    CL_GetLocalClientState(0)->flags &= ~LCF_CGAME_INITIALIZED;
    // The size 48 is one the argument check refuses, so getting the map message and no syntax line
    // proves that the check for a client game comes first.
    const std::string out = Run("cubemapShot 48 sky");
    EXPECT_NE(out.find("must be in a map to use this command\n"), std::string::npos);
    EXPECT_EQ(out.find("Syntax"), std::string::npos);
}

// Two separate checks share the fixture: which connection states count as a live game, and that a
// key's name respects the size it is given.
TEST_F(ClScreenRefreshTest, OnlyAnActiveConnectionIsALiveGameAndKeyNamesAreBounded)
{
    for (connstate_t state : {CA_DISCONNECTED, CA_CONNECTING, CA_LOADING, CA_PRIMED, CA_ACTIVE}) {
        CL_SetLocalClientConnectionState(0, state);
        EXPECT_EQ(CL_IsLiveGameActive(0), state == CA_ACTIVE) << connstateNames[state];
    }
    // The buffer is one byte longer than the size passed. With a size of 3 the name is cut to two
    // characters and a terminator, and the fourth byte must keep its 'x' to show that nothing was
    // written past the limit.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    CL_KeynumToStringBuf(' ', 0, buffer, 3);
    EXPECT_EQ(std::strlen(buffer), 2u);
    EXPECT_EQ(buffer[3], 'x');
}

TEST_F(ClScreenRefreshTest, ARefreshSignalsTheFrameEventAndHandsARestartToTheRenderer)
{
    // The restart rewrites the client's and the renderer's display settings and the screen
    // placements cut from them. All are globals shared with other tests, so they are copied first
    // and put back at the end.
    const ClientVidConfig savedClient = cls.vidConfig;
    const GfxVidConfig savedRenderer = vidConfig;
    ScreenPlacement savedViews[SCRPLACE_UI_CONTEXTS];
    std::copy(std::begin(g_scrPlaceView), std::end(g_scrPlaceView), savedViews);
    const ScreenPlacement savedFull = g_scrPlaceFull, savedFullUnsafe = g_scrPlaceFullUnsafe;
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    // Cleared first, so that finding the event set afterwards can be the doing of this one
    // refresh.
    Sys_ResetEvent(Sys_GetFrameEvent());
    EXPECT_EQ(FramesAt({200000}), 1);
    EXPECT_TRUE(Sys_IsEventSet(Sys_GetFrameEvent()));

    // The render side takes the hand-over, sets the new display and lets go.
    Sys_ResetEvent(Sys_GetFrameEvent());
    std::thread renderSide = StartDisplayRestartTo1280x720();
    // The connection is active, so a step of 10 ms is not throttled. The missing frame is the
    // restart's: the refresh spends itself on the hand-over, draws nothing and does not signal the
    // frame event.
    EXPECT_EQ(FramesAt({200010}), 0) << "the restart takes the refresh";
    // The thread has to be finished before the display settings it wrote are compared and later
    // restored.
    renderSide.join();
    EXPECT_FALSE(r_glob.restartPending);
    EXPECT_FALSE(Sys_IsEventSet(Sys_GetFrameEvent()));
    EXPECT_EQ(cls.vidConfig.displayWidth, 1280);
    EXPECT_EQ(cls.vidConfig.displayHeight, 720);
    EXPECT_EQ(FramesAt({200020}), 1) << "the next refresh draws again";
    cls.vidConfig = savedClient;
    vidConfig = savedRenderer;
    std::copy(std::begin(savedViews), std::end(savedViews), g_scrPlaceView);
    g_scrPlaceFull = savedFull;
    g_scrPlaceFullUnsafe = savedFullUnsafe;
}

namespace {

// A renderer frame open over the null device, with the client's renderer marked started.
class ClScreenFrameTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        R_Init(&GFX_DEDICATED_CONFIG);
        RendererTest_SetLoadForRenderer(true);
        // Copied after R_Init, so that what TearDown puts back is the freshly initialized back end
        // and not the state before it.
        m_backEnd = std::make_unique<GfxBackEnd>(backEnd);
        rg.registered = true;
        // Held by pointer so that TearDown can destroy it while the renderer is still up. A plain
        // member would outlive RendererTest::TearDown.
        m_harness = std::make_unique<ClientHarness>();
        m_rendererStarted = cls.rendererStarted;
        m_uiStarted = cls.uiStarted;
        cls.rendererStarted = 1;
        m_state = CL_GetLocalClientConnectionState(0);
    }
    void TearDown() override
    {
        CL_SetLocalClientConnectionState(0, m_state);
        // The connection state is restored in the line before, while the harness still stands; the
        // saved cls fields are written back after it is gone.
        m_harness.reset();
        cls.rendererStarted = m_rendererStarted;
        cls.uiStarted = m_uiStarted;
        UI_SetLoadingProgressOverride(false);
        cls.vidConfig = {};
        rg.inFrame = false;
        rg.registered = false;
        // Empties the front end's command list, so the next test does not begin behind commands
        // left by this one.
        s_frontEndCmds.usedTotal = 0;
        s_frontEndCmds.usedCritical = 0;
        s_frontEndCmds.lastCmd = nullptr;
        // The frames ran the back end: its query ring and frame state go back as they were.
        backEnd = *m_backEnd;
        RendererTest_SetLoadForRenderer(false);
        RendererTest::TearDown();
    }
    // The commands of the list from its start up to and with its end.
    static std::vector<const GfxCmdHeader *> ListFromStart()
    {
        std::vector<const GfxCmdHeader *> out;
        for (int at = 0; at < static_cast<int>(GFX_CMD_BUFFER_SIZE);) {
            const GfxCmdHeader *header = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
            out.push_back(header);
            // The end marker is added to the result before the walk stops. A length of zero stops
            // it as well, since the offset would otherwise never advance.
            if (header->id == RC_END_OF_LIST || header->byteCount == 0)
                break;
            at += header->byteCount;
        }
        return out;
    }
    // The ids queued by one 2-D pass in an open frame.
    static std::vector<int> FieldCommands(int localClientNum)
    {
        R_BeginFrame();
        // Taken after R_BeginFrame, so commands that opening the frame may queue are left out and
        // the first id belongs to the pass itself.
        const int start = s_frontEndCmds.usedTotal;
        CL_DrawScreenField(localClientNum, false);
        std::vector<int> ids;
        // Read before R_EndFrame, while usedTotal still marks the end of what this pass queued.
        for (int at = start; at < s_frontEndCmds.usedTotal;) {
            const GfxCmdHeader *header = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
            ids.push_back(header->id);
            at += header->byteCount;
        }
        R_EndFrame();
        return ids;
    }

    std::unique_ptr<ClientHarness> m_harness;
    std::unique_ptr<GfxBackEnd> m_backEnd;
    int m_rendererStarted = 0;
    int m_uiStarted = 0;
    connstate_t m_state = CA_DISCONNECTED;
};

} // namespace

TEST_F(ClScreenFrameTest, EachFrameFillsTheCommandListEndingItsList)
{
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
    cls.uiStarted = 0;
    // The second round shows that a new frame fills the list again from its start and does not add
    // to the one before.
    for (int frame = 0; frame < 2; ++frame) {
        CL_UpdateScreenFrame();
        const std::vector<const GfxCmdHeader *> list = ListFromStart();
        // An assert, because the lines below take the first and last entries and look for a clear
        // between them.
        ASSERT_GE(list.size(), 3u);
        EXPECT_EQ(list.front()->id, RC_PROJECTION_SET) << "the 2-D pass opens the list";
        EXPECT_EQ(list.back()->id, RC_END_OF_LIST);
        // Before the menus start the loading indicator shows: a black clear and its constants.
        const auto clear = std::find_if(list.begin(), list.end(),
                                        [](const GfxCmdHeader *h) { return h->id == RC_CLEAR_SCREEN; });
        ASSERT_NE(clear, list.end());
        // A command's payload follows its header directly, so the address one header further on is
        // the payload.
        const auto *payload = reinterpret_cast<const GfxCmdClearScreen *>(*clear + 1);
        EXPECT_EQ(payload->whichToClear, 4);
        EXPECT_EQ(payload->color[3], 1.0f);
        EXPECT_EQ(payload->color[0], 0.0f);
        // Gathers the constant types in list order, so the comparison checks which constants are
        // set, how many there are and in what sequence.
        std::vector<int> constants;
        for (const GfxCmdHeader *h : list) {
            if (h->id == RC_SET_CUSTOM_CONSTANT)
                constants.push_back(reinterpret_cast<const GfxCmdSetCustomConstant *>(h + 1)->type);
        }
        EXPECT_EQ(constants, (std::vector<int>{25, 169}));
        EXPECT_FALSE(rg.inFrame) << "the frame is closed";
    }
}

TEST_F(ClScreenFrameTest, EachRenderedFrameOfAClientInTheGameTurnsItsScriptedCameras)
{
    CG_AllocLocalClientRecords();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_NE(cgameGlob, nullptr);
    CG_InitScriptExtraCams(0);
    cg_script_extra_cams_t &cams = cgameGlob->scriptExtraCam;
    // Slots 0 and 2 get an entity and slot 1 is left as the initialization made it. The turn
    // therefore has to step over a gap and wrap round after the last used slot.
    cams.requested = 1;
    cams.entityNums[0] = 100;
    cams.entityNums[2] = 102;
    const auto render = [] {
        R_BeginFrame();
        CL_CGameRendering(0);
        R_EndFrame();
    };
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    // One rendered frame moves one step: 0, then 2 past the empty slot, then back to 0.
    for (int expected : {0, 2, 0}) {
        render();
        EXPECT_EQ(cams.curCameraIndex, expected);
        EXPECT_TRUE(cams.active);
    }
    // The loop leaves the index at 0, and one more turn would take it to 2. Finding it still at 0
    // after this render shows that the cameras did not move.
    CL_SetLocalClientConnectionState(0, CA_CONNECTED);
    render();
    EXPECT_EQ(cams.curCameraIndex, 0) << "a client not in the game renders nothing";
    CG_FreeLocalClientRecords();
}

// The game state each frame hands the sound worker, read from the command ring.
static SndGameStateCommand QueuedGameState()
{
    const SndQueues &q = g_snd.queues;
    SndGameStateCommand state{};
    for (uint32_t at = q.command_q_tail; at != q.command_q_head; at = (at + 1) & (SND_COMMAND_RING - 1)) {
        const SndCommand *command = q.command_q[at].load();
        if (command->type == SND_COMMAND_SET_GAME_STATE)
            std::memcpy(&state, command->payload, sizeof(state));
    }
    return state;
}

TEST_F(ClScreenFrameTest, TheSoundClocksAreTheClientGameTimeAndSeedTheVariantsOnlyInAFilm)
{
    SND_InitGlobals();
    SND_InitQueues();
    g_snd.init = 1;
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
    cls.uiStarted = 0;
    CG_AllocLocalClientRecords();
    // An arbitrary time that is easy to recognize when it turns up in the queued state.
    CG_GetLocalClientGlobals(0)->time = 43210;
    struct Case {
        bool cgame;
        bool film;
        int gameTime;
        uint32_t seed;
    };
    // The game time follows the client game flag alone, while the seed needs the flag and a
    // playing demo together. With a demo but no client game both stay 0, although the record still
    // holds 43210.
    const Case cases[] = {{false, false, 0, 0}, {true, false, 43210, 0}, {true, true, 43210, 43210}, {false, true, 0, 0}};
    for (const Case &c : cases) {
        if (c.cgame)
            CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        else
            CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
        Demo_SetState(c.film ? DEMO_STATE_PLAYING : DEMO_STATE_IDLE);
        // Empties the ring for each case, so the state read back below is from this case's frame.
        SND_InitQueues();
        CL_UpdateScreenFrame();
        const SndGameStateCommand state = QueuedGameState();
        EXPECT_EQ(state.gameTime, c.gameTime) << c.cgame << c.film;
        EXPECT_EQ(state.variantSeed, c.seed) << c.cgame << c.film;
    }
    // Demo state, client flag and sound globals are shared by the whole process and are put back
    // by hand, as the fixture does not cover them.
    Demo_SetState(DEMO_STATE_IDLE);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    CG_FreeLocalClientRecords();
    g_snd.init = 0;
    SND_InitGlobals();
}

TEST_F(ClScreenFrameTest, TheTwoDimensionalPassDrawsByConnectionState)
{
    // With the menus marked as started the pass chooses what to draw by connection state; before
    // that it shows the loading indicator.
    cls.uiStarted = 1;
    struct Case {
        connstate_t state;
        bool clears;
    } cases[] = {
        {CA_DISCONNECTED, true}, {CA_LOGO, true}, {CA_CONNECTING, true},
        {CA_LOADING, true},      {CA_PRIMED, true}, {CA_ACTIVE, false},
    };
    for (const Case &c : cases) {
        CL_SetLocalClientConnectionState(0, c.state);
        const std::vector<int> ids = FieldCommands(0);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), RC_PROJECTION_SET) << connstateNames[c.state];
        // Counts the clears instead of looking for one, so a state that cleared the screen twice
        // would fail as well.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), RC_CLEAR_SCREEN), c.clears ? 1 : 0) << connstateNames[c.state];
    }
    // The cinematic states run the renderer's one-shot cinematic callbacks of kind 1, once.
    static int s_calls;
    s_calls = 0;
    // Both slots raise the same counter but differ in kind. Two passes that end with a count of 1
    // therefore show two things: the kind 1 callback ran once and was removed, and the kind 2
    // callback was not run.
    cinematicGlob.callbacks[0] = {1, [](uint32_t, void *) { ++s_calls; }, nullptr};
    cinematicGlob.callbacks[1] = {2, [](uint32_t, void *) { ++s_calls; }, nullptr};
    CL_SetLocalClientConnectionState(0, CA_CINEMATIC);
    FieldCommands(0);
    FieldCommands(0);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(cinematicGlob.callbacks[0].function, nullptr);
    // The kind 2 callback was left in place, so it is removed here before another test can run it.
    cinematicGlob.callbacks[1] = {};
}

TEST_F(ClScreenFrameTest, TheZombiesLoadScreenHoldsUntilTheIntroIsReady)
{
    // A single zeroed client game record takes the place of the global array, so introReady and
    // loadingHoldDone start cleared. The array pointer must be put back before the test returns,
    // since the record is freed then.
    auto cgame = std::make_unique<CgameGlobals[]>(1);
    CgameGlobals *saved = cgArray;
    cgArray = cgame.get();
    const bool zombies = Com_SessionMode_IsZombiesGame();
    cls.uiStarted = 1;
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);

    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    FieldCommands(0);
    EXPECT_FALSE(UI_IsLoadingProgressOverridden()) << "not in zombies";

    // In zombies the pass takes over the loading progress and keeps it while introReady is 0. Two
    // passes are run to show that the hold lasts and is not dropped by the next frame.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    FieldCommands(0);
    FieldCommands(0);
    EXPECT_TRUE(UI_IsLoadingProgressOverridden());
    EXPECT_FALSE(cgame[0].loadingHoldDone);
    cgame[0].introReady = 1;
    FieldCommands(0);
    EXPECT_FALSE(UI_IsLoadingProgressOverridden());
    EXPECT_TRUE(cgame[0].loadingHoldDone);
    // Taking introReady back must not bring the load screen up again: loadingHoldDone was set when
    // the hold was let go, and it keeps a later pass from starting it anew.
    cgame[0].introReady = 0;
    FieldCommands(0);
    EXPECT_FALSE(UI_IsLoadingProgressOverridden()) << "let go once for good";

    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, zombies);
    cgArray = saved;
}

TEST_F(ClScreenFrameTest, ConsoleFontTextSitsBelowItsTopAndThePleaseWaitPicturesFollowTheScreen)
{
    FixedFont font;
    Con_SetConsoleFont(&font.font);
    R_BeginFrame();
    const int start = s_frontEndCmds.usedTotal;
    // Red and alpha at full. The packed colour below is 0xFF0000FF, which puts red in the lowest
    // byte and alpha in the highest.
    const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    SCR_DrawConsoleFontText(10.0f, 20.0f, "hello", colour);
    // Read at the position noted before the call, so the text command must be the first thing the
    // call queues.
    const auto *header = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + start);
    ASSERT_EQ(header->id, RC_DRAW_TEXT_2D);
    const auto *text = reinterpret_cast<const GfxCmdDrawText2D *>(header + 1);
    EXPECT_EQ(text->x, 10.0f);
    // The y passed is 20 and the command holds 36: the text is moved down 16, while x goes through
    // unchanged.
    EXPECT_EQ(text->y, 36.0f);
    EXPECT_EQ(text->xScale, 1.0f);
    EXPECT_EQ(text->rotation, 0.0f);
    EXPECT_EQ(text->color, 0xFF0000FFu);
    // The characters are stored in the command list right behind the fixed part of the text
    // command.
    EXPECT_STREQ(reinterpret_cast<const char *>(text + 1), "hello");
    Con_SetConsoleFont(nullptr);
    // Without a console font the call must leave the list exactly as long as it was.
    const int afterText = s_frontEndCmds.usedTotal;
    SCR_DrawConsoleFontText(0.0f, 0.0f, "no font", colour);
    EXPECT_EQ(s_frontEndCmds.usedTotal, afterText);

    cls.vidConfig = {1280, 720, 16.0f / 9.0f, 1.0f};
    // No material assets here: both pictures show the default material.
    Material *savedDefault = rgp.defaultMaterial;
    Material standIn{};
    // Points at a local, so the saved material is put back as soon as the pictures are queued.
    rgp.defaultMaterial = &standIn;
    const int pleaseWait = s_frontEndCmds.usedTotal;
    SCR_DrawPleaseWait();
    rgp.defaultMaterial = savedDefault;
    std::vector<const GfxCmdStretchPic *> pictures;
    for (int at = pleaseWait; at < s_frontEndCmds.usedTotal;) {
        const auto *h = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
        if (h->id == RC_STRETCH_PIC)
            pictures.push_back(reinterpret_cast<const GfxCmdStretchPic *>(h + 1));
        at += h->byteCount;
    }
    R_EndFrame();
    // The spinner and the logo sit at the bottom right: s = 720, base = a x 0.925 - 0.355.
    const float s = 1280.0f / (16.0f / 9.0f);
    const float base = (16.0f / 9.0f) * 0.925f - 0.355f;
    EXPECT_EQ(pictures.size(), 2u);
    for (const GfxCmdStretchPic *pic : pictures) {
        EXPECT_FLOAT_EQ(pic->y, 0.825f * 720.0f);
        EXPECT_FLOAT_EQ(pic->height, 72.0f);
        // Compared for exact equality, so the expressions must keep this order of float
        // operations. Either picture may come first.
        EXPECT_TRUE(pic->x == (base - 0.1f + 0.006f) * s || pic->x == base * s) << pic->x;
        EXPECT_EQ(pic->color, 0xFFFFFFFFu);
    }
}

namespace {

// Feeds the menus' queries from client records the test fills in directly, with no server or
// snapshot parsing behind them.
class ClMenuQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.AllocateLocalClients();
        m_uiStarted = cls.uiStarted;
    }
    void TearDown() override { cls.uiStarted = m_uiStarted; }
    // The current snapshot of local client 0 holds these client states, from ring entry `first`.
    static void SetSnapshotClients(std::initializer_list<client_state_t> states, int first)
    {
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        cl->snap.valid = 1;
        cl->snap.numClients = static_cast<int>(states.size());
        cl->snap.parseClientsNum = first;
        int i = first;
        for (const client_state_t &state : states)
            cl->parseClients[i++ % cl->parseClientCount] = state;
    }
    // Starts from a zeroed state. strncpy fills at most the whole field, so a name as long as the
    // field would be stored without a terminator.
    static client_state_t Client(int clientIndex, const char *name, const char *clan)
    {
        client_state_t state{};
        state.clientIndex = clientIndex;
        std::strncpy(state.name, name, sizeof(state.name));
        std::strncpy(state.clanAbbrev, clan, sizeof(state.clanAbbrev));
        return state;
    }

    ClientHarness harness;
    int m_uiStarted = 0;
};

} // namespace

TEST_F(ClMenuQueryTest, NamesComeFromTheSnapshotRingBoundedAndWithoutColours)
{
    // Starting at the ring's last entry puts the three clients at that entry and then at 0 and 1,
    // so a lookup that did not wrap would miss two of them.
    const int last = CL_GetLocalClientGlobals(0)->parseClientCount - 1;
    client_state_t longName = Client(7, "", "");
    std::memset(longName.name, 'x', sizeof(longName.name)); // no terminator from the wire
    SetSnapshotClients({Client(3, "^1Red^7Guy", "AB"), Client(5, "plain", ""), longName}, last);
    // "^1Red^7Guy" loses its colour codes, and a client without a clan gets no empty brackets.
    // With room for 4 bytes "[AB]RedGuy" is cut to "[AB" and its terminator. Numbers that are not
    // in the snapshot, 4 and -1, report false.
    struct Case {
        int clientNum;
        int mode; // 0 name, 1 with clan tag, 2 clan tag
        int size;
        bool found;
        const char *text;
    } cases[] = {
        {3, 0, 64, true, "RedGuy"},   {3, 1, 64, true, "[AB]RedGuy"}, {3, 2, 64, true, "[AB]"},
        {5, 1, 64, true, "plain"},    {5, 2, 64, true, ""},           {3, 1, 4, true, "[AB"},
        {7, 0, 64, true, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},         {4, 0, 64, false, ""},
        {-1, 1, 64, false, ""},
    };
    for (const Case &c : cases) {
        char buffer[64];
        // Filled with a visible character, so a query that reports false without ending the buffer
        // would fail the string comparison.
        std::memset(buffer, '?', sizeof(buffer));
        const bool found = c.mode == 2 ? CL_GetClientClanTag(0, c.clientNum, buffer, c.size)
                                       : CL_GetClientName(0, c.clientNum, buffer, c.size, c.mode == 1);
        EXPECT_EQ(found, c.found) << c.clientNum << " " << c.mode;
        EXPECT_STREQ(buffer, c.text) << c.clientNum << " " << c.mode;
    }
    CL_GetLocalClientGlobals(0)->snap.valid = 0;
    // The old text must be gone even though the query fails, so a menu that ignores the result
    // shows nothing instead of an earlier name.
    char buffer[16] = "stale";
    EXPECT_FALSE(CL_GetClientName(0, 3, buffer, sizeof(buffer), false)) << "no valid snapshot";
    EXPECT_STREQ(buffer, "");
}

TEST_F(ClMenuQueryTest, TheMenusSeeTheConnectionTheirBlurAndTheirShutdown)
{
    harness.ActivateLocalClient(0, CA_CHALLENGING);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    // Distinct values, so a field copied from the wrong place in the connection would show.
    clc->connectPacketCount = 3;
    std::strcpy(clc->serverMessage, "hello");
    clc->areTexturesLoaded = 1;
    ClientUIState state;
    CL_GetClientState(0, &state);
    EXPECT_EQ(state.connState, CA_CHALLENGING);
    EXPECT_EQ(state.connectPacketCount, 3);
    EXPECT_STREQ(state.messageString, "hello");
    EXPECT_STREQ(state.servername, cls.servername);
    EXPECT_EQ(state.areTexturesLoaded, 1);

    UiContext *dc = UI_GetContext(0);
    const float savedBlur = dc->blurRadiusOut;
    // Negative on purpose: the query answers with the magnitude, 2.5.
    dc->blurRadiusOut = -2.5f;
    LocalClientState *client = CL_GetLocalClientState(0);
    const uint32_t catchers = client->keyCatchers;
    cls.uiStarted = 1;
    client->keyCatchers = CATCH_UI;
    EXPECT_EQ(CL_GetMenuBlurRadius(0), 2.5f);
    client->keyCatchers = 0;
    EXPECT_EQ(CL_GetMenuBlurRadius(0), 0.0f) << "the menus do not hold the keys";
    // The keys are given back to the menus, so that the zero that follows comes from uiStarted
    // alone.
    client->keyCatchers = CATCH_UI;
    cls.uiStarted = 0;
    EXPECT_EQ(CL_GetMenuBlurRadius(0), 0.0f) << "the menus are not started";
    // Shutting down menus that were not started returns false and must leave the key catchers
    // untouched.
    EXPECT_FALSE(CL_ShutdownUI());
    EXPECT_EQ(client->keyCatchers, static_cast<uint32_t>(CATCH_UI)) << "nothing started, nothing let go";
    dc->blurRadiusOut = savedBlur;
    client->keyCatchers = catchers;
}

TEST_F(ClMenuQueryTest, OnlyVoiceWordsAreTakenOnTheRenderThread)
{
    harness.ActivateLocalClient(0, CA_ACTIVE);
    // Four 0xff bytes open a packet that belongs to no connection, and the word after them
    // decides. The voice word is taken, while another word, no word at all, or a different opening
    // is refused.
    struct Case {
        std::string bytes;
        bool taken;
    } cases[] = {
        {std::string("\xff\xff\xff\xffvt 18\n", 10), true},
        {std::string("\xff\xff\xff\xffinfoResponse\n", 17), false},
        {std::string("\xff\xff\xff\xff", 4), false},
        {std::string("\x01\x00\x00\x00v 1\n", 8), false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> data(c.bytes.begin(), c.bytes.end());
        // The storage is made longer than the message, and cursize then gives the true length, so
        // the bytes behind it do not count as received.
        data.resize(64);
        msg_t msg;
        MSG_Init(&msg, data.data(), static_cast<int>(data.size()));
        msg.cursize = static_cast<int>(c.bytes.size());
        EnginePrintCapture prints;
        EXPECT_EQ(CL_VoiceOfferPacket(ClientHarness_PeerAddress(2), &msg), c.taken) << c.bytes.substr(4);
    }
}

namespace {

// Holds copies of the picture's values, so they stay usable after the frame is closed and later
// frames reuse the command buffer.
struct LogoPicture {
    float x, y, width, height;
    uint32_t colour;
};

// The pictures one 2-D pass of local client 0 queues at the client's real time `now`.
std::vector<LogoPicture> LogoPicturesAt(int now)
{
    cls.realtime = now;
    R_BeginFrame();
    const int start = s_frontEndCmds.usedTotal;
    CL_DrawScreenField(0, false);
    std::vector<LogoPicture> out;
    for (int at = start; at < s_frontEndCmds.usedTotal;) {
        const auto *h = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
        if (h->id == RC_STRETCH_PIC) {
            const auto *pic = reinterpret_cast<const GfxCmdStretchPic *>(h + 1);
            out.push_back({pic->x, pic->y, pic->width, pic->height, pic->color});
        }
        at += h->byteCount;
    }
    R_EndFrame();
    return out;
}

} // namespace

TEST_F(ClScreenFrameTest, TheLogoFadesInStaysFadesOutThenDisconnectsAndAnotherOneRestartsIt)
{
    CL_InitCommands();
    Material *savedDefault = rgp.defaultMaterial;
    Material standIn{};
    rgp.defaultMaterial = &standIn;
    cls.vidConfig = {1200, 900, 4.0f / 3.0f, 1.0f};
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
    const int savedRealtime = cls.realtime;
    // The commands run with the menus marked as not started, and the flag goes back on before the
    // pictures are read, since a pass without menus shows the loading indicator.
    cls.uiStarted = 0;
    cls.realtime = 10000;
    {
        EnginePrintCapture prints;
        // The first line lacks its third number and the second gives a path as the name. Both must
        // print the usage and leave the connection as it was.
        Cmd_ExecuteLineNoItem(0, 0, "logo studio 1 2");
        Cmd_ExecuteLineNoItem(0, 0, "logo ../studio 1 2 0.5");
        const std::string out = prints.Stop();
        const size_t first = out.find("USAGE: logo <image name> <fadein seconds>");
        ASSERT_NE(first, std::string::npos);
        // The search starts one past the first match, so it succeeds only if the usage was printed
        // a second time.
        EXPECT_NE(out.find("USAGE: logo", first + 1), std::string::npos) << "a path is not a picture name";
    }
    EXPECT_EQ(CL_GetLocalClientConnectionState(0), CA_DISCONNECTED);
    Cmd_ExecuteLineNoItem(0, 0, "logo studio 1 2 0.5");
    ASSERT_EQ(CL_GetLocalClientConnectionState(0), CA_LOGO);
    cls.uiStarted = 1;

    // Starts 100 ms on: 1 s in, 2 s full, 0.5 s out.
    struct Case {
        int elapsed;
        int grey;
        connstate_t after;
    } cases[] = {{500, 128, CA_LOGO}, {2000, 255, CA_LOGO}, {3250, 128, CA_LOGO}, {3501, 0, CA_DISCONNECTED}};
    for (const Case &c : cases) {
        const std::vector<LogoPicture> pictures = LogoPicturesAt(10100 + c.elapsed);
        ASSERT_EQ(pictures.size(), 2u) << c.elapsed;
        EXPECT_EQ(pictures[0].y, 0.0f);
        EXPECT_EQ(pictures[0].height, 600.0f) << "the first covers two thirds";
        EXPECT_EQ(pictures[1].y, 600.0f);
        EXPECT_EQ(pictures[1].height, 300.0f);
        for (const LogoPicture &pic : pictures) {
            EXPECT_EQ(pic.x, 0.0f);
            EXPECT_EQ(pic.width, 1200.0f);
            // One step of tolerance, because half of 255 falls between 127 and 128.
            EXPECT_NEAR(static_cast<int>(pic.colour & 0xFF), c.grey, 1) << c.elapsed;
            EXPECT_EQ(pic.colour >> 24, 0xFFu) << "opaque";
        }
        EXPECT_EQ(CL_GetLocalClientConnectionState(0), c.after) << c.elapsed;
    }

    // A second logo while one plays starts over with its own times.
    cls.uiStarted = 0;
    Cmd_ExecuteLineNoItem(0, 0, "logo studio 1 2 0.5");
    cls.realtime = 50000;
    // Issued at 50000, so it starts at 50100 and is full at once for 1 s with no fade at either
    // end. It is still there at 51100 and gone at 51101. The zero fade times also cover the case
    // where the length of a fade cannot be divided by.
    Cmd_ExecuteLineNoItem(0, 0, "logo other 0 1 0");
    cls.uiStarted = 1;
    ASSERT_EQ(CL_GetLocalClientConnectionState(0), CA_LOGO);
    std::vector<LogoPicture> pictures = LogoPicturesAt(50100);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].colour & 0xFF, 0xFFu) << "no fade-in";
    LogoPicturesAt(51100);
    EXPECT_EQ(CL_GetLocalClientConnectionState(0), CA_LOGO);
    LogoPicturesAt(51101);
    EXPECT_EQ(CL_GetLocalClientConnectionState(0), CA_DISCONNECTED);

    cls.realtime = savedRealtime;
    // The material in its place is a local of this test, so the pointer must not outlive it.
    rgp.defaultMaterial = savedDefault;
    CL_RemoveCommands();
}

TEST_F(ClScreenFrameTest, TheNetworkProfileIsDrawnAboveLevelOneWhileTheClientProfiles)
{
    m_harness->AllocateLocalClients();
    FixedFont font;
    Con_SetConsoleFont(&font.font);
    CL_SetLocalClientConnectionState(0, CA_CONNECTING);
    cls.uiStarted = 1;
    {
        EnginePrintCapture quiet;
        EngineEnv_SetDvar(net_profile, 1);
        // Profiles one outgoing or incoming packet so that there is something to show; the dvar
        // alone is not enough, as the assert below it checks the flag that profiling itself keeps.
        CL_ProfileOutOfBand(0, 20);
    }
    ASSERT_EQ(net_iProfilingOn, 1);
    // At level 1 the pass queues no text, at level 2 it queues eight text commands.
    for (const int level : {1, 2}) {
        EngineEnv_SetDvar(net_showprofile, level);
        const std::vector<int> ids = FieldCommands(0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), RC_DRAW_TEXT_2D), level > 1 ? 8 : 0) << level << ": the eight lines";
    }
    // Shown with profiling off, the display turns it on: 2 with no server running.
    {
        EnginePrintCapture quiet;
        EngineEnv_SetDvar(net_profile, 0);
        netProfileInfo_t scratch;
        // Called for its side effect: it carries the dvar's new value over to net_iProfilingOn.
        // The record it is given is thrown away.
        NetProf_PrepProfiling(&scratch);
    }
    ASSERT_EQ(net_iProfilingOn, 0);
    // net_showprofile is still 2 from the loop. The pass draws no lines yet but switches
    // net_profile on by itself.
    const std::vector<int> off = FieldCommands(0);
    EXPECT_EQ(std::count(off.begin(), off.end(), RC_DRAW_TEXT_2D), 0) << "nothing profiled yet";
    EXPECT_EQ(Dvar_GetInt(net_profile), 2);
    // Turned off before profiling is, because a pass with the display still on would switch
    // profiling back on.
    EngineEnv_SetDvar(net_showprofile, 0);
    {
        EnginePrintCapture quiet;
        EngineEnv_SetDvar(net_profile, 0);
        netProfileInfo_t scratch;
        NetProf_PrepProfiling(&scratch);
    }
    Con_SetConsoleFont(nullptr);
}

TEST_F(ClScreenFrameTest, WhileDemoProfilingTheScreenShowsTheDemoStreamInEveryState)
{
    FixedFont font;
    Con_SetConsoleFont(&font.font);
    // Draws one whole screen in the given state and tells whether the demo's status line was among
    // the texts. The list is read while the frame is still open.
    auto drawn = [&](connstate_t state) {
        CL_SetLocalClientConnectionState(0, state);
        R_BeginFrame();
        CL_DrawScreen(0);
        bool shown = false;
        for (const RecordedDraw &draw : ClientDraws_FromCommands(0))
            shown = shown || (draw.kind == CL_DRAW_TEXT && draw.text == "Demo State: Idle");
        R_EndFrame();
        return shown;
    };
    EXPECT_FALSE(drawn(CA_DISCONNECTED));
    Dvar_SetInt(demo_profiling, 1);
    EXPECT_TRUE(drawn(CA_DISCONNECTED));
    EXPECT_TRUE(drawn(CA_CONNECTING));
    Dvar_SetInt(demo_profiling, 0);
    Con_SetConsoleFont(nullptr);
}

// After a display restart the client game's view is cut from the new display size.
// A refresh that finds a display restart pending.
static void RefreshThroughADisplayRestartTo1280x720()
{
    // The refresh must not be refused, or the thread would wait for ever and the join with it.
    // That is why both callers enable refreshes first and one of them moves the throttle time
    // back.
    std::thread renderSide = StartDisplayRestartTo1280x720();
    CL_UpdateScreen();
    renderSide.join();
}

// Out of a game too: the full-display placements take the size the restart brought.
TEST(ClScreenRestartTest, TheFullScreenPlacementsFollowTheNewDisplayOutOfAGame)
{
    ClientHarness harness;
    const GfxVidConfig savedRenderer = vidConfig;
    const ClientScreenRefresh savedRefresh = cl_screenRefresh;
    cls.rendererStarted = 1;
    cls.vidConfig = {640, 480, 4.0f / 3.0f, 1.0f};
    ScrPlace_SetupFullScreenPlacements();
    // Confirms the old size first, so the 1280 checked later can only have come with the restart.
    ASSERT_FLOAT_EQ(g_scrPlaceFull.viewportSize[0], 640.0f);
    cl_screenRefresh = ClientScreenRefresh{};
    CL_EnableScreenRefresh();
    // Past the throttle of refreshes before a game.
    cl_screenRefresh.lastThrottleTime = Sys_Milliseconds() - 100;
    RefreshThroughADisplayRestartTo1280x720();
    EXPECT_FLOAT_EQ(g_scrPlaceFull.viewportSize[0], 1280.0f);
    EXPECT_FLOAT_EQ(g_scrPlaceFullUnsafe.viewportSize[1], 720.0f);
    vidConfig = savedRenderer;
    cl_screenRefresh = savedRefresh;
    ScrPlace_Reset();
}

TEST(ClScreenRestartTest, TheClientGameTakesTheNewDisplaySize)
{
    CgHarness harness;
    harness.Init(0);
    const ClientVidConfig savedClient = cls.vidConfig;
    const GfxVidConfig savedRenderer = vidConfig;
    const ClientScreenRefresh savedRefresh = cl_screenRefresh;
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    ScreenPlacement savedViews[SCRPLACE_UI_CONTEXTS];
    std::copy(std::begin(g_scrPlaceView), std::end(g_scrPlaceView), savedViews);
    const ScreenPlacement savedFull = g_scrPlaceFull, savedFullUnsafe = g_scrPlaceFullUnsafe;
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgs);
    cls.vidConfig = {640, 480, 4.0f / 3.0f, 1.0f};
    // Cuts the view from the 640 x 480 display, giving the test a known size to move away from.
    CG_ResetViewport(0);
    ASSERT_EQ(cgs->viewWidth, 640);
    CL_EnableScreenRefresh();
    // A refresh does not run inside another, so a flag left set would make this one return without
    // taking the restart.
    cl_screenRefresh.insideRefresh = false;
    // An active connection is not throttled, so the throttle time needs no adjusting here.
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    RefreshThroughADisplayRestartTo1280x720();
    EXPECT_EQ(cgs->viewWidth, 1280);
    EXPECT_EQ(cgs->viewHeight, 720);
    cls.vidConfig = savedClient;
    vidConfig = savedRenderer;
    cl_screenRefresh = savedRefresh;
    CL_SetLocalClientConnectionState(0, savedState);
    std::copy(std::begin(savedViews), std::end(savedViews), g_scrPlaceView);
    g_scrPlaceFull = savedFull;
    g_scrPlaceFullUnsafe = savedFullUnsafe;
    // Comes after the display settings are restored, because the view is cut from whatever
    // cls.vidConfig holds at the time.
    CG_ResetViewport(0);
    harness.Shutdown();
}

// Setting the views up again, as a safe-area change or the first snapshot does, recuts the client
// game's view from the display as it is now, besides the full-display placements.
TEST(ClScreenViewportsTest, SettingUpTheViewsRecutsTheClientGamesView)
{
    CgHarness harness;
    harness.Init(0);
    const ClientVidConfig savedClient = cls.vidConfig;
    const ScreenPlacement savedFull = g_scrPlaceFull, savedFullUnsafe = g_scrPlaceFullUnsafe;
    // Copied by value, since the pointer leads to the live placement that CL_SetupViewports is
    // about to change.
    const ScreenPlacement savedView = *ScrPlace_GetView(0);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    ASSERT_TRUE(cgs);
    // The recut is expected for a client that is active, so the test stops here if the harness did
    // not make it so.
    ASSERT_TRUE(CL_LocalClient_IsActive(0));
    cls.vidConfig = {640, 480, 4.0f / 3.0f, 1.0f};
    CG_ResetViewport(0);
    ASSERT_EQ(cgs->viewWidth, 640);
    // The display changes with no restart and no refresh. The view stays at 640 until
    // CL_SetupViewports is called, so the new size below is that call's work.
    cls.vidConfig = {1280, 720, 16.0f / 9.0f, 1.0f};
    CL_SetupViewports();
    EXPECT_EQ(cgs->viewWidth, 1280);
    EXPECT_EQ(cgs->viewHeight, 720);
    EXPECT_FLOAT_EQ(cgs->viewAspect, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(g_scrPlaceFull.viewportSize[0], 1280.0f);
    cls.vidConfig = savedClient;
    g_scrPlaceFull = savedFull;
    g_scrPlaceFullUnsafe = savedFullUnsafe;
    *ScrPlace_GetViewForSetup(0) = savedView;
    // Recuts the view from the restored display before the harness is shut down, so no size from
    // this test is left behind.
    CG_ResetViewport(0);
    harness.Shutdown();
}

// A disconnected screen without the new menus resets the client game's sounds too.
TEST_F(ClScreenFrameTest, TheDisconnectedScreenResetsTheClientGameSounds)
{
    cls.uiStarted = 1;
    CG_AllocLocalClientRecords();
    cg_ambient_t &ambient = CG_GetLocalClientGlobals(0)->ambient;
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
    const bool lui = Dvar_GetBool(lui_enabled);
    struct Case {
        connstate_t state;
        bool lui;
        uint32_t room;
    } cases[] = {{CA_DISCONNECTED, false, 0}, {CA_DISCONNECTED, true, 5}, {CA_CONNECTING, false, 5}};
    for (const Case &c : cases) {
        CL_SetLocalClientConnectionState(0, c.state);
        Dvar_SetBool(lui_enabled, c.lui);
        // Set again for each case, because the first case clears it and the later ones must start
        // from 5 to show that it is kept.
        ambient.forcedRoomId = 5;
        FieldCommands(0);
        EXPECT_EQ(ambient.forcedRoomId, c.room) << connstateNames[c.state] << " lui " << c.lui;
    }
    Dvar_SetBool(lui_enabled, lui);
    CG_FreeLocalClientRecords();
}
