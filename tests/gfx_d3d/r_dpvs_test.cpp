/*
 * Tests portal visibility from single planes up to a whole scene frame. The fixture starts the job
 * queue, zeroes dpvsGlob and builds a row of three cells; Walk then sets up the camera and walks
 * the portals from the cell that holds the eye. The walk leaves its results in dpvsGlob as cached
 * cell entries, child planes, cell flags and chosen occluders, which the tests read directly.
 * Since dpvsGlob and the dvars are shared by the whole process, anything a test changes has to be
 * put back before the next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/dvar_table.h"
#include "universal/com_workercmds.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// A point p is inside where dot(normal, p) + dist is above 0. The corners are chosen by the signs
// of the normal, so they can only be filled once it is set.
DpvsClipPlane Plane(float x, float y, float z, float dist)
{
    DpvsClipPlane plane{{x, y, z}, dist, {}, 0};
    R_DpvsFillCorners(&plane);
    return plane;
}

TEST(DpvsPlanes, CornersPickTheMinimumForEveryZeroAndNegativeComponent)
{
    // The corners are byte offsets into a box stored as mins then maxs: x, y and z at 0, 4 and 8,
    // and the maximum 12 further on. Only the positive z component picks a maximum, 8 + 12 = 20;
    // both kinds of zero pick the minimum.
    const DpvsClipPlane plane = Plane(-0.0f, 0.0f, 0.5f, 0.0f);
    EXPECT_EQ(plane.corner[0], 0);
    EXPECT_EQ(plane.corner[1], 4);
    EXPECT_EQ(plane.corner[2], 20);
    EXPECT_EQ(Plane(-0.5f, 1.0f, 0.0f, 0.0f).corner[0], 0);
    EXPECT_EQ(Plane(-0.5f, 1.0f, 0.0f, 0.0f).corner[1], 16);
}

TEST(DpvsPlanes, BoxesAndSpheresTouchingAPlaneAreCulled)
{
    const DpvsClipPlane plane = Plane(1.0f, 0.0f, 0.0f, -10.0f); // inside where x > 10
    struct Case {
        float minX, maxX;
        bool culled;
    } const cases[] = {{0, 9, true}, {0, 10, true}, {0, 10.5f, false}, {11, 12, false}};
    // Only the corner farthest along the normal counts. With maxX 10 it gives 10 - 10 = 0, which
    // is still culled; 10.5 gives 0.5 and is kept.
    for (const Case &c : cases) {
        const float mins[3] = {c.minX, -1, -1}, maxs[3] = {c.maxX, 1, 1};
        EXPECT_EQ(R_DpvsBoxCulledByPlanes(mins, maxs, &plane, 1), c.culled) << c.maxX;
    }
    // The centre lies at 5 - 10 = -5 from the plane. A radius of 5 only reaches 0 and is culled,
    // while 5.5 reaches 0.5 inside.
    const float centre[3] = {5, 0, 0};
    EXPECT_TRUE(R_DpvsSphereCulledByPlanes(centre, 5.0f, &plane, 1));
    EXPECT_FALSE(R_DpvsSphereCulledByPlanes(centre, 5.5f, &plane, 1));
}

class Dpvs : public SceneFrameTest {
protected:
    DpvsTestWorld m_world;
    GfxViewParms m_vp{};

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        jqInit();
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        m_world.Build(3);
        scene.dpvs.localClientNum = 0;
        R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
    }
    void TearDown() override
    {
        // Outstanding worker commands and jobs are finished before the queue stops and before
        // dpvsGlob is cleared, so none is left that could still use it.
        Com_WaitAllWorkerCmds();
        jqWait(nullptr, 0, 0);
        jqStop();
        // Tests set these dvars without putting them back. Resetting them here also covers a test
        // that a failed ASSERT ends early.
        for (const dvar_t *dvar : {r_zfar, r_portalWalkLimit, r_enableOccluders})
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        R_DpvsResetScript();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        SceneFrameTest::TearDown();
    }

    // One frame's camera set-up and walk from the eye.
    void Walk(float x, float y, float z, const float forward[3] = kForward)
    {
        // The order matters: the frame is cleared first, the view parameters must be filled before
        // the camera takes its planes from them, and the walk needs those planes.
        R_ClearScene(0, false, false);
        const float eye[3] = {x, y, z};
        DpvsTest_MakeViewParms(&m_vp, eye, forward);
        R_DpvsSetupCameraView(&m_vp, 65);
        R_DpvsGetVisibleCells(R_DpvsCellForPoint(eye));
    }

    std::vector<uint32_t> CameraEntries() const
    {
        // The camera's entries are one consecutive run in the shared cache, given by a base and a
        // count. They are copied out, so the result outlives the next Walk.
        const uint32_t *first = dpvsGlob.cachedCells + dpvsGlob.cachedCellBase[SCENE_VIEW_CAMERA];
        return {first, first + dpvsGlob.cachedCellCount[SCENE_VIEW_CAMERA]};
    }

    // Whether a box passes the planes of the first cached entry of the cell.
    bool BoxSeenInCell(int cell, const float mins[3], const float maxs[3]) const
    {
        const std::vector<uint32_t> entries = CameraEntries();
        for (uint32_t entry : entries) {
            if (DpvsCachedCell_Cell(entry) != cell)
                continue;
            // An entry that counts frustum planes is tested against the view's own planes. One
            // with a count of 0 was clipped by a portal and has its planes in the shared child
            // array, from its start index on.
            const DpvsClipPlane *planes = DpvsCachedCell_FrustumPlaneCount(entry)
                                              ? dpvsGlob.views[0][SCENE_VIEW_CAMERA].frustumPlanes
                                              : dpvsGlob.childPlanes + DpvsCachedCell_PlaneStart(entry);
            return !R_DpvsBoxCulledByPlanes(mins, maxs, planes, DpvsCachedCell_PlaneCount(entry));
        }
        // A cell without an entry counts as not seen, so a false result alone does not tell a
        // culled box from a cell that was never reached.
        return false;
    }

    static constexpr float kForward[3] = {1.0f, 0.0f, 0.0f};
};

TEST_F(Dpvs, TheFarPlaneComesFromTheDvarOrTheDefaultDistance)
{
    struct Case {
        float zfar, defaultFar;
        int planes;
    } const cases[] = {{0, 0, 5}, {500, 0, 6}, {0, 300, 6}, {0, -5, 5}};
    for (const Case &c : cases) {
        Dvar_SetFloat(r_zfar, c.zfar);
        // Both distances are set before the walk because the camera set-up decides there whether a
        // sixth plane is added.
        R_DpvsSetDefaultFarDist(c.defaultFar);
        Walk(50, 0, 0);
        EXPECT_EQ(dpvsGlob.views[0][SCENE_VIEW_CAMERA].frustumPlaneCount, c.planes) << c.zfar << " " << c.defaultFar;
        EXPECT_EQ(dpvsGlob.farPlaneEnabled, c.planes == 6);
    }
    // The last case passed -5, yet the stored distance reads 0: a negative default is kept as no
    // distance at all.
    EXPECT_EQ(dpvsGlob.defaultFarDist, 0.0f);
    EXPECT_NEAR(R_DpvsGetFarDist(), 0.0f, 0.0f);
}

TEST_F(Dpvs, APointIsCulledOnlyWhenMoreThanTheDistanceOutsideTheCameraView)
{
    // No camera view set up yet: nothing is culled.
    const float far[3] = {-1000.0f, 0.0f, 0.0f};
    EXPECT_FALSE(R_CullPointOutsideFrustum(0, far, 1.0f));
    // An eye at x 50 looking along +x with a 90 degree field: the side planes run at 45 degrees,
    // the near plane 0.1 ahead of the eye.
    Walk(50, 0, 0);
    struct Case {
        float point[3];
        float distance;
        bool culled;
    } const cases[] = {
        {{60, 0, 0}, 0.0f, false},   // ahead, inside
        {{60, 30, 0}, 10.0f, true},  // about 14.1 beyond the left plane
        {{60, 30, 0}, 20.0f, false},
        {{60, 0, -30}, 10.0f, true}, // below
        {{40, 0, 0}, 5.0f, true},    // 10.1 behind the near plane
        {{40, 0, 0}, 20.0f, false},
        {{60, 9.5f, 0}, -0.5f, true}, // a negative distance culls inside points near a plane
    };
    // The last point is (10 - 9.5) / 1.414, about 0.35, inside the left plane. Its distance
    // outside is thus -0.35, which is more than -0.5, so it is culled.
    for (const Case &c : cases)
        EXPECT_EQ(R_CullPointOutsideFrustum(0, c.point, c.distance), c.culled)
            << c.point[0] << " " << c.point[1] << " " << c.point[2] << " distance " << c.distance;
}

TEST_F(Dpvs, SunShadowViewsTakeOnlyTheBoundaryAndCameraPlanesFacingAwayFromTheLight)
{
    Walk(50, 0, 0);
    const float clipPlanes[4][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}};
    const DpvsClipPlane boundary[2] = {Plane(1, 0, 0, -10), Plane(1, 0, 0, -20)};
    // Both boundary normals point along +x. A sun looking along +x agrees with them and keeps just
    // its four clip planes. Looking along -x it adds both boundary planes and four of the camera's
    // five; partition 1 with the scale set takes one boundary plane fewer, giving 9 instead of 10.
    struct Case {
        float sunForward;
        int partition;
        bool scaleSet;
        int planes;
    } const cases[] = {{1, 0, false, 4}, {-1, 0, false, 4 + 2 + 4}, {-1, 1, true, 4 + 1 + 4}, {-1, 1, false, 10}};
    for (const Case &c : cases) {
        GfxViewParms sun{};
        const float eye[3] = {0, 0, 0}, forward[3] = {c.sunForward, 0, 0};
        DpvsTest_MakeViewParms(&sun, eye, forward);
        R_DpvsSetupSunShadowView(&sun, clipPlanes, 4, c.partition, boundary, c.scaleSet);
        const DpvsViewState &view = dpvsGlob.views[0][SCENE_VIEW_SUNSHADOW_0 + c.partition];
        EXPECT_EQ(view.frustumPlaneCount, c.planes) << c.sunForward << " " << c.partition;
        EXPECT_EQ(view.excludeFlags, 1u);
    }
    // Saving and restoring a client's three views gives them back as they were.
    uint8_t saved[3 * sizeof(DpvsViewState)];
    // Three views in 864 bytes make 288 bytes each, so a change in the size of DpvsViewState shows
    // up here.
    ASSERT_EQ(R_DpvsSaveViews(0, saved, sizeof(saved)), 864u);
    // Spoils the saved value, so the 5 read below has to come from the restore.
    dpvsGlob.views[0][SCENE_VIEW_CAMERA].frustumPlaneCount = 0;
    R_DpvsRestoreViews(0, saved);
    EXPECT_EQ(dpvsGlob.views[0][SCENE_VIEW_CAMERA].frustumPlaneCount, 5);
}

TEST_F(Dpvs, CellsForPointsWithSolidAsMinusOne)
{
    // A point exactly on a split belongs to the lower cell, hence 0 for x = 100. The last point is
    // above z = 50, where the tree is solid.
    struct Case {
        float x, z;
        int cell;
    } const cases[] = {{50, 0, 0}, {150, 0, 1}, {250, 0, 2}, {100, 0, 0}, {50, 60, -1}};
    for (const Case &c : cases) {
        const float p[3] = {c.x, 0, c.z};
        EXPECT_EQ(R_DpvsCellForPoint(p), c.cell) << c.x << " " << c.z;
    }
}

TEST_F(Dpvs, ACameraSeesThroughPortalsOnlyWhatThePortalsShow)
{
    Walk(50, 0, 0);
    const std::vector<uint32_t> entries = CameraEntries();
    ASSERT_EQ(entries.size(), 3u);
    for (int cell = 0; cell < 3; ++cell) {
        EXPECT_EQ(DpvsCachedCell_Cell(entries[cell]), cell);
        EXPECT_EQ(dpvsGlob.cellVisible[cell], 1) << cell;
    }
    // The eye's own cell uses the five frustum planes directly, while the next cell has only the
    // planes made from the portal.
    EXPECT_EQ(DpvsCachedCell_FrustumPlaneCount(entries[0]), 5);
    EXPECT_EQ(DpvsCachedCell_FrustumPlaneCount(entries[1]), 0);
    EXPECT_LE(DpvsCachedCell_PlaneCount(entries[1]), DPVS_PORTAL_PLANES);
    // The portal at x = 100 is 40 wide seen from 50 back: at x = 150 it shows |y| < 40.
    const float onAxis[2][3] = {{149, -1, -1}, {151, 1, 1}};
    // The portal opens 20 / 50 = 0.4 sideways per unit of depth. At x = 151 that reaches 101 * 0.4
    // = 40.4, short of the box's nearest side at 44.
    const float aside[2][3] = {{149, 44, -1}, {151, 46, 1}};
    EXPECT_TRUE(BoxSeenInCell(1, onAxis[0], onAxis[1]));
    EXPECT_FALSE(BoxSeenInCell(1, aside[0], aside[1]));
    EXPECT_TRUE(R_DpvsBoxInCachedCells(onAxis[0], onAxis[1], 0, SCENE_VIEW_CAMERA));
    EXPECT_FALSE(R_DpvsBoxInCachedCells(aside[0], aside[1], 0, SCENE_VIEW_CAMERA));
    // Glass asks the same planes through its own call; a box behind the eye is culled.
    const float behind[2][3] = {{0, -1, -1}, {10, 1, 1}};
    // This call answers the opposite question, with true for culled. Client 7 is not set up here,
    // and the same box behind the eye is then not culled.
    EXPECT_TRUE(R_BoxCulledByView(0, SCENE_VIEW_CAMERA, behind[0], behind[1]));
    EXPECT_FALSE(R_BoxCulledByView(0, SCENE_VIEW_CAMERA, onAxis[0], onAxis[1]));
    EXPECT_FALSE(R_BoxCulledByView(7, SCENE_VIEW_CAMERA, behind[0], behind[1]));
    // Every portal is back at rest after the walk.
    for (const GfxPortal &portal : m_world.portals)
        for (uint8_t b : portal.writable)
            EXPECT_EQ(b, 0);

    // Cell 0 has its only portal at x = 100, now behind the eye. The cell holding the eye is still
    // cached.
    const float back[3] = {-1, 0, 0};
    Walk(50, 0, 0, back);
    EXPECT_EQ(CameraEntries().size(), 1u);
    EXPECT_EQ(dpvsGlob.cellVisible[1], 0);
}

TEST_F(Dpvs, AWalkLimitOfOneStopsAtTheFirstPortalTaken)
{
    // The eye's own cell uses up one step of the limit, so a limit of 1 caches one cell and 2
    // caches two of the three.
    Dvar_SetInt(r_portalWalkLimit, 1);
    Walk(50, 0, 0);
    EXPECT_EQ(CameraEntries().size(), 1u);
    Dvar_SetInt(r_portalWalkLimit, 2);
    Walk(50, 0, 0);
    EXPECT_EQ(CameraEntries().size(), 2u);
}

TEST_F(Dpvs, AnEyeOnAPortalPlaneEntersTheNextCellWithoutClipping)
{
    // The eye is 0.05 past the portal and so in cell 1, looking away from cell 0. The way back is
    // still taken because the eye is practically on the portal's plane, and cell 0 then inherits
    // the frustum instead of planes through the portal's edges.
    Walk(100.05f, 0, 0);
    bool sawCellZero = false;
    const std::vector<uint32_t> entries = CameraEntries();
    for (uint32_t entry : entries) {
        if (DpvsCachedCell_Cell(entry) != 0)
            continue;
        sawCellZero = true;
        EXPECT_EQ(DpvsCachedCell_FrustumPlaneCount(entry), 5);
        EXPECT_EQ(DpvsCachedCell_PlaneCount(entry), 6); // the frustum and the parent plane
    }
    // Without this check the loop above would pass silently if cell 0 had no entry.
    EXPECT_TRUE(sawCellZero);
    EXPECT_EQ(dpvsGlob.cellVisible[2], 1);
}

TEST_F(Dpvs, APortalOfManyPointsGetsTheFourBevelsAndTheNearAndFarPlanes)
{
    m_world.Build(3, 20.0f, 12);
    // Gives the frustum a far plane, the second of the two added to the four bevels below. The
    // twelve edges of the portal add no planes of their own.
    Dvar_SetFloat(r_zfar, 1000.0f);
    Walk(50, 0, 0);
    const std::vector<uint32_t> entries = CameraEntries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(DpvsCachedCell_Cell(entries[1]), 1);
    EXPECT_EQ(DpvsCachedCell_PlaneCount(entries[1]), 4 + 2);
}

TEST_F(Dpvs, ACorridorNeedingMorePlanesThanTheFrameHoldsIsSeenAsFarAsTheyLast)
{
    // 255 portals in a row, each taking its four bevels, four edges and the near plane, and
    // each clipping its children however small it looks: more than the 2048 child planes of a
    // frame.
    m_world.Build(DPVS_MAX_CELLS);
    Dvar_SetBool(r_portalBevelsOnly, true);
    Dvar_SetFloat(r_portalMinClipArea, 0.0f);
    Walk(50, 0, 0);
    // Reset right after the walk, ahead of the checks, because TearDown does not reset these two.
    Dvar_Reset(r_portalBevelsOnly, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_portalMinClipArea, DVAR_SOURCE_INTERNAL);
    const size_t seen = CameraEntries().size();
    // At nine planes a portal, 227 portals take 2043 of the 2048 planes, while all 255 would need
    // 2295. The walk therefore ends between these bounds.
    EXPECT_GT(seen, 200u);
    EXPECT_LT(seen, static_cast<size_t>(DPVS_MAX_CELLS));
    EXPECT_LE(dpvsGlob.numCachedPlanes, 2048);
    // Running out of planes must still drain the queue and put the portals back at rest, or the
    // next walk would start from leftovers.
    EXPECT_EQ(dpvsGlob.queuedCount, 0);
    for (const GfxPortal &portal : m_world.portals)
        for (uint8_t b : portal.writable)
            EXPECT_EQ(b, 0);
}

TEST_F(Dpvs, APortalReachedFromTwoParentsSeesTheHullOfBothParts)
{
    m_world.Build(3, 45.0f);
    // Has to follow Build, which lays out the cells' portals afresh and would undo the split.
    m_world.SplitFirstPortal(12.0f, 6.0f);
    Walk(50, 0, 0);
    int cellTwoEntries = 0;
    const std::vector<uint32_t> entries = CameraEntries();
    for (uint32_t entry : entries)
        cellTwoEntries += DpvsCachedCell_Cell(entry) == 2;
    // Both paths reach the same portal into cell 2 and are merged into one entry instead of
    // caching the cell twice.
    EXPECT_EQ(cellTwoEntries, 1);
    // Each window alone shows |y| from about 19 to 58 at x = 210; their hull also the gap between.
    struct Case {
        float y;
        bool seen;
    } const cases[] = {{30, true}, {-30, true}, {0, true}, {60, false}};
    // y = 0 lies behind the wall between the windows but inside the hull, so it counts as seen:
    // merging may show too much, never too little. The box at 60 starts at 59, beyond both
    // windows.
    for (const Case &c : cases) {
        const float mins[3] = {209, c.y - 1, -1}, maxs[3] = {211, c.y + 1, 1};
        EXPECT_EQ(BoxSeenInCell(2, mins, maxs), c.seen) << c.y;
    }
}

TEST_F(Dpvs, TheCacheDropsCellsPastItsCapacityWithAWarning)
{
    EnginePrintCapture prints;
    dpvsGlob.cacheCells = 1;
    // The two calls past the capacity carry cells 0 and 1. Had either overwritten the last slot,
    // the check below would not find 255 there.
    for (int i = 0; i < DPVS_MAX_CACHED_CELLS + 2; ++i)
        R_DpvsCacheCell(i & 255, 0, 5, 5);
    dpvsGlob.cacheCells = 0;
    EXPECT_EQ(dpvsGlob.numCachedCells, DPVS_MAX_CACHED_CELLS);
    EXPECT_EQ(prints.Count("DPVS OUT OF CACHED CELLS"), 2);
    EXPECT_EQ(DpvsCachedCell_Cell(dpvsGlob.cachedCells[DPVS_MAX_CACHED_CELLS - 1]), 255);
}

TEST_F(Dpvs, OccludersAreSwitchedByExactName)
{
    m_world.AddOccluder("wall", 80, 0, 0, 5, true);
    m_world.AddOccluder("Wall", 80, 0, 0, 5, true);
    R_EnableOccluder("wall", false);
    R_EnableOccluder("nope", false);
    EXPECT_EQ(m_world.OccluderFlags(0), 0u);
    EXPECT_EQ(m_world.OccluderFlags(1), 1u);
    R_EnableOccluder("wall", true);
    EXPECT_EQ(m_world.OccluderFlags(0), 1u);
    // Only the global pointer is cleared; the records stay in m_world, so their flags can still be
    // read.
    rgp.world = nullptr;
    R_EnableOccluder("wall", false); // without a world nothing changes
    EXPECT_EQ(m_world.OccluderFlags(0), 1u);
}

TEST_F(Dpvs, AnOccluderHidesBoxesBehindItAndNothingBeyondTheFarPlaneIsKept)
{
    m_world.AddOccluder("near", 80, 0, 0, 10, true);
    m_world.AddOccluder("off", 70, 0, 0, 10, false);
    m_world.AddOccluder("beyond", 260, 0, 0, 10, true);
    Dvar_SetFloat(r_zfar, 150.0f);
    Walk(50, 0, 0);
    const int *chosen;
    ASSERT_EQ(R_DpvsGetChosenOccluders(&chosen), 1);
    // The chosen values are indices into the world's occluder list. The second is disabled, and
    // the third is 210 from the eye, past the far distance of 150.
    EXPECT_EQ(chosen[0], 0);
    // The occluder is 10 wide to each side at 30 from the eye, so at x = 90, a depth of 40, it
    // covers |y| < 13.3. The first box fits in that, the third starts at 30, and the second begins
    // on the occluder's own plane and so is not behind it.
    const float hidden[2][3] = {{90, -1, -1}, {91, 1, 1}};
    const float touching[2][3] = {{80, -1, -1}, {91, 1, 1}};
    const float aside[2][3] = {{90, 30, -1}, {91, 32, 1}};
    EXPECT_TRUE(R_DpvsBoxOccluded(hidden[0], hidden[1], dpvsGlob.numOccluders, dpvsGlob.occluderPlanes));
    EXPECT_FALSE(R_DpvsBoxOccluded(touching[0], touching[1], dpvsGlob.numOccluders, dpvsGlob.occluderPlanes));
    int count = dpvsGlob.numOccluders;
    EXPECT_EQ(R_DpvsCullOccluders(hidden[0], hidden[1], &count, dpvsGlob.occluderPlanes), nullptr);
    EXPECT_EQ(count, 0);
    // The call lowers the count it is given, so it is loaded again for the next box.
    count = dpvsGlob.numOccluders;
    EXPECT_NE(R_DpvsCullOccluders(aside[0], aside[1], &count, dpvsGlob.occluderPlanes), nullptr);
    EXPECT_EQ(count, 0); // the box lies outside the volume's planes: it cannot hide it
    Dvar_SetBool(r_enableOccluders, false);
    Walk(50, 0, 0);
    EXPECT_EQ(dpvsGlob.numOccluders, 0);
}

TEST_F(Dpvs, TheSixtyFifthOccluderReplacesTheFarthestOnlyWhenStrictlyNearer)
{
    struct Case {
        float at;
        bool kept;
    } const cases[] = {{80 + 63, false}, {80 + 62.5f, true}};
    // The first 64 stand at x = 80 to 143. One more at 143 ties with the farthest and is dropped;
    // at 142.5 it is nearer and takes that one's place.
    for (const Case &c : cases) {
        // Otherwise the second case would add its occluders to those of the first.
        m_world.occluders.clear();
        for (int i = 0; i < DPVS_MAX_OCCLUDERS; ++i)
            m_world.AddOccluder("o", 80.0f + i, 0, 0, 2, true);
        m_world.AddOccluder("last", c.at, 0, 0, 2, true);
        Walk(50, 0, 0);
        const int *chosen;
        ASSERT_EQ(R_DpvsGetChosenOccluders(&chosen), DPVS_MAX_OCCLUDERS);
        bool lastKept = false, farthestKept = false;
        // Searches the whole list, since the order of the chosen indices is not part of what is
        // tested.
        for (int i = 0; i < DPVS_MAX_OCCLUDERS; ++i) {
            lastKept |= chosen[i] == DPVS_MAX_OCCLUDERS;
            farthestKept |= chosen[i] == DPVS_MAX_OCCLUDERS - 1;
        }
        EXPECT_EQ(lastKept, c.kept) << c.at;
        EXPECT_EQ(farthestKept, !c.kept) << c.at;
    }
}

TEST_F(Dpvs, ACameraWalksThreeCellsAndTheSceneFillsItsLists)
{
    Walk(50, 0, 0);
    ASSERT_EQ(CameraEntries().size(), 3u);
    EXPECT_EQ(dpvsGlob.cellVisible[2], 1);
    EXPECT_GT(dpvsGlob.numCachedPlanes, 0);
    // Scene adds after the clear of the frame.
    XModel model{};
    model.radius = 4.0f;
    XModel *models[1] = {&model};
    DObj obj{};
    obj.models = models;
    obj.numModels = 1;
    obj.radius = 6.0f;
    cpose_t pose{};
    Vec3Set(pose.origin, 150, 0, 0);
    const float lighting[3] = {150, 0, 10};
    R_AddDObjToScene(&obj, &pose, 7, 0x4, lighting, 0, 0.0f, -1, -1, nullptr, 0.0f, 1.0f, false);
    GfxPlacement placement{{0, 0, 0, 1}, {250, 0, 0}};
    R_AddXModelToScene(&model, &placement, 2.0f, 0, nullptr, 0.0f);
    const float origin[3] = {150, 0, 0};
    Dvar_SetFloat(r_dlightMaxNonFullScreenRadius, 48.0f);
    // The first light is cut from 64 to the limit of 48, while the second, at 32, is below it and
    // keeps its radius.
    R_AddOmniLightToScene(origin, 64.0f, 1, 1, 1, 1);
    R_AddOmniLightToScene(origin, 32.0f, 1, 0, 0, 1);
    Dvar_Reset(r_dlightMaxNonFullScreenRadius, DVAR_SOURCE_INTERNAL);
    EXPECT_FLOAT_EQ(scene.addedLight[0].radius, 48.0f);
    EXPECT_EQ(scene.sceneDObjCount.load(), 1u);
    // The array leads from an entity number to its slot in the scene: entity 7 was the first
    // object added and has slot 0.
    EXPECT_EQ(scene.dpvs.sceneDObjIndex[7], 0);
    EXPECT_EQ(scene.sceneModelCount.load(), 1u);
    EXPECT_FLOAT_EQ(scene.sceneModel[0].lightingOrigin[2], 4.0f);
    EXPECT_EQ(scene.sceneModel[0].entnum, gfxCfg.entnumNone);
    EXPECT_EQ(scene.addedLightCount.load(), 2);
    EXPECT_FLOAT_EQ(scene.addedLight[1].radius, 32.0f);
    // The object stands at x = 150 in cell 1, on the axis of the portal, so its box passes the
    // planes cached by the walk.
    EXPECT_TRUE(R_DpvsBoxInCachedCells(scene.sceneDObj[0].cull.mins, scene.sceneDObj[0].cull.maxs, 0,
                                       SCENE_VIEW_CAMERA));
}

} // namespace
