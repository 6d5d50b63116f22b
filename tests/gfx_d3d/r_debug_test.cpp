/*
 * Exercises the stores in which the renderer collects debug lines, strings, polygons, plumes and
 * spheres, from adding an entry to the draw that uses it up. One fixture fills a record of its
 * own; the other works on the frame's shared record, which it saves, empties and puts back around
 * each test. The global polygon set, the client copies, the tessellation buffer and rgp.world are
 * shared by the whole process, so tests that change them clear or restore them before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_debug.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess.h"
#include "physics/phys_debug_draw.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"

namespace {

const float kRed[4] = {1, 0, 0, 1};
const float kTriangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// A record of its own, with the limits the renderer's start-up sets.
class DebugStores : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        R_InitDebugGlobals(&m_record);
    }
    void TearDown() override
    {
        R_FreeDebugGlobals(&m_record);
        // The limits belong to the process-wide polygon set and not to m_record, so freeing the
        // record does not undo them. Without this a test that gave the set room would leave it
        // storing polygons for the next one.
        R_SetDebugPolygonLimits(0, 0);
        RendererTest::TearDown();
    }
    DebugGlobals m_record = {};
};

TEST_F(DebugStores, LinesPastTheLimitAreDroppedSilentlyAndStringsKeepTheirCapacity)
{
    EnginePrintCapture prints;
    const float start[3] = {0, 0, 0};
    const float end[3] = {1, 2, 3};
    // One call more than the store holds, so the last line has to be refused: the count stops at
    // 16384 and the capture sees no message.
    for (int i = 0; i < DEBUG_LINE_LIMIT + 1; ++i)
        R_AddDebugLine(&m_record, start, end, kRed, 1);
    EXPECT_EQ(m_record.lines.count, 16384);
    EXPECT_EQ(prints.Text(), "");
    // A long text is cut and not refused: of 200 characters the first 95 are kept, with a
    // terminator after them.
    const std::string longText(200, 's');
    R_AddDebugString(&m_record, start, kRed, 0.5f, longText.c_str());
    ASSERT_EQ(m_record.strings.count, 1);
    EXPECT_EQ(std::string(m_record.strings.entries[0].text), std::string(95, 's'));
    EXPECT_EQ(m_record.strings.entries[0].scale, 0.5f);
}

TEST_F(DebugStores, ShapesAddTheirEdges)
{
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {1, 1, 1};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // A box is stored as its 12 edges, without depth testing. The counts that follow are running
    // totals: 12 for the box, 15 with the closed three-point polyline, 18 with the three axis
    // lines.
    R_AddDebugBox(&m_record, mins, maxs, kRed);
    EXPECT_EQ(m_record.lines.count, 12);
    EXPECT_EQ(m_record.lines.entries[0].depthTest, 0);
    R_AddDebugPolyline(&m_record, 3, kTriangle, kRed, 1);
    EXPECT_EQ(m_record.lines.count, 15);
    EXPECT_EQ(m_record.lines.entries[14].end[1], 0.0f) << "the last point back to the first";
    R_AddDebugAxis(&m_record, mins, axis, 30.0f, 1);
    ASSERT_EQ(m_record.lines.count, 18);
    // Entries 15 to 17 are the axis lines, so 16 is the second: from the origin with length 30 it
    // ends at y = 30, in green.
    EXPECT_EQ(m_record.lines.entries[16].end[1], 30.0f);
    EXPECT_EQ(m_record.lines.entries[16].color[1], 1.0f);
}

TEST_F(DebugStores, TheGlobalPolygonSetHoldsNothingUntilItHasRoom)
{
    // The dedicated server never gives the set limits: physics and vehicle polygons are dropped.
    int offered = 0, stored = 0;
    // The counters may already hold earlier offers, so the test compares differences. An offer
    // counts even when the polygon is dropped.
    R_GetGlobalDebugPolygonCounts(&offered, &stored);
    R_AddDebugPolygonGlobal(3, kTriangle, kRed, true, kRed, false);
    EXPECT_EQ(R_GetGlobalDebugPolygons()->polyCount, 0);
    int offeredAfter = 0, storedAfter = 0;
    R_GetGlobalDebugPolygonCounts(&offeredAfter, &storedAfter);
    EXPECT_EQ(offeredAfter - offered, 1);
    EXPECT_EQ(storedAfter, stored);
    EXPECT_FALSE(R_Cinematic_IsAnyPlaying());
    // Room for 2 polygons and 5 vertices. The second triangle still finds a free polygon slot, but
    // it is dropped whole because of the vertex limit.
    R_SetDebugPolygonLimits(2, 5);
    R_ClearDebugPolygons();
    R_AddDebugPolygonGlobal(3, kTriangle, kRed, true, kRed, false);
    R_AddDebugPolygonGlobal(3, kTriangle, kRed, true, kRed, false); // 6 vertices > 5
    ASSERT_EQ(R_GetGlobalDebugPolygons()->polyCount, 1);
    const GfxDebugPoly &poly = R_GetGlobalDebugPolygons()->polys[0];
    EXPECT_EQ(poly.vertCount, 3);
    // The add call's two flags stay separate, the face's first and the edge's second, so a mix-up
    // of the two would show here.
    EXPECT_EQ(poly.faceDepthTest, 1);
    EXPECT_EQ(poly.edgeDepthTest, 0);
    // The frame end hands the set to the frame's record.
    if (!R_GetFrameDebugGlobals()->polySet.polyLimit)
        R_InitDebugGlobals(R_GetFrameDebugGlobals()); // as the renderer's start-up does
    DebugPolySet &frame = R_GetFrameDebugGlobals()->polySet;
    // The frame's set is shared, so the test checks only that it grows by one polygon and then
    // winds both counts back.
    const int polys = frame.polyCount;
    const int verts = frame.vertCount;
    R_AddGlobalDebugPolygonsToFrame();
    EXPECT_EQ(frame.polyCount, polys + 1);
    frame.polyCount = polys;
    frame.vertCount = verts;
    R_ClearDebugPolygons();
    EXPECT_EQ(R_GetGlobalDebugPolygons()->polyCount, 0);
}

TEST_F(DebugStores, TheClientsCopiesKeepAtMostTheirCapacity)
{
    trDebugLine_t lines[3] = {};
    lines[2].depthTest = 7;
    // The copy joins two arrays, two lines from the first and one from the second, so the line
    // marked 7 must land at index 2.
    R_CopyDebugLines(lines, 2, lines + 2, 1, 3);
    const trDebugLine_t *copied = nullptr;
    ASSERT_EQ(R_GetDebugLineCopy(&copied), 3);
    EXPECT_EQ(copied[2].depthTest, 7);
    // Six lines are offered. The array from the first call still has room for 3, so 3 are kept;
    // after the free, a new array of 4 keeps 4.
    R_CopyDebugLines(lines, 3, lines, 3, 2); // more than the capacity it asks for
    EXPECT_EQ(R_GetDebugLineCopy(&copied), 3) << "the array keeps its larger capacity";
    R_FreeDebugCopies();
    EXPECT_EQ(R_GetDebugLineCopy(&copied), 0);
    R_CopyDebugLines(lines, 3, lines, 3, 4);
    EXPECT_EQ(R_GetDebugLineCopy(&copied), 4);
    R_FreeDebugCopies();
}

// The private writable memory in use now, in bytes.
rlim_t DataInUse()
{
    // Stays 0 if the status file cannot be opened or has no VmData line; the limit built from it
    // would then be 16 MB in all.
    unsigned long kilobytes = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), status)) {
            if (std::sscanf(line, "VmData: %lu kB", &kilobytes) == 1)
                break;
        }
        std::fclose(status);
    }
    return static_cast<rlim_t>(kilobytes) * 1024;
}

// With 16 MB of data memory left, the client's copy of a million lines (44 MB) gets its address
// space but not the memory behind it: it is refused with the debug-memory warning and leaves no
// lines, and the process goes on.
void CopyLinesWithoutMemory()
{
    EnginePrintCapture prints;
    rg.frontEndFrameCount = 1;
    const rlim_t limit = DataInUse() + (16u << 20);
    const rlimit data{limit, limit};
    // This lowers the hard limit too, which an ordinary process cannot raise again, so the
    // function may run only in a death test's child.
    setrlimit(RLIMIT_DATA, &data);
    R_CopyDebugLines(nullptr, 0, nullptr, 0, 1000000);
    const trDebugLine_t *copied = nullptr;
    const int count = R_GetDebugLineCopy(&copied);
    const bool warned = prints.Saw("Out of debug memory for (R_CopyDebugLines)");
    // The exit code carries the result to the parent: 0 only if there are no lines, the pointer is
    // null and the warning was printed. _exit skips exit handlers and static destructors, which
    // would otherwise run under the tight limit.
    _exit(count == 0 && !copied && warned ? 0 : 1);
}

TEST_F(DebugStores, ARefusedArrayWarnsAndLeavesItsStoreEmpty)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker's shadow memory counts against the data limit";
#endif
    // The threadsafe style runs the test binary anew for the child instead of going on from a
    // plain fork. The flag is global to the test program, so the old style is put back for later
    // tests.
    const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CopyLinesWithoutMemory(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, savedStyle);
}

// The frame's record emptied and given the start-up's limits for the test, put back after.
class DebugFrameDrawing : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // A plain struct copy, so m_saved keeps the pointers to the frame's own arrays. Blanking
        // the record afterwards keeps the test from writing into them.
        m_saved = *Frame();
        *Frame() = {};
        R_InitDebugGlobals(Frame());
        m_savedCallback = R_GetDebugBrushesAndPatchesCallback();
    }
    void TearDown() override
    {
        R_SetDebugBrushesAndPatchesCallback(m_savedCallback);
        // Must come before the saved record is put back: the frame still points at the test's
        // arrays here, and afterwards the same call would free the saved ones.
        R_FreeDebugGlobals(Frame());
        *Frame() = m_saved;
        RendererTest::TearDown();
    }
    static DebugGlobals *Frame() { return R_GetFrameDebugGlobals(); }
    DebugGlobals m_saved = {};
    void (*m_savedCallback)() = nullptr;
};

// At file level because the callback is a plain function pointer, and a lambda that captures a
// counter cannot convert to one.
int s_callbackCalls;

TEST_F(DebugFrameDrawing, PlumesOutsideTheirTimeLeaveAndTheRestRiseAsFadingNumbers)
{
    const float origin[3] = {10, 20, 30};
    const float color[4] = {1, 1, 0, 1};
    // The last three arguments are the score, the start time and the duration. Dropping a plume
    // moves the last one into its place, so at time 600 the scores 7, 8, 9, 5 become 7, 5, 9 and
    // then 7, 5.
    R_AddDebugPlume(origin, color, 7, 0, 1000);    // 600 ms old: second half
    R_AddDebugPlume(origin, color, 8, 0, 100);     // expired
    R_AddDebugPlume(origin, color, 9, 2000, 1000); // not started
    R_AddDebugPlume(origin, color, 5, 300, 1000);  // 300 ms old: first half
    R_CopyDebugPlumes(600);
    EXPECT_EQ(R_GetDebugPlumeListCount(), 2);
    ASSERT_EQ(Frame()->plumes.count, 2);
    EXPECT_EQ(Frame()->plumes.entries[1].score, 5) << "the last entry moved into the expired one's place";

    GfxViewParms view = {};
    view.axis[1][0] = 1.0f; // the side axis along x
    RB_DrawDebug(Frame(), &view, R_GetFrameDebugTime());
    ASSERT_EQ(Frame()->strings.count, 2);
    const trDebugString_t &first = Frame()->strings.entries[0];
    EXPECT_STREQ(first.text, "7");
    EXPECT_FLOAT_EQ(first.color[3], 0.8f);
    EXPECT_EQ(first.scale, 0.5f);
    // The number sways along the view's side axis and climbs with age: at 600 ms it is at about x
    // = 10 + 3.8 and z = 30 + 38.4.
    EXPECT_FLOAT_EQ(first.xyz[0], 10.0f + 4.0f * std::sin(600 * 0.012566371f));
    EXPECT_FLOAT_EQ(first.xyz[2], 30.0f + 600 * 0.064f);
    EXPECT_FLOAT_EQ(Frame()->strings.entries[1].color[3], 1.0f);
    EXPECT_STREQ(Frame()->strings.entries[1].text, "5");

    // The fade is 1 up to half the duration and then falls in a straight line to 0 at the end: age
    // 750 of 1000 gives (1000 - 750) / 500 = 0.5.
    const struct {
        int age, duration;
        float fade;
    } fades[] = {{600, 1000, 0.8f}, {500, 1000, 1.0f}, {0, 1000, 1.0f}, {1000, 1000, 0.0f}, {750, 1000, 0.5f}};
    for (const auto &f : fades)
        EXPECT_FLOAT_EQ(RB_DebugPlumeFade(f.age, f.duration), f.fade) << f.age;
}

TEST_F(DebugFrameDrawing, TheSceneEndCallsTheBrushCallbackAndEmptiesPolygonsSpheresAndLines)
{
    R_SetDebugBrushesAndPatchesCallback([] { ++s_callbackCalls; });
    const int calls = s_callbackCalls;
    R_AddDebugPolygon(&Frame()->polySet, 3, kTriangle, kRed, true, kRed, true);
    R_AddDebugLine(Frame(), kTriangle[0], kTriangle[1], kRed, 1);
    R_AddDebugString(Frame(), kTriangle[0], kRed, 1.0f, "kept");
    trDebugSphere_t spheres[2] = {{{0, 0, 0}, 5.0f, 7, {1, 1, 1, 1}, 1}, {{0, 0, 0}, 0.0f, 8, {1, 1, 1, 1}, 1}};
    R_CopyDebugSpheres(spheres, 2, nullptr, 0, 2);
    GfxViewParms view = {};
    RB_DrawDebug(Frame(), &view, 0);
    EXPECT_EQ(s_callbackCalls, calls + 1);
    EXPECT_EQ(Frame()->polySet.polyCount, 0);
    EXPECT_EQ(Frame()->polySet.vertCount, 0);
    EXPECT_EQ(Frame()->lines.count, 0);
    EXPECT_EQ(Frame()->strings.count, 1);
    EXPECT_EQ(tess.vertexCount, 0) << "without a debug material nothing is written";
    R_FreeDebugCopies();
}

TEST_F(DebugFrameDrawing, TheRendererShutdownReleasesTheFramesStoresAndThePhysicsDebugGeometry)
{
    R_AddDebugLine(Frame(), kTriangle[0], kTriangle[1], kRed, 1);
    R_AddDebugPolygon(&Frame()->polySet, 3, kTriangle, kRed, true, kRed, true);
    phys_debug_reset_collision_store();
    // Both stores must exist before the shutdown; otherwise the null pointers after it would not
    // show that anything was released.
    ASSERT_NE(Frame()->lines.entries, nullptr);
    ASSERT_NE(phys_debug_brush_store(), nullptr);
    // The shutdown starts the cinematics afresh and keeps its mode: both put back after.
    const CinematicGlob cinematics = cinematicGlob;
    const uint32_t mode = r_glob.pendingShutdownMode;
    R_Shutdown(0);
    cinematicGlob = cinematics;
    r_glob.pendingShutdownMode = mode;
    EXPECT_EQ(Frame()->lines.entries, nullptr);
    EXPECT_EQ(Frame()->polySet.polys, nullptr);
    EXPECT_EQ(Frame()->polySet.polyCount, 0);
    EXPECT_EQ(phys_debug_brush_store(), nullptr);
    EXPECT_EQ(phys_debug_patch_store(), nullptr);
    R_AddDebugLine(Frame(), kTriangle[0], kTriangle[1], kRed, 1);
    EXPECT_EQ(Frame()->lines.count, 1) << "a restarted renderer takes memory again";
}

TEST_F(DebugFrameDrawing, TrianglesAreShadedByTheSunAndWrittenAsFans)
{
    GfxLight sun = {};
    GfxWorld world = {};
    world.sunLight = &sun;
    // The world and its sun live on this test's stack, so the saved pointer has to go back before
    // the test returns.
    GfxWorld *const savedWorld = rgp.world;
    rgp.world = &world;
    const float grey[4] = {1.0f, 0.5f, 1.0f, 0.25f};
    // The triangle faces +z. Light from that side gives 1.0, and a direction of length 2 gives no
    // more. Light from behind, from the side or without a direction stops at 0.4, and the tilted
    // one lands between. Alpha is left as it is.
    const struct {
        float dir[3];
        float light;
    } cases[] = {{{0, 0, 1}, 1.0f},  {{0, 0, 2}, 1.0f},   {{0, 0, -1}, 0.4f},
                 {{1, 0, 0}, 0.4f},  {{0, 0.6f, 0.8f}, 0.85f}, {{0, 0, 0}, 0.4f}};
    for (const auto &c : cases) {
        std::copy(c.dir, c.dir + 3, sun.dir);
        float out[4];
        RB_ShadeDebugTriangleColor(kTriangle, grey, out);
        EXPECT_FLOAT_EQ(out[0], c.light) << c.dir[0] << c.dir[1] << c.dir[2];
        EXPECT_FLOAT_EQ(out[1], 0.5f * c.light);
        EXPECT_EQ(out[3], 0.25f);
    }

    // A device's batch: a material bound and the whole buffer.
    const int vertexCapacity = RB_TessVertexCapacity();
    const int indexCapacity = RB_TessIndexCapacity();
    RB_SetTessCapacity(TESS_VERTEX_LIMIT, TESS_INDEX_LIMIT);
    const Material *const savedMaterial = gfxCmdBufState.material;
    Material material = {};
    gfxCmdBufState.material = &material;
    // Emptied so that the vertex and index positions checked below count from 0.
    tess.vertexCount = tess.indexCount = 0;
    std::copy(cases[2].dir, cases[2].dir + 3, sun.dir); // the lone triangle shaded to 0.4
    const float pentagon[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}};
    // A fan of n points makes n - 2 triangles: 1 + 3 here, so 12 indices over 3 + 5 = 8 vertices.
    // The two-point fan makes no triangle and adds no vertices either.
    RB_AddDebugTriangleFan(3, kTriangle, grey, false);
    RB_AddDebugTriangleFan(5, pentagon, grey, false);
    RB_AddDebugTriangleFan(2, pentagon, grey, false);
    EXPECT_EQ(tess.vertexCount, 8);
    // Each triangle takes the fan's first vertex, then the later neighbour, then the earlier one.
    // The pentagon's indices start at 3, behind the lone triangle's vertices.
    const uint16_t indices[] = {0, 2, 1, 3, 5, 4, 3, 6, 5, 3, 7, 6};
    ASSERT_EQ(tess.indexCount, 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(tess.indices[i], indices[i]) << i;
    EXPECT_EQ(tess.verts[4].xyzw[0], 1.0f);
    EXPECT_EQ(tess.verts[4].xyzw[3], 1.0f);
    const float shaded[4] = {0.4f, 0.2f, 0.4f, 0.25f};
    EXPECT_EQ(tess.verts[0].color, Byte4PackRgba(shaded));
    EXPECT_EQ(tess.verts[4].color, Byte4PackRgba(grey)) << "only a lone triangle is shaded";
    tess.vertexCount = tess.indexCount = 0;
    gfxCmdBufState.material = savedMaterial;
    RB_SetTessCapacity(vertexCapacity, indexCapacity);
    rgp.world = savedWorld;
}

TEST_F(DebugFrameDrawing, ABoneAxisNeedsAnEntityHit)
{
    BspMapBuilder map;
    const int clip = map.AddMaterial("clip", 0, 0x10000);
    const int box = map.AddBrush({-8.0f, -8.0f, 0.0f}, {8.0f, 8.0f, 8.0f}, clip);
    map.AddOneLeafWorld({box});
    BspLoadScope scope;
    scope.LoadMap(map.Write());
    const float down[3] = {0, 0, -1};
    const float sideways[3] = {1, 0, 0};
    const float above[3] = {0, 0, 100};
    // The ray down meets the brush's top at z = 8, which is world and not an entity; the sideways
    // ray passes above the brush. In both cases the name must stay as the caller set it.
    const char *name = "unset";
    for (const float *direction : {down, sideways}) {
        EXPECT_FALSE(R_DrawModelBoneAxisAtTrace(-1, above, direction, 0, &name));
        EXPECT_STREQ(name, "unset");
    }
    EXPECT_EQ(Frame()->lines.count, 0);
}

} // namespace
