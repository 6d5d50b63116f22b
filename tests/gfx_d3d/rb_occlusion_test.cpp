// The occlusion queries and coronas over the recording null device, whose occlusion queries give
// out scripted answers: not ready, a pixel count, or a failure.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_waypoint.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_occlusion.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/rb_frame_fixture.h"

namespace {

// A view whose clip w is the point's z, so that z 1 lies on the screen and z -1 behind the viewer.
GfxViewParms DepthView()
{
    GfxViewParms view = {};
    float(*m)[4] = view.viewProjectionMatrix;
    // With row vectors the third row's last entry copies z into w. The point (1, 0, 1) becomes x 1
    // and w 1, exactly the right edge, and z -1 gives w -1.
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
    m[2][3] = 1.0f;
    view.axis[0][0] = 1.0f;
    return view;
}

// Fixture with one client view, an empty world and a fixed camera, over which the occlusion pass
// can be run frame by frame.
class OcclusionTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        // Kept whole and put back in TearDown, since the view count set next is global.
        m_savedConfig = gfxCfg;
        gfxCfg.maxClientViews = 1;
        m_world = std::make_unique<GfxWorld>();
        // The global only borrows the world, which the fixture owns; TearDown clears the pointer
        // before the fixture frees it.
        rgp.world = m_world.get();
        for (const char *name : {"$additive", "$additive_nodepth", "white", "light_corona"})
            Unlit(name);
        m_view = DepthView();
        gfxCmdBufSourceState.viewParms3D = &m_view;
        gfxCmdBufSourceState.sceneViewport = {0, 0, 640, 480};
        dx.multiSampleCount = 1;
        // Warnings print from the first frame on.
        rg.frontEndFrameCount = 1;
        R_CreateOcclusionQueries();
    }
    void TearDown() override
    {
        R_ReleaseOcclusionQueries();
        R_ReleaseCoronaQueries();
        R_ClearCoronas();
        rgp.world = nullptr;
        gfxCfg = m_savedConfig;
        dx.multiSampleCount = 0;
        RbFrameTest::TearDown();
    }
    // Runs the pass of frame `frame` for client 0.
    void Frame(int frame)
    {
        // The frame number matters beyond counting: its lowest bit selects which query of an
        // entry's pair is used.
        backEnd.frameCount = frame;
        RB_DrawOcclusionQueries(0);
    }
    // Sets the answers a query gives to successive reads, in order.
    static void Answer(ID3D11Query *query, std::vector<D3D11NullQueryAnswer> answers)
    {
        D3D11Null_ScriptQuery(query, answers.data(), static_cast<int>(answers.size()));
    }

    GfxConfiguration m_savedConfig = {};
    std::unique_ptr<GfxWorld> m_world;
    // The source state keeps a pointer to this view, so it is a member and not a local of SetUp.
    GfxViewParms m_view = {};
};

// Lies in the centre of the screen under DepthView.
const float kOnScreen[3] = {0.0f, 0.0f, 1.0f};

// Fills the pool of 40, which hands out 0 to 39 in order. The next request gets no handle and
// prints the warning, and the count of used entries stays at 40.
TEST_F(OcclusionTest, TheFortyFirstQueryIsRefusedWithItsWarning)
{
    EnginePrintCapture prints;
    std::vector<int> handles;
    for (int i = 0; i < RB_OCCLUSION_QUERY_LIMIT; ++i)
        handles.push_back(R_AllocOcclusionQuery(0, kOnScreen, 0, 0.0f));
    EXPECT_EQ(handles.front(), 0);
    EXPECT_EQ(handles.back(), 39);
    EXPECT_EQ(R_AllocOcclusionQuery(0, kOnScreen, 0, 0.0f), RB_OCCLUSION_QUERY_NONE);
    EXPECT_TRUE(prints.Saw("Max occlusion queries (40) exceeded\n"));
    int max = 0, used = 0;
    R_CountOcclusionQueries(&max, &used);
    EXPECT_EQ(max, 40);
    EXPECT_EQ(used, 40);
    // A freed entry is the next one taken; handles outside the pool are ignored.
    R_FreeOcclusionQuery(7);
    // Freeing the same handle again must not upset the pool: the next allocation still returns 7.
    R_FreeOcclusionQuery(7);
    R_FreeOcclusionQuery(-1);
    R_FreeOcclusionQuery(RB_OCCLUSION_QUERY_NONE);
    EXPECT_EQ(R_AllocOcclusionQuery(0, kOnScreen, 0, 0.0f), 7);
    EXPECT_EQ(R_GetOcclusionQueryVisibility(RB_OCCLUSION_QUERY_NONE), 0.0f);
}

TEST_F(OcclusionTest, ResultsLagAFrameAndOnlyUsableOnesChangeTheVisibility)
{
    EnginePrintCapture prints;
    const int handle = R_AllocOcclusionQuery(0, kOnScreen, 0, 0.0f);
    GfxOcclusionQuery &entry = occlusionQueryArray[handle];
    // Frames 2 and 3 issue both queries of the pair; frame 4 reads the first one.
    struct Case {
        std::vector<D3D11NullQueryAnswer> answers;
        float visibility;
        bool warns;
    } cases[] = {
        {{{S_OK, 128}}, 0.5f, false},
        {{{S_FALSE, 0}, {S_FALSE, 0}, {S_OK, 64}}, 0.25f, false}, // waited for
        {{{E_FAIL, 0}}, 0.25f, false},                             // a failed read keeps the last
        {{{S_OK, 300}}, 0.25f, true},                              // more than the sprite has
        {{{S_OK, 256}}, 1.0f, false},
    };
    // Two frames without a reading give both queries of the pair something to answer.
    Frame(2);
    Frame(3);
    int frame = 4;
    for (const Case &c : cases) {
        // Cleared for each case, so that a warning from an earlier one cannot count again.
        prints.Clear();
        // Scripts the query which the coming frame will read: frame 4 takes index 0, frame 5 index
        // 1.
        Answer(entry.query[frame & 1], c.answers);
        // The number is advanced within the call, so the messages below name the frame after the
        // one that was run.
        Frame(frame++);
        EXPECT_FLOAT_EQ(R_GetOcclusionQueryVisibility(handle), c.visibility) << frame;
        EXPECT_EQ(prints.Saw("drawnSampleCount (300) > occlusionQuerySamples (256)\n"), c.warns) << frame;
        EXPECT_EQ(entry.resultInvalid, 0);
    }
}

TEST_F(OcclusionTest, QueriesWithoutOriginOrInDebugModeMeasureNothing)
{
    const int plain = R_AllocOcclusionQuery(0, nullptr, 0, 0.0f);
    Frame(2);
    EXPECT_EQ(Count("Begin"), 0) << "a query without an origin is not drawn";
    R_SetOcclusionQueryOrigin(plain, kOnScreen);
    Frame(3);
    EXPECT_EQ(Count("Begin"), 1);
    EXPECT_EQ(R_GetOcclusionQueryVisibility(plain), 0.0f) << "no result yet";
    const bool savedDebug = Dvar_GetBool(r_occQueryDebug);
    Dvar_SetBool(r_occQueryDebug, true);
    // Both queries would report full visibility if they were read, so a visibility that stays 0
    // shows that debug mode ignores them.
    Answer(occlusionQueryArray[plain].query[0], {{S_OK, 256}});
    Answer(occlusionQueryArray[plain].query[1], {{S_OK, 256}});
    const int draws = Draws();
    Frame(4);
    Frame(5);
    // Put back before the checks, so that a failing one cannot leave the setting changed.
    Dvar_SetBool(r_occQueryDebug, savedDebug);
    EXPECT_EQ(Count("Begin"), 1);
    // One sprite in each of the two debug frames.
    EXPECT_EQ(Draws(), draws + 2) << "the debug sprites are drawn";
    EXPECT_EQ(R_GetOcclusionQueryVisibility(plain), 0.0f);
}

TEST_F(OcclusionTest, WithoutQueryObjectsTheVisibleScreenAreaCounts)
{
    R_ReleaseOcclusionQueries();
    ID3D11Device *device = dx.device;
    // Creating the queries without a device leaves the pool with no query objects, which selects
    // the fallback. The device is put back at once, since drawing and tear-down need it.
    dx.device = nullptr;
    R_CreateOcclusionQueries();
    dx.device = device;
    // The visibility is the part of the sprite's area inside the screen: centred on the right edge
    // half of it is left, centred on the corner half of each side, 0.5 * 0.5 = 0.25.
    const struct {
        float origin[3];
        float visibility;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f}, 1.0f},  // the centre
        {{1.0f, 0.0f, 1.0f}, 0.5f},  // on the right edge
        {{1.0f, 1.0f, 1.0f}, 0.25f}, // in the corner
        {{0.0f, 0.0f, -1.0f}, 0.0f}, // behind the viewer
    };
    for (const auto &c : cases) {
        const int handle = R_AllocOcclusionQuery(0, c.origin, 0, 0.0f);
        Frame(2);
        EXPECT_FLOAT_EQ(R_GetOcclusionQueryVisibility(handle), c.visibility) << c.origin[0] << " " << c.origin[2];
        R_FreeOcclusionQuery(handle);
    }
    EXPECT_EQ(Count("Begin"), 0);
}

TEST(DrawSurfKeySort, SortsAscendingAcrossBothWords)
{
    // Covers no key, one key, a pair and many duplicates. In the wide case 0x100000005 must come
    // before 0x200000000 although its low word is larger, so the high word has to decide first.
    const std::vector<std::vector<uint64_t>> cases = {
        {},
        {5},
        {2, 1},
        {0x200000000ull, 0x100000005ull, 0x300000001ull, 0x100000000ull},
        {3, 3, 3, 1, 1, 9, 9, 0, 7, 7, 7, 7, 2},
    };
    // Each case is copied, because the sort works in place.
    for (std::vector<uint64_t> keys : cases) {
        std::vector<uint64_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        // For the empty case the count is 0 and the pointer may be null, so the sort must not read
        // through it.
        R_SortDrawSurfKeys(keys.data(), static_cast<int>(keys.size()));
        EXPECT_EQ(keys, expected);
    }
    // Many keys, sorted and reversed runs among them.
    std::vector<uint64_t> keys;
    // A xorshift generator with a fixed start, so each run sorts the same keys. It must not start
    // at 0, from which it would never move.
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 5000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The first 1000 keys ascend from 0 to 999, the next 1000 descend from 4000 to 3001, and
        // the other 3000 are pseudo-random over 64 bits.
        keys.push_back(i < 1000 ? static_cast<uint64_t>(i) : i < 2000 ? static_cast<uint64_t>(5000 - i) : x);
    }
    std::vector<uint64_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    R_SortDrawSurfKeys(keys.data(), static_cast<int>(keys.size()));
    EXPECT_EQ(keys, expected);
}

// Adds corona slots and their queries to the occlusion fixture, whose TearDown already releases
// them.
class CoronaTest : public OcclusionTest {
protected:
    void SetUp() override
    {
        OcclusionTest::SetUp();
        R_CreateCoronaQueries();
        R_ClearCoronas();
    }
    // Puts the given number of coronas into the world, all of them on the screen. Positions repeat
    // after four, so the tests tell coronas apart by address. The world borrows the vector's
    // storage, and another call may move it.
    void World(int count)
    {
        m_coronas.assign(static_cast<size_t>(count), GfxLightCorona{});
        for (int i = 0; i < count; ++i)
            m_coronas[static_cast<size_t>(i)] = {{static_cast<float>(i % 4) * 0.1f, 0.0f, 1.0f}, 0.1f, {1, 1, 1}, 1};
        m_world->spans[GFX_SPAN_CORONAS] = {static_cast<uint32_t>(count), m_coronas.data()};
    }
    // Every query of every slot answers these counts from now on.
    static void AllQueries(uint64_t passed, uint64_t max)
    {
        // Writes through the query pointers, so the corona queries must have been created first.
        for (GfxCorona *slots : {s_coronaStates[0].visible, s_coronaStates[0].probes}) {
            for (int i = 0; i < GFX_CORONA_SLOT_COUNT; ++i) {
                for (int q = 0; q < GFX_CORONA_QUERY_SLOTS; ++q) {
                    slots[i].query[q]->value = passed;
                    slots[i].queryMax[q]->value = max;
                }
            }
        }
    }
    // Runs frames that each advance the frame number and move the scene time on by step
    // milliseconds; 12 frames of the default step make 600 ms, enough for a visible corona to
    // reach full fade.
    void Frames(int count, int step = 50)
    {
        for (int i = 0; i < count; ++i) {
            ++backEnd.frameCount;
            gfxCmdBufSourceState.sceneDef.time += step;
            RB_DrawCoronas(0);
        }
    }
    std::vector<GfxLightCorona> m_coronas;
};

// The renderer's shutdown gives back every query object, and the next frame's creation makes the
// same number again.
TEST_F(OcclusionTest, TheRendererShutdownReleasesTheQueryObjects)
{
    // SetUp has already made the occlusion queries, so this count includes them. That is why the
    // count after the shutdown has to be below it, not equal to it.
    const int before = D3D11Null_LiveObjectCount();
    R_CreateCoronaQueries();
    const int live = D3D11Null_LiveObjectCount();
    ASSERT_GT(live, before);
    ASSERT_TRUE(R_OcclusionQueriesReady());
    // Saved around the shutdown and put back, so that whatever it does to these globals does not
    // reach later tests.
    const CinematicGlob cinematics = cinematicGlob;
    const uint32_t mode = r_glob.pendingShutdownMode;
    R_Shutdown(0);
    cinematicGlob = cinematics;
    r_glob.pendingShutdownMode = mode;
    EXPECT_FALSE(R_OcclusionQueriesReady());
    EXPECT_LT(D3D11Null_LiveObjectCount(), before);
    R_CreateOcclusionQueries();
    R_CreateCoronaQueries();
    EXPECT_TRUE(R_OcclusionQueriesReady());
    EXPECT_EQ(D3D11Null_LiveObjectCount(), live);
}

TEST_F(CoronaTest, OfTwentyVisibleCoronasSixteenTakeTheSlotsAndFourKeepProbing)
{
    World(20);
    AllQueries(40, 40);
    gfxCmdBufSourceState.sceneDef.time = 1000;
    Frames(12);
    const GfxCoronaState &state = s_coronaStates[0];
    EXPECT_EQ(state.visibleCount, 16u);
    EXPECT_EQ(state.probeCount, 4u);
    // Gathers the coronas of both slot sets. Sorting brings equal pointers together, so a corona
    // that held two slots would leave fewer than 20 distinct ones.
    std::vector<const GfxLightCorona *> held;
    for (const GfxCorona *slots : {state.visible, state.probes}) {
        for (int i = 0; i < GFX_CORONA_SLOT_COUNT; ++i) {
            if (slots[i].inUse)
                held.push_back(slots[i].corona);
        }
    }
    std::sort(held.begin(), held.end());
    EXPECT_EQ(std::unique(held.begin(), held.end()) - held.begin(), 20) << "each corona in one slot";
    for (const GfxCorona &slot : state.visible)
        EXPECT_FLOAT_EQ(slot.fade, 1.0f);
    // Each slot in use measures itself: a pair of queries a frame.
    const int begins = Count("Begin");
    Frames(1);
    // 16 visible and 4 probing slots, each with one query for the passed and one for the drawn
    // pixels.
    EXPECT_EQ(Count("Begin") - begins, 2 * 20);
    // While stereoscopic output is on, nothing is measured or drawn.
    R_SetStereo3DActive(true);
    // The same total as before means that this frame began no query.
    Frames(1);
    R_SetStereo3DActive(false);
    EXPECT_EQ(Count("Begin") - begins, 2 * 20);
}

TEST_F(CoronaTest, AHiddenCoronaFadesOutWithinATenthOfASecond)
{
    World(1);
    AllQueries(40, 40);
    gfxCmdBufSourceState.sceneDef.time = 1000;
    Frames(12);
    GfxCoronaState &state = s_coronaStates[0];
    ASSERT_EQ(state.visibleCount, 1u);
    GfxCorona &slot = state.visible[0];
    ASSERT_FLOAT_EQ(slot.fade, 1.0f);
    // Behind a wall: no pixel passes of a positive count. The frame that reads it fades towards the
    // last visibility; the next 100 ms take the fade to 0 and the slot stays while others are free.
    AllQueries(0, 40);
    Frames(1, 25);
    EXPECT_EQ(slot.visibility, 0.0f);
    std::vector<float> fades;
    // Each frame lasts 25 ms of the 100 ms a whole fade takes, so the fade drops by 0.25 a frame.
    for (int i = 0; i < 4; ++i) {
        Frames(1, 25);
        fades.push_back(slot.fade);
    }
    EXPECT_EQ(fades, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(slot.inUse, 1);
}

TEST_F(CoronaTest, AHiddenCoronaGivesUpItsSlotWhenTheSetIsFull)
{
    // One corona more than the visible set holds, so exactly one is left probing.
    World(17);
    AllQueries(40, 40);
    gfxCmdBufSourceState.sceneDef.time = 1000;
    Frames(12);
    GfxCoronaState &state = s_coronaStates[0];
    ASSERT_EQ(state.visibleCount, 16u);
    ASSERT_EQ(state.probeCount, 1u);
    const GfxLightCorona *hidden = state.visible[0].corona;
    const GfxLightCorona *waiting = nullptr;
    // Only one probe is in use, so the loop ends with that one's corona.
    for (const GfxCorona &probe : state.probes)
        waiting = probe.inUse ? probe.corona : waiting;
    // All queries of the slot are changed, as the one read next depends on the frame number. Their
    // maximum stays 40, so the result is 0 of 40: drawn, but hidden.
    for (int q = 0; q < GFX_CORONA_QUERY_SLOTS; ++q)
        state.visible[0].query[q]->value = 0;
    Frames(1);
    // The hidden one is freed and the probe that waited takes its slot the same frame.
    EXPECT_EQ(state.visibleCount, 16u);
    EXPECT_EQ(state.probeCount, 0u);
    EXPECT_EQ(state.visible[0].corona, waiting);
    EXPECT_NE(waiting, hidden);
}

TEST_F(CoronaTest, AFailedResultKeepsTheVisibilityAndAZeroFrameTimeSetsTheFade)
{
    World(1);
    // A slot of the test's own, outside the global sets, so its queries can be scripted one by
    // one.
    GfxCorona slot = {};
    RB_InitCoronaSlot(&slot, &m_coronas[0]);
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_OCCLUSION, 0};
    // Only index 1 gets query objects: it is the one that frame number 1 reads, and it is marked
    // as issued below.
    dx.device->CreateQuery(&desc, &slot.query[1]);
    dx.device->CreateQuery(&desc, &slot.queryMax[1]);
    backEnd.frameCount = 1;
    slot.queryIssued[1] = 1;
    slot.visibility = 0.7f;
    // The cases share one slot: the first two leave the 0.7 set above, then 5 of 10 gives 0.5.
    // With 0 drawn the answer is 0, without a division by it.
    const struct {
        D3D11NullQueryAnswer passed, max;
        float visibility;
    } cases[] = {
        {{E_FAIL, 0}, {S_OK, 10}, 0.7f}, // device lost
        {{S_OK, 20}, {S_OK, 10}, 0.7f},  // more passed than drawn
        {{S_OK, 5}, {S_OK, 10}, 0.5f},
        {{S_OK, 0}, {S_OK, 0}, 0.0f},    // nothing drawn at all
    };
    for (const auto &c : cases) {
        D3D11Null_ScriptQuery(slot.query[1], &c.passed, 1);
        D3D11Null_ScriptQuery(slot.queryMax[1], &c.max, 1);
        RB_CoronaQueries(&slot);
        EXPECT_FLOAT_EQ(slot.visibility, c.visibility);
    }
    slot.visibility = 0.6f;
    slot.fade = 0.0f;
    // With a frame time of 0 the fade cannot move by steps, so it takes the visibility at once:
    // from 0 straight to 0.6.
    RB_UpdateAndDrawCorona(0, &slot, nullptr);
    EXPECT_FLOAT_EQ(slot.fade, 0.6f);
    // The global release does not know this local slot, so the test gives its queries back itself.
    slot.query[1]->Release();
    slot.queryMax[1]->Release();
}

TEST_F(CoronaTest, AWorldLoadKeepsTheSlotsQueryObjects)
{
    // Remembers one query object from the middle of the pool. Clearing has to free the slot for
    // use while leaving this pointer as it was; losing it would leak the object.
    ID3D11Query *query = s_coronaStates[0].visible[3].query[2];
    ASSERT_NE(query, nullptr);
    s_coronaStates[0].visible[3].inUse = 1;
    R_ClearCoronas();
    EXPECT_EQ(s_coronaStates[0].visible[3].inUse, 0);
    EXPECT_EQ(s_coronaStates[0].visible[3].query[2], query);
}

} // namespace
