#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"
#include "xanim/xmodel.h"
#include "DynEntity/dynent.h"
#include "qcommon/cm_local.h"
#include "universal/com_vector.h"
#include <cmath>
#include <cstring>

namespace {

// Three cells along x split at 100 and 200, with the entity cell rows and the dynamic-entity
// rows allocated; the camera at x = 50 looks along +x.
class EntityVisibility : public SceneFrameTest {
protected:
    DpvsTestWorld m_cells;
    std::vector<uint8_t> m_entBits;
    std::vector<uint32_t> m_dynBits[GFX_DYNENT_KINDS];
    std::vector<uint8_t> m_dynVis[GFX_DYNENT_KINDS][SCENE_VIEW_COUNT];
    GfxViewParms m_view{};

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        // A frame an earlier test left may still name spot shadows, which would mark every
        // entity here as a caster.
        if (frontEndDataOut)
            frontEndDataOut->spotShadowCount = 0;
        R_InitSceneBuffers();
        m_cells.Build(3);
        // The tree's first plane is z = 50; the splits are x planes.
        m_cells.planes[0].type = 2;
        m_entBits.assign(size_t(3) * 2048, 0);
        m_cells.world.dpvsPlanes.sceneEntCellBits = m_entBits.data();
        for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind) {
            m_dynBits[kind].assign(3 * 2, 0);
            m_cells.world.dynEntClientWordCount[kind] = 2;
            m_cells.world.dynEntClientCount[kind] = 64;
            m_cells.world.dynEntCellBits[kind] = m_dynBits[kind].data();
            for (int v = 0; v < SCENE_VIEW_COUNT; ++v) {
                m_dynVis[kind][v].assign(64, 0);
                m_cells.world.dynEntVisData[kind][v] = m_dynVis[kind][v].data();
            }
        }
        scene.dpvs.localClientNum = 0;
        R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
        const float eye[3] = {50, 0, 0};
        const float forward[3] = {1, 0, 0};
        DpvsTest_MakeViewParms(&m_view, eye, forward);
        R_DpvsSetupCameraView(&m_view, 0);
        R_ResetSceneSurfs();
    }
    void TearDown() override
    {
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        R_ResetSceneSurfs();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }

    std::vector<int> CellsOf(int entnum, bool brushRow)
    {
        std::vector<int> cells;
        for (int c = 0; c < 3; ++c) {
            if (R_DpvsEntityLinkedInCell(0, entnum, c, brushRow))
                cells.push_back(c);
        }
        return cells;
    }
    std::vector<int> DynCellsOf(int id, int kind)
    {
        std::vector<int> cells;
        for (int c = 0; c < 3; ++c) {
            if (R_DpvsDynEntLinkedInCell(id, kind, c))
                cells.push_back(c);
        }
        return cells;
    }

    // A cached entry for cell c whose own planes are given (no frustum planes).
    uint32_t CacheCell(int cell, const std::vector<DpvsClipPlane> &planes, int frustumPlanes = 0)
    {
        const int start = dpvsGlob.numCachedPlanes;
        for (const DpvsClipPlane &p : planes)
            dpvsGlob.childPlanes[dpvsGlob.numCachedPlanes++] = p;
        const uint32_t entry = uint32_t(cell) | uint32_t(start) << 10 | uint32_t(planes.size()) << 22 |
                               uint32_t(frustumPlanes) << 27;
        dpvsGlob.cachedCells[dpvsGlob.numCachedCells++] = entry;
        return entry;
    }
    void RunSceneEntJob(int first, int count)
    {
        DpvsCellCmd cmd{};
        cmd.type = 1;
        cmd.viewIndex = SCENE_VIEW_CAMERA;
        cmd.planes = dpvsGlob.views[0][0].frustumPlanes;
        cmd.frustumPlaneCount = static_cast<uint8_t>(dpvsGlob.views[0][0].frustumPlaneCount);
        cmd.cells = m_cells.world.cells;
        cmd.first = static_cast<uint16_t>(first);
        cmd.cachedCellCount = static_cast<uint16_t>(count);
        R_DpvsSceneEntCellsCmd(&cmd);
    }
    static DpvsClipPlane Plane(float nx, float dist)
    {
        DpvsClipPlane p{};
        p.normal[0] = nx;
        p.dist = dist;
        R_DpvsFillCorners(&p);
        return p;
    }
    int AddSceneModel(int entnum, float x)
    {
        const int index = R_AllocSceneModel();
        GfxSceneModel &m = scene.sceneModel[index];
        m = GfxSceneModel{};
        m.placement.quat[3] = 1.0f;
        m.placement.origin[0] = x;
        m.radius = 5.0f;
        m.entnum = static_cast<uint16_t>(entnum);
        scene.dpvs.sceneXModelIndex[entnum] = static_cast<uint16_t>(index);
        return index;
    }
};

// Boxes walked down the tree: a maximum on a split stays out of the cell past it; a box across a
// split is in both cells; an unlink clears every row. Entities and dynamic entities alike.
TEST_F(EntityVisibility, BoxesLinkIntoTheCellsTheyTouch)
{
    struct Case {
        float minX, maxX;
        std::vector<int> cells;
    };
    const Case cases[] = {
        {80, 100, {0}},
        {90, 110, {0, 1}},
        {150, 250, {1, 2}},
        {100, 100.5f, {1}},
    };
    for (const Case &c : cases) {
        const float half = (c.maxX - c.minX) * 0.5f;
        const float mins[3] = {c.minX, -half, -half};
        const float maxs[3] = {c.maxX, half, half};
        const float centre[3] = {(c.minX + c.maxX) * 0.5f, 0, 0};
        R_DpvsLinkDObjEntity(0, 7, centre, (c.maxX - c.minX) * 0.5f);
        EXPECT_EQ(CellsOf(7, false), c.cells) << c.minX;
        EXPECT_TRUE(CellsOf(7, true).empty());
        GfxBrushModel bmodel{};
        GfxBrushModelWritable *bounds = R_BrushModelWritable(&bmodel);
        Vec3Copy(mins, bounds->mins);
        Vec3Copy(maxs, bounds->maxs);
        R_DpvsLinkBModelEntity(0, 9, &bmodel);
        EXPECT_EQ(CellsOf(9, true), c.cells) << c.minX;
        EXPECT_TRUE(CellsOf(9, false).empty());
        R_DpvsLinkDynEnt(33, 1, mins, maxs);
        EXPECT_EQ(DynCellsOf(33, 1), c.cells) << c.minX;
        R_DpvsUnlinkEntity(0, 9);
        R_DpvsUnlinkDynEnt(33, 1);
        EXPECT_TRUE(CellsOf(9, true).empty());
        EXPECT_TRUE(DynCellsOf(33, 1).empty());
        EXPECT_EQ(dpvsGlob.entityLinked[0][9], 0);
    }
    R_DpvsUnlinkAllEntities(0);
    EXPECT_TRUE(CellsOf(7, false).empty());
}

// A model linked into two visible cells: once a cell's planes accept it its byte is 1 and later
// cells skip it; a first cell that rejects it leaves the second to test it. An entry made only of
// frustum planes takes every model linked into it without a test.
TEST_F(EntityVisibility, CellJobsTestAnEntityAgainOnlyWhileItIsNotVisible)
{
    const DpvsClipPlane takes = Plane(1.0f, 1000.0f);  // x > -1000
    const DpvsClipPlane rejects = Plane(-1.0f, 0.0f); // x < 0
    struct Case {
        bool firstTakes, secondTakes;
        uint8_t byte;
    };
    for (const Case &c : {Case{true, false, 1}, Case{false, true, 1}, Case{false, false, 0}}) {
        std::memset(scene.dpvs.entVisData[0], 0, size_t(gfxCfg.entCount));
        dpvsGlob.numCachedCells = dpvsGlob.numCachedPlanes = 0;
        scene.sceneModelCount.store(0);
        AddSceneModel(12, 100.0f);
        const float origin[3] = {100, 0, 0};
        R_DpvsLinkDObjEntity(0, 12, origin, 5.0f);
        ASSERT_EQ(CellsOf(12, false), (std::vector<int>{0, 1}));
        CacheCell(0, {c.firstTakes ? takes : rejects});
        CacheCell(1, {c.secondTakes ? takes : rejects});
        RunSceneEntJob(0, 2);
        EXPECT_EQ(scene.dpvs.entVisData[0][12], c.byte) << c.firstTakes << c.secondTakes;
    }
    // Far outside the frustum, but the entry holds only frustum planes (the initial pass's job).
    std::memset(scene.dpvs.entVisData[0], 0, size_t(gfxCfg.entCount));
    dpvsGlob.numCachedCells = dpvsGlob.numCachedPlanes = 0;
    scene.sceneModel[0].placement.origin[1] = 1e6f;
    CacheCell(1, {rejects}, 1);
    RunSceneEntJob(0, 1);
    EXPECT_EQ(scene.dpvs.entVisData[0][12], 1);
}

// With the scene-surface buffer of this configuration every brush and glass reservation fails
// with warning 9 and nothing of them is drawn; a buffer of a drawing configuration takes them.
TEST_F(EntityVisibility, SceneSurfaceBufferOfOneByteDropsEveryBrush)
{
    EnginePrintCapture prints;
    GfxSurface surfaces[2]{};
    m_cells.world.dpvs.surfaces = surfaces;
    m_cells.world.surfaceCount = 2;
    GfxBrushModel bmodel{};
    bmodel.surfaceCount = 2;
    bmodel.startSurfIndex = 0;
    GfxBrushModelWritable *bounds = R_BrushModelWritable(&bmodel);
    Vec3Set(bounds->mins, 60, -5, -5);
    Vec3Set(bounds->maxs, 70, 5, 5);
    for (int bytes : {int(MAX_SCENE_SURFS_SIZE), 4096}) {
        R_ResetSceneSurfs();
        R_SetMaxSceneSurfsSize(bytes);
        NextWarningFrame();
        scene.sceneBrushCount.store(0);
        const int b = R_AllocSceneBrush();
        scene.sceneBrush[b] = GfxSceneBrush{};
        scene.sceneBrush[b].bmodel = &bmodel;
        scene.sceneBrush[b].entnum = 40;
        scene.sceneBrush[b].placement.quat[3] = 1.0f;
        scene.sceneGlassBrushCount = 1;
        scene.sceneGlassBrush[0] = GfxSceneGlassBrush{};
        scene.sceneGlassBrush[0].bmodel = &bmodel;
        scene.sceneGlassBrush[0].quat[3] = 1.0f;
        R_InitialEntityCulling();
        GfxViewInfo viewInfo{};
        R_DpvsFinishSceneEnts(&viewInfo);
        const bool fits = bytes > MAX_SCENE_SURFS_SIZE;
        EXPECT_EQ(scene.sceneBrushVisData[0][b], fits ? 1 : 0) << bytes;
        EXPECT_EQ(scene.sceneGlassBrushVisData[0], fits ? 1 : 0) << bytes;
        EXPECT_EQ(prints.Count("MAX_SCENE_SURFS_SIZE(1) exceeded - not drawing surface\n"), 1) << bytes;
        if (fits) {
            EXPECT_EQ(R_GetSceneSurfsUsed(), 2 * (2 * 12 + 32));
        }
    }
}

// A placement model culled by all three scene views is not added and takes no draw-flags record;
// one the camera sees is added with its three view bytes.
TEST_F(EntityVisibility, PlacementModelCulledInEveryViewAddsNothing)
{
    XModel model{};
    model.name = "entity_vis_model";
    model.radius = 4.0f;
    // The sun views see nothing this frame: a plane no point is inside.
    for (int v = SCENE_VIEW_SUNSHADOW_0; v <= SCENE_VIEW_SUNSHADOW_1; ++v) {
        dpvsGlob.views[0][v].frustumPlanes[0] = Plane(1.0f, -1e9f);
        dpvsGlob.views[0][v].frustumPlaneCount = 1;
    }
    const int flagsBefore = R_GetDrawFlagsCount();
    GfxPlacement behind{{0, 0, 0, 1}, {-500, 0, 0}};
    R_AddXModelToScene(&model, &behind, 1.0f, 0x10, nullptr, 0.0f);
    EXPECT_EQ(scene.sceneModelCount.load(), 0u);
    EXPECT_EQ(R_GetDrawFlagsCount(), flagsBefore);
    GfxPlacement ahead{{0, 0, 0, 1}, {150, 0, 0}};
    R_AddXModelToScene(&model, &ahead, 2.0f, 0x10, nullptr, 0.0f);
    ASSERT_EQ(scene.sceneModelCount.load(), 1u);
    EXPECT_EQ(R_GetDrawFlagsCount(), flagsBefore + 1);
    EXPECT_FLOAT_EQ(scene.sceneModel[0].radius, 8.0f);
    EXPECT_EQ(scene.sceneModelVisData[0][0], 1);
    EXPECT_EQ(scene.sceneModelVisData[1][0], 2);
    EXPECT_EQ(scene.sceneModelVisData[2][0], 2);
    EXPECT_EQ(scene.sceneModelVisData[3][0], 0);
}

// The culling display: a model's name near the view in the camera's colour, and its box in the
// colour of the view the setting picks.
TEST_F(EntityVisibility, TheCullingDisplayNamesNearModelsAndBoxesThemByTheChosenView)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    if (!debug->lines.limit)
        R_InitDebugGlobals(debug); // as the renderer's start-up does
    XModel model{};
    model.name = "entity_vis_model";
    model.radius = 4.0f;
    for (int v = SCENE_VIEW_SUNSHADOW_0; v <= SCENE_VIEW_SUNSHADOW_1; ++v) {
        dpvsGlob.views[0][v].frustumPlanes[0] = Plane(1.0f, -1e9f);
        dpvsGlob.views[0][v].frustumPlaneCount = 1;
    }
    GfxPlacement ahead{{0, 0, 0, 1}, {150, 0, 0}};
    R_AddXModelToScene(&model, &ahead, 1.0f, 0, nullptr, 0.0f);
    ASSERT_EQ(scene.sceneModelCount.load(), 1u);
    const float eye[3] = {50, 0, 0};
    struct Case {
        float nameDist;
        int cullView;
        int strings, lines;
        const float *color; // of what is drawn
    };
    const float green[4] = {0, 1, 0, 1};
    const float red[4] = {1, 0, 0, 1};
    const Case cases[] = {
        {200.0f, 0, 1, 0, green}, {50.0f, 0, 0, 0, nullptr}, {0.0f, 1, 0, 12, green}, {0.0f, 2, 0, 12, red},
        {0.0f, 0, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        Dvar_SetFloat(r_showEntModelNamesDist, c.nameDist);
        Dvar_SetInt(r_showCullXModels, c.cullView);
        const int strings = debug->strings.count;
        const int lines = debug->lines.count;
        R_DpvsShowEntityCulling(eye);
        ASSERT_EQ(debug->strings.count - strings, c.strings) << c.nameDist << " " << c.cullView;
        ASSERT_EQ(debug->lines.count - lines, c.lines) << c.nameDist << " " << c.cullView;
        if (c.strings) {
            const trDebugString_t &name = debug->strings.entries[strings];
            EXPECT_NE(std::string(name.text).find("0:"), std::string::npos);
            EXPECT_EQ(std::string(name.text).substr(std::string(name.text).rfind(':') + 1), "entity_vis_model");
            EXPECT_EQ(std::vector<float>(name.color, name.color + 4), std::vector<float>(c.color, c.color + 4));
        }
        if (c.lines) {
            const float *color = debug->lines.entries[lines].color;
            EXPECT_EQ(std::vector<float>(color, color + 4), std::vector<float>(c.color, c.color + 4));
        }
    }
    Dvar_Reset(r_showEntModelNamesDist, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_showCullXModels, DVAR_SOURCE_INTERNAL);
}

} // namespace

namespace {

// A dynamic brush is tested where its client pose puts it: its brush model's bounds turned and
// moved, never the brush model's own stored box. The cell keeps x < 5.
TEST_F(EntityVisibility, ADynamicBrushIsCulledWhereItsPoseHasIt)
{
    GfxBrushModel models[2]{};
    Vec3Set(models[1].mins, 10, 30, -1);
    Vec3Set(models[1].maxs, 20, 40, 1);
    models[1].surfaceCount = 1;
    m_cells.world.models = models;
    m_cells.world.modelCount = 2;
    DynEntityDef def{};
    def.brushModel = 1;
    DynEntityPose pose{};
    const int saved = cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 1;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = &def;
    cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = &pose;
    const float s = std::sqrt(0.5f);
    struct Case {
        const char *what;
        float quat[4];
        float x;
        uint8_t byte;
    };
    const Case cases[] = {
        {"unturned at the origin: x 10..20", {0, 0, 0, 1}, 0.0f, 0},
        {"unturned, moved to x -30: x -20..-10", {0, 0, 0, 1}, -30.0f, 1},
        {"half a turn: x -20..-10", {0, 0, 1, 0}, 0.0f, 1},
        {"a quarter turn left: x -40..-30", {0, 0, s, s}, 0.0f, 1},
        {"a quarter turn right: x 30..40", {0, 0, -s, s}, 0.0f, 0},
        {"an unnormalised half turn", {0, 0, 3, 0}, 0.0f, 1},
        {"a pose that is not finite", {0, 0, 0, NAN}, -30.0f, 0},
        {"a zero quaternion", {0, 0, 0, 0}, -30.0f, 0},
    };
    for (const Case &c : cases) {
        std::memcpy(pose.quat, c.quat, sizeof(pose.quat));
        Vec3Set(pose.origin, c.x, 0, 0);
        m_dynVis[1][SCENE_VIEW_CAMERA].assign(64, 0);
        m_cells.world.dynEntVisData[1][SCENE_VIEW_CAMERA] = m_dynVis[1][SCENE_VIEW_CAMERA].data();
        m_dynBits[1].assign(3 * 2, 0);
        m_dynBits[1][0] = 0x80000000u; // id 0 in cell 0
        dpvsGlob.numCachedCells = dpvsGlob.numCachedPlanes = 0;
        CacheCell(0, {Plane(-1.0f, 5.0f)});
        DpvsCellCmd cmd{};
        cmd.type = 1;
        cmd.viewIndex = SCENE_VIEW_CAMERA;
        cmd.cells = m_cells.world.cells;
        cmd.first = 0;
        cmd.cachedCellCount = 1;
        R_DpvsDynBrushCellsCmd(&cmd);
        EXPECT_EQ(m_dynVis[1][SCENE_VIEW_CAMERA][0], c.byte) << c.what;
    }
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = saved;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = nullptr;
    cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = nullptr;
    m_cells.world.models = nullptr;
    m_cells.world.modelCount = 0;
}

} // namespace
