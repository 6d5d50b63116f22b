#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "EffectsCore/fx_marks_test_support.h"
#include "EffectsCore/fx_marks_draw.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapons.h"
#include "qcommon/com_dobj.h"
#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_cells.h"
#include "gfx_d3d/r_dobj_fixture.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_marks.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_marks_test_world.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_world_test_support.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "support/bsp_writer.h"
#include "support/files_test_support.h"
#include "support/gfx_world_writer.h"

namespace {

enum : int {
    kEntity = 40,
    // The skinning fixture's model instance is the client game's model of this entity.
    kModelEntity = 301,
};

// Bullet marks through the effects system's impact path on a loaded map: the floor of the world
// (-64..64 at z = 0), a brush entity whose brush model is a square of half size 16 in its own
// space, a glass pane of half size 8, a static model and the skinning fixture's animated model
// (posed at (100, 20, 0) turned 90 degrees, its rigid surface's two vertex lists given collision
// trees); the renderer's own search cuts them.
class MarksEndToEnd : public FxMarksTest, protected SkinDObjFixture {
protected:
    WorldDefaultMaterial m_default;
    std::optional<LightTweakDvarsGuard> m_tweaks;
    std::optional<BspLoadScope> m_scope;
    GlassPane m_pane{};
    GlassesClient *m_savedGlasses = nullptr;
    int m_entityModel = 0;
    // A static model the loaded world's cell lists: the model triangle (8,0)-(0,0)-(0,8) at (-40, -40).
    Material m_modelSurface = MarksTest_Material("model_surface");
    ManySurfaceModel m_model{1, &m_modelSurface};
    GfxStaticModelDrawInst m_smodelDraw{};
    GfxStaticModelInst m_smodelBounds{{-41, -41, -1}, {-31, -31, 1}, {-40, -40, 0}};
    uint16_t m_cellSmodels[1] = {0};
    Material *m_skins[SKIN_FIXTURE_SURFS] = {&m_modelSurface, &m_modelSurface, &m_modelSurface};
    WholeTree m_trees[2];

    void SetUp() override
    {
        FxMarksTest::SetUp();
        RendererTest_EnsureDvars();
        // The loose-file system, the animation system and the posed model; the effects system
        // runs the job queue.
        BeginSkinFixture(false);
        m_tweaks.emplace();
        m_default.Reset();
        // An empty material table first: records an earlier test left on a released hunk would be
        // dropped by the map's first register, and the default material with them.
        Material_ResetRegistry();
        rgp.defaultMaterial = &m_default.material;
        LoadMap();
        // The map's load sorted its own materials afresh.
        m_frame->RegisterMaterials();
        m_pane.index = 3;
        Vec3Set(m_pane.origin, 30.0f, 0.0f, 0.0f);
        Vec3Set(m_pane.absmin, 22.0f, -8.0f, 0.0f);
        Vec3Set(m_pane.absmax, 38.0f, 8.0f, 0.0f);
        m_savedGlasses = clGlasses;
        clGlasses = GlassCl_Create(&m_pane, 1, nullptr);
        clGlasses->glasses[0].stateWord = GLASS_PRISTINE;
        // The brush entity at (0, 100, 0), turned 90 degrees.
        const float entityOrigin[3] = {0.0f, 100.0f, 0.0f}, entityAngles[3] = {0.0f, 90.0f, 0.0f};
        centity_t &entity = m_cg->Place(kEntity, entityOrigin, entityAngles);
        entity.nextState.solid = 0xFFFFFF;
        entity.nextState.index = m_entityModel;
        // The animated model's entity.
        lists[0].collTree = &m_trees[0].tree;
        lists[1].collTree = &m_trees[1].tree;
        model.Get()->surfMaterials = m_skins;
        m_cg->Place(kModelEntity, pose.origin, pose.angles).pose = pose;
    }
    void TearDown() override
    {
        GlassCl_Destroy(clGlasses);
        clGlasses = m_savedGlasses;
        WorldTest_Release();
        m_scope.reset();
        rgp.defaultMaterial = nullptr;
        m_tweaks.reset();
        EndSkinFixture();
        FxMarksTest::TearDown();
    }

    void LoadMap()
    {
        BspMapBuilder map = BspMapBuilder::Room();
        const int floor = map.AddMaterial("floor", 0, 0x2001);
        GfxWorldWriter world;
        world.AddQuad(floor, -64, -64, 64, 64);
        world.AddQuad(floor, -16, -16, 16, 16);
        world.AddQuad(floor, -8, -8, 8, 8);
        // Front faces wind clockwise: seen from above, as the quads face.
        for (size_t i = 0; i + 2 < world.indices.size(); i += 3)
            std::swap(world.indices[i + 1], world.indices[i + 2]);
        // The world model holds the floor; submodels 1 and 2 the entity's square and the pane.
        map.models[0].rendererData[0] = 0;
        map.models[0].rendererData[1] = 1;
        for (int i = 1; i <= 2; ++i) {
            const int m = map.AddModel({-16, -16, -1}, {16, 16, 1}, 0, 0);
            map.models[m].rendererData[0] = uint16_t(i);
            map.models[m].rendererData[1] = 1;
            (i == 1 ? m_entityModel : m_pane.brushModel) = m;
        }
        // One cell whose tree holds the floor.
        const uint32_t aabb[3] = {0, 1, 0};
        world.extraLumps[LUMP_RENDER_AABB_TREES] =
            std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(aabb), reinterpret_cast<const uint8_t *>(aabb + 3));
        world.extraLumps[LUMP_CELLS] = std::vector<uint8_t>(R_DiskCellSize(BSP_VERSION));
        BspWriter writer = map.Writer();
        world.Apply(&writer);
        // A client's load: the dedicated server's stops after the names.
        // The device the load makes goes with it when there was none: a device left behind makes
        // later tests' loose materials load as a client's (their technique sets and all).
        const bool savedLoad = Dvar_GetBool(r_loadForRenderer);
        const bool hadDevice = dx.device != nullptr;
        RendererTest_SetLoadForRenderer(true);
        m_scope.emplace();
        m_scope->LoadMap(writer.Write());
        rgp.world = nullptr; // the frame's empty world gives way to the map's
        R_LoadWorld(BspLoadScope::kName, nullptr, false);
        RendererTest_SetLoadForRenderer(savedLoad && hadDevice);
        if (savedLoad != Dvar_GetBool(r_loadForRenderer)) {
            Dvar_SetBool(r_loadForRenderer, savedLoad);
            Dvar_MakeLatchedValueCurrent(r_loadForRenderer);
        }
        ASSERT_NE(rgp.world, nullptr);
        ASSERT_EQ(rgp.world->dpvsPlanes.cellCount, 1);
        AddStaticModel();
    }

    // Loose models carry no collision trees, so the model is placed in the loaded world here.
    void AddStaticModel()
    {
        m_smodelDraw.model = &m_model.model;
        Vec3Set(m_smodelDraw.origin, -40.0f, -40.0f, 0.0f);
        m_smodelDraw.axis[0][0] = m_smodelDraw.axis[1][1] = m_smodelDraw.axis[2][2] = 1.0f;
        m_smodelDraw.scale = 1.0f;
        GfxWorld &w = *rgp.world;
        GfxAabbTree &leaf = w.cells[0].aabbTree[0];
        ASSERT_EQ(leaf.childCount, 0);
        leaf.smodelIndexes = m_cellSmodels;
        leaf.smodelIndexCount = 1;
        w.dpvs.smodelCount = 1;
        w.dpvs.smodelInsts = &m_smodelBounds;
        w.dpvs.smodelDrawInsts = &m_smodelDraw;
    }

    // A bullet's impact facing up at the point, against the target entity when given.
    void Shoot(const float origin[3], int entnum = ENTITYNUM_NONE, bool viewModel = false)
    {
        static const float up[4] = {0.0f, -0.70710678f, 0.0f, 0.70710678f};
        static const uint8_t color[4] = {255, 255, 255, 255};
        FX_ImpactMark(up, 0, origin, m_brushMaterial, m_modelMaterial, 0.0f, color, 4.0f, nullptr, entnum, 0, 0,
                      viewModel);
    }
    std::vector<const FxMark *> Marks(uint16_t head) const
    {
        std::vector<const FxMark *> marks;
        for (uint16_t handle : FxTest_MarkList(head))
            marks.push_back(&m_marks->marks[handle]);
        return marks;
    }
    // Every point of the mark: positions and count.
    std::vector<FxMarkPoint> Points(const FxMark &mark) const
    {
        std::vector<FxMarkPoint> points;
        for (uint16_t group = uint16_t(mark.points); group != FX_MARK_HANDLE_NONE && int(points.size()) < mark.pointCount;
             group = m_marks->pointGroups[group].next)
            for (int i = 0; i < 2 && int(points.size()) < mark.pointCount; ++i)
                points.push_back(m_marks->pointGroups[group].points[i]);
        return points;
    }
};

TEST_F(MarksEndToEnd, BulletMarksLandOnTheFloorABrushEntityAPaneAndAStaticModel)
{
    const float onFloor[3] = {-20.0f, 10.0f, 0.0f};
    Shoot(onFloor);
    std::vector<const FxMark *> world = Marks(m_marks->firstWorldMarkHandle);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(FX_MarkType(world[0]), MARK_MODEL_TYPE_WORLD_BRUSH);
    EXPECT_EQ(world[0]->context.modelIndex, 0);
    EXPECT_EQ(world[0]->triCount, 2) << "the square of the mark's box on the floor";
    for (const FxMarkPoint &p : Points(*world[0])) {
        EXPECT_EQ(p.xyz[2], 0.0f);
        EXPECT_NEAR(p.xyz[0], -20.0f, 4.0f + 1e-3f);
        EXPECT_NEAR(p.xyz[1], 10.0f, 4.0f + 1e-3f);
    }

    // The entity at (0, 100) turned 90 degrees: world (5, 102) is (2, -5) in its space.
    const float onEntity[3] = {5.0f, 102.0f, 0.0f};
    Shoot(onEntity, kEntity);
    std::vector<const FxMark *> entity = Marks(m_marks->entFirstMarkHandles[kEntity]);
    ASSERT_EQ(entity.size(), 1u);
    EXPECT_EQ(FX_MarkType(entity[0]), MARK_MODEL_TYPE_ENT_BRUSH);
    EXPECT_EQ(entity[0]->context.modelIndex, kEntity);
    EXPECT_NEAR(entity[0]->origin[0], 2.0f, 1e-4f);
    EXPECT_NEAR(entity[0]->origin[1], -5.0f, 1e-4f);
    for (const FxMarkPoint &p : Points(*entity[0])) {
        EXPECT_NEAR(p.xyz[0], 2.0f, 4.0f + 1e-3f) << "entity space";
        EXPECT_NEAR(p.xyz[1], -5.0f, 4.0f + 1e-3f);
    }

    // The pane at (30, 0): its mark is in world space, beside the floor's.
    const float onPane[3] = {31.0f, 2.0f, 0.0f};
    Shoot(onPane);
    world = Marks(m_marks->firstWorldMarkHandle);
    int paneMarks = 0;
    for (const FxMark *mark : world) {
        if (mark->context.modelIndex != m_pane.index)
            continue;
        ++paneMarks;
        for (const FxMarkPoint &p : Points(*mark)) {
            EXPECT_NEAR(p.xyz[0], 31.0f, 4.0f + 1e-3f);
            EXPECT_NEAR(p.xyz[1], 2.0f, 4.0f + 1e-3f);
        }
    }
    EXPECT_EQ(paneMarks, 1) << "the floor under the pane takes its own mark";

    // The static model: its mark in world space, in the model's own list.
    const float onModel[3] = {-38.0f, -38.0f, 0.0f};
    Shoot(onModel);
    int modelMarks = 0;
    for (const FxMark &mark : m_marks->marks) {
        if (mark.frameCountDrawn == FX_MARK_FREE || FX_MarkType(&mark) != MARK_MODEL_TYPE_WORLD_MODEL)
            continue;
        ++modelMarks;
        EXPECT_EQ(mark.context.modelIndex, 0);
        // The mark's square (-42..-34) cut by the triangle's legs (x, y >= -40) and its long side
        // (x + y <= -72): five points.
        EXPECT_EQ(mark.pointCount, 5);
        EXPECT_EQ(mark.triCount, 3);
        for (const FxMarkPoint &p : Points(mark)) {
            EXPECT_EQ(p.xyz[2], 0.0f);
            for (int k = 0; k < 2; ++k) {
                EXPECT_GE(p.xyz[k], -40.0f - 1e-3f);
                EXPECT_LE(p.xyz[k], -34.0f + 1e-3f);
            }
            EXPECT_LE(p.xyz[0] + p.xyz[1], -72.0f + 1e-3f);
        }
    }
    EXPECT_EQ(modelMarks, 1);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

// The posed model's rigid triangle (1,0,0)-(0,1,0)-(11,0,2) of its own space lies at world
// (100,21,0)-(99,20,0)-(100,31,2). A mark of radius 4 at the triangle's middle (world
// (99.67, 24, 0.67), model (4, 1/3, 2/3)) cuts it at model x = 8: A, B, (8, 0, 1.4) and
// (8, 3/11, 16/11), once per vertex list, each in its bone's bind space.
TEST_F(MarksEndToEnd, ABulletMarkOnAPosedModelComesBackOncePerBoneInBindSpace)
{
    const float onModel[3] = {100.0f - 1.0f / 3.0f, 24.0f, 2.0f / 3.0f};
    Shoot(onModel, kModelEntity);
    std::vector<const FxMark *> marks = Marks(m_marks->entFirstMarkHandles[kModelEntity]);
    ASSERT_EQ(marks.size(), 2u) << "one mark per vertex list";
    bool bones[2] = {};
    const float corners[4][3] = {{1, 0, 0}, {0, 1, 0}, {8, 0, 1.4f}, {8, 3.0f / 11.0f, 16.0f / 11.0f}};
    for (const FxMark *mark : marks) {
        EXPECT_EQ(FX_MarkType(mark), MARK_MODEL_TYPE_ENT_MODEL);
        EXPECT_EQ(mark->context.modelTypeAndSurf & MARK_MODEL_MASK_ENTMDL_INDEX, 0) << "the first model";
        EXPECT_EQ(mark->context.modelIndex, kModelEntity);
        const int bone = mark->context.lmapIndex;
        ASSERT_TRUE(bone == 0 || bone == 1) << bone;
        EXPECT_FALSE(bones[bone]) << "bone " << bone << " twice";
        bones[bone] = true;
        EXPECT_NEAR(mark->origin[0], 4.0f, 1e-3f) << "the impact in the model's space";
        EXPECT_NEAR(mark->origin[1], 1.0f / 3.0f, 1e-3f);
        EXPECT_NEAR(mark->origin[2], 2.0f / 3.0f, 1e-3f);
        EXPECT_EQ(mark->triCount, 2);
        const std::vector<FxMarkPoint> points = Points(*mark);
        ASSERT_EQ(points.size(), 4u);
        for (const float *corner : corners) {
            int found = 0;
            for (const FxMarkPoint &p : points) {
                if (std::fabs(p.xyz[0] - corner[0]) < 1e-3f && std::fabs(p.xyz[1] - corner[1]) < 1e-3f &&
                    std::fabs(p.xyz[2] - corner[2]) < 1e-3f)
                    ++found;
            }
            EXPECT_EQ(found, 1) << "bone " << bone << " corner " << corner[0] << " " << corner[1] << " " << corner[2];
        }
    }
    // A hidden bone's list is left out.
    uint32_t hidden[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(hidden, 1);
    DObjSetHidePartBits(obj, hidden);
    const float again[3] = {100.0f - 1.0f / 3.0f, 23.0f, 2.0f / 3.0f};
    Shoot(again, kModelEntity);
    const uint32_t none[DOBJ_PART_BITS_WORDS] = {};
    DObjSetHidePartBits(obj, none);
    marks = Marks(m_marks->entFirstMarkHandles[kModelEntity]);
    ASSERT_EQ(marks.size(), 3u);
    int bone1 = 0;
    for (const FxMark *mark : marks)
        bone1 += mark->context.lmapIndex == 1;
    EXPECT_EQ(bone1, 1) << "the second shot marked bone 0 alone";
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(MarksEndToEnd, TargetsAreOfferedOnlyWhenTheyReachTheImpact)
{
    Dvar_SetBool(fx_marks_smodels, false);
    // The entity's square lies at z = 0 in its box of -1..1 in z: a box 2 above overlaps it.
    const float overlapping[3] = {0.0f, 100.0f, 2.0f};
    Shoot(overlapping, kEntity);
    ASSERT_EQ(FxTest_MarkList(m_marks->entFirstMarkHandles[kEntity]).size(), 1u);
    EXPECT_EQ(FX_MarkType(&m_marks->marks[m_marks->entFirstMarkHandles[kEntity]]), MARK_MODEL_TYPE_ENT_BRUSH);
    const float apart[3] = {0.0f, 100.0f, 5.5f}; // box 1.5..9.5 in z
    Shoot(apart, kEntity);
    EXPECT_EQ(FxTest_LiveMarks(), 1);
    // An entity that is not valid this snapshot, or no entity at all, is never offered.
    CG_GetEntity(0, kEntity)->flags &= ~CENT_FLAG_NEXT_VALID;
    Shoot(overlapping, kEntity);
    Shoot(overlapping, ENTITYNUM_NONE);
    Shoot(overlapping, 5000);
    EXPECT_EQ(FxTest_LiveMarks(), 1);
    FX_FreeEntityMarks(0, kEntity);
    EXPECT_EQ(FxTest_LiveMarks(), 0);
    EXPECT_EQ(m_marks->entFirstMarkHandles[kEntity], FX_MARK_HANDLE_NONE);
}

// The skinning fixture's model is also the local player's view model, at the same pose, its
// second vertex list hidden so that a shot cuts one mark.
TEST_F(MarksEndToEnd, ViewModelMarksStopAboveSixAndANewSnapshotClearsThem)
{
    struct ViewModel {
        cpose_t savedPose;
        DObj *obj;
        explicit ViewModel(XModel *model) : savedPose(CG_GetLocalClientGlobals(0)->viewModelPose)
        {
            DObjModel dobjModel{};
            dobjModel.model = model;
            obj = Com_ClientDObjCreate(&dobjModel, 1, nullptr, CG_GetViewModelDObjHandle(0), 0);
        }
        ~ViewModel()
        {
            Com_SafeClientDObjFree(CG_GetViewModelDObjHandle(0), 0);
            CG_GetLocalClientGlobals(0)->viewModelPose = savedPose;
        }
    } viewModel(model.Get());
    ASSERT_NE(viewModel.obj, nullptr);
    uint32_t hidden[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(hidden, 1);
    DObjSetHidePartBits(viewModel.obj, hidden);
    m_cg->Globals().viewModelPose = pose;
    const int player = 1;
    m_cg->Place(player, pose.origin);

    const float onModel[3] = {100.0f - 1.0f / 3.0f, 24.0f, 2.0f / 3.0f};
    for (int i = 0; i < 8; ++i)
        Shoot(onModel, player, true);
    EXPECT_EQ(m_marks->viewModelMarkCount, FX_VIEWMODEL_MARK_LIMIT);
    EXPECT_EQ(FxTest_MarkList(m_marks->firstViewModelMarkHandle).size(), 7u);
    EXPECT_TRUE(FxTest_MarksConsistent());

    // Too far from the view model: not offered.
    FX_FreeViewModelMarks(0);
    EXPECT_EQ(m_marks->firstViewModelMarkHandle, FX_MARK_HANDLE_NONE);
    EXPECT_EQ(m_marks->viewModelMarkCount, 0);
    EXPECT_EQ(FxTest_LiveMarks(), 0);
    const float far[3] = {140.0f, 20.0f, 0.0f};
    Shoot(far, player, true);
    EXPECT_EQ(m_marks->viewModelMarkCount, 0);
    Shoot(onModel, player, true);
    EXPECT_EQ(m_marks->viewModelMarkCount, 1);
    FX_FreeViewModelMarkList(0);
    EXPECT_EQ(m_marks->viewModelMarkCount, 1) << "the list goes, the count stays";
    EXPECT_EQ(FxTest_LiveMarks(), 0);
}

class MarksOnWorkers : public MarksEndToEnd {
protected:
    uint32_t ProcessorMask() const override { return 0xFF; }
};

// Bullets facing up, every other one on the brush entity's square, the rest on the floor, made
// by eight workers while the marks are drawn each frame: every mark stays whole, its points the
// cut of its own box.
TEST_F(MarksOnWorkers, EightWorkersMakeTwoThousandMarksWhileTheyAreDrawnEachFrame)
{
    FxTestDecal decal(3.0f, 255, m_modelMaterial, m_brushMaterial, 400, 100);
    const FxElemDef &elem = decal.elem;
    constexpr int kFrames = 20;
    constexpr int kMarksPerFrame = 100;
    int queued = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        BeginFrame();
        FX_SetMarksFrameTime(0, 50);
        for (int i = 0; i < kMarksPerFrame; ++i, ++queued) {
            const bool onEntity = (queued & 1) != 0;
            FxAddMarkCmd cmd{};
            cmd.localClientNum = 0;
            cmd.elemDef = &elem;
            cmd.frame.quat[1] = -0.70710678f;
            cmd.frame.quat[3] = 0.70710678f;
            const int spread = onEntity ? 25 : 121;
            cmd.frame.origin[0] = static_cast<float>((queued * 37) % spread - spread / 2);
            cmd.frame.origin[1] = static_cast<float>((queued * 91) % spread - spread / 2) + (onEntity ? 100.0f : 0.0f);
            cmd.randomSeed = queued % 479;
            cmd.markEntnum = onEntity ? int(kEntity) : int(ENTITYNUM_NONE);
            FX_QueueImpactMark(&cmd);
        }
        if (frame == kFrames / 2)
            FX_FreeEntityMarks(0, kEntity);
        FX_MarksGridUpdate(0);
        FX_QueueMarksDraw(0);
        FX_WaitForMarksDrawWorkers();
        ASSERT_LE(FxTest_LiveMarks(), FX_MARKS_LIMIT) << "frame " << frame;
        ASSERT_TRUE(FxTest_MarksConsistent()) << "frame " << frame;
        EXPECT_FALSE(Surfs().empty()) << "frame " << frame;
    }
    FX_FinishAddMarkWorkers();
    EXPECT_TRUE(FxTest_MarksConsistent());
    int entityMarks = 0;
    for (const FxMark &mark : m_marks->marks) {
        if (mark.frameCountDrawn == FX_MARK_FREE)
            continue;
        entityMarks += FX_MarkType(&mark) == MARK_MODEL_TYPE_ENT_BRUSH;
        ASSERT_GE(mark.triCount, 1);
        for (const FxMarkPoint &p : Points(mark)) {
            ASSERT_EQ(p.xyz[2], 0.0f);
            ASSERT_NEAR(p.xyz[0], mark.origin[0], mark.radius + 1e-3f);
            ASSERT_NEAR(p.xyz[1], mark.origin[1], mark.radius + 1e-3f);
        }
    }
    EXPECT_GT(entityMarks, 0);
    EXPECT_GT(m_marks->allocedMarkCount.load(), static_cast<uint32_t>(FX_MARKS_LIMIT));
    EXPECT_GT(m_marks->freedMarkCount.load(), 0u);
}

} // namespace
